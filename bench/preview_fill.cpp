// Starts the main window as the program does, in DIR, offscreen, opens "Preview new
// names" with Exchange IMG -> Holiday, then changes the "With" field CHANGES times, one
// character each time, and reports how long it took until the preview's table held the
// plan of the new text.
//   preview_fill DIR EXPECTED_COUNT [CHANGES]
// Prints "open_ms change_ms stall_ms plan_ms read_ms":
//   open_ms    from choosing the menu item to the first plan in the table (the directory read),
//   change_ms  median from a change of the field to its plan in the table, the pause
//              after typing (150 ms) included,
//   stall_ms   the longest the window's thread was busy in one go while changes were
//              planned and shown (what typing would wait for),
//   plan_ms    median of plan_rename alone on the directory read once (the worker's part),
//   read_ms    reading the directory for plans once.
// Exits 1 when the table does not hold EXPECTED_COUNT rows or a new name is not the one
// the field asks for.
#include "app/main_window.h"
#include "gui/plan_table.h"
#include "app/preview_window.h"
#include "app/window_controls.h"
#include "app/window_program.h"
#include "engine/field_values.h"
#include "engine/directory_snapshot.h"
#include "engine/rename_plan.h"
#include "gui/nimbrel_application.h"

#include "probe_clock.h"

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QTimer>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <unistd.h>
#include <vector>

namespace {

using nimbrel::bench::Clock;
using nimbrel::bench::median;
using nimbrel::bench::ms_since;

// The longest gap between ticks of a 1 ms timer, less the millisecond itself: how long
// the window's thread could not answer.
class StallWatch {
public:
    StallWatch()
    {
        timer_.setInterval(1);
        QObject::connect(&timer_, &QTimer::timeout, [this] {
            const double gap = ms_since(last_);
            last_ = Clock::now();
            longest_ = std::max(longest_, gap - 1);
        });
    }
    void start()
    {
        last_ = Clock::now();
        timer_.start();
    }
    void stop() { timer_.stop(); }
    double longest() const { return longest_; }

private:
    QTimer timer_;
    Clock::time_point last_;
    double longest_ = 0;
};

// Runs the event loop until the preview holds the plan of the fields as they are.
void wait_for_plan(nimbrel::PreviewWindow& preview)
{
    if (preview.up_to_date())
        return;
    QEventLoop loop;
    QObject::connect(&preview, &nimbrel::PreviewWindow::plan_shown, &loop, [&] {
        if (preview.up_to_date())
            loop.quit();
    });
    loop.exec();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: preview_fill DIR EXPECTED_COUNT [CHANGES]\n");
        return 2;
    }
    const int expected = std::atoi(argv[2]);
    const int changes = argc > 3 ? std::atoi(argv[3]) : 10;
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
    nimbrel::WindowControls& controls = program.controls();
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    controls.set_text(nimbrel::control::exchange_text, "IMG");
    controls.set_text(nimbrel::control::exchange_with, "Holiday");

    const Clock::time_point opening = Clock::now();
    window.control_as<QAction>(nimbrel::control::preview_item)->trigger();
    nimbrel::PreviewWindow& preview = *program.preview_window();
    wait_for_plan(preview);
    QCoreApplication::processEvents();  // painted
    const double open_ms = ms_since(opening);

    // Changes of the field: one character typed, or taken away again. The first rounds
    // are timed alone, the others watched for stalls of the window's thread (the watch
    // itself keeps that thread busy, so it is not on while timing).
    QLineEdit* with = window.edit(nimbrel::control::exchange_with);
    StallWatch stalls;
    std::vector<double> change_times;
    bool right_names = true;
    for (int i = 0; i < 2 * changes; ++i) {
        const bool watched = i >= changes;
        const QString text = i % 2 == 0 ? "Holiday" + QString::number(i % 10) : "Holiday";
        if (watched)
            stalls.start();
        const Clock::time_point changed = Clock::now();
        with->setText(text);
        wait_for_plan(preview);
        QCoreApplication::processEvents();  // painted
        if (!watched)
            change_times.push_back(ms_since(changed));
        stalls.stop();
        const QAbstractItemModel* rows = preview.table()->model();
        for (int row = 0; row < std::min(rows->rowCount(), 50); ++row) {
            const QString new_name = rows->index(row, nimbrel::PlanTable::NewName).data().toString();
            const QString old_name = rows->index(row, nimbrel::PlanTable::OldName).data().toString();
            if (old_name.startsWith("IMG") && !new_name.startsWith(text + "_"))
                right_names = false;
        }
    }
    const int rows = preview.table()->model()->rowCount();

    // The worker's parts alone, on this thread.
    const nimbrel::FieldValues fields = nimbrel::FieldValues::copy_of(controls);
    const Clock::time_point reading = Clock::now();
    const nimbrel::DirectorySnapshot directory(controls.directory());
    const double read_ms = ms_since(reading);
    std::vector<double> plan_times;
    for (int i = 0; i < std::max(3, changes / 2); ++i) {
        const Clock::time_point planning = Clock::now();
        const nimbrel::RenamePlan plan = nimbrel::plan_rename(nimbrel::Operation::Exchange, fields, directory);
        plan_times.push_back(ms_since(planning));
    }

    std::printf("%.1f %.1f %.1f %.1f %.1f\n", open_ms, median(change_times), stalls.longest(), median(plan_times),
                read_ms);
    std::fflush(stdout);
    if (rows != expected || !right_names) {
        std::fprintf(stderr, "preview_fill: the table holds %d rows (%d expected)%s\n", rows, expected,
                     right_names ? "" : ", with new names of an older text");
        std::_Exit(1);
    }
    std::_Exit(0);  // tearing 100 000 names down is not part of it
}
