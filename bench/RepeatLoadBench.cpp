// Loads one file into the tree view again and again in one run, as a user opening it over and
// over would, and prints the peak resident memory after the first load and after the last: a
// later load must free what the earlier one held.
// Usage: tq_repeat_load_bench FILE [LOADS]
#include <cstdio>
#include <cstdlib>
#include <sys/resource.h>

#include "platform/framework/FrameWnd.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "platform/xmldom/XmlDom.h"
#include "xmltree/XmlTreeView.h"

namespace {

long PeakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 2) {
        std::fprintf(stderr, "usage: tq_repeat_load_bench FILE [LOADS]\n");
        return 2;
    }
    const int loads = argc > 2 ? std::atoi(argv[2]) : 10;
    RegisterXmlDomClasses();
    InitTreeViewControl();
    CHeadlessUserInterface userInterface;
    CWnd host;
    const RECT area{0, 0, 640, 480};
    host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, area, nullptr, 0);
    auto* view = new CXmlTreeView;
    view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &host, AFX_IDW_PANE_FIRST);

    const CString path = CString::FromUtf8(argv[1]);
    long afterFirst = 0;
    for (int i = 0; i < loads; ++i) {
        if (!view->LoadXmlFile(path)) {
            std::fprintf(stderr, "the load failed\n");
            return 1;
        }
        if (i == 0) afterFirst = PeakKilobytes();
    }
    const long afterLast = PeakKilobytes();
    std::printf("peak after 1 load: %ld MB; after %d loads: %ld MB; ratio %.3f\n", afterFirst / 1024, loads,
                afterLast / 1024, static_cast<double>(afterLast) / static_cast<double>(afterFirst));
    host.DestroyWindow();
    return 0;
}
