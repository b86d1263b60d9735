// What the progress window costs a rename process: the same Exchange (IMG -> Holiday, then
// back) on DIR, once with a progress window as the window's Go gives it (shown at once,
// offscreen) and once with none, the two taking turns, the first of them changing each
// round. One line per timed pass there and back: "with SECONDS CPU_SECONDS" or "without
// SECONDS CPU_SECONDS" (CPU: the process's user and system time during the pass).
//   progress_cost DIR EXPECTED_COUNT ROUNDS
// The directory is synced before each pass and holds the same names before each. A first
// round is not timed. Exits 1 when a pass does not rename EXPECTED_COUNT files each way
// or shows another box than its done box.
#include "engine/field_values.h"
#include "engine/rename_engine.h"
#include "engine/session.h"
#include "engine/working_files.h"
#include "platform/errors.h"
#include "platform/message_box.h"
#include "platform/temp_dir.h"
#include "gui/nimbrel_application.h"
#include "gui/progress_window.h"

#include <QDialog>
#include <QWidget>
#include <QWindow>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <sys/resource.h>
#include <unistd.h>

namespace {

using Clock = std::chrono::steady_clock;

double cpu_seconds()
{
    struct rusage usage;
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timed {
    double seconds = 0;
    double cpu = 0;
};

struct Pass {
    QWidget& window;
    nimbrel::FieldValues& fields;
    nimbrel::ScriptedMessageBoxes& boxes;
    nimbrel::Session& session;
    nimbrel::RenameEngine& engine;
    std::size_t expected;

    // One Exchange run as the window's Go runs it; false when it did not rename every file.
    bool exchange(const char* search, const char* with, bool watched)
    {
        fields.set_text(nimbrel::control::exchange_text, search);
        fields.set_text(nimbrel::control::exchange_with, with);
        boxes.shown.clear();
        {
            std::optional<nimbrel::WindowProgress> progress;
            if (watched) {
                progress.emplace(&window, QObject::tr("Renaming %1 of %2 files"), 0);
                engine.watch(&*progress);
            }
            engine.go(nimbrel::Operation::Exchange);
            engine.watch(nullptr);
        }
        const nimbrel::LoopCounts& counts = engine.last_run().counts;
        if (counts.renamed != expected || counts.failed != 0 || boxes.shown.size() != 1) {
            std::fprintf(stderr, "progress_cost: %s -> %s renamed %zu of %zu files, %zu boxes%s%s\n", search, with,
                         counts.renamed, expected, boxes.shown.size(), boxes.shown.empty() ? "" : ": ",
                         boxes.shown.empty() ? "" : boxes.shown.front().text.c_str());
            return false;
        }
        return true;
    }

    // There and back, synced before each run: the time of both runs, or a negative one
    // when a run did not rename every file.
    Timed there_and_back(bool watched)
    {
        Timed timed;
        for (const auto& [search, with] : {std::pair{"IMG", "Holiday"}, std::pair{"Holiday", "IMG"}}) {
            sync();
            const Clock::time_point start = Clock::now();
            const double cpu_start = cpu_seconds();
            if (!exchange(search, with, watched))
                return {-1, -1};
            timed.seconds += std::chrono::duration<double>(Clock::now() - start).count();
            timed.cpu += cpu_seconds() - cpu_start;
        }
        return timed;
    }
};

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: progress_cost DIR EXPECTED_COUNT ROUNDS\n");
        return 2;
    }
    if (!std::getenv("QT_QPA_PLATFORM"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const std::size_t expected = std::strtoul(argv[2], nullptr, 10);
    const int rounds = std::atoi(argv[3]);

    int qt_argc = 1;
    char* qt_argv[] = {argv[0], nullptr};
    nimbrel::NimbrelApplication app(qt_argc, qt_argv);
    QWidget window;
    window.resize(640, 480);
    window.show();
    while (!(window.windowHandle() && window.windowHandle()->isExposed()))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);

    try {
        const nimbrel::WorkingFiles files = nimbrel::WorkingFiles::in_folder(nimbrel::private_temp_dir());
        nimbrel::FieldValues fields;
        fields.set_directory(argv[1]);
        fields.set_text(nimbrel::control::search_pattern, "*.*");
        nimbrel::ScriptedMessageBoxes boxes;
        nimbrel::Session session;
        nimbrel::RenameEngine engine(fields, boxes, session, files);
        Pass pass{window, fields, boxes, session, engine, expected};

        for (int round = 0; round <= rounds; ++round) {
            for (const bool watched : {round % 2 == 0, round % 2 != 0}) {
                const Timed timed = pass.there_and_back(watched);
                if (timed.seconds < 0)
                    return 1;
                if (round > 0)
                    std::printf("%s %.4f %.4f\n", watched ? "with" : "without", timed.seconds, timed.cpu);
                std::fflush(stdout);
            }
        }
    } catch (const nimbrel::PlatformError& error) {
        std::fprintf(stderr, "progress_cost: %s\n", error.what());
        return 1;
    }
    return 0;
}
