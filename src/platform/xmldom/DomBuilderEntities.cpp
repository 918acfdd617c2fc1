// Entities: the parser leaves references in content unexpanded; each internal entity referenced
// in content gets its replacement text parsed once, after the document, into content that all its
// reference nodes share, so nested definitions cannot multiply memory or time.
#include "platform/xmldom/DomBuilder.h"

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

// The general entity references in `text`; with `attributeValuesOnly` just those inside quoted
// values within markup, which the parser expands itself and so needs declared.
void CollectReferences(std::string_view text, bool attributeValuesOnly, std::vector<std::string>& names)
{
    bool inMarkup = false;
    char quote = 0;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (attributeValuesOnly) {
            if (!inMarkup) {
                inMarkup = c == '<';
                continue;
            }
            if (!quote) {
                if (c == '"' || c == '\'') quote = c;
                else if (c == '>') inMarkup = false;
                continue;
            }
            if (c == quote) {
                quote = 0;
                continue;
            }
        }
        if (c != '&') continue;
        const auto end = text.find(';', at);
        if (end == std::string_view::npos) return;
        const std::string_view name = text.substr(at + 1, end - at - 1);
        if (!name.empty() && name[0] != '#') names.emplace_back(name);
    }
}

}  // namespace

bool CDomBuilder::ParseEntities()
{
    m_inEntity = true;
    m_entityBudget = (std::size_t{64} << 20) + 16 * m_bytesRead;
    while (!m_queue.empty()) {
        const std::uint32_t index = m_queue.front();
        m_queue.pop_front();
        if (!ParseEntity(index)) return false;
    }
    return true;
}

bool CDomBuilder::ParseEntity(std::uint32_t index)
{
    m_entity = index;
    m_frames.clear();
    m_bindings.clear();
    m_pendingNamespaces.clear();
    m_textPending = m_inCdata = m_inDoctype = false;
    m_utf16 = m_byteOrderMark = false;
    if (!CreateParser("UTF-8")) {
        Fail(XmlParseError::kOutOfMemory, kOutOfMemoryReason);
        return false;
    }
    std::string document;
    if (!EntityDocument(index, document)) return false;
    // Each entity is parsed once, but its small document repeats the declarations it needs:
    // bound the total so that no set of declarations makes this endless.
    if (document.size() > m_entityBudget) {
        Fail(XmlParseError::kAmplificationLimit,
             "The document's entities expand to far more text than the document itself, so it was refused.");
        return false;
    }
    m_entityBudget -= document.size();
    if (XML_Parse(m_parser, document.data(), static_cast<int>(document.size()), XML_TRUE) == XML_STATUS_ERROR) {
        FailFromParser();
        return false;
    }
    return !m_failed;
}

// The replacement text as the content of a small document of its own, with the declarations it
// may need (the entities its attribute values name, the attribute defaults of the elements it
// names) and the namespace bindings and xml:space of its first reference on its root. References
// in content reach us unexpanded, as in the document. False after Fail.
bool CDomBuilder::EntityDocument(std::uint32_t index, std::string& document)
{
    const EntityUse& use = m_uses[index];
    const std::string& value = m_entities.at(use.name).value;
    std::string mentioned = value;
    std::vector<const std::string*> declared;
    std::unordered_set<std::string> seen;
    std::vector<std::string> pending;
    CollectReferences(value, true, pending);
    while (!pending.empty()) {
        const std::string name = std::move(pending.back());
        pending.pop_back();
        if (!seen.insert(name).second) continue;
        auto found = m_entities.find(name);
        if (found == m_entities.end()) {
            if (UndeclaredEntitiesAllowed()) continue;
            Fail(XmlParseError::kEntityContent, "The replacement text of the entity '" + use.name +
                                                    "' is not well-formed content: The entity '" + name +
                                                    "' is not declared.");
            return false;
        }
        declared.push_back(&found->first);
        if (found->second.internal) {
            CollectReferences(found->second.value, false, pending);
            mentioned += found->second.value;
        }
    }
    document = "<!DOCTYPE r SYSTEM \"none\" [\n";
    for (const std::string* name : declared) {
        const EntityDeclaration& declaration = m_entities.at(*name);
        document += "<!ENTITY " + *name;
        if (declaration.internal) {
            document += " \"";
            AppendEscaped(document, declaration.value, true);
            document += "\">\n";
        } else {
            document += declaration.unparsed ? " SYSTEM \"none\" NDATA none>\n" : " SYSTEM \"none\">\n";
        }
    }
    for (const AttributeListDeclaration& list : m_attributeLists) {
        if (mentioned.find("<" + list.element) == std::string::npos) continue;
        document += "<!ATTLIST " + list.element + " " + list.attribute + " ";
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
    document += "]><r";
    for (const auto& [prefix, uri] : use.bindings) {
        document += prefix.empty() ? " xmlns=\"" : " xmlns:" + prefix + "=\"";
        AppendEscaped(document, uri, false);
        document += "\"";
    }
    if (use.preserve) document += " xml:space=\"preserve\"";
    document += ">";
    document += value;
    document += "</r>";
    return true;
}

// An entity whose content refers to itself, directly or through others, would be endless.
bool CDomBuilder::CheckEntityCycles()
{
    enum : std::uint8_t { kUnseen, kOnPath, kDone };
    std::vector<std::uint8_t> state(m_uses.size(), kUnseen);
    for (std::uint32_t start = 0; start < m_uses.size(); ++start) {
        if (state[start] != kUnseen) continue;
        std::vector<std::pair<std::uint32_t, std::size_t>> path{{start, 0}};
        state[start] = kOnPath;
        while (!path.empty()) {
            auto& [entity, next] = path.back();
            if (next == m_uses[entity].references.size()) {
                state[entity] = kDone;
                path.pop_back();
                continue;
            }
            const std::uint32_t target = m_uses[entity].references[next++];
            if (state[target] == kOnPath) {
                const EntityUse& use = m_uses[target];
                FailAt(XmlParseError::kRecursiveEntityReference,
                       "The entity '" + use.name + "' refers to itself, directly or through other entities.",
                       use.line, use.position);
                return false;
            }
            if (state[target] == kUnseen) {
                state[target] = kOnPath;
                path.emplace_back(target, 0);
            }
        }
    }
    return true;
}

void CDomBuilder::AddEntityReference(std::string_view name)
{
    FlushText();
    std::uint32_t entity = kNoIndex;
    auto found = m_entities.find(std::string(name));
    if (found == m_entities.end()) {
        // In the document the parser has judged this; in an entity's content we judge alike.
        if (m_inEntity && !UndeclaredEntitiesAllowed()) {
            Fail(XmlParseError::kUndefinedEntity, "The entity '" + std::string(name) +
                                                      "' is not declared (in the replacement text of the entity '" +
                                                      m_uses[m_entity].name + "').");
            return;
        }
    } else if (found->second.unparsed) {
        Fail(XmlParseError::kBinaryEntityReference,
             "The entity '" + std::string(name) + "' is an unparsed entity and cannot be referenced here.");
        return;
    } else if (found->second.internal) {
        EntityDeclaration& declaration = found->second;
        if (declaration.index == kNoIndex) {
            declaration.index = static_cast<std::uint32_t>(m_uses.size());
            EntityUse use;
            use.name = found->first;
            if (m_inEntity) {
                use.line = m_uses[m_entity].line;
                use.position = m_uses[m_entity].position;
            } else {
                use.line = Line();
                use.position = Column();
            }
            // The bindings in force: the latest of each prefix.
            for (auto binding = m_bindings.rbegin(); binding != m_bindings.rend(); ++binding) {
                bool shadowed = false;
                for (const auto& taken : use.bindings) shadowed = shadowed || taken.first == binding->first;
                if (!shadowed) use.bindings.push_back(*binding);
            }
            use.preserve = m_frames.back().preserve;
            m_uses.push_back(std::move(use));
            m_store.EntityContents().push_back(kNoIndex);
            m_queue.push_back(declaration.index);
        }
        entity = declaration.index;
        if (m_inEntity) m_uses[m_entity].references.push_back(entity);
    }
    AddChild(NodeKind::EntityReference, m_store.InternName(name, name), entity);
}

void CDomBuilder::OnEntityDeclaration(const XML_Char* name, int isParameterEntity, const XML_Char* value,
                                      int valueLength, const XML_Char* notation)
{
    if (std::string_view(name).find(':') != std::string_view::npos) {
        Fail(XmlParseError::kColonInName, "The entity name '" + std::string(name) + "' contains a colon.");
        return;
    }
    if (isParameterEntity) {
        m_sawParameterEntity = true;
        return;
    }
    auto [entry, added] = m_entities.try_emplace(name);
    if (!added) return;
    entry->second.internal = value != nullptr;
    entry->second.unparsed = notation != nullptr;
    if (value) entry->second.value.assign(value, static_cast<std::size_t>(valueLength));
}

void CDomBuilder::OnAttributeList(const XML_Char* element, const XML_Char* attribute, const XML_Char* type,
                                  const XML_Char* defaultValue, int required)
{
    AttributeListDeclaration list;
    list.element = element;
    list.attribute = attribute;
    list.type = type;
    list.hasDefault = defaultValue != nullptr;
    if (defaultValue) list.defaultValue = defaultValue;
    list.required = required != 0;
    m_attributeLists.push_back(std::move(list));
}
