// Long work in the window: a load or Expand All shows its progress, Escape and the Cancel button
// stop it, other input is dropped, and a file named on the command line loads in a window that is
// up already. A load is held in the middle by a stand-in stream that blocks, running the events,
// until the test releases it.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QDialog>
#include <QEventLoop>
#include <QProgressBar>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <limits>
#include <string>

#include "platform/com/ComPtr.h"
#include "platform/com/ComRuntime.h"
#include "platform/files/ReadProgress.h"
#include "platform/framework/RecentFileList.h"
#include "platform/framework/WinApp.h"
#include "platform/treectrl/TreeControl.h"
#include "platform/xmldom/DomStore.h"
#include "platform/xmldom/XmlDom.h"
#include "res/Resource.h"
#include "support/StandInStream.h"
#include "support/TreeDump.h"

namespace {

// Reads through to the program's own stream; the second read first runs `whileHeld` and the
// events, and goes on only once that has returned.
class CHeldStream final : public CStandInStream {
public:
    // An empty whileHeld makes the stream a plain pass-through.
    CHeldStream(IStream* inner, std::function<void()> whileHeld) : m_inner(inner), m_whileHeld(std::move(whileHeld)) {}

    HRESULT Read(void* buffer, ULONG size, ULONG* read) override
    {
        // The first read passes straight through, so the reader has data and is at work when the
        // second one is held.
        if (++m_reads == 2 && m_whileHeld) {
            QEventLoop held;
            // The zero timer fires only once the loop below runs, so the callback executes inside
            // the event loop, where the input it sends is handled as in a running program.
            QTimer::singleShot(0, &held, [&] {
                // The exchange empties the member before the call, so the callback runs once and
                // what it captured is released when it returns.
                std::exchange(m_whileHeld, nullptr)();
                held.quit();
            });
            // Read does not return until quit is called, which keeps the caller's load suspended
            // on the stack.
            held.exec();
        }
        return m_inner->Read(buffer, size, read);
    }

private:
    ComPtr<IStream> m_inner;
    std::function<void()> m_whileHeld;
    int m_reads = 0;
};

// The component's own document, whose load reads through a CHeldStream.
class CHeldDocument final : public IXMLDOMDocument {
public:
    // These are static because the class factory is a plain function that gets no context.
    // HeldLoads fills them and puts them back, so one HeldLoads at a time can be in force.
    static inline ClassFactoryFunction realFactory = nullptr;
    static inline std::function<void()> whileHeld;

    // The wrapper starts with a count of 1. A successful QueryInterface raises it to 2 and Release
    // brings it back to 1, the caller's reference. If QueryInterface fails, the same Release takes
    // the count to 0 and deletes the wrapper.
    static HRESULT Create(REFIID iid, void** object)
    {
        *object = nullptr;
        ComPtr<IXMLDOMDocument> real;
        if (const HRESULT status = realFactory(IID_IXMLDOMDocument, real.ReleaseAndGetVoidAddress()); FAILED(status))
            return status;
        auto* document = new CHeldDocument(std::move(real));
        const HRESULT status = document->QueryInterface(iid, object);
        document->Release();
        return status;
    }

    // The document and node interfaces must be answered by the wrapper, or the caller would hold
    // the real document and its load would go past the held stream. Other interfaces come from the
    // real document.
    HRESULT QueryInterface(REFIID iid, void** object) override
    {
        if (IsEqualGUID(iid, IID_IUnknown) || IsEqualGUID(iid, IID_IXMLDOMNode) ||
            IsEqualGUID(iid, IID_IXMLDOMDocument)) {
            *object = static_cast<IXMLDOMDocument*>(this);
            AddRef();
            return S_OK;
        }
        return m_real->QueryInterface(iid, object);
    }
    ULONG AddRef() override { return ++m_count; }
    ULONG Release() override
    {
        // The count is copied first, as the member cannot be read after the delete.
        const ULONG count = --m_count;
        if (count == 0) delete this;
        return count;
    }

    // From here to put_async the calls are handed on unchanged; load is the one that differs.
    HRESULT get_nodeName(BSTR* name) override { return m_real->get_nodeName(name); }
    HRESULT get_nodeType(DOMNodeType* type) override { return m_real->get_nodeType(type); }
    HRESULT get_nodeTypeString(BSTR* kind) override { return m_real->get_nodeTypeString(kind); }
    HRESULT get_text(BSTR* text) override { return m_real->get_text(text); }
    HRESULT hasChildNodes(VARIANT_BOOL* hasChildren) override { return m_real->hasChildNodes(hasChildren); }
    HRESULT get_parentNode(IXMLDOMNode** parent) override { return m_real->get_parentNode(parent); }
    HRESULT get_firstChild(IXMLDOMNode** child) override { return m_real->get_firstChild(child); }
    HRESULT get_nextSibling(IXMLDOMNode** sibling) override { return m_real->get_nextSibling(sibling); }
    HRESULT get_attributes(IXMLDOMNamedNodeMap** attributes) override { return m_real->get_attributes(attributes); }
    HRESULT get_documentElement(IXMLDOMElement** element) override { return m_real->get_documentElement(element); }
    HRESULT get_parseError(IXMLDOMParseError** error) override { return m_real->get_parseError(error); }
    HRESULT get_async(VARIANT_BOOL* isAsync) override { return m_real->get_async(isAsync); }
    HRESULT put_async(VARIANT_BOOL isAsync) override { return m_real->put_async(isAsync); }
    HRESULT load(VARIANT source, VARIANT_BOOL* isSuccessful) override
    {
        // A source that is no object, is null or offers no IStream goes to the real document as it
        // is. The callback then stays in place for a later load.
        ComPtr<IStream> stream;
        if (source.vt != VT_UNKNOWN || !source.punkVal ||
            FAILED(source.punkVal->QueryInterface(IID_IStream, stream.ReleaseAndGetVoidAddress())))
            return m_real->load(source, isSuccessful);
        // The exchange gives the callback to this load alone; later loads get an empty one and run
        // through without stopping.
        auto* held = new CHeldStream(stream.Get(), std::exchange(whileHeld, nullptr));
        VARIANT wrapped;
        VariantInit(&wrapped);
        wrapped.vt = VT_UNKNOWN;
        // The VARIANT carries the pointer without a reference of its own and is not cleared, so
        // the single Release after the load matches the creation above.
        wrapped.punkVal = static_cast<IStream*>(held);
        const HRESULT status = m_real->load(wrapped, isSuccessful);
        held->Release();
        return status;
    }

private:
    explicit CHeldDocument(ComPtr<IXMLDOMDocument> real) : m_real(std::move(real)) {}
    // The private destructor leaves deletion to Release and keeps the wrapper from being made on
    // the stack.
    ~CHeldDocument() = default;

    ComPtr<IXMLDOMDocument> m_real;
    ULONG m_count = 1;
};

// The documents of the test load through CHeldDocument; the next load runs `whileHeld` in its
// second read.
class HeldLoads {
public:
    explicit HeldLoads(std::function<void()> whileHeld)
    {
        // Registering returns the factory that was there before, which Create needs to make the
        // real document and the destructor needs to restore it.
        CHeldDocument::whileHeld = std::move(whileHeld);
        CHeldDocument::realFactory = RegisterInprocClass(CLSID_DOMDocument, &CHeldDocument::Create);
    }
    ~HeldLoads()
    {
        RegisterInprocClass(CLSID_DOMDocument, CHeldDocument::realFactory);
        // A callback that no load has used still refers to the test's locals, so it is dropped
        // here.
        CHeldDocument::whileHeld = nullptr;
    }
};

// Big enough for several reads of the component.
std::string Records(int count)
{
    // A record takes 50 characters plus its number, so the 40000 records of the tests come to
    // about 2.2 million characters.
    std::string xml = "<records>";
    for (int i = 0; i < count; ++i)
        xml += "<record id='" + std::to_string(i) + "'><name>tarn and quill</name></record>";
    return xml + "</records>";
}

// Looks the window up from outside, for a callback that runs before Run has handed its window to
// the test. Gives null if no main window is visible.
CQtMainWindow* ShownMainWindow()
{
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* window = qobject_cast<CQtMainWindow*>(widget); window && window->isVisible()) return window;
    return nullptr;
}

// Looks for the name anywhere in the listed paths, so the folder of the test's files does not
// matter. Without an application or a list the answer is false.
bool ListsRecentFile(const std::string& name)
{
    CRecentFileList* list = AfxGetApp() ? AfxGetApp()->GetRecentFileList() : nullptr;
    for (int i = 0; list && i < list->GetCount(); ++i)
        if (list->GetPath(i).ToUtf8().find(name) != std::string::npos) return true;
    return false;
}

class LongWork : public QtWindow {
protected:
    void SetUp() override
    {
        QtWindow::SetUp();
        // Accepting each dialog at once keeps an unexpected message box from blocking the test,
        // and the recorded titles let the tests check that none came up.
        m_ui->SetDialogHook([this](QDialog& dialog) {
            m_boxes.push_back(dialog.windowTitle().toStdString());
            dialog.accept();
        });
    }
    void TearDown() override
    {
        // The fakes may refer to locals of a test that is over, also when an ASSERT ended it
        // early, so they go before the base class tears the window down.
        m_ui->LoadProgress().SetClock({});
        m_ui->LoadProgress().SetRepaint({});
        QtWindow::TearDown();
    }

    std::vector<std::string> m_boxes;
};

TEST_F(LongWork, EscapeDuringALoadCancelsItDropsTheOtherInputAndKeepsNothingOfTheFile)
{
    const auto file = m_files.Write("records.xml", Records(40000));
    const auto before = m_files.Write("before.xml", "<before><b/></before>");
    // The -1 stands for a callback that never ran, and the check for at least 1 fails on it.
    long storesWhileHeld = -1;
    Run({before}, [&](CQtMainWindow& window) {
        TestModel(window);
        EXPECT_EQ(CDomStore::LiveCount(), 1) << "the document shown";
        HeldLoads held([&] {
            // The load is under way in the window: a shortcut is dropped, Escape cancels.
            EXPECT_TRUE(m_ui->LoadProgress().IsActive());
            storesWhileHeld = CDomStore::LiveCount();
            QTest::keyClick(window.TreeView(), Qt::Key_O, Qt::ControlModifier);
            QTest::keyClick(window.TreeView(), Qt::Key_Escape);
        });
        OpenThroughMenu(window, file);
        // A shortcut that had been queued instead of dropped would act here and open a second file
        // dialog before the count is checked.
        QApplication::processEvents();
        EXPECT_GE(storesWhileHeld, 1) << "the load had begun to build its document";
        // Zero also means that the document shown before is gone, which fits the untitled, empty
        // window checked below.
        EXPECT_EQ(CDomStore::LiveCount(), 0) << "the half-read document went with the cancel";
        EXPECT_EQ(m_fileDialogs, 1) << "the Ctrl+O pressed during the load was dropped, not kept for after it";
        EXPECT_TRUE(m_boxes.empty()) << testing::PrintToString(m_boxes);
        EXPECT_EQ(window.windowTitle().toStdString(), "Untitled - Tarnquill");
        EXPECT_EQ(ShownRows(*window.TreeView()), "");
        EXPECT_FALSE(window.ButtonAction(ID_FILE_SAVE)->isEnabled());
        EXPECT_FALSE(ListsRecentFile("records.xml"));
        EXPECT_FALSE(m_ui->LoadProgress().IsActive());
        EXPECT_FALSE(AreReadsCancelled());
        // The next load is not cancelled.
        OpenThroughMenu(window, file);
        EXPECT_EQ(window.windowTitle().toStdString(), "records.xml - Tarnquill");
        EXPECT_TRUE(ListsRecentFile("records.xml"));
    });
}

TEST_F(LongWork, AFileOnTheCommandLineLoadsInAWindowThatIsUpWithItsBarAndACancelLeavesItUntitled)
{
    const auto file = m_files.Write("records.xml", Records(40000));
    // The file loads inside Run before the test's own callback is called, so the hold must be set
    // up ahead of Run.
    HeldLoads held([&] {
        CQtMainWindow* window = ShownMainWindow();
        // An ASSERT in this callback leaves only the callback; the held read then goes on and the
        // load finishes.
        ASSERT_NE(window, nullptr) << "no window is up while the file loads";
        EXPECT_TRUE(window->TreeView()->HasPainted()) << "the window was drawn before the load began";
        EXPECT_EQ(m_ui->LoadProgress().Window(), window);
        // Past the half second, the next report of the file layer brings the bar.
        m_ui->LoadProgress().SetClock([] { return std::numeric_limits<qint64>::max() / 2; });
        // The clock now stands at half the largest qint64, later than any real start time and with
        // room for sums on it. One report is therefore enough to bring the bar.
        ReportReadProgress(1, 4);
        QProgressBar* bar = m_ui->LoadProgress().Bar();
        ASSERT_NE(bar, nullptr);
        EXPECT_EQ(bar->window(), window);
        EXPECT_TRUE(bar->isVisible());
        QTest::keyClick(window->TreeView(), Qt::Key_Escape);
    });
    // Shows that the callback was reached, since the checks inside it would pass unnoticed if Run
    // ended without calling it.
    bool ran = false;
    const int status = Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        ran = true;
        EXPECT_EQ(window.windowTitle().toStdString(), "Untitled - Tarnquill");
        EXPECT_EQ(ShownRows(*window.TreeView()), "");
        EXPECT_EQ(m_ui->LoadProgress().Bar(), nullptr);
    });
    EXPECT_TRUE(ran) << "a cancelled load does not end the program";
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(m_boxes.empty()) << testing::PrintToString(m_boxes);
}

// The items of the tree that Expand All has filled and those it has not reached, each as a whole:
// a filled item has no placeholder left, any other item with children still has its placeholder
// first.
struct Fill {
    int filled = 0;
    int waiting = 0;
    int broken = 0;
};

Fill FillOf(HWND tree)
{
    const CSysTreeView* control = TreeControlFromWindow(tree);
    // A placeholder is recognised by an item parameter of 0.
    auto isPlaceholder = [&](HTREEITEM item) {
        TVITEMW fields{};
        fields.mask = TVIF_PARAM;
        fields.hItem = item;
        SendMessageW(tree, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&fields));
        return fields.lParam == 0;
    };
    Fill fill;
    // A placeholder is stepped over without being counted. For an item expanded once, one
    // placeholder among its children counts as broken; for another item with children, a first
    // child that is not a placeholder does. An item without children that was never expanded
    // counts as neither filled nor waiting. So an unreached item holding just its placeholder adds
    // 1 to waiting and 0 to broken.
    control->WalkReported([&](HTREEITEM item, std::uint32_t, UINT state, std::uint32_t, std::uint32_t) {
        if (isPlaceholder(item)) return CSysTreeView::WalkStep::Over;
        bool placeholders = false;
        for (HTREEITEM child = control->FirstChildOf(item); child; child = control->NextSiblingOf(child))
            placeholders = placeholders || isPlaceholder(child);
        if (state & TVIS_EXPANDEDONCE) {
            ++fill.filled;
            if (placeholders) ++fill.broken;
        } else if (HTREEITEM first = control->FirstChildOf(item)) {
            ++fill.waiting;
            if (!isPlaceholder(first)) ++fill.broken;
        }
        return CSysTreeView::WalkStep::Into;
    });
    return fill;
}

TEST_F(LongWork, TheCancelButtonStopsExpandAllBetweenTwoItemsAndClicksOnTheTreeAreDropped)
{
    std::string xml = "<wide>";
    // With 300 items that have children of their own, plenty is left to fill when the cancel comes
    // at the fifth repaint.
    for (int i = 0; i < 300; ++i) xml += "<item n='" + std::to_string(i) + "'><part>text</part></item>";
    const auto file = m_files.Write("wide.xml", xml + "</wide>");
    Run({file}, [&](CQtMainWindow& window) {
        TestModel(window);
        CQtTreeView& view = *window.TreeView();
        const QModelIndex root = view.model()->index(0, 0);
        view.setCurrentIndex(root);
        view.setFocus();
        // Every step is past the half second and due for a repaint; at the fifth the user clicks
        // a row, and then Cancel.
        qint64 now = 0;
        // Time moves only when the clock is read, 100 ms a reading, so the result does not depend
        // on the speed of the machine.
        m_ui->LoadProgress().SetClock([&] { return now += 100; });
        int repaints = 0;
        m_ui->LoadProgress().SetRepaint([&] {
            // Pending events are delivered first, so the bar and its button can be laid out and
            // shown before the click.
            QApplication::processEvents();
            if (++repaints != 5) return;
            // The click goes to the fourth item below the root. Were it let through, the current
            // row would move away from the root, which is checked after the work.
            QTest::mouseClick(view.viewport(), Qt::LeftButton, Qt::NoModifier,
                              view.visualRect(view.model()->index(3, 0, root)).center());
            QPushButton* cancel = m_ui->LoadProgress().CancelButton();
            ASSERT_NE(cancel, nullptr);
            EXPECT_TRUE(cancel->isVisible());
            QTest::mouseClick(cancel, Qt::LeftButton);
        });
        // The key press returns only when Expand All has ended, so the tree can be examined right
        // after it.
        QTest::keyClick(&view, Qt::Key_Asterisk);
        const Fill fill = FillOf(view.TreeModel()->Tree());
        EXPECT_EQ(fill.broken, 0);
        // More than one filled item means the work got beyond the root before it stopped.
        EXPECT_GT(fill.filled, 1);
        EXPECT_GT(fill.waiting, 0) << "the cancel stopped the work";
        EXPECT_EQ(view.currentIndex(), root) << "the click during the work was dropped";
        EXPECT_EQ(m_ui->LoadProgress().Bar(), nullptr);
        // What was filled shows; the rest opens as usual.
        QTest::keyClick(&view, Qt::Key_Asterisk);
        // The repaint count is past 5 by now, so the callback no longer clicks and the second
        // Expand All runs to its end. It must take up the items left waiting, until no placeholder
        // remains in the tree.
        EXPECT_EQ(FillOf(view.TreeModel()->Tree()).waiting, 0);
        EXPECT_EQ(DumpTree(view.TreeModel()->Tree()).find("<placeholder>"), std::string::npos);
    });
}

}  // namespace
