#include "platform/treectrl/TreeItemStore.h"

#include <algorithm>
#include <limits>
#include <new>

static_assert(sizeof(void*) == 8, "item handles carry a 32-bit generation above the slot");
static_assert(sizeof(CTreeItemStore::Record) <= 64, "an item record fits in one cache line");

namespace {

WCHAR* CopyLabel(std::u16string_view label)
{
    if (label.empty()) return nullptr;
    WCHAR* copy = new (std::nothrow) WCHAR[label.size()];
    if (copy) std::copy(label.begin(), label.end(), copy);
    return copy;
}

}  // namespace

CTreeItemStore::CTreeItemStore()
{
    // The root record lives in the first block, allocated up front so that slot 0 always exists.
    m_blocks.push_back(std::make_unique<Record[]>(kBlockSize));
    At(kRootSlot).flags = kLive;
}

CTreeItemStore::~CTreeItemStore()
{
    for (Slot slot = 1; slot < m_slotEnd; ++slot) delete[] At(slot).label;
}

CTreeItemStore::Slot CTreeItemStore::Resolve(HTREEITEM item) const
{
    const auto value = reinterpret_cast<std::uintptr_t>(item);
    const auto slot = static_cast<Slot>(value & 0xFFFFFFFFu);
    const auto generation = static_cast<std::uint32_t>(value >> 32);
    if (slot == kRootSlot || slot >= m_slotEnd) return kNone;
    const Record& record = At(slot);
    return (record.flags & kLive) && record.generation == generation ? slot : kNone;
}

HTREEITEM CTreeItemStore::HandleOf(Slot slot) const
{
    if (slot == kRootSlot) return nullptr;
    const std::uintptr_t value = (std::uintptr_t{At(slot).generation} << 32) | slot;
    return reinterpret_cast<HTREEITEM>(value);
}

CTreeItemStore::Slot CTreeItemStore::Allocate(std::u16string_view label)
{
    if (label.size() > std::numeric_limits<std::uint32_t>::max()) return kNone;
    WCHAR* copy = CopyLabel(label);
    if (!label.empty() && !copy) return kNone;

    Slot slot = m_freeHead;
    if (slot != kNone) {
        m_freeHead = At(slot).next;
    } else {
        if (m_slotEnd == std::numeric_limits<Slot>::max()) {
            delete[] copy;
            return kNone;
        }
        if ((m_slotEnd >> kBlockBits) == m_blocks.size()) {
            try {
                m_blocks.push_back(std::unique_ptr<Record[]>(new Record[kBlockSize]));
            } catch (const std::bad_alloc&) {
                delete[] copy;
                return kNone;
            }
        }
        slot = m_slotEnd++;
    }
    Record& record = At(slot);
    const std::uint32_t generation = record.generation;
    record = Record{};
    record.generation = generation;
    record.label = copy;
    record.labelLength = static_cast<std::uint32_t>(label.size());
    record.flags = kLive;
    ++m_liveCount;
    return slot;
}

void CTreeItemStore::Link(Slot slot, Slot parent, Slot previous)
{
    Record& record = At(slot);
    Record& parentRecord = At(parent);
    const Slot next = previous == kNone ? parentRecord.firstChild : At(previous).next;
    record.parent = parent;
    record.previous = previous;
    record.next = next;
    if (previous == kNone) parentRecord.firstChild = slot;
    else At(previous).next = slot;
    if (next == kNone) parentRecord.lastChild = slot;
    else At(next).previous = slot;
    ++parentRecord.childCount;

    if (!(parentRecord.flags & kIndexed)) return;
    // An append keeps the index valid; anything else would shift rows, so the index goes.
    if (next != kNone) {
        DropRowIndex(parent);
        return;
    }
    RowIndex& index = m_rowIndexes.find(parent)->second;
    try {
        index.slots.push_back(slot);
        record.row = static_cast<std::uint32_t>(index.slots.size() - 1);
    } catch (const std::bad_alloc&) {
        DropRowIndex(parent);
    }
}

void CTreeItemStore::Unlink(Slot slot)
{
    Record& record = At(slot);
    const Slot parent = record.parent;
    Record& parentRecord = At(parent);
    if (parentRecord.flags & kIndexed) {
        // Removing either end keeps the other rows where they are.
        RowIndex& index = m_rowIndexes.find(parent)->second;
        if (parentRecord.childCount == 1) DropRowIndex(parent);
        else if (slot == parentRecord.firstChild) ++index.base;
        else if (slot == parentRecord.lastChild) index.slots.pop_back();
        else DropRowIndex(parent);
    }
    if (record.previous == kNone) parentRecord.firstChild = record.next;
    else At(record.previous).next = record.next;
    if (record.next == kNone) parentRecord.lastChild = record.previous;
    else At(record.next).previous = record.previous;
    --parentRecord.childCount;
    record.parent = kNone;
    record.previous = kNone;
    record.next = kNone;
}

void CTreeItemStore::Free(Slot slot)
{
    Record& record = At(slot);
    if (record.flags & kIndexed) DropRowIndex(slot);
    delete[] record.label;
    record.label = nullptr;
    record.labelLength = 0;
    record.flags = 0;
    --m_liveCount;
    // A slot whose generation would wrap is retired, so that no old handle can ever match again.
    if (++record.generation == 0) return;
    record.next = m_freeHead;
    m_freeHead = slot;
}

bool CTreeItemStore::SetLabel(Slot slot, std::u16string_view label)
{
    if (label.size() > std::numeric_limits<std::uint32_t>::max()) return false;
    WCHAR* copy = CopyLabel(label);
    if (!label.empty() && !copy) return false;
    Record& record = At(slot);
    delete[] record.label;
    record.label = copy;
    record.labelLength = static_cast<std::uint32_t>(label.size());
    return true;
}

std::u16string_view CTreeItemStore::LabelOf(Slot slot) const
{
    const Record& record = At(slot);
    return record.label ? std::u16string_view(record.label, record.labelLength) : std::u16string_view();
}

CTreeItemStore::RowIndex* CTreeItemStore::BuildRowIndex(Slot parent) const
{
    Record& parentRecord = const_cast<Record&>(At(parent));
    if (parentRecord.flags & kIndexed) return &m_rowIndexes.find(parent)->second;
    try {
        RowIndex index;
        index.slots.reserve(parentRecord.childCount);
        std::uint32_t row = 0;
        for (Slot child = parentRecord.firstChild; child != kNone; child = At(child).next) {
            index.slots.push_back(child);
            const_cast<Record&>(At(child)).row = row++;
        }
        RowIndex& stored = m_rowIndexes[parent] = std::move(index);
        parentRecord.flags |= kIndexed;
        return &stored;
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void CTreeItemStore::DropRowIndex(Slot parent) const
{
    m_rowIndexes.erase(parent);
    const_cast<Record&>(At(parent)).flags &= static_cast<std::uint8_t>(~kIndexed);
}

CTreeItemStore::Slot CTreeItemStore::ChildAt(Slot parent, std::uint32_t row) const
{
    const Record& parentRecord = At(parent);
    if (row >= parentRecord.childCount) return kNone;
    if (row == 0) return parentRecord.firstChild;
    if (row == parentRecord.childCount - 1) return parentRecord.lastChild;
    if (const RowIndex* index = BuildRowIndex(parent)) return index->slots[index->base + row];
    // Without memory for an index, walk: slow, but still an answer.
    Slot child = parentRecord.firstChild;
    while (row-- > 0) child = At(child).next;
    return child;
}

std::uint32_t CTreeItemStore::RowOf(Slot slot) const
{
    const Record& record = At(slot);
    const Record& parentRecord = At(record.parent);
    if (slot == parentRecord.firstChild) return 0;
    if (slot == parentRecord.lastChild) return parentRecord.childCount - 1;
    if (const RowIndex* index = BuildRowIndex(record.parent)) return record.row - index->base;
    std::uint32_t row = 0;
    for (Slot child = parentRecord.firstChild; child != slot; child = At(child).next) ++row;
    return row;
}

CTreeItemStore::Slot CTreeItemStore::NextInSubtree(Slot slot, Slot top) const
{
    if (At(slot).firstChild != kNone) return At(slot).firstChild;
    while (slot != top) {
        if (At(slot).next != kNone) return At(slot).next;
        slot = At(slot).parent;
    }
    return kNone;
}
