// Memory of tree items: inserts items into a tree control the way the view fills a first level
// and reports the growth of the resident set per item. Run by hand:
//   tq_tree_memory_bench [distinct|placeholders|records] [COUNT]
//   distinct      COUNT children of the root with distinct short labels ("node 123456")
//   placeholders  COUNT children labelled "item", each with a placeholder child
//   records       COUNT children labelled "node", each with a placeholder and five attribute
//                 items ("id", "lat", "lon", "version", "user") that each have a placeholder
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unistd.h>

#include "platform/treectrl/CommCtrl.h"

namespace {

long ResidentBytes()
{
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2) resident = 0;
        std::fclose(statm);
    }
    return resident * sysconf(_SC_PAGESIZE);
}

HTREEITEM Insert(HWND tree, HTREEITEM parent, const char16_t* label, int image, LPARAM data)
{
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_LAST;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_PARAM;
    insert.item.pszText = const_cast<char16_t*>(label);
    insert.item.iImage = image;
    insert.item.iSelectedImage = image;
    insert.item.lParam = data;
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

}  // namespace

int main(int argc, char** argv)
{
    const std::string shape = argc > 1 ? argv[1] : "distinct";
    const long count = argc > 2 ? std::atol(argv[2]) : 1000000;
    if (shape != "distinct" && shape != "placeholders" && shape != "records") {
        std::fprintf(stderr, "usage: tq_tree_memory_bench [distinct|placeholders|records] [COUNT]\n");
        return 2;
    }

    const WNDCLASSW parentClass{0, &DefWindowProcW, u"TreeMemoryBenchParent"};
    RegisterClassW(&parentClass);
    InitTreeViewControl();
    HWND parent = CreateWindowExW(0, u"TreeMemoryBenchParent", u"", 0, 0, 0, 640, 480, nullptr, nullptr, nullptr,
                                  nullptr);
    HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS, 0, 0, 640, 480, parent,
                                reinterpret_cast<HMENU>(1), nullptr, nullptr);
    HTREEITEM root = Insert(tree, TVI_ROOT, u"root", 0, 1);

    static const char16_t* const kAttributes[] = {u"id", u"lat", u"lon", u"version", u"user"};
    const long before = ResidentBytes();
    const auto start = std::chrono::steady_clock::now();
    long items = 0;
    std::u16string label;
    for (long i = 0; i < count; ++i) {
        if (shape == "distinct") {
            label = u"node ";
            for (char digit : std::to_string(i)) label += static_cast<char16_t>(digit);
            Insert(tree, root, label.c_str(), 1, i + 1);
            items += 1;
        } else if (shape == "placeholders") {
            HTREEITEM item = Insert(tree, root, u"item", 1, i + 1);
            Insert(tree, item, u"", 1, 0);
            items += 2;
        } else {
            HTREEITEM item = Insert(tree, root, u"node", 1, i + 1);
            Insert(tree, item, u"", 1, 0);
            for (const char16_t* name : kAttributes) Insert(tree, Insert(tree, item, name, 4, i + 1), u"", 4, 0);
            items += 12;
        }
    }
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long after = ResidentBytes();
    std::printf("%s: %ld items, %.1f bytes per item, %.0f ns per insert\n", shape.c_str(), items,
                static_cast<double>(after - before) / static_cast<double>(items),
                seconds * 1e9 / static_cast<double>(items));
    DestroyWindow(parent);
    return 0;
}
