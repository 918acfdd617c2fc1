// The namespace bindings in force while a document or an entity's content is read, kept so that
// an entity reference names the bindings it sees with one number rather than a copy of them.
// Internal to the component.
//
// - Every prefix (the empty one for the default namespace) has its binding in force now, found
//   in constant time; Declare and Undeclare nest as the parser reports them, one element's
//   bindings after another's.
// - The bindings of the prefixes that entity content can name ("tracked" ones) also make a
//   state: a node of a tree shared by every reference, one binding on top of its parent state.
//   Declaring a tracked prefix with the binding it already has keeps the state, the same
//   binding on top of the same state gives that state again (siblings that declare alike share
//   one), and one that hides the binding its state added goes on that state's parent. States
//   live as long as the stack; a state number never changes meaning.
// - An empty URI is the prefix unbound (xmlns="" undeclares the default namespace).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <utility>
#include <vector>

class CBindingStack {
public:
    static constexpr std::uint32_t kNoBindings = 0;  // the state before any tracked binding

    // From now on declarations of `prefix` make states; declarations made before are not traced.
    void Track(std::string_view prefix);
    bool TracksAny() const { return m_trackedCount > 0; }

    // Binds `prefix` to `uri` until the matching Undeclare. With `makesState` false a tracked
    // prefix changes only the binding in force, not the state (see Enter).
    void Declare(std::string_view prefix, std::string_view uri, bool makesState = true);
    // Undoes the latest Declare not undone yet, state included; does nothing when none is left.
    void Undeclare();
    // Undoes every Declare: time linear in how many are left, not in how many prefixes exist.
    void UndeclareAll();

    // The URI bound to `prefix` now; null when it is unbound.
    const std::string* Lookup(std::string_view prefix) const;

    std::uint32_t State() const { return m_state; }
    // Makes `state` the current one, for content whose bindings were declared with `makesState`
    // false from that state's own Bindings.
    void Enter(std::uint32_t state) { m_state = state; }
    // The bound prefixes of `state` with their URIs, each prefix once (its latest binding), in no
    // set order; pointers valid as long as the stack. Time linear in the tracked declarations on
    // the state's path, which the count it returns gives.
    std::size_t Bindings(std::uint32_t state, std::vector<std::pair<const std::string*, const std::string*>>& out);

private:
    static constexpr std::uint32_t kUnbound = 0xFFFFFFFFu;

    struct Node {
        std::uint32_t parent;
        std::uint32_t prefix;
        std::uint32_t uri;
    };
    struct NodeKey {
        std::uint32_t parent;
        std::uint32_t prefix;
        std::uint32_t uri;
        bool operator==(const NodeKey&) const = default;
    };
    struct NodeKeyHash {
        std::size_t operator()(const NodeKey& key) const
        {
            return std::hash<std::uint64_t>{}((std::uint64_t{key.parent} << 32 | key.prefix) * 0x9E3779B97F4A7C15ull ^
                                              key.uri);
        }
    };
    struct Undo {
        std::uint32_t prefix;
        std::uint32_t uri;    // bound before the Declare
        std::uint32_t state;  // in force before the Declare
    };
    struct StringHash {
        using is_transparent = void;
        std::size_t operator()(std::string_view text) const { return std::hash<std::string_view>{}(text); }
    };
    using Interned = std::unordered_map<std::string, std::uint32_t, StringHash, std::equal_to<>>;

    std::uint32_t PrefixId(std::string_view prefix);
    std::uint32_t UriId(std::string_view uri);

    Interned m_prefixIds;
    std::vector<const std::string*> m_prefixes;
    std::vector<std::uint32_t> m_bound;  // per prefix: the URI in force, or kUnbound
    std::vector<bool> m_tracked;         // per prefix
    std::vector<std::uint32_t> m_seen;   // per prefix: the last Bindings call that met it
    std::uint32_t m_bindingsCall = 0;
    std::size_t m_trackedCount = 0;
    Interned m_uriIds;
    std::vector<const std::string*> m_uris;
    std::vector<Undo> m_undo;
    std::vector<Node> m_nodes{Node{kNoBindings, kUnbound, kUnbound}};
    std::unordered_map<NodeKey, std::uint32_t, NodeKeyHash> m_nodeIds;
    std::uint32_t m_state = kNoBindings;
};
