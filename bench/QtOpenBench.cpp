// Measures opening a file in the window, offscreen, as a user sees it: File Open, answered with
// the file's name, until the window has drawn the rows a load leaves shown (the root item
// expanded and selected, its first level under it). Each round first opens a one-element file,
// untimed, so that the timed open starts from a window whose previous document is gone and costs
// only the new one; the time includes the progress bar and the repaints that a long load shows.
// The table gives the median of the rounds' wall times; the line after it, the peak resident
// memory of the whole process (Qt, the window and the largest load) from getrusage. Make the
// files with tq_generate_xml (bench/run-load.sh shows how, and sets this beside the print mode's
// time on the same file). A program run by hand, never by ctest.
//
//   tq_qt_open_bench [--rounds N] FILE...     (default 5 rounds)
#include <sys/resource.h>

#include <QApplication>
#include <QElapsedTimer>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "QtBenchWindow.h"
#include "platform/gui/qt/QtMainWindow.h"
#include "platform/gui/qt/QtTreeView.h"
#include "res/Resource.h"

namespace {

double Milliseconds(const QElapsedTimer& timer) { return static_cast<double>(timer.nsecsElapsed()) / 1e6; }

// Lets the window lay out and draw what changed, as the event loop would.
void Draw(CQtTreeView& view)
{
    QApplication::processEvents();
    view.viewport()->repaint();
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// The rows under the shown root once the load is drawn; -1 when the window shows no document
// (the load failed, and its message box went to standard error) or its root is not expanded.
int OpenAndDraw(CQtMainWindow& window)
{
    CQtTreeView& view = *window.TreeView();
    window.SendCommand(ID_FILE_OPEN);
    Draw(view);
    if (view.model()->rowCount() != 1) return -1;
    const QModelIndex root = view.model()->index(0, 0);
    if (view.model()->hasChildren(root) && !view.isExpanded(root)) return -1;
    return view.model()->rowCount(root);
}

}  // namespace

int main(int argc, char** argv)
{
    const std::optional<BenchArguments> arguments = ParseBenchArguments("tq_qt_open_bench", argc, argv);
    if (!arguments) return 2;
    const int rounds = arguments->rounds;
    const std::vector<std::filesystem::path>& files = arguments->files;
    const std::filesystem::path blank = std::filesystem::temp_directory_path() /
                                        ("tarnquill-open-bench-" + std::to_string(getpid()) + ".xml");
    if (!(std::ofstream(blank) << "<blank/>\n")) {
        std::fprintf(stderr, "tq_qt_open_bench: could not write %s\n", blank.c_str());
        return 1;
    }
    std::filesystem::path next;
    const int status = RunInMainWindow(
        "tq_qt_open_bench", [&] { return CString::FromUtf8(next.string()); },
        [&](CQtMainWindow& window) {
            int failed = 0;
            std::printf("| file | rows under the root | open until drawn | rounds |\n");
            std::printf("| --- | ---: | ---: | ---: |\n");
            for (const std::filesystem::path& file : files) {
                const std::string name = file.filename().string();
                std::vector<double> times;
                int rows = -1;
                for (int round = 0; round < rounds; ++round) {
                    next = blank;
                    if (OpenAndDraw(window) < 0) break;
                    next = file;
                    QElapsedTimer timer;
                    timer.start();
                    rows = OpenAndDraw(window);
                    const double elapsed = Milliseconds(timer);
                    if (rows < 0) break;
                    times.push_back(elapsed);
                }
                if (rows < 0) {
                    std::fprintf(stderr, "tq_qt_open_bench: %s did not load\n", name.c_str());
                    failed = 1;
                    continue;
                }
                std::printf("| %s | %d | %.1f ms | %d |\n", name.c_str(), rows, Median(times), rounds);
                std::fflush(stdout);
            }
            return failed;
        });
    std::filesystem::remove(blank);
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("\npeak RSS of the process: %ld MB (Qt, the window and the largest load)\n", usage.ru_maxrss / 1024);
    return status;
}
