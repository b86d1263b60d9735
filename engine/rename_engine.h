#pragma once
// The rename process: the Go sequence, the temp file, the rename step with its undo
// file, and the four transforms.
#include "controls.h"
#include "fields.h"
#include "session.h"
#include "working_files.h"

#include "platform/message_box.h"
#include "platform/text_stream.h"

#include <functional>
#include <string>
#include <string_view>

namespace nimbrel {

// Characters of the extension, dot included: the last dot that is not the name's first
// character starts it. 0 when there is none.
int extension_length(std::string_view name);

class RenameEngine {
public:
    RenameEngine(Controls& controls, MessageBoxes& boxes, Session& session, const WorkingFiles& files);

    // The Go sequence of one page's "Go !" (button click or timer tick). Never runs
    // inside itself. A ConversionError from a field leaves it (after the streams are
    // closed) for the caller's error display. In an automated run it asks for the end
    // with session.end_process(1) once the undo file is closed, without the done box.
    void go(Operation operation);
    bool running() const { return running_; }

    // Transforms: 1 when every name of the temp file was handled, 0 when the process
    // stopped early.
    int run_exchange();
    int run_delete();
    int run_add();
    int run_number();

    // Temp file.
    int make_temp_file();                 // 1 written, 0 not created
    int read_temp_line(std::string& name);  // 1 a name, 2 no more names, 0 failure
    int sort_temp_file();                 // 1 sorted, 0 failed
    int file_count() const { return file_count_; }

    // Rename step: 0 renamed and logged, -1 not renamed, -2 no undo file.
    int rename_and_log(const std::string& old_name, const std::string& new_name);

    // Start flags, set by the caller, cleared by the callee that consumes them.
    bool first_read = false;
    bool first_rename = false;

private:
    // What a transform makes of one name.
    enum class Step { Rename, Skip, Stop };
    using BuildName = std::function<Step(const std::string& name, std::string& new_name)>;

    // Sets first_read and first_rename: the next read opens the temp file, the next
    // rename step creates a new undo file.
    void arm();
    // The per-name loop over the armed temp file: build, then the rename step. `renamed`
    // runs after each successful rename. The temp file's reading stream is closed on
    // every way out, an exception included.
    int name_loop(const BuildName& build, const std::function<void()>& renamed = {});
    int number_field(std::string_view control) const;

    Controls& controls_;
    MessageBoxes& boxes_;
    Session& session_;
    const WorkingFiles& files_;
    int file_count_ = 0;
    TextWriter temp_writer_;
    TextReader temp_reader_;
    TextWriter undo_stream_;
    bool running_ = false;
};

} // namespace nimbrel
