// The progress bar of a long load, driven by a fake progress source and a clock the test sets.
#include "QtWindowFixture.h"

#include <QApplication>
#include <QCloseEvent>
#include <QProgressBar>
#include <QPushButton>

#include <ostream>
#include <string>
#include <vector>

#include "platform/files/ReadProgress.h"
#include "platform/gui/qt/QtLoadProgress.h"

namespace {

// A load's progress is checked without real waiting: the tests own the time variable that the
// clock callback reads and count repaints in a second callback. Reports of position and size, or
// ticks without a known end, go in between a begin and an end, and the bar, its value and the
// repaint count are checked after them. The table runs its steps in order against one progress
// object, so times and repaint counts are cumulative. The last tests drive the same object through
// the main window's wait cursor and the file layer's reports.
struct ProgressStep {
    qint64 time;  // milliseconds since Begin
    ULONGLONG position;
    bool shown;    // the bar is up after the report
    int value;     // its value in thousandths, when shown
    int repaints;  // repaints so far
};

// The size goes with every report of the case, while the position changes from step to step.
struct ProgressCase {
    std::string name;
    ULONGLONG size;
    std::vector<ProgressStep> steps;
};

// The window fixture for the Qt application it sets up.
class LoadProgress : public QtWindow {};
void PrintTo(const ProgressCase& progressCase, std::ostream* out) { *out << progressCase.name; }

// The fixture is already a gtest test class, so the parameter comes in through WithParamInterface;
// TestWithParam would add a second Test base.
class LoadProgressTable : public QtWindow, public testing::WithParamInterface<ProgressCase> {};

TEST_P(LoadProgressTable, ShowsAfterHalfASecondAndRepaintsAtMostTwentyTimesASecond)
{
    QWidget window;
    window.resize(400, 300);
    // The clock starts away from zero, so a bar timed from zero instead of from Begin would show
    // too early and fail the first case.
    qint64 now = 1000;
    int repaints = 0;
    CQtLoadProgress progress([&] { return now; }, [&] { ++repaints; });
    progress.Begin(&window);
    const qint64 start = now;
    for (const ProgressStep& step : GetParam().steps) {
        SCOPED_TRACE("at " + std::to_string(step.time) + " ms, position " + std::to_string(step.position));
        now = start + step.time;
        progress.Report(step.position, GetParam().size);
        // This is an ASSERT because the lines below go through the pointer when a bar is expected.
        ASSERT_EQ(progress.Bar() != nullptr, step.shown);
        if (step.shown) {
            EXPECT_EQ(progress.Bar()->parentWidget(), &window);
            EXPECT_EQ(progress.Bar()->value(), step.value);
        }
        EXPECT_EQ(repaints, step.repaints);
    }
    progress.End();
    EXPECT_EQ(progress.Bar(), nullptr);
}

// In the long load the bar appears at 500 ms with 250 of 1000. At 520 ms only 20 ms have passed
// since that repaint, so value and count stay; at 550 ms the 50 ms are over and 400 shows. A
// position of 150 in a size of 100 is held at 1000, and a size of zero must give 0 without
// dividing. The last case needs 64-bit arithmetic: 5,000,000,000 of 10,000,000,000 is 500
// thousandths.
INSTANTIATE_TEST_SUITE_P(
    Steps, LoadProgressTable,
    testing::Values(ProgressCase{"AShortLoadShowsNothing", 1000, {{0, 100, false, 0, 0}, {499, 1000, false, 0, 0}}},
                    ProgressCase{"ALongLoadShowsTheShareRead",
                                 1000,
                                 {{100, 100, false, 0, 0},
                                  {500, 250, true, 250, 1},
                                  {520, 300, true, 250, 1},
                                  {550, 400, true, 400, 2},
                                  {2000, 1000, true, 1000, 3}}},
                    ProgressCase{"AFileThatGrowsStopsAtTheEnd", 100, {{600, 150, true, 1000, 1}}},
                    ProgressCase{"AnEmptyFileShowsZero", 0, {{600, 0, true, 0, 1}}},
                    ProgressCase{"AFileOverFourGibibytes", 10'000'000'000ull, {{700, 5'000'000'000ull, true, 500, 1}}}),
    [](const testing::TestParamInfo<ProgressCase>& info) { return info.param.name; });

TEST_F(LoadProgress, ReportsOutsideBeginAndEndAreIgnoredAndEndHidesTheBar)
{
    QWidget window;
    qint64 now = 0;
    int repaints = 0;
    CQtLoadProgress progress([&] { return now; }, [&] { ++repaints; });
    // Ten seconds is far beyond the half second, so only the absent Begin can keep the bar away.
    now = 10000;
    progress.Report(5, 10);
    EXPECT_EQ(progress.Bar(), nullptr);

    progress.Begin(&window);
    now += 600;
    progress.Report(5, 10);
    ASSERT_NE(progress.Bar(), nullptr);
    progress.End();
    EXPECT_EQ(progress.Bar(), nullptr);
    now += 600;
    progress.Report(8, 10);
    EXPECT_EQ(progress.Bar(), nullptr);

    // A new load starts its half second again.
    progress.Begin(&window);
    // The second Begin came at 11200 ms, and this report arrives with no time passed. The one at
    // 11700 ms is exactly 500 ms in and shows 2 of 10 as 200. Each of the two loads has then
    // repainted once.
    progress.Report(1, 10);
    EXPECT_EQ(progress.Bar(), nullptr);
    now += 500;
    progress.Report(2, 10);
    ASSERT_NE(progress.Bar(), nullptr);
    EXPECT_EQ(progress.Bar()->value(), 200);
    EXPECT_EQ(repaints, 2);
}

TEST_F(LoadProgress, WithoutAWindowNothingShows)
{
    qint64 now = 0;
    CQtLoadProgress progress([&] { return now; }, [] {});
    progress.Begin(nullptr);
    now = 5000;
    progress.Report(1, 2);
    EXPECT_EQ(progress.Bar(), nullptr);
}

TEST_F(LoadProgress, WorkWithoutAKnownEndShowsABusyBarAndAReadShowsItsShareAgain)
{
    QWidget window;
    qint64 now = 0;
    CQtLoadProgress progress([&] { return now; }, [] {});
    progress.Begin(&window);
    progress.Tick();
    EXPECT_EQ(progress.Bar(), nullptr) << "not before half a second";
    now = 600;
    progress.Tick();
    ASSERT_NE(progress.Bar(), nullptr);
    // A QProgressBar whose minimum and maximum are both 0 draws itself as busy. The report that
    // follows must bring back the range of 1000 along with the value, 1 of 4 being 250.
    EXPECT_EQ(progress.Bar()->maximum(), 0) << "busy";
    ASSERT_NE(progress.CancelButton(), nullptr);
    EXPECT_EQ(progress.CancelButton()->parentWidget(), &window);
    now = 700;
    progress.Report(1, 4);
    EXPECT_EQ(progress.Bar()->maximum(), 1000);
    EXPECT_EQ(progress.Bar()->value(), 250);
    progress.End();
    EXPECT_EQ(progress.CancelButton(), nullptr);
}

// Drawing that grows with the work must not take most of it: after a repaint that took 100 ms the
// next waits 400 ms, not the usual 50.
TEST_F(LoadProgress, ARepaintThatTookLongPutsTheNextOffByFourTimesAsLong)
{
    QWidget window;
    qint64 now = 0;
    int repaints = 0;
    qint64 repaintTakes = 100;
    CQtLoadProgress progress([&] { return now; },
                             [&] {
                                 ++repaints;
                                 // The repaint itself moves the clock, which is how the progress
                                 // object sees its cost. It starts at 1000 and ends at 1100, and
                                 // the wait of 4 times 100 ms counts from its start: 1399 is one
                                 // millisecond short, 1400 is due.
                                 now += repaintTakes;
                             });
    progress.Begin(&window);
    now = 1000;
    progress.Tick();
    EXPECT_EQ(repaints, 1);
    now = 1399;
    progress.Tick();
    EXPECT_EQ(repaints, 1);
    now = 1400;
    repaintTakes = 0;
    progress.Tick();
    EXPECT_EQ(repaints, 2);
    now = 1450;
    progress.Tick();
    EXPECT_EQ(repaints, 3) << "a quick repaint brings the usual spacing back";
}

TEST_F(LoadProgress, ACancelIsHeardOnceWhileWorkRunsAndLastsUntilTheNextWork)
{
    QWidget window;
    qint64 now = 0;
    int heard = 0;
    CQtLoadProgress progress([&] { return now; }, [] {});
    progress.SetCancelListener([&] { ++heard; });
    // A request before Begin is neither recorded nor passed to the listener, as the count of 1
    // further down also shows.
    progress.RequestCancel();
    EXPECT_FALSE(progress.IsCancelRequested()) << "no work runs";
    progress.Begin(&window);
    now = 600;
    progress.Tick();
    ASSERT_NE(progress.CancelButton(), nullptr);
    progress.CancelButton()->click();
    // The click has already made the request, so this second one must not reach the listener
    // again.
    progress.RequestCancel();
    EXPECT_EQ(heard, 1);
    EXPECT_TRUE(progress.IsCancelRequested());
    EXPECT_FALSE(progress.CancelButton()->isEnabled());
    progress.End();
    EXPECT_TRUE(progress.IsCancelRequested()) << "the work's caller can still tell why it stopped";
    progress.Begin(&window);
    EXPECT_FALSE(progress.IsCancelRequested());
    // The second work began at 600 ms, so this tick is 600 ms into it and brings the button back,
    // enabled again.
    now = 1200;
    progress.Tick();
    EXPECT_TRUE(progress.CancelButton()->isEnabled());
}

TEST_F(QtWindow, TheWaitCursorBringsTheReadProgressBarIntoTheMainWindowAndTakesItAway)
{
    Run({}, [&](CQtMainWindow& window) {
        qint64 now = 0;
        int repaints = 0;
        // The clock must be in place before the wait cursor goes up, since that is when the load
        // begins and its start time counts as 0 here.
        m_ui->LoadProgress().SetClock([&] { return now; });
        m_ui->LoadProgress().SetRepaint([&] { ++repaints; });

        m_ui->ShowWaitCursor(true);
        ReportReadProgress(10, 100);
        EXPECT_EQ(window.findChild<QProgressBar*>(), nullptr);
        now = 600;
        ReportReadProgress(40, 100);
        auto* bar = window.findChild<QProgressBar*>();
        ASSERT_NE(bar, nullptr);
        EXPECT_TRUE(bar->isVisible());
        EXPECT_EQ(bar->value(), 400);
        EXPECT_EQ(repaints, 1);

        m_ui->ShowWaitCursor(false);
        EXPECT_FALSE(bar->isVisible());
        // The listener went with the wait cursor.
        now = 5000;
        ReportReadProgress(90, 100);
        EXPECT_FALSE(bar->isVisible());
        EXPECT_EQ(repaints, 1);
        // Both callbacks refer to locals of this lambda, while the progress object belongs to the
        // user interface and outlives them, so they are taken out before it returns.
        m_ui->LoadProgress().SetClock({});
        m_ui->LoadProgress().SetRepaint({});
    });
}

TEST_F(QtWindow, AWindowAskedToCloseWhileALoadRepaintsItsProgressStays)
{
    Run({}, [&](CQtMainWindow& window) {
        qint64 now = 0;
        m_ui->LoadProgress().SetClock([&] { return now; });
        // The close event is sent from inside the repaint, so it reaches the window in the middle
        // of the load, as it would if the user closed it then. The window must refuse it and keep
        // its frame.
        m_ui->LoadProgress().SetRepaint([&] {
            QCloseEvent close;
            QApplication::sendEvent(&window, &close);
        });
        m_ui->ShowWaitCursor(true);
        now = 600;
        ReportReadProgress(1, 2);
        m_ui->ShowWaitCursor(false);
        m_ui->LoadProgress().SetClock({});
        m_ui->LoadProgress().SetRepaint({});
        EXPECT_TRUE(window.isVisible());
        EXPECT_NE(window.FrameObject(), nullptr);
    });
}

}  // namespace
