// Parses a byte stream into a CDomStore with expat: the document's own content first, then the
// replacement text of each internal entity referenced in content, once per entity. Never reads
// an external DTD subset or an external entity. Nothing recurses in the depth of the document.
#pragma once

#include <memory>
#include <string>

#include "platform/com/Stream.h"
#include "platform/xmldom/DomStore.h"

struct LoadOutcome {
    LONG code = 0;       // 0 or one of ParseErrorCodes.h
    LONG line = 0;       // 1-based, in characters; 0 on success
    LONG position = 0;
    std::string reason;  // UTF-8; empty on success
};

// Reads `stream` with Read alone, in chunks of kReadChunk bytes, until it reports the end, and
// fills `store` (a fresh one). On failure the store holds whatever was built and is to be dropped.
// Throws nothing.
LoadOutcome BuildDocument(ISequentialStream* stream, CDomStore& store);

inline constexpr unsigned kReadChunk = 256 * 1024;
