// A stand-in stream of `head`, `repeats` copies of `unit`, then `tail`, made as they are read: a
// document of gigabytes without the memory or the disk to hold it.
#pragma once

#include <cstdint>
#include <string>

#include "support/StandInStream.h"

class CRepeatedStream final : public CStandInStream {
public:
    // A new stream with one reference. Reads copy at most one piece at a time, so a unit of many
    // kilobytes reads fastest.
    CRepeatedStream(std::string head, std::string unit, std::uint64_t repeats, std::string tail);

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override;
    // The bytes handed out so far.
    std::uint64_t Position() const { return m_position; }

private:
    ~CRepeatedStream() override = default;

    std::string m_head;
    std::string m_unit;
    std::string m_tail;
    std::uint64_t m_bodyEnd;
    std::uint64_t m_size;
    std::uint64_t m_position = 0;
};
