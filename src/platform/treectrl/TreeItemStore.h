// The items of one tree control: 32-byte records in blocks, addressed by slot, linked into
// doubly linked sibling lists by 32-bit slots. Labels live in a label arena and image pairs in a
// small table of the pairs in use, so an item with an empty label costs its record and nothing
// else. Insert and delete cost constant time; a parent's row index (child at row, row of child)
// is built lazily.
//
// A placeholder, the empty child a program puts under an item so that it shows an expand button
// (see AddPlaceholder), costs no record at all: a flag on its parent stands for it, as the
// parent's first child, and a handle made from the parent's slot and generation names it. When
// something needs it as a full item, RealisePlaceholder gives it a record that keeps that handle.
#pragma once

#include "platform/treectrl/CommCtrl.h"
#include "platform/treectrl/TreeLabelArena.h"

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
    static constexpr std::uint8_t kIndexed = 0x02;              // the record's children have a row index
    static constexpr std::uint8_t kPending = 0x04;              // kept for the control: not yet reported
    static constexpr std::uint8_t kPlaceholder = 0x08;          // a placeholder without a record is the first child
    static constexpr std::uint8_t kPlaceholderRealised = 0x10;  // the placeholder is a live record now
    static constexpr std::uint8_t kPlaceholderUsed = 0x20;      // the item has had its one placeholder
    static constexpr std::uint8_t kFormerPlaceholder = 0x40;    // the record is a realised placeholder

    // Siblings form a list that is doubly linked through `nextOrCount` and `previous`, where the
    // first child's `previous` names the last child and the last child's `nextOrCount` holds,
    // under kCountTag, how many records its parent has as children, so that the parent needs no
    // field for either. Read the links and the count through Next, Previous, LastChild and
    // RecordCount. The data word keeps its low half in the record
    // and its high half as an index into a small table of the high halves in use (a program's
    // data words are mostly pointers, which share a few), so that the record needs no 8-byte
    // alignment; read and set it through DataOf and SetData.
    struct Record {
        Slot parent = kNone;
        Slot firstChild = kNone;
        Slot previous = kNone;
        std::uint32_t nextOrCount = kNone;  // also the free list's link
        CTreeLabelArena::Ref label = CTreeLabelArena::kEmpty;
        std::uint32_t dataLow = 0;
        // A slot is retired when its generation would wrap, so 16 bits only bound how often
        // one slot is reused.
        std::uint16_t generation = 1;
        std::uint8_t flags = 0;
        std::uint8_t dataHigh = 0;  // index into the table of high halves, or kWideData
        std::uint16_t images = 0;   // index of the (image, selected image) pair
        std::uint16_t state = 0;
    };

    CTreeItemStore();
    ~CTreeItemStore();
    CTreeItemStore(const CTreeItemStore&) = delete;
    CTreeItemStore& operator=(const CTreeItemStore&) = delete;

    // The slot of a live record, or kNone for null, TVI_* values, stale and foreign handles and
    // placeholders without a record. Inline, as every message and every read of a backend starts
    // with it.
    Slot Resolve(HTREEITEM item) const
    {
        const auto value = reinterpret_cast<std::uintptr_t>(item);
        if (value & kPlaceholderTag) return ResolveRealisedPlaceholder(value);
        const auto slot = static_cast<Slot>(value & 0xFFFFFFFFu);
        const auto generation = static_cast<std::uint32_t>(value >> 32);
        if (slot == kRootSlot || slot >= m_slotEnd) return kNone;
        const Record& record = At(slot);
        return (record.flags & kLive) && record.generation == generation ? slot : kNone;
    }
    // The item's handle: generation << 32 | slot, that of its placeholder for a realised one;
    // null for the root slot.
    HTREEITEM HandleOf(Slot slot) const
    {
        if (slot == kRootSlot) return nullptr;
        const Record& record = At(slot);
        if (record.flags & kFormerPlaceholder) return PlaceholderHandle(record.parent);
        return reinterpret_cast<HTREEITEM>((std::uintptr_t{record.generation} << 32) | slot);
    }

    // Placeholders. A parent's placeholder handle is kPlaceholderTag | generation << 32 | slot of
    // the parent; as an item has at most one placeholder in its life (kPlaceholderUsed) and a slot
    // is retired before its generation wraps, no placeholder handle is ever answered twice.
    //
    // The parent whose placeholder without a record `item` names, or kNone.
    Slot PlaceholderParent(HTREEITEM item) const
    {
        const auto value = reinterpret_cast<std::uintptr_t>(item);
        if (!(value & kPlaceholderTag)) return kNone;
        const Slot parent = LiveParentOf(value);
        return parent != kNone && (At(parent).flags & kPlaceholder) ? parent : kNone;
    }
    HTREEITEM PlaceholderHandle(Slot parent) const
    {
        return reinterpret_cast<HTREEITEM>(kPlaceholderTag | (std::uintptr_t{At(parent).generation} << 32) | parent);
    }
    bool HasPlaceholder(Slot parent) const { return (At(parent).flags & kPlaceholder) != 0; }
    // Whether `parent` may take a placeholder without a record now: a live item other than the
    // root, without children, that never had one.
    bool CanAddPlaceholder(Slot parent) const
    {
        const Record& record = At(parent);
        return parent != kRootSlot && record.firstChild == kNone &&
               !(record.flags & (kPlaceholder | kPlaceholderRealised | kPlaceholderUsed));
    }
    // Gives `parent` (CanAddPlaceholder) its placeholder: an empty leaf with the parent's images,
    // state 0 and data word 0.
    void AddPlaceholder(Slot parent);
    // Deletes the placeholder without a record.
    void RemovePlaceholder(Slot parent);
    // Gives the placeholder without a record a record in its place, with its handle; kNone (the
    // placeholder unchanged) when memory runs out. The caller sets kPending on it as it should be.
    Slot RealisePlaceholder(Slot parent);
    // Placeholders without a record.
    std::size_t PlaceholderCount() const { return m_placeholderCount; }
    // Children, the placeholder without a record counted.
    std::uint32_t ChildrenOf(Slot parent) const
    {
        return RecordCount(parent) + ((At(parent).flags & kPlaceholder) ? 1u : 0u);
    }
    // Children that are records.
    std::uint32_t RecordCount(Slot parent) const
    {
        const Slot first = At(parent).firstChild;
        return first == kNone ? 0 : At(At(first).previous).nextOrCount & kCountMask;
    }
    // A number for each live item and each placeholder, below KeyLimit(), that no other one has
    // at the same time: twice the slot, or twice the parent's plus one for a placeholder.
    std::uint32_t KeyOf(Slot slot) const
    {
        const Record& record = At(slot);
        return (record.flags & kFormerPlaceholder) ? PlaceholderKey(record.parent) : 2 * slot;
    }
    static std::uint32_t PlaceholderKey(Slot parent) { return 2 * parent + 1; }
    std::uint32_t KeyLimit() const { return 2 * m_slotEnd; }

    Record& At(Slot slot) { return m_blocks[slot >> kBlockBits][slot & kBlockMask]; }
    const Record& At(Slot slot) const { return m_blocks[slot >> kBlockBits][slot & kBlockMask]; }

    // The sibling after a linked record, or kNone for the last child.
    Slot Next(Slot slot) const
    {
        const std::uint32_t next = At(slot).nextOrCount;
        return (next & kCountTag) ? kNone : next;
    }
    // The sibling before a linked record, or kNone for the first child.
    Slot Previous(Slot slot) const
    {
        const Record& record = At(slot);
        return At(record.parent).firstChild == slot ? kNone : record.previous;
    }
    // The last child, or kNone.
    Slot LastChild(Slot parent) const
    {
        const Slot first = At(parent).firstChild;
        return first == kNone ? kNone : At(first).previous;
    }
    LPARAM DataOf(Slot slot) const
    {
        const Record& record = At(slot);
        const std::uint32_t high = record.dataHigh == kWideData ? m_wideData.find(slot)->second
                                                                : m_dataHighs[record.dataHigh];
        return static_cast<LPARAM>((std::uint64_t{high} << 32) | record.dataLow);
    }
    // False (data word unchanged) when memory runs out.
    bool SetData(Slot slot, LPARAM data);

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
    std::u16string_view LabelOf(Slot slot) const { return m_labels.Text(At(slot).label); }
    int ImageOf(Slot slot) const { return m_imagePairs[At(slot).images].image; }
    int SelectedImageOf(Slot slot) const { return m_imagePairs[At(slot).images].selectedImage; }
    // Sets both images; false (images unchanged) when memory runs out or 65536 different pairs
    // are in use.
    bool SetImages(Slot slot, int image, int selectedImage);

    // Live records, the root slot not counted.
    std::size_t Count() const { return m_liveCount; }
    // Every slot handed out so far is below this.
    Slot SlotLimit() const { return m_slotEnd; }
    // The child at `row`, or kNone past the end. Amortised constant time between changes that
    // are neither appends nor removals of the first or last child.
    Slot ChildAt(Slot parent, std::uint32_t row) const;
    // The position of `slot` among its parent's children, in the same time.
    std::uint32_t RowOf(Slot slot) const;
    // The next record after `slot` in a pre-order walk of the subtree under `top`, or kNone.
    Slot NextInSubtree(Slot slot, Slot top) const;

private:
    static constexpr Slot kSlotEnd = (Slot{1} << 31) - 1;  // no slot is handed out from here on
    static constexpr unsigned kBlockBits = 12;
    static constexpr Slot kBlockSize = Slot{1} << kBlockBits;
    static constexpr Slot kBlockMask = kBlockSize - 1;

    struct RowIndex {
        std::vector<Slot> slots;  // children from `base` on, in order
        std::uint32_t base = 0;
    };

    struct ImagePair {
        int image = 0;
        int selectedImage = 0;
    };

    static constexpr std::uintptr_t kPlaceholderTag = std::uintptr_t{1} << 63;
    // Slots stay below 2^31, so the top bit tells a count from a slot.
    static constexpr std::uint32_t kCountTag = 0x80000000u;
    static constexpr std::uint32_t kCountMask = ~kCountTag;
    // Record::dataHigh of a data word whose high half is in m_wideData, once the table is full.
    static constexpr std::uint8_t kWideData = 0xFF;

    // The live item whose slot and generation the handle value carries, or kNone.
    Slot LiveParentOf(std::uintptr_t value) const
    {
        const auto slot = static_cast<Slot>(value & 0xFFFFFFFFu);
        const auto generation = static_cast<std::uint32_t>((value & ~kPlaceholderTag) >> 32);
        if (slot == kRootSlot || slot >= m_slotEnd) return kNone;
        const Record& record = At(slot);
        return (record.flags & kLive) && record.generation == generation ? slot : kNone;
    }
    Slot ResolveRealisedPlaceholder(std::uintptr_t value) const;
    RowIndex* BuildRowIndex(Slot parent) const;
    // Makes room in m_rows for every slot handed out; false when memory runs out.
    bool ReserveRows() const;
    void DropRowIndex(Slot parent) const;

    std::vector<std::unique_ptr<Record[]>> m_blocks;
    Slot m_slotEnd = 1;  // slots below this have been handed out once; 0 is the root
    Slot m_freeHead = kNone;
    std::size_t m_liveCount = 0;
    std::size_t m_placeholderCount = 0;
    // Parent -> the record of its realised placeholder, while that lives.
    std::unordered_map<Slot, Slot> m_realisedPlaceholders;
    mutable std::unordered_map<Slot, RowIndex> m_rowIndexes;
    // By slot: the position in the parent's row index while the parent has one. Outside the
    // records, as only a backend that reads rows needs it; empty until a first index is built.
    mutable std::vector<std::uint32_t> m_rows;
    CTreeLabelArena m_labels;
    // Pair 0 is (0, 0), what a new record has. The table is emptied with the tree.
    std::vector<ImagePair> m_imagePairs{ImagePair{}};
    std::unordered_map<std::uint64_t, std::uint16_t> m_imagePairIndexes;
    std::uint16_t m_lastImagePair = 0;
    // The high halves of data words in use, 0 first, at most kWideData of them; emptied with the
    // tree. Slot -> high half for the records whose half found no room.
    std::vector<std::uint32_t> m_dataHighs{0};
    std::uint8_t m_lastDataHigh = 0;
    std::unordered_map<Slot, std::uint32_t> m_wideData;
};
