/*
 * Manages the life of tree records: Allocate gives an unlinked record, Link puts it under a
 * parent, and Unlink must take it out again before Free returns its slot for reuse under a raised
 * generation. The child count sits in the last sibling's link field, so Link and Unlink move or
 * rewrite it with every change. ChildAt and RowOf build a row index per parent on demand, which
 * Link and Unlink then adjust at the ends or drop. Image pairs and high halves of data words are
 * shared through tables that are reset when the last live record goes.
 */
#include "platform/treectrl/TreeItemStore.h"

#include <algorithm>
#include <limits>
#include <new>

static_assert(sizeof(void*) == 8, "item handles carry a 32-bit generation above the slot");
static_assert(sizeof(CTreeItemStore::Record) == 32, "an item record takes 32 bytes");

CTreeItemStore::CTreeItemStore()
{
    // The root record lives in the first block, allocated up front so that slot 0 always exists.
    m_blocks.push_back(std::make_unique<Record[]>(kBlockSize));
    At(kRootSlot).flags = kLive;
}

CTreeItemStore::~CTreeItemStore() = default;

CTreeItemStore::Slot CTreeItemStore::Allocate(std::u16string_view label)
{
    CTreeLabelArena::Ref copy = CTreeLabelArena::kEmpty;
    // The label is copied before a slot is taken, so a failure here leaves nothing to undo; the
    // later failures only have to release the copy.
    if (!m_labels.Store(label, copy)) return kNone;

    Slot slot = m_freeHead;
    if (slot != kNone) {
        m_freeHead = At(slot).nextOrCount;
    } else {
        // Keys (KeyOf) are twice the slot plus one, and must fit in 32 bits.
        if (m_slotEnd == kSlotEnd) {
            m_labels.Release(copy);
            return kNone;
        }
        // True just when the next slot starts a new block: with one block of 4096 records, slot
        // 4096 gives 4096 >> 12 = 1, the number of blocks. If the allocation fails, m_slotEnd has
        // not moved and a later call tries again.
        if ((m_slotEnd >> kBlockBits) == m_blocks.size()) {
            try {
                // Growing the vector moves the block pointers, not the blocks, so references to
                // records stay valid across an Allocate.
                m_blocks.push_back(std::unique_ptr<Record[]>(new Record[kBlockSize]));
            } catch (const std::bad_alloc&) {
                m_labels.Release(copy);
                return kNone;
            }
        }
        slot = m_slotEnd++;
    }
    Record& record = At(slot);
    // The generation must outlive the reset: back at 1, a reused slot would match handles of items
    // deleted long ago.
    const std::uint16_t generation = record.generation;
    record = Record{};
    record.generation = generation;
    record.label = copy;
    record.flags = kLive;
    ++m_liveCount;
    return slot;
}

void CTreeItemStore::Link(Slot slot, Slot parent, Slot previous)
{
    // The old links and the count are read before anything is written, because the count lives in
    // the last child's nextOrCount, which an append overwrites. `previous` must be kNone or a
    // child of `parent`.
    Record& record = At(slot);
    Record& parentRecord = At(parent);
    const Slot first = parentRecord.firstChild;
    const Slot last = LastChild(parent);
    const std::uint32_t count = RecordCount(parent) + 1;
    const Slot next = previous == kNone ? first : Next(previous);
    record.parent = parent;
    if (previous == kNone) {
        parentRecord.firstChild = slot;
        record.previous = first == kNone ? slot : last;
    } else {
        record.previous = previous;
        At(previous).nextOrCount = slot;
    }
    // With a sibling after it, the new record leaves the last child in place and only the count
    // there changes. Otherwise it becomes the last child itself: appending C to A, B makes A's
    // `previous` name C and gives C the tagged count 3. A sole child ends up as its own
    // `previous`.
    if (next != kNone) {
        At(next).previous = slot;
        record.nextOrCount = next;
        At(last).nextOrCount = kCountTag | count;
    } else {
        At(parentRecord.firstChild).previous = slot;
        record.nextOrCount = kCountTag | count;
    }

    if (!(parentRecord.flags & kIndexed)) return;
    // An append keeps the index valid; anything else would shift rows, so the index goes.
    if (next != kNone) {
        DropRowIndex(parent);
        return;
    }
    RowIndex& index = m_rowIndexes.find(parent)->second;
    if (!ReserveRows()) {
        DropRowIndex(parent);
        return;
    }
    try {
        index.slots.push_back(slot);
        // What is stored is the position in `slots`, not the row; the row is that position less
        // `base`. With base 2 and four entries, an append is stored as 4 and is row 2.
        m_rows[slot] = static_cast<std::uint32_t>(index.slots.size() - 1);
    } catch (const std::bad_alloc&) {
        // Link reports no failure: the sibling list is already complete, so running out of memory
        // costs only the index.
        DropRowIndex(parent);
    }
}

void CTreeItemStore::Unlink(Slot slot)
{
    Record& record = At(slot);
    const Slot parent = record.parent;
    Record& parentRecord = At(parent);
    // This has to come before the links are cleared, as both the map entry and the placeholder
    // handle are found through record.parent. Whoever still needs that handle must take it before
    // the call.
    if (record.flags & kFormerPlaceholder) {
        // The placeholder's handle goes with it: the parent keeps kPlaceholderUsed.
        m_realisedPlaceholders.erase(parent);
        parentRecord.flags &= static_cast<std::uint8_t>(~kPlaceholderRealised);
        record.flags &= static_cast<std::uint8_t>(~kFormerPlaceholder);
    }
    const Slot first = parentRecord.firstChild;
    const Slot last = At(first).previous;
    const std::uint32_t count = At(last).nextOrCount & kCountMask;
    if (parentRecord.flags & kIndexed) {
        // Removing either end keeps the other rows where they are.
        RowIndex& index = m_rowIndexes.find(parent)->second;
        // An index goes with the last child, so an indexed parent has at least one. Taking the
        // first child off only raises `base`: the entry before it stays in `slots` unread, and the
        // stored positions of the others remain right.
        if (count == 1) DropRowIndex(parent);
        else if (slot == first) ++index.base;
        else if (slot == last) index.slots.pop_back();
        else DropRowIndex(parent);
    }
    const Slot next = Next(slot);
    if (slot == first) {
        parentRecord.firstChild = next;
        if (next != kNone) At(next).previous = last;
    } else {
        // For the last child `next` is kNone, which leaves the new last child without a count
        // until the line below that writes it. Unlinking C from A, B, C gives B the tagged count
        // 2.
        At(record.previous).nextOrCount = next;
        if (next != kNone) At(next).previous = record.previous;
        else At(first).previous = record.previous;
    }
    // The last child left carries the count.
    if (count > 1) At(slot == last ? record.previous : last).nextOrCount = kCountTag | (count - 1);
    record.parent = kNone;
    record.previous = kNone;
    record.nextOrCount = kNone;
}

void CTreeItemStore::Free(Slot slot)
{
    Record& record = At(slot);
    if (record.flags & kIndexed) DropRowIndex(slot);
    // A placeholder without a record goes with its parent, whose flags were cleared just above
    // only after this test could be made.
    if (record.flags & kPlaceholder) --m_placeholderCount;
    m_labels.Release(record.label);
    record.label = CTreeLabelArena::kEmpty;
    record.images = 0;
    record.flags = 0;
    if (record.dataHigh == kWideData) m_wideData.erase(slot);
    record.dataHigh = 0;
    if (--m_liveCount == 0) {
        // Entry 0 stays in both tables because a new record's zero indexes refer to it. No live
        // record is left that could refer to the others.
        m_imagePairs.resize(1);
        m_imagePairIndexes.clear();
        m_lastImagePair = 0;
        m_dataHighs.resize(1);
        m_lastDataHigh = 0;
        // No index is left either.
        std::vector<std::uint32_t>().swap(m_rows);
    }
    // A slot whose generation would wrap is retired, so that no old handle can ever match again.
    if (++record.generation == 0) return;
    // Generations run from 1 to 65535, so a slot serves at most 65535 items before it stays off
    // this list.
    record.nextOrCount = m_freeHead;
    m_freeHead = slot;
}

void CTreeItemStore::AddPlaceholder(Slot parent)
{
    // kPlaceholderUsed stays set until the parent's slot is freed. The handle is made from the
    // parent's slot and generation alone, so a second placeholder would get the handle of the
    // first.
    At(parent).flags |= kPlaceholder | kPlaceholderUsed;
    ++m_placeholderCount;
}

void CTreeItemStore::RemovePlaceholder(Slot parent)
{
    At(parent).flags &= static_cast<std::uint8_t>(~kPlaceholder);
    --m_placeholderCount;
}

// The parent must have a placeholder without a record, or the placeholder count would be lowered
// wrongly.
CTreeItemStore::Slot CTreeItemStore::RealisePlaceholder(Slot parent)
{
    try {
        m_realisedPlaceholders.reserve(m_realisedPlaceholders.size() + 1);
    } catch (const std::bad_alloc&) {
        return kNone;
    }
    const Slot slot = Allocate(std::u16string_view());
    if (slot == kNone) return kNone;
    // The pair index is copied instead of looked up, so this step needs no memory.
    At(slot).images = At(parent).images;
    RemovePlaceholder(parent);
    // Linked first, where the placeholder stood. If the parent has a row index, Link drops it,
    // since the rows of all its records move up by one.
    Link(slot, parent, kNone);
    At(slot).flags |= kFormerPlaceholder;
    At(parent).flags |= kPlaceholderRealised;
    m_realisedPlaceholders.emplace(parent, slot);
    return slot;
}

CTreeItemStore::Slot CTreeItemStore::ResolveRealisedPlaceholder(std::uintptr_t value) const
{
    // The slot and generation in the handle are the parent's, so the handle dies with the parent;
    // the map leads from the parent to the record.
    const Slot parent = LiveParentOf(value);
    if (parent == kNone || !(At(parent).flags & kPlaceholderRealised)) return kNone;
    return m_realisedPlaceholders.find(parent)->second;
}

bool CTreeItemStore::SetLabel(Slot slot, std::u16string_view label)
{
    // The new copy is made before the old one is released, which keeps the old label on failure
    // but needs room for both for a moment.
    CTreeLabelArena::Ref copy = CTreeLabelArena::kEmpty;
    if (!m_labels.Store(label, copy)) return false;
    Record& record = At(slot);
    m_labels.Release(record.label);
    record.label = copy;
    return true;
}

bool CTreeItemStore::SetData(Slot slot, LPARAM data)
{
    const auto value = static_cast<std::uint64_t>(data);
    const auto high = static_cast<std::uint32_t>(value >> 32);
    // Nearly every data word shares its high half with the one set before; a table of at most
    // kWideData halves is searched in bounded time.
    if (m_dataHighs[m_lastDataHigh] != high) {
        const auto found = std::find(m_dataHighs.begin(), m_dataHighs.end(), high);
        if (found != m_dataHighs.end()) {
            m_lastDataHigh = static_cast<std::uint8_t>(found - m_dataHighs.begin());
        } else if (m_dataHighs.size() < kWideData) {
            try {
                // The table stops at 255 entries, so its indexes end at 254 and 255 remains free
                // as the kWideData mark.
                m_dataHighs.push_back(high);
            } catch (const std::bad_alloc&) {
                return false;
            }
            m_lastDataHigh = static_cast<std::uint8_t>(m_dataHighs.size() - 1);
        } else {
            try {
                // The map entry is made before the record is touched, so a failure leaves the old
                // data word whole.
                m_wideData[slot] = high;
            } catch (const std::bad_alloc&) {
                return false;
            }
            Record& record = At(slot);
            record.dataLow = static_cast<std::uint32_t>(value);
            record.dataHigh = kWideData;
            return true;
        }
    }
    Record& record = At(slot);
    // The new half has a place in the table, so the slot's own map entry goes; Free would no
    // longer find it once dataHigh changes.
    if (record.dataHigh == kWideData) m_wideData.erase(slot);
    record.dataLow = static_cast<std::uint32_t>(value);
    record.dataHigh = m_lastDataHigh;
    return true;
}

bool CTreeItemStore::SetImages(Slot slot, int image, int selectedImage)
{
    // Nearly every insert repeats the pair of the one before, or of one a few before.
    const ImagePair& last = m_imagePairs[m_lastImagePair];
    if (last.image != image || last.selectedImage != selectedImage) {
        // Both numbers pass through 32 unsigned bits, or a negative selected image would spread
        // its sign over the upper half: (2, -1) gives 0x00000002FFFFFFFF.
        const std::uint64_t key = (std::uint64_t{static_cast<std::uint32_t>(image)} << 32) |
                                  static_cast<std::uint32_t>(selectedImage);
        try {
            auto found = m_imagePairIndexes.find(key);
            if (found != m_imagePairIndexes.end()) {
                m_lastImagePair = found->second;
            } else if (image == 0 && selectedImage == 0) {
                // Pair 0 is not in the map, so it is recognised here.
                m_lastImagePair = 0;
            } else {
                // Index 65535 is the last that fits a record. Pairs no item uses any more still
                // count, as the table shrinks only when the tree empties.
                if (m_imagePairs.size() > std::numeric_limits<std::uint16_t>::max()) return false;
                const auto index = static_cast<std::uint16_t>(m_imagePairs.size());
                // This may move the table, so `last` must not be read from here on.
                m_imagePairs.push_back({image, selectedImage});
                try {
                    m_imagePairIndexes.emplace(key, index);
                } catch (const std::bad_alloc&) {
                    // Keeps the table and the map in step.
                    m_imagePairs.pop_back();
                    return false;
                }
                m_lastImagePair = index;
            }
        } catch (const std::bad_alloc&) {
            return false;
        }
    }
    At(slot).images = m_lastImagePair;
    return true;
}

CTreeItemStore::RowIndex* CTreeItemStore::BuildRowIndex(Slot parent) const
{
    Record& parentRecord = const_cast<Record&>(At(parent));
    if (parentRecord.flags & kIndexed) return &m_rowIndexes.find(parent)->second;
    if (!ReserveRows()) return nullptr;
    try {
        RowIndex index;
        index.slots.reserve(RecordCount(parent));
        std::uint32_t row = 0;
        for (Slot child = parentRecord.firstChild; child != kNone; child = Next(child)) {
            index.slots.push_back(child);
            m_rows[child] = row++;
        }
        // The index is stored and the flag set only once it is complete. After a failure the
        // positions already written to m_rows mean nothing, as they are read only under the flag.
        RowIndex& stored = m_rowIndexes[parent] = std::move(index);
        parentRecord.flags |= kIndexed;
        return &stored;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

bool CTreeItemStore::ReserveRows() const
{
    // One array serves every parent, since a slot has a single parent at a time.
    if (m_rows.size() >= m_slotEnd) return true;
    try {
        // Doubling, so that appends to an indexed parent cost amortised constant time.
        m_rows.resize(std::max<std::size_t>(m_slotEnd, 2 * m_rows.size()));
        return true;
    } catch (const std::bad_alloc&) {
        return false;
    }
}

void CTreeItemStore::DropRowIndex(Slot parent) const
{
    // The positions in m_rows stay behind unread; the next lookup of a middle row rebuilds the
    // index in one pass over the children.
    m_rowIndexes.erase(parent);
    const_cast<Record&>(At(parent)).flags &= static_cast<std::uint8_t>(~kIndexed);
}

CTreeItemStore::Slot CTreeItemStore::ChildAt(Slot parent, std::uint32_t row) const
{
    const Record& parentRecord = At(parent);
    const std::uint32_t count = RecordCount(parent);
    if (row >= count) return kNone;
    // Both ends come straight from the links, so reading them builds no index. Rows here count
    // records only; a placeholder without a record has to be added by the caller.
    if (row == 0) return parentRecord.firstChild;
    if (row == count - 1) return LastChild(parent);
    if (const RowIndex* index = BuildRowIndex(parent)) return index->slots[index->base + row];
    // Without memory for an index, walk: slow, but still an answer.
    Slot child = parentRecord.firstChild;
    while (row-- > 0) child = Next(child);
    return child;
}

std::uint32_t CTreeItemStore::RowOf(Slot slot) const
{
    // The record must be linked, as the row is sought among its parent's children.
    const Record& record = At(slot);
    const Record& parentRecord = At(record.parent);
    if (slot == parentRecord.firstChild) return 0;
    if (slot == LastChild(record.parent)) return RecordCount(record.parent) - 1;
    if (const RowIndex* index = BuildRowIndex(record.parent)) return m_rows[slot] - index->base;
    std::uint32_t row = 0;
    for (Slot child = parentRecord.firstChild; child != slot; child = Next(child)) ++row;
    return row;
}

CTreeItemStore::Slot CTreeItemStore::NextInSubtree(Slot slot, Slot top) const
{
    // `slot` must be `top` or lie below it. Climbing stops at `top` before its siblings are looked
    // at: under T with children A and B, the leaf a1 of A leads up to A and on to B, and B leads
    // up to T and ends the walk. Placeholders without a record are not visited.
    if (At(slot).firstChild != kNone) return At(slot).firstChild;
    while (slot != top) {
        const Slot next = Next(slot);
        if (next != kNone) return next;
        slot = At(slot).parent;
    }
    return kNone;
}
