// Starts the main window as the program does, in DIR, offscreen, and reports how long it
// took until the window was shown with its file list holding every name.
//   window_fill DIR EXPECTED_COUNT [REREADS [KEYS]]
// Prints "start_ms shown_ms reread_ms": from the entry of main to the finished window,
// to the window exposed, and the median of REREADS further re-reads of the file list
// alone. Exits 1 when the list does not hold EXPECTED_COUNT names.
// KEYS are then typed into the pattern field, its text selected first ('<' is a
// backspace), as keystrokes: a second line "keys" gives, for each, the milliseconds from
// the key press to the file list painted with the names of the new pattern. Exits 1 when a
// list does not hold what a fresh reading of the directory with that pattern holds.
#include "app/main_window.h"
#include "app/window_controls.h"
#include "app/window_program.h"
#include "gui/file_list.h"
#include "gui/nimbrel_application.h"

#include "probe_clock.h"

#include <QAbstractItemModel>
#include <QLineEdit>
#include <QTest>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {
using nimbrel::bench::Clock;
using nimbrel::bench::ms_since;

// Counts the paint events of a widget.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == QEvent::Paint)
            ++paints;
        return QObject::eventFilter(watched, event);
    }
};

// Milliseconds since the last change of the current directory, by the system's clock.
double directory_age_ms()
{
    struct stat st;
    struct timespec now;
    clock_gettime(CLOCK_REALTIME, &now);
    if (stat(".", &st) != 0)
        return 0;
    return (now.tv_sec - st.st_mtim.tv_sec) * 1e3 + (now.tv_nsec - st.st_mtim.tv_nsec) / 1e6;
}

// Types `keys` into the pattern field and prints the time of each keystroke. False when a
// list does not hold what the pattern takes.
bool type_keys(nimbrel::WindowProgram& program, const std::string& keys)
{
    nimbrel::MainWindow& window = program.window();
    auto* field = window.edit(nimbrel::control::search_pattern);
    nimbrel::FileList* list = window.file_list();
    if (!field) {
        std::fprintf(stderr, "window_fill: no pattern field\n");
        return false;
    }
    // The file list filters its names again only while the directory's last change is
    // older than the clock's tick; a directory changed a moment ago is read again instead.
    while (directory_age_ms() < 100)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    program.controls().reread_file_list();
    std::this_thread::sleep_for(std::chrono::milliseconds(50));

    field->setFocus();
    field->selectAll();
    QCoreApplication::processEvents();
    PaintCounter counter;
    list->viewport()->installEventFilter(&counter);
    std::vector<double> times;
    bool right = true;
    for (const char key : keys) {
        const int before = counter.paints;
        const Clock::time_point t = Clock::now();
        if (key == '<')
            QTest::keyClick(field, Qt::Key_Backspace);
        else
            QTest::keyClick(field, key);
        const Clock::time_point give_up = t + std::chrono::seconds(2);
        while (counter.paints == before && Clock::now() < give_up)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
        times.push_back(counter.paints == before ? -1 : ms_since(t));

        const std::string mask = field->text().toStdString();
        const std::size_t shown = static_cast<std::size_t>(list->model()->rowCount());
        const std::size_t taken = mask.empty() ? 0 : nimbrel::matching_files(mask).size();
        if (shown != taken) {
            std::fprintf(stderr, "window_fill: pattern \"%s\": the file list holds %zu names, the directory %zu\n",
                         mask.c_str(), shown, taken);
            right = false;
        }
    }
    std::printf("keys");
    for (double time : times)
        std::printf(" %.2f", time);
    std::printf("\n");
    return right;
}

} // namespace

int main(int argc, char** argv)
{
    const Clock::time_point start = Clock::now();
    if (argc < 3) {
        std::fprintf(stderr, "usage: window_fill DIR EXPECTED_COUNT [REREADS [KEYS]]\n");
        return 2;
    }
    const int expected = std::atoi(argv[2]);
    const int rereads = argc > 3 ? std::atoi(argv[3]) : 0;
    const std::string keys = argc > 4 ? argv[4] : "";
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
    nimbrel::MainWindow& window = program.window();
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
        program.controls().reread_file_list();
        times.push_back(ms_since(t));
    }
    std::sort(times.begin(), times.end());
    std::printf("%.1f %.1f %.1f\n", built, shown, times.empty() ? 0.0 : times[times.size() / 2]);
    std::fflush(stdout);
    if (rows != expected) {
        std::fprintf(stderr, "window_fill: the file list holds %d names, not %d\n", rows, expected);
        std::_Exit(1);
    }
    if (!keys.empty() && !type_keys(program, keys)) {
        std::fflush(stdout);
        std::_Exit(1);
    }
    std::fflush(stdout);
    // Tearing 100 000 names down is not part of the start.
    std::_Exit(0);
}
