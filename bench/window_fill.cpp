// Starts the main window as the program does, in DIR, offscreen, and reports how long it
// took until the window was shown with its file list holding every name.
//   window_fill DIR EXPECTED_COUNT [REREADS]
// Prints "start_ms shown_ms reread_ms": from the entry of main to the finished window,
// to the window exposed, and the median of REREADS further re-reads of the file list
// alone. Exits 1 when the list does not hold EXPECTED_COUNT names.
#include "app/main_window.h"
#include "app/window_program.h"
#include "platform/widgets/file_list.h"
#include "platform/widgets/nimbrel_application.h"

#include <QAbstractItemModel>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {
using Clock = std::chrono::steady_clock;
double ms_since(Clock::time_point start) { return std::chrono::duration<double, std::milli>(Clock::now() - start).count(); }
} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point start = Clock::now();
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_fill DIR EXPECTED_COUNT [REREADS]\n");
        return 2;
    }
    const int expected = std::atoi(argv[2]);
    const int rereads = argc > 3 ? std::atoi(argv[3]) : 0;
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    nimbrel::NimbrelApplication app(qt_argc, qt_argv);
    nimbrel::WindowProgram program("");
    Thauptfenster& window = program.window();
    const double built = ms_since(start);
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    QCoreApplication::processEvents();
    const double shown = ms_since(start);
    const int rows = window.file_list()->model()->rowCount();

    std::vector<double> times;
    for (int i = 0; i < rereads; ++i) {
        const Clock::time_point t = Clock::now();
        window.reread_file_list();
        times.push_back(ms_since(t));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.1f\n", built, shown, times.empty() ? 0.0 : times[times.size() / 2]);
    std::fflush(stdout);
    if (rows != expected) {
        std::fprintf(stderr, "window_fill: the file list holds %d names, not %d\n", rows, expected);
        std::_Exit(1);
    }
    // Tearing 100 000 names down is not part of the start.
    std::_Exit(0);
}
