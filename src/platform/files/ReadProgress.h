// How far the file layer has read: a hook through which a presentation backend can show the
// progress of a long load. The file layer reports after every successful read of a regular file;
// nothing else calls it. One listener per process, called on the thread that reads.
#pragma once

#include "platform/win/WinTypes.h"

// `position` is the file offset after the read, `size` the file's size in bytes (position may
// pass size when the file grows while it is read).
using ReadProgressListener = void (*)(void* context, ULONGLONG position, ULONGLONG size);

// Installs the one listener with its context; null removes it. The previous one is dropped.
void SetReadProgressListener(ReadProgressListener listener, void* context);
// True while a listener is installed, so that a reader can skip finding position and size.
bool IsReadProgressWanted();
// Hands a read's position and the file's size to the listener, if there is one.
void ReportReadProgress(ULONGLONG position, ULONGLONG size);

// The user has cancelled the load: while this is set, every read at a file's own position (a
// load's) fails with ERROR_CANCELLED before it reads anything, so that the reader gives up and
// frees what it has read. Reads at an offset go on. One flag per process, like the listener.
void SetReadsCancelled(bool cancelled);
bool AreReadsCancelled();
