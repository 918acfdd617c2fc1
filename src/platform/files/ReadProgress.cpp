/*
 * Keeps the listener and the cancel flag in plain globals without a lock, so calls from different
 * threads need ordering by their callers.
 */
#include "platform/files/ReadProgress.h"

namespace {

ReadProgressListener g_listener = nullptr;
void* g_context = nullptr;
bool g_readsCancelled = false;

}  // namespace

void SetReadProgressListener(ReadProgressListener listener, void* context)
{
    g_listener = listener;
    // Dropped with its listener, so no stale pointer stays behind.
    g_context = listener ? context : nullptr;
}

bool IsReadProgressWanted() { return g_listener != nullptr; }

void ReportReadProgress(ULONGLONG position, ULONGLONG size)
{
    if (ReadProgressListener listener = g_listener) listener(g_context, position, size);
}

void SetReadsCancelled(bool cancelled) { g_readsCancelled = cancelled; }

bool AreReadsCancelled() { return g_readsCancelled; }
