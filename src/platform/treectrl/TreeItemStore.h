// The items of one tree control: fixed-size records in blocks, addressed by slot, linked into
// doubly linked sibling lists, with labels of exactly their length. Insert and delete cost
// constant time; a parent's row index (child at row, row of child) is built lazily.
#pragma once

#include "platform/treectrl/CommCtrl.h"

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

class CTreeItemStore {
public:
    using Slot = std::uint32_t;
    // The invisible parent of the top-level items; it is never a child or a sibling, so 0 also
    // stands for "none" in every link field.
    static constexpr Slot kRootSlot = 0;
    static constexpr Slot kNone = 0;

    // Record flags.
    static constexpr std::uint8_t kLive = 0x01;
    static constexpr std::uint8_t kIndexed = 0x02;  // the record's children have a row index
    static constexpr std::uint8_t kPending = 0x04;  // kept for the control: not yet reported

    struct Record {
        Slot parent = kNone;
        Slot firstChild = kNone;
        Slot lastChild = kNone;
        Slot previous = kNone;
        Slot next = kNone;  // also the free list's link
        std::uint32_t childCount = 0;
        std::uint32_t generation = 1;
        std::uint32_t row = 0;  // position in the parent's row index while the parent has one
        WCHAR* label = nullptr;  // null for the empty label
        LPARAM data = 0;
        std::int32_t image = 0;
        std::int32_t selectedImage = 0;
        std::uint32_t labelLength = 0;
        std::uint16_t state = 0;
        std::uint8_t flags = 0;
    };

    CTreeItemStore();
    ~CTreeItemStore();
    CTreeItemStore(const CTreeItemStore&) = delete;
    CTreeItemStore& operator=(const CTreeItemStore&) = delete;

    // The slot of a live item, or kNone for null, TVI_* values, stale and foreign handles.
    Slot Resolve(HTREEITEM item) const;
    // The item's handle: generation << 32 | slot; null for the root slot.
    HTREEITEM HandleOf(Slot slot) const;

    Record& At(Slot slot) { return m_blocks[slot >> kBlockBits][slot & kBlockMask]; }
    const Record& At(Slot slot) const { return m_blocks[slot >> kBlockBits][slot & kBlockMask]; }

    // A live, unlinked record carrying a copy of `label`; kNone when memory or slots run out.
    Slot Allocate(std::u16string_view label);
    // Links an unlinked record under `parent` right after `previous` (kNone: as first child).
    void Link(Slot slot, Slot parent, Slot previous);
    // Takes a record out of its parent's child list; its own children stay linked to it.
    void Unlink(Slot slot);
    // Gives back an unlinked record without children; its handle is never answered again.
    void Free(Slot slot);
    // Replaces the label; false (label unchanged) when memory runs out.
    bool SetLabel(Slot slot, std::u16string_view label);
    std::u16string_view LabelOf(Slot slot) const;

    // Live items, the root slot not counted.
    std::size_t Count() const { return m_liveCount; }
    // The child at `row`, or kNone past the end. Amortised constant time between changes that
    // are neither appends nor removals of the first or last child.
    Slot ChildAt(Slot parent, std::uint32_t row) const;
    // The position of `slot` among its parent's children, in the same time.
    std::uint32_t RowOf(Slot slot) const;
    // The next record after `slot` in a pre-order walk of the subtree under `top`, or kNone.
    Slot NextInSubtree(Slot slot, Slot top) const;

private:
    static constexpr unsigned kBlockBits = 12;
    static constexpr Slot kBlockSize = Slot{1} << kBlockBits;
    static constexpr Slot kBlockMask = kBlockSize - 1;

    struct RowIndex {
        std::vector<Slot> slots;  // children from `base` on, in order
        std::uint32_t base = 0;
    };

    RowIndex* BuildRowIndex(Slot parent) const;
    void DropRowIndex(Slot parent) const;

    std::vector<std::unique_ptr<Record[]>> m_blocks;
    Slot m_slotEnd = 1;  // slots below this have been handed out once; 0 is the root
    Slot m_freeHead = kNone;
    std::size_t m_liveCount = 0;
    mutable std::unordered_map<Slot, RowIndex> m_rowIndexes;
};
