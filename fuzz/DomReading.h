// The DOM's reading of a document: what platform/xmldom's builder makes of the bytes, read from
// the store's records (the node interfaces trim every text they hand out, which would hide
// differences in white space).
#pragma once

#include <string_view>

#include "DocumentReading.h"

// Loads `bytes` as the DOM's load does, through a memory stream, and reads the tree it built:
// Refused with the DOM's reason when the load fails, NotCompared when it ran out of memory or
// the tree, with its shared entity content repeated, is larger than a reading may be.
DocumentReading ReadWithDom(std::string_view bytes);
