#include "platform/files/ReadProgress.h"

namespace {

ReadProgressListener g_listener = nullptr;
void* g_context = nullptr;

}  // namespace

void SetReadProgressListener(ReadProgressListener listener, void* context)
{
    g_listener = listener;
    g_context = listener ? context : nullptr;
}

bool IsReadProgressWanted() { return g_listener != nullptr; }

void ReportReadProgress(ULONGLONG position, ULONGLONG size)
{
    if (ReadProgressListener listener = g_listener) listener(g_context, position, size);
}
