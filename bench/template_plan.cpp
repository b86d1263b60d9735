// The Template page's preview on a directory of photos, as the program makes it: the main
// window offscreen in DIR, the Template page in front with TEMPLATE, "Preview new names"
// opened; then KEYS keystrokes in the template field (a character typed, then taken away
// again), each timed until the preview's table holds the plan of the new text.
//   template_plan DIR EXPECTED_COUNT [KEYS] [TEMPLATE]
// Prints "open_ms key_ms key_max_ms plan_ms first_plan_ms read_ms peak_kib":
//   open_ms        from choosing the menu item to the first plan in the table (every
//                  file's date read),
//   key_ms         median from a key press to its plan in the table, the pause after
//                  typing (150 ms) included; key_max_ms the slowest key,
//   plan_ms        median of a Template plan alone on the directory read once, as the
//                  preview's worker makes it, from the values its first plan read,
//   first_plan_ms  that first plan, every date read,
//   read_ms        reading every file's date alone, on worker threads,
//   peak_kib       the process's peak resident memory.
// Exits 1 when the table does not hold EXPECTED_COUNT rows or a new name is not made from
// the text typed.
#include "app/main_window.h"
#include "app/preview_window.h"
#include "app/window_controls.h"
#include "app/window_program.h"
#include "engine/field_values.h"
#include "engine/template/name_template.h"
#include "engine/directory_snapshot.h"
#include "engine/rename_plan.h"
#include "engine/template/template_reads.h"
#include "gui/nimbrel_application.h"
#include "gui/plan_table.h"

#include "probe_clock.h"

#include <QAction>
#include <QEventLoop>
#include <QLineEdit>
#include <QTest>
#include <QTreeView>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

namespace {

using nimbrel::bench::Clock;
using nimbrel::bench::median;
using nimbrel::bench::ms_since;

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

std::vector<std::string> names_in(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace nimbrel;
    if (argc < 3) {
        std::fprintf(stderr, "usage: template_plan DIR EXPECTED_COUNT [KEYS] [TEMPLATE]\n");
        return 2;
    }
    const int expected = std::atoi(argv[2]);
    const int keys = argc > 3 ? std::atoi(argv[3]) : 10;
    const QString text = argc > 4 ? QString::fromUtf8(argv[4]) : QStringLiteral("{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}");
    if (chdir(argv[1]) != 0) {
        std::perror(argv[1]);
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);

    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    NimbrelApplication app(qt_argc, qt_argv);
    WindowProgram program("");
    MainWindow& window = program.window();
    WindowControls& controls = program.controls();
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    window.pages()->setCurrentIndex(page_index(Operation::Template));
    QLineEdit* field = window.edit(control::template_text);
    field->setText(text);
    field->setFocus();
    field->end(false);

    const Clock::time_point opening = Clock::now();
    window.control_as<QAction>(control::preview_item)->trigger();
    PreviewWindow& preview = *program.preview_window();
    wait_for_plan(preview);
    QCoreApplication::processEvents();  // painted
    const double open_ms = ms_since(opening);

    // Keys into the field as the user types them: 'x' at the end of the template (every
    // name then ends in "x"), then Backspace.
    std::vector<double> key_times;
    bool right_names = true;
    for (int i = 0; i < keys; ++i) {
        const bool typed = i % 2 == 0;
        const Clock::time_point pressed = Clock::now();
        if (typed)
            QTest::keyClick(field, Qt::Key_X);
        else
            QTest::keyClick(field, Qt::Key_Backspace);
        wait_for_plan(preview);
        QCoreApplication::processEvents();  // painted
        key_times.push_back(ms_since(pressed));
        if (field->text() != (typed ? text + "x" : text))
            right_names = false;
        const QAbstractItemModel* rows = preview.table()->model();
        for (int row = 0; row < std::min(rows->rowCount(), 50); ++row) {
            const QString new_name = rows->index(row, PlanTable::NewName).data().toString();
            if (new_name.isEmpty() || new_name.endsWith('x') != typed)
                right_names = false;
        }
    }
    const int rows = preview.table()->model()->rowCount();

    // The worker's part alone, on this thread: the plan of the Template page from the
    // fields as they are, the first reading the dates, the next from what it read.
    const FieldValues fields = FieldValues::copy_of(controls);
    const DirectorySnapshot directory(controls.directory());
    std::unique_ptr<PlanCache> kept;
    Clock::time_point planning = Clock::now();
    plan_rename(Operation::Template, fields, directory, &kept);
    const double first_plan_ms = ms_since(planning);
    std::vector<double> plan_times;
    for (int i = 0; i < 5; ++i) {
        planning = Clock::now();
        const RenamePlan plan = plan_rename(Operation::Template, fields, directory, &kept);
        plan_times.push_back(ms_since(planning));
    }
    TemplateError error;
    const NameTemplate made = NameTemplate::parse(field->text().toStdString(), error);
    const std::vector<std::string> names = names_in(controls.directory());
    const Clock::time_point reading = Clock::now();
    const TemplateReads reads = read_template_values(controls.directory(), names, made.needs());
    const double read_ms = ms_since(reading);

    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    std::printf("%.1f %.1f %.1f %.1f %.1f %.1f %ld\n", open_ms, median(key_times),
                key_times.empty() ? 0.0 : *std::max_element(key_times.begin(), key_times.end()), median(plan_times),
                first_plan_ms, read_ms, usage.ru_maxrss);
    std::fflush(stdout);
    if (rows != expected || !right_names || reads.files.size() != names.size()) {
        std::fprintf(stderr, "template_plan: the table holds %d rows (%d expected)%s\n", rows, expected,
                     right_names ? "" : ", with new names not made from the text typed");
        std::_Exit(1);
    }
    std::_Exit(0);  // tearing the window down is not part of it
}
