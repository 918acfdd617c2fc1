// The chunk sweep: the read sizes in which a test hands its input out, one piece per Read, to show
// that how a reader is fed changes nothing it answers. One byte, and the small sizes 2, 3 and 7,
// cut every multi-byte character, escape and piece of markup at every offset; 65536 is a usual
// read. Every sweep runs these sizes, so that a fault one size shows is found wherever it hides.
#pragma once

#include "platform/win/WinTypes.h"

inline constexpr ULONG kChunkSweep[] = {1, 2, 3, 7, 65536};

// A read of this size is given all that is left at once: the default of the tests' streams.
inline constexpr ULONG kWholeRead = 0xFFFFFFFFu;

// The sweep and the whole read, for input that crosses a reader's own buffers, where reading all
// at once is a case of its own.
inline constexpr ULONG kChunkSweepWithWholeRead[] = {kWholeRead, 1, 2, 3, 7, 65536};
