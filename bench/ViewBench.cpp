// Micro-benchmarks of what the window does after a load: filling the first level of a root with
// a million children, expanding and collapsing a filled item again, deleting the whole tree,
// and the print mode's output per item. The document is loaded once per benchmark, outside the
// timed part.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

#include "app/TreePrinter.h"
#include "platform/framework/FrameWnd.h"
#include "platform/com/ComPtr.h"
#include "platform/gui/headless/HeadlessUserInterface.h"
#include "platform/xmldom/XmlDom.h"
#include "xmltree/XmlTreeView.h"

namespace {

constexpr int kChildren = 1000000;
// Each child shows as four items: the element, its attribute, the attribute's value and the
// element's text (or, before their first expansion, the element's and the attribute's
// placeholders).
constexpr std::int64_t kItemsPerChild = 4;

std::filesystem::path WideFile()
{
    static const std::filesystem::path path = [] {
        const auto file = std::filesystem::temp_directory_path() /
                          ("tarnquill-viewbench-" + std::to_string(getpid()) + ".xml");
        std::ofstream out(file);
        out << "<items>";
        for (int i = 0; i < kChildren; ++i) out << "<item n='" << i << "'>value</item>";
        out << "</items>";
        return file;
    }();
    return path;
}

// A view in a host window, as the window and the print mode have it.
class ViewHarness {
public:
    ViewHarness()
    {
        RegisterXmlDomClasses();
        InitTreeViewControl();
        const RECT area{0, 0, 640, 480};
        m_host.CreateEx(0, nullptr, u"host", WS_OVERLAPPED, area, nullptr, 0);
        m_view = new CXmlTreeView;
        m_view->CreateEx(0, nullptr, u"", AFX_WS_DEFAULT_VIEW, area, &m_host, AFX_IDW_PANE_FIRST);
    }
    ~ViewHarness() { m_host.DestroyWindow(); }

    CXmlTreeView& View() { return *m_view; }
    CTreeCtrl Tree() const { return m_view->GetTreeCtrl(); }

private:
    CHeadlessUserInterface m_userInterface;
    CWnd m_host;
    CXmlTreeView* m_view = nullptr;
};

CString WidePath(const std::filesystem::path& path) { return CString::FromUtf8(path.string()); }

void FirstLevelOfAMillionChildren(benchmark::State& state)
{
    ViewHarness harness;
    harness.View().LoadXmlFile(WidePath(WideFile()));
    const CTreeCtrl tree = harness.Tree();
    auto* rootNode = reinterpret_cast<IXMLDOMNode*>(tree.GetItemData(tree.GetRootItem()));
    for (auto _ : state) {
        state.PauseTiming();
        HTREEITEM rootItem = tree.GetRootItem();
        for (HTREEITEM child = tree.GetChildItem(rootItem); child;) {
            HTREEITEM next = tree.GetNextSiblingItem(child);
            tree.DeleteItem(child);
            child = next;
        }
        ComPtr<IXMLDOMNode> first;
        rootNode->get_firstChild(first.ReleaseAndGetAddressOf());
        state.ResumeTiming();
        harness.View().InsertSiblingItems(first.Get(), rootItem);
    }
    state.SetItemsProcessed(state.iterations() * kChildren);
}
BENCHMARK(FirstLevelOfAMillionChildren)->Unit(benchmark::kMillisecond)->Iterations(3);

void ExpandAndCollapseAFilledItem(benchmark::State& state)
{
    ViewHarness harness;
    harness.View().LoadXmlFile(WidePath(WideFile()));
    const CTreeCtrl tree = harness.Tree();
    HTREEITEM root = tree.GetRootItem();
    for (auto _ : state) {
        tree.Expand(root, TVE_COLLAPSE);
        tree.Expand(root, TVE_EXPAND);
    }
}
BENCHMARK(ExpandAndCollapseAFilledItem);

void DeleteTheWholeTree(benchmark::State& state)
{
    ViewHarness harness;
    for (auto _ : state) {
        state.PauseTiming();
        harness.View().LoadXmlFile(WidePath(WideFile()));
        state.ResumeTiming();
        harness.Tree().DeleteAllItems();
    }
    state.SetItemsProcessed(state.iterations() * (1 + kItemsPerChild * kChildren));
}
BENCHMARK(DeleteTheWholeTree)->Unit(benchmark::kMillisecond)->Iterations(3);

void PrintModeOutputPerItem(benchmark::State& state)
{
    ViewHarness harness;
    std::FILE* sink = std::fopen("/dev/null", "w");
    std::int64_t items = 0;
    for (auto _ : state) {
        state.PauseTiming();
        harness.View().LoadXmlFile(WidePath(WideFile()));
        state.ResumeTiming();
        CTreePrinter printer(harness.Tree(), -1, sink);
        printer.PrintAndConsume(harness.Tree().GetRootItem());
        items += 1 + kItemsPerChild * kChildren;
    }
    std::fclose(sink);
    state.SetItemsProcessed(items);
}
BENCHMARK(PrintModeOutputPerItem)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    std::filesystem::remove(WideFile());
    return 0;
}
