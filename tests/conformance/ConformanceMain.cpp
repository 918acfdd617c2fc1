// Runs the XML 1.0 tests of the W3C XML Conformance Test Suite through the DOM component:
// valid and invalid documents must load, not-wf documents must be refused. Tests that depend on
// external entities the DOM never reads, on a parser without namespaces, or on name characters
// only the fifth edition allows are reported apart; optional errors ("error") too. Every other
// deviation fails the run unless the list of known deviations names it, and a listed deviation
// that no longer deviates fails it too.
//
// Usage: tq_conformance CATALOG KNOWN-DEVIATIONS

#include <expat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "FileReadStream.h"
#include "platform/com/Bstr.h"
#include "platform/com/ComPtr.h"
#include "platform/win/Unicode.h"
#include "platform/xmldom/DomDocument.h"

namespace {

// One TEST element as OnStart stores it. Absent ENTITIES, RECOMMENDATION and NAMESPACE become
// "none", "XML1.0" and "yes"; other absent attributes stay empty, and path is already resolved to
// a file name.
struct TestCase {
    std::string id;
    std::string type;
    std::string path;
    std::string entities;
    std::string recommendation;
    std::string edition;
    std::string version;
    std::string namespaces;
};

// Reads the catalog with its external entities (the sub-catalogs); only the catalog is read so.
class CCatalogReader {
public:
    // The folder must be empty or end in a slash, since paths are built by plain concatenation.
    // The empty first base keeps m_bases.back() valid outside any TESTCASES element.
    explicit CCatalogReader(std::string folder) : m_folder(std::move(folder)) { m_bases.push_back(""); }

    // Fills tests through the callbacks while parsing, so after a false return it may hold the
    // part read before the error.
    bool Read(const std::string& catalog)
    {
        XML_Parser parser = XML_ParserCreate(nullptr);
        Configure(parser);
        // OnExternalEntity receives this as its base and puts it before the system identifier:
        // "suite/" and "sub/cat.xml" give "suite/sub/cat.xml".
        XML_SetBase(parser, m_folder.c_str());
        const bool ok = ParseFile(parser, catalog);
        XML_ParserFree(parser);
        return ok;
    }

    std::vector<TestCase> tests;

private:
    void Configure(XML_Parser parser)
    {
        XML_SetUserData(parser, this);
        // Makes Expat hand the external DTD subset to OnExternalEntity too, unless the document is
        // standalone; general external entities reach that handler anyway.
        XML_SetParamEntityParsing(parser, XML_PARAM_ENTITY_PARSING_UNLESS_STANDALONE);
        XML_SetElementHandler(parser, &CCatalogReader::OnStart, &CCatalogReader::OnEnd);
        XML_SetExternalEntityRefHandler(parser, &CCatalogReader::OnExternalEntity);
    }

    // Serves the catalog's parser and those of its entities. An error in a sub-catalog is printed
    // for that file first, then again for each file that includes it, as the failure travels up.
    static bool ParseFile(XML_Parser parser, const std::string& path)
    {
        std::ifstream file(path, std::ios::binary);
        if (!file) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            return false;
        }
        std::stringstream bytes;
        bytes << file.rdbuf();
        const std::string text = bytes.str();
        // The whole file goes in as one final piece, so a document that breaks off early is an
        // error here.
        if (XML_Parse(parser, text.data(), static_cast<int>(text.size()), XML_TRUE) == XML_STATUS_ERROR) {
            std::fprintf(stderr, "%s:%lu: %s\n", path.c_str(), XML_GetCurrentLineNumber(parser),
                         XML_ErrorString(XML_GetErrorCode(parser)));
            return false;
        }
        return true;
    }

    static int XMLCALL OnExternalEntity(XML_Parser parser, const XML_Char* context, const XML_Char* base,
                                        const XML_Char* systemId, const XML_Char*)
    {
        auto* self = static_cast<CCatalogReader*>(XML_GetUserData(parser));
        const std::string path = std::string(base ? base : "") + systemId;
        // The DTD of the catalog adds nothing the reader needs.
        if (path.size() >= 4 && path.compare(path.size() - 4, 4, ".dtd") == 0) return XML_STATUS_OK;
        // The new parser inherits the handlers and the user data, so tests in a sub-catalog land
        // in the same reader, under the bases open at the point of reference.
        XML_Parser entity = XML_ExternalEntityParserCreate(parser, context, nullptr);
        if (!entity) return XML_STATUS_ERROR;
        // Keeps the path up to its last slash: "suite/sub/cat.xml" gives "suite/sub/". Without a
        // slash, npos + 1 wraps to 0 and the folder is empty. The pop below runs on failure too,
        // so back() is the innermost sub-catalog's folder.
        self->m_catalogFolders.push_back(path.substr(0, path.find_last_of('/') + 1));
        const bool ok = ParseFile(entity, path);
        self->m_catalogFolders.pop_back();
        XML_ParserFree(entity);
        return ok ? XML_STATUS_OK : XML_STATUS_ERROR;
    }

    static void XMLCALL OnStart(void* data, const XML_Char* name, const XML_Char** attributes)
    {
        auto* self = static_cast<CCatalogReader*>(data);
        std::map<std::string, std::string> values;
        // Expat passes names and values alternately and ends the array with a null pointer, hence
        // the step of two.
        for (const XML_Char** attribute = attributes; *attribute; attribute += 2) values[attribute[0]] = attribute[1];
        const std::string element = name;
        if (element == "TESTCASES" || element == "TESTSUITE") {
            std::string base = self->m_bases.back();
            if (auto found = values.find("xml:base"); found != values.end()) base += found->second;
            // Pushed even when the element has no xml:base, so that OnEnd can pop without
            // checking. Nested bases add up: "a/" inside "" gives "a/", and "b/" inside that gives
            // "a/b/".
            self->m_bases.push_back(base);
        } else if (element == "TEST") {
            TestCase test;
            test.id = values["ID"];
            test.type = values["TYPE"];
            test.path = self->m_folder + self->m_bases.back() + values["URI"];
            // One xml:base of the catalog names a folder that does not exist; the sub-catalog's
            // own folder holds those files.
            if (!std::filesystem::exists(test.path) && !self->m_catalogFolders.empty())
                test.path = self->m_catalogFolders.back() + values["URI"];
            // Reading a missing key with [] would insert an empty string, so attributes with a
            // default are looked up with count first.
            test.entities = values.count("ENTITIES") ? values["ENTITIES"] : "none";
            test.recommendation = values.count("RECOMMENDATION") ? values["RECOMMENDATION"] : "XML1.0";
            test.edition = values["EDITION"];
            test.version = values["VERSION"];
            test.namespaces = values.count("NAMESPACE") ? values["NAMESPACE"] : "yes";
            self->tests.push_back(test);
        }
    }

    // Pops just what OnStart pushed for the same two elements; the constructor's empty base stays
    // at the bottom.
    static void XMLCALL OnEnd(void* data, const XML_Char* name)
    {
        auto* self = static_cast<CCatalogReader*>(data);
        const std::string element = name;
        if (element == "TESTCASES" || element == "TESTSUITE") self->m_bases.pop_back();
    }

    std::string m_folder;
    std::vector<std::string> m_bases;
    // Empty while the main catalog's own elements are read, which is why OnStart checks it before
    // using back().
    std::vector<std::string> m_catalogFolders;
};

bool IsXml11Test(const TestCase& test)
{
    if (test.recommendation == "XML1.1" || test.recommendation == "NS1.1") return true;
    // A test that names both versions still runs: "1.0 1.1" gives false, "1.1" alone gives true,
    // and an empty version gives false.
    return test.version.find("1.1") != std::string::npos && test.version.find("1.0") == std::string::npos;
}

// True for tests whose outcome is that of the fifth edition only.
bool IsFifthEditionOnly(const TestCase& test)
{
    if (test.edition.empty()) return false;
    // "5" holds none of the digits 1 to 4 and gives true; "4 5" gives false because an earlier
    // edition shares the outcome.
    return test.edition.find_first_of("1234") == std::string::npos;
}

// When loaded is true the reason stays empty; otherwise it is "no document" or "line:position
// text" from the parse error.
struct Outcome {
    bool loaded = false;
    std::string reason;
};

Outcome LoadThroughDom(const std::string& path)
{
    Outcome outcome;
    ComPtr<IXMLDOMDocument> document;
    if (FAILED(CreateDomDocument(IID_IXMLDOMDocument, document.ReleaseAndGetVoidAddress()))) {
        outcome.reason = "no document";
        return outcome;
    }
    ComPtr<ISequentialStream> stream;
    // Open returns a stream with one reference, which Attach takes over without adding another.
    stream.Attach(CFileReadStream::Open(path));
    VARIANT source;
    VariantInit(&source);
    source.vt = VT_UNKNOWN;
    // The variant only borrows the pointer: no reference is added for it and VariantClear is not
    // called, so the stream must outlive the load.
    source.punkVal = stream.Get();
    VARIANT_BOOL ok = VARIANT_FALSE;
    // The verdict comes from ok, not from the returned HRESULT; a load that fails without setting
    // it counts as refused.
    document->load(source, &ok);
    outcome.loaded = ok != VARIANT_FALSE;
    if (!outcome.loaded) {
        ComPtr<IXMLDOMParseError> error;
        document->get_parseError(error.ReleaseAndGetAddressOf());
        Bstr reason;
        LONG line = 0;
        LONG position = 0;
        error->get_reason(reason.ReleaseAndGetAddressOf());
        error->get_line(&line);
        error->get_linepos(&position);
        outcome.reason = std::to_string(line) + ":" + std::to_string(position) + " " + Utf16ToUtf8(reason.View());
    }
    return outcome;
}

// Lines "ID reason"; blank lines and lines starting with # are ignored.
std::map<std::string, std::string> ReadKnownDeviations(const std::string& path)
{
    std::map<std::string, std::string> deviations;
    std::ifstream file(path);
    std::string line;
    while (std::getline(file, line)) {
        if (line.empty() || line[0] == '#') continue;
        std::istringstream fields(line);
        std::string id;
        fields >> id;
        std::string reason;
        // The rest of the line keeps its leading space and may be empty. A line of blanks yields
        // no id and is dropped, and a repeated id keeps its last reason.
        std::getline(fields, reason);
        if (!id.empty()) deviations[id] = reason;
    }
    return deviations;
}

}  // namespace

// Exits with 2 for wrong usage or an unreadable catalog, 1 when anything failed, and 0 otherwise.
int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s CATALOG KNOWN-DEVIATIONS\n", argv[0]);
        return 2;
    }
    const std::string catalog = argv[1];
    const std::string folder = catalog.substr(0, catalog.find_last_of('/') + 1);
    CCatalogReader reader(folder);
    if (!reader.Read(catalog)) return 2;
    const auto known = ReadKnownDeviations(argv[2]);
    // Holds the listed ids whose tests were actually loaded. A listed test that is filtered out
    // before that point is reported after the loop as not run.
    std::set<std::string> seenKnown;

    int passed = 0;
    int failed = 0;
    int knownDeviations = 0;
    int apartExternal = 0;
    int apartNamespaces = 0;
    int apartFifthEdition = 0;
    int apartOptionalError = 0;
    int skipped = 0;
    for (const TestCase& test : reader.tests) {
        if (IsXml11Test(test)) {
            ++skipped;
            continue;
        }
        if (IsFifthEditionOnly(test)) {
            ++apartFifthEdition;
            continue;
        }
        // Comes after the edition filters, so their tests may lack a file, but before the "error"
        // check, so an optional-error test may not.
        if (!std::filesystem::exists(test.path)) {
            ++failed;
            std::printf("FAIL %s: the test's file %s is missing\n", test.id.c_str(), test.path.c_str());
            continue;
        }
        if (test.type == "error") {
            ++apartOptionalError;
            continue;
        }
        const Outcome outcome = LoadThroughDom(test.path);
        // Invalid documents break only validity rules and are still well-formed, so they must
        // load; the remaining types must be refused.
        const bool expectLoad = test.type == "valid" || test.type == "invalid";
        const bool asExpected = outcome.loaded == expectLoad;
        const auto listed = known.find(test.id);
        if (listed != known.end()) seenKnown.insert(test.id);
        if (asExpected) {
            if (listed != known.end()) {
                ++failed;
                std::printf("FAIL %s: listed as a known deviation but now %s as it should\n", test.id.c_str(),
                            expectLoad ? "loads" : "is refused");
            } else {
                ++passed;
            }
            continue;
        }
        // Only deviations get here, and the list is asked first. An unlisted not-wf test with
        // entities "general" is set apart if it loads, but has already passed if it was refused.
        if (listed != known.end()) {
            ++knownDeviations;
        } else if (test.entities != "none") {
            ++apartExternal;
            std::printf("apart %s (%s, needs %s entities): %s\n", test.id.c_str(), test.type.c_str(),
                        test.entities.c_str(), outcome.loaded ? "loaded" : outcome.reason.c_str());
        } else if (test.namespaces == "no") {
            ++apartNamespaces;
            std::printf("apart %s (%s, not namespace-well-formed): %s\n", test.id.c_str(), test.type.c_str(),
                        outcome.loaded ? "loaded" : outcome.reason.c_str());
        } else {
            ++failed;
            std::printf("FAIL %s (%s, %s): %s\n", test.id.c_str(), test.type.c_str(), test.path.c_str(),
                        outcome.loaded ? "loaded but is not well-formed" : outcome.reason.c_str());
        }
    }
    // Catches stale or misspelled entries, which would otherwise stay in the list unnoticed.
    for (const auto& [id, reason] : known) {
        if (!seenKnown.count(id)) {
            ++failed;
            std::printf("FAIL %s: listed as a known deviation but not run\n", id.c_str());
        }
    }
    std::printf("XML 1.1 tests skipped: %d\n", skipped);
    std::printf(
        "reported apart: %d (external entities not read: %d, need a parser without namespaces: %d, "
        "fifth edition only: %d, optional errors: %d)\n",
        apartExternal + apartNamespaces + apartFifthEdition + apartOptionalError, apartExternal, apartNamespaces,
        apartFifthEdition, apartOptionalError);
    std::printf("known deviations: %d\n", knownDeviations);
    std::printf("conformance: %d passed, %d failed\n", passed, failed);
    // Known deviations, tests set apart and skipped tests do not affect the exit code.
    return failed == 0 ? 0 : 1;
}
