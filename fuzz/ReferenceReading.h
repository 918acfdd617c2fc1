// The reference reading of a document, independent of the DOM's builder: expat's callbacks with
// expat's own expansion of internal entities, so that every reference is expanded where it
// stands, in the namespace and xml:space context of that place. It shares the DOM's choices of
// what to read (namespaces on, no parameter entity and no external entity ever read) and adds
// the few rules that the DOM keeps and expat does not (fuzz/README.md).
#pragma once

#include <string_view>

#include "DocumentReading.h"

// Accepted with the items, Refused with why, or NotCompared when the expansion grows past the
// bound of a reading or past expat's amplification limit.
DocumentReading ReadWithExpat(std::string_view bytes);
