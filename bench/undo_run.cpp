// "Undo last rename process" as the window's menu gives it, without the window: the lock,
// the undo file read, the directory checked and entered, every pair renamed back last
// first, the done box (written to stderr). Qt is not loaded.
//   undo_run EXPECTED_COUNT
// The undo file is the one in the private folder in $TMPDIR that an automated run left.
// Exits 1 unless EXPECTED_COUNT files got their names back and none failed.
#include "automation/terminal_run.h"
#include "engine/field_values.h"
#include "engine/working_files.h"
#include "platform/errors.h"
#include "platform/temp_dir.h"
#include "undo/undo_commands.h"

#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: undo_run EXPECTED_COUNT\n");
        return 2;
    }
    const std::size_t expected = std::strtoul(argv[1], nullptr, 10);
    try {
        const nimbrel::WorkingFiles files = nimbrel::WorkingFiles::in_folder(nimbrel::private_temp_dir());
        nimbrel::FieldValues fields;
        nimbrel::TerminalBoxes boxes(stderr);
        nimbrel::UndoCommands undo(fields, boxes, files);
        undo.undo_click();
        const nimbrel::UndoSummary& summary = undo.last_undo();
        if (!summary.loaded || summary.failed > 0 || summary.renamed_back != expected) {
            std::fprintf(stderr, "undo_run: %zu renamed back, %zu failed, not %zu renamed back\n", summary.renamed_back,
                         summary.failed, expected);
            return 1;
        }
    } catch (const nimbrel::PlatformError& error) {
        std::fprintf(stderr, "undo_run: %s\n", error.what());
        return 1;
    }
    return 0;
}
