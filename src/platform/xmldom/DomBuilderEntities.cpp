// Entities: the parser leaves references in content unexpanded. Each internal entity referenced
// in content gets its replacement text parsed as a small document of its own, once for each
// context its references see where the text can read otherwise in another (the namespace
// bindings in force when it has elements, xml:space when it has white space); all references in
// one context share the content, so nested definitions multiply neither memory nor time. The
// contents are read after the document, in the order a reader meets them, so that the first
// error in reading order is the one reported, at the outermost reference that leads to it.
#include "platform/xmldom/DomBuilder.h"

#include <algorithm>
#include <unordered_set>

#include "platform/xmldom/ParseErrorCodes.h"

namespace {

void AppendEscaped(std::string& out, std::string_view text, bool forEntityValue)
{
    for (char c : text) {
        switch (c) {
        case '&': out += "&#38;"; break;
        case '%': out += forEntityValue ? "&#37;" : "%"; break;
        case '"': out += "&#34;"; break;
        case '<': out += forEntityValue ? "<" : "&#60;"; break;
        case '\r': out += "&#13;"; break;
        case '\n': out += forEntityValue ? "\n" : "&#10;"; break;
        case '\t': out += forEntityValue ? "\t" : "&#9;"; break;
        default: out += c;
        }
    }
}

bool DeclaresNamespace(std::string_view attribute) { return attribute == "xmlns" || attribute.starts_with("xmlns:"); }

}  // namespace

// Past the internal subset every entity is declared (the external one is never read): the
// prefixes that entity content can name are known, and only their bindings make states.
// (The prefixes of attributes that lists give by default are tracked as the lists come.)
void CDomBuilder::OnEndDoctype()
{
    m_pass.inDoctype = false;
    if (m_pass.inEntity) return;
    const std::function<void(std::string_view)> track = [&](std::string_view prefix) { m_namespaces.Track(prefix); };
    for (const InternalEntity& entity : m_internalEntities) ForEachPrefix(*entity.value, track);
}

bool CDomBuilder::WaitsForEarlierErrors(LONG code)
{
    // Running out of memory, of room or of the expansion allowed ends the load at once.
    return code != XmlParseError::kOutOfMemory && code != XmlParseError::kDocumentTooLarge &&
           code != XmlParseError::kAmplificationLimit && code != XmlParseError::kEntityNestingLimit &&
           code != XmlParseError::kUnreadableStream;
}

bool CDomBuilder::ReadEntityContents(bool documentParsed)
{
    if (!documentParsed) {
        m_deferredFailures.push_back(m_outcome);
        m_steps.push_back(Step{Step::Kind::Report, 0, 0, 0});
        m_failed = false;
        m_outcome = LoadOutcome{};
    }
    m_steps.insert(m_steps.end(), m_pass.met.rbegin(), m_pass.met.rend());
    while (!m_steps.empty()) {
        const Step step = m_steps.back();
        m_steps.pop_back();
        switch (step.kind) {
        case Step::Kind::Report:
            m_outcome = m_deferredFailures[step.index];
            m_failed = true;
            return false;
        case Step::Kind::Finish: --m_internalEntities[m_readings[step.index].entity].expanding; break;
        case Step::Kind::Read:
            if (m_readings[step.index].read) break;
            m_readings[step.index].read = true;
            ++m_internalEntities[m_readings[step.index].entity].expanding;
            ReadContent(step);
            if (m_failed) {
                if (!WaitsForEarlierErrors(m_outcome.code)) return false;
                // Its entity stays on the path: what it met before the error is read first.
                m_steps.push_back(
                    Step{Step::Kind::Report, static_cast<std::uint32_t>(m_deferredFailures.size()), 0, 0});
                m_deferredFailures.push_back(m_outcome);
                m_failed = false;
                m_outcome = LoadOutcome{};
            } else {
                m_steps.push_back(Step{Step::Kind::Finish, step.index, 0, 0});
            }
            m_steps.insert(m_steps.end(), m_pass.met.rbegin(), m_pass.met.rend());
            break;
        }
    }
    return true;
}

void CDomBuilder::ReadContent(const Step& step)
{
    const ContentReading reading = m_readings[step.index];
    // The stack's mapping serves the next parse too.
    CMappedArray<Frame> frames = std::move(m_pass.frames);
    frames.Clear();
    m_pass = Pass{.inEntity = true,
                  .reading = step.index,
                  .line = step.line,
                  .position = step.position,
                  .standIn = FactsOf(m_internalEntities[reading.entity]).standIn};
    m_pass.frames = std::move(frames);
    // The states stay: readings made in this parse and the ones before name them.
    m_namespaces.UndeclareAll();
    if (!CreateParser("UTF-8")) {
        Fail(XmlParseError::kOutOfMemory, kOutOfMemoryReason);
        return;
    }
    std::string document;
    if (!ComposeEntityDocument(reading, document)) return;
    // In pieces that an int counts: an entity's value alone may come near that.
    constexpr std::size_t kPiece = std::size_t{1} << 30;
    for (std::size_t at = 0;; at += kPiece) {
        const std::size_t piece = std::min(kPiece, document.size() - at);
        const bool last = at + piece == document.size();
        if (XML_Parse(m_parser, document.data() + at, static_cast<int>(piece), last) == XML_STATUS_ERROR) {
            FailFromParser();
            return;
        }
        if (last) return;
    }
}

// The replacement text as the content of a small document of its own, with what it needs to be
// read as at its references: the entities that its attribute values name (with those their
// values name), the others it refers to (whose references reach us unexpanded, as in the
// document), the attribute lists of the element types it has, and on its root the bindings of
// the reading's state. The root's name is one no attribute list declares. False after Fail.
bool CDomBuilder::ComposeEntityDocument(const ContentReading& reading, std::string& document)
{
    InternalEntity& entity = m_internalEntities[reading.entity];
    const EntityTextFacts& facts = FactsOf(entity).text;
    if (m_wrapperName.empty()) {
        m_wrapperName = "r";
        for (unsigned suffix = 0; DeclarationsOf(m_wrapperName); ++suffix) m_wrapperName = "r" + std::to_string(suffix);
    }
    // Where undeclared entities are allowed the parser lets them pass as it does in the document;
    // elsewhere it reports one in an attribute value where it stands, and we one in content.
    const bool lenient = UndeclaredEntitiesAllowed();
    document = "<!DOCTYPE " + m_wrapperName + (lenient ? " SYSTEM \"none\" [\n" : " [\n");
    std::unordered_set<std::string_view> declared;
    std::vector<std::string_view> pending = facts.attributeReferences;
    while (!pending.empty()) {
        const std::string_view name = pending.back();
        pending.pop_back();
        // One that is not declared stays so (no stand-in below either), for the parser to judge.
        if (!declared.insert(name).second) continue;
        const auto found = m_entities.find(name);
        if (found == m_entities.end()) continue;
        const EntityDeclaration& declaration = found->second;
        document += "<!ENTITY ";
        document += name;
        if (declaration.internal) {
            document += " \"";
            AppendEscaped(document, declaration.value, true);
            document += "\">\n";
            CollectEntityReferences(declaration.value, pending);
        } else {
            document += declaration.unparsed ? " SYSTEM \"none\" NDATA none>\n" : " SYSTEM \"none\">\n";
        }
    }
    // The rest stand for themselves: content refers to them, and those references reach us unexpanded.
    if (!lenient) {
        for (const std::string_view name : facts.contentReferences) {
            if (!declared.insert(name).second) continue;
            document += "<!ENTITY ";
            document += name;
            document += " \"\">\n";
        }
    }
    for (const std::string_view element : facts.elementTypes) {
        const ElementDeclarations* declarations = DeclarationsOf(element);
        if (!declarations) continue;
        for (std::uint32_t at = declarations->first; at != kNoIndex; at = m_attributeDeclarations[at].next) {
            const AttributeDeclaration& list = m_attributeDeclarations[at];
            document += "<!ATTLIST ";
            document += element;
            document += " " + list.attribute + " ";
            if (list.type.rfind("NOTATION", 0) == 0) document += "NOTATION " + list.type.substr(8);
            else document += list.type;
            if (!list.hasDefault) {
                document += list.required ? " #REQUIRED" : " #IMPLIED";
            } else {
                document += list.required ? " #FIXED \"" : " \"";
                AppendEscaped(document, list.defaultValue, false);
                document += "\"";
            }
            document += ">\n";
        }
    }
    document += "]><" + m_wrapperName;
    std::size_t visited = 0;
    if (entity.dependsOnBindings) {
        std::vector<std::pair<const std::string*, const std::string*>> bindings;
        visited = m_namespaces.Bindings(reading.bindings, bindings);
        for (const auto& [prefix, uri] : bindings) {
            document += prefix->empty() ? " xmlns=\"" : " xmlns:" + *prefix + "=\"";
            AppendEscaped(document, *uri, false);
            document += "\"";
        }
    }
    document += ">";
    WriteEntityBody(*entity.value, m_pass.standIn, document);
    document += "</" + m_wrapperName + ">";
    // Each content is parsed once for each context, but its small document repeats the
    // declarations and bindings it needs: they count as expansion, so that nothing makes this endless.
    return Expand(document.size() + visited, kEntitiesRefusal);
}

CDomBuilder::EntityContentFacts& CDomBuilder::FactsOf(InternalEntity& entity)
{
    if (entity.facts) return *entity.facts;
    auto facts = std::make_unique<EntityContentFacts>();
    facts->text = ScanEntityText(*entity.value);
    if (facts->text.returnInSealedText) facts->standIn = StandInForReturn(*entity.value);
    for (const std::string_view name : facts->text.contentReferences) {
        const auto found = m_entities.find(name);
        if (found != m_entities.end() && found->second.internal)
            facts->references.push_back(found->second.internalIndex);
    }
    entity.facts = std::move(facts);
    return *entity.facts;
}

// Whether an entity's content depends on its context, with all the content it refers to: a walk
// of the references with a stack of its own. An entity met again on the walk's path is a cycle,
// which reading reports; it adds nothing here.
void CDomBuilder::JudgeDependence(std::uint32_t start)
{
    using Dependence = InternalEntity::Dependence;
    if (m_internalEntities[start].dependence == Dependence::Known) return;
    std::vector<std::pair<std::uint32_t, std::size_t>> path;
    const auto enter = [&](std::uint32_t index) {
        InternalEntity& entity = m_internalEntities[index];
        const EntityTextFacts& facts = FactsOf(entity).text;
        entity.dependence = Dependence::Judging;
        entity.dependsOnBindings = !facts.elementTypes.empty();
        entity.dependsOnSpace = facts.spaceInCharacterData;
        path.emplace_back(index, 0);
    };
    const auto inherit = [&](std::uint32_t into, std::uint32_t from) {
        m_internalEntities[into].dependsOnBindings |= m_internalEntities[from].dependsOnBindings;
        m_internalEntities[into].dependsOnSpace |= m_internalEntities[from].dependsOnSpace;
    };
    enter(start);
    while (!path.empty()) {
        auto& [index, next] = path.back();
        const std::vector<std::uint32_t>& references = m_internalEntities[index].facts->references;
        if (next == references.size()) {
            const std::uint32_t done = index;
            m_internalEntities[done].dependence = Dependence::Known;
            path.pop_back();
            if (!path.empty()) inherit(path.back().first, done);
            continue;
        }
        const std::uint32_t target = references[next++];
        const Dependence state = m_internalEntities[target].dependence;
        if (state == Dependence::Unknown) enter(target);
        else if (state == Dependence::Known) inherit(index, target);
    }
}

std::uint32_t CDomBuilder::ReadingFor(std::uint32_t index)
{
    JudgeDependence(index);
    const InternalEntity& entity = m_internalEntities[index];
    const ReadingKey key{index, entity.dependsOnBindings ? m_namespaces.State() : CBindingStack::kNoBindings,
                         entity.dependsOnSpace && m_pass.frames.Back().preserve};
    const auto [found, added] = m_readingIds.try_emplace(key, static_cast<std::uint32_t>(m_readings.size()));
    const std::uint32_t reading = found->second;
    if (added) {
        m_readings.push_back(ContentReading{index, key.bindings, key.preserve});
        m_store.EntityContents().push_back(kNoIndex);
    }
    // In the document each reading is met first once; in an entity's content a reading that a
    // later reference in the document made is read here, where a reader meets it first.
    if (added || (m_pass.inEntity && !m_readings[reading].read)) {
        if (m_pass.inEntity) m_pass.met.push_back(Step{Step::Kind::Read, reading, m_pass.line, m_pass.position});
        else m_pass.met.push_back(Step{Step::Kind::Read, reading, Line(), Column()});
    }
    return reading;
}

void CDomBuilder::AddEntityReference(std::string_view name)
{
    FlushText();
    std::uint32_t content = kNoIndex;
    auto found = m_entities.find(name);
    if (found == m_entities.end()) {
        // In the document the parser has judged this; in an entity's content we judge alike.
        if (m_pass.inEntity && !UndeclaredEntitiesAllowed()) {
            Fail(XmlParseError::kUndefinedEntity,
                 "The entity '" + std::string(name) + "' is not declared (in the replacement text of the entity '" +
                     *m_internalEntities[m_readings[m_pass.reading].entity].name + "').");
            return;
        }
    } else if (found->second.unparsed) {
        Fail(XmlParseError::kBinaryEntityReference,
             "The entity '" + std::string(name) + "' is an unparsed entity and cannot be referenced here.");
        return;
    } else if (found->second.internal) {
        const std::uint32_t index = found->second.internalIndex;
        if (m_internalEntities[index].expanding > 0) {
            Fail(XmlParseError::kRecursiveEntityReference,
                 "The entity '" + std::string(name) + "' refers to itself, directly or through other entities.");
            return;
        }
        content = ReadingFor(index);
    }
    AddChild(NodeKind::EntityReference, InternParserName(name), content);
}

void CDomBuilder::OnEntityDeclaration(const XML_Char* name, int isParameterEntity, const XML_Char* value,
                                      int valueLength, const XML_Char*, const XML_Char*, const XML_Char*,
                                      const XML_Char* notation)
{
    if (std::string_view(name).find(':') != std::string_view::npos) {
        Fail(XmlParseError::kColonInName, ColonReason("entity name", name));
        return;
    }
    // Declaring a parameter entity changes nothing here; only a reference to one does.
    if (isParameterEntity) return;
    auto [entry, added] = m_entities.try_emplace(name);
    if (!added) return;
    EntityDeclaration& declaration = entry->second;
    declaration.internal = value != nullptr;
    declaration.unparsed = notation != nullptr;
    if (!value) return;
    declaration.value.assign(value, static_cast<std::size_t>(valueLength));
    declaration.internalIndex = static_cast<std::uint32_t>(m_internalEntities.size());
    InternalEntity& entity = m_internalEntities.emplace_back();
    entity.name = &entry->first;
    entity.value = &declaration.value;
    // The parser expands a reference in an attribute value (or default) by recursion, one level
    // per entity of the chain; a chain is no longer than the entities that refer to others, so
    // past what the stack holds the document is refused before any expansion could go that deep.
    if (RefersToEntities(declaration.value) && ++m_referringEntities > m_nestingLevels) {
        Fail(XmlParseError::kEntityNestingLimit,
             "The entity '" + entry->first + "' is one more than the " + std::to_string(m_nestingLevels) +
                 " entities that may refer to other entities: their references could nest deeper than they can be "
                 "expanded, so the document was refused.");
    }
}

void CDomBuilder::OnAttributeList(const XML_Char* element, const XML_Char* attribute, const XML_Char* type,
                                  const XML_Char* defaultValue, int required)
{
    AttributeDeclaration declaration;
    declaration.element = element;
    declaration.attribute = attribute;
    declaration.type = type;
    declaration.hasDefault = defaultValue != nullptr;
    if (defaultValue) declaration.defaultValue = defaultValue;
    declaration.required = required != 0;
    const std::string_view name = declaration.attribute;
    const bool declaresNamespace = DeclaresNamespace(name);
    // A prefixed attribute that a default puts into entity content names a binding there.
    if (const auto colon = name.find(':');
        colon != std::string_view::npos && !declaresNamespace && !name.starts_with("xml:"))
        m_namespaces.Track(name.substr(0, colon));
    if (declaration.hasDefault && declaresNamespace) m_anyNamespaceDefault = true;
    m_attributeDeclarations.push_back(std::move(declaration));
}

const CDomBuilder::ElementDeclarations* CDomBuilder::DeclarationsOf(std::string_view element)
{
    if (!m_declarationsIndexed) {
        m_declarationsIndexed = true;
        for (std::uint32_t index = 0; index < m_attributeDeclarations.size(); ++index) {
            const AttributeDeclaration& declaration = m_attributeDeclarations[index];
            ElementDeclarations& declarations = m_elementDeclarations.try_emplace(declaration.element).first->second;
            if (declaration.hasDefault && DeclaresNamespace(declaration.attribute))
                declarations.defaultsNamespace = true;
            if (declarations.last == kNoIndex) declarations.first = index;
            else m_attributeDeclarations[declarations.last].next = index;
            declarations.last = index;
        }
    }
    const auto found = m_elementDeclarations.find(element);
    return found == m_elementDeclarations.end() ? nullptr : &found->second;
}
