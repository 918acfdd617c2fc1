/*
 * Interns prefixes and URIs as small numbers, so that a binding in force is one array entry and a
 * node of the state tree is three integers. Declare saves the old binding and state on an undo
 * stack before changing either, and Undeclare restores them in reverse order. Bindings rebuilds
 * the set of a state by walking from its node to the root.
 */
#include "platform/xmldom/BindingStack.h"

std::uint32_t CBindingStack::PrefixId(std::string_view prefix)
{
    if (const auto found = m_prefixIds.find(prefix); found != m_prefixIds.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(m_prefixes.size());
    const auto entry = m_prefixIds.emplace(std::string(prefix), id).first;
    // The map's keys stay in place when it rehashes, so the pointer remains good. The four vectors
    // grow together, since the same id indexes each.
    m_prefixes.push_back(&entry->first);
    m_bound.push_back(kUnbound);
    m_tracked.push_back(false);
    m_seen.push_back(0);
    return id;
}

std::uint32_t CBindingStack::UriId(std::string_view uri)
{
    if (uri.empty()) return kUnbound;
    if (const auto found = m_uriIds.find(uri); found != m_uriIds.end()) return found->second;
    const auto id = static_cast<std::uint32_t>(m_uris.size());
    const auto entry = m_uriIds.emplace(std::string(uri), id).first;
    m_uris.push_back(&entry->first);
    return id;
}

void CBindingStack::Track(std::string_view prefix)
{
    const std::uint32_t id = PrefixId(prefix);
    if (m_tracked[id]) return;
    m_tracked[id] = true;
    ++m_trackedCount;
}

void CBindingStack::Declare(std::string_view prefix, std::string_view uri, bool makesState)
{
    const std::uint32_t id = PrefixId(prefix);
    const std::uint32_t uriId = UriId(uri);
    // Pushed even when the binding does not change, so each Undeclare answers exactly one Declare.
    m_undo.push_back(Undo{id, m_bound[id], m_state});
    if (makesState && m_tracked[id] && m_bound[id] != uriId) {
        // A binding of the prefix that the state itself adds is hidden by this one: build on its parent.
        const std::uint32_t parent = m_nodes[m_state].prefix == id ? m_nodes[m_state].parent : m_state;
        // With p bound to A on the root state, declaring p as B gives the key (root, p, B).
        const NodeKey key{parent, id, uriId};
        const auto [entry, added] = m_nodeIds.try_emplace(key, static_cast<std::uint32_t>(m_nodes.size()));
        if (added) m_nodes.push_back(Node{parent, id, uriId});
        m_state = entry->second;
    }
    m_bound[id] = uriId;
}

void CBindingStack::Undeclare()
{
    if (m_undo.empty()) return;
    const Undo undo = m_undo.back();
    m_undo.pop_back();
    m_bound[undo.prefix] = undo.uri;
    m_state = undo.state;
}

void CBindingStack::UndeclareAll()
{
    while (!m_undo.empty()) Undeclare();
}

const std::string* CBindingStack::Lookup(std::string_view prefix) const
{
    const auto found = m_prefixIds.find(prefix);
    if (found == m_prefixIds.end() || m_bound[found->second] == kUnbound) return nullptr;
    return m_uris[m_bound[found->second]];
}

std::size_t CBindingStack::Bindings(std::uint32_t state,
                                    std::vector<std::pair<const std::string*, const std::string*>>& out)
{
    // Each call marks the prefixes it met with a number of its own, so nothing is cleared between calls.
    if (++m_bindingsCall == 0) {
        // The counter wrapped to 0, the mark of a prefix not met yet; old marks must go before 1
        // is used again.
        m_seen.assign(m_seen.size(), 0);
        m_bindingsCall = 1;
    }
    std::size_t visited = 0;
    for (std::uint32_t at = state; at != kNoBindings; at = m_nodes[at].parent) {
        ++visited;
        const Node& node = m_nodes[at];
        // The walk runs from the newest binding to the oldest, so the first node met for a prefix
        // decides, even one that unbinds it.
        if (m_seen[node.prefix] == m_bindingsCall) continue;
        m_seen[node.prefix] = m_bindingsCall;
        if (node.uri != kUnbound) out.emplace_back(m_prefixes[node.prefix], m_uris[node.uri]);
    }
    return visited;
}
