#pragma once
// The user's text editor, as $VISUAL (else $EDITOR) names it: a command line the shell
// reads, given one file, waited for.
#include "platform/status.h"

#include <string>

namespace nimbrel {

// The editor's command: $VISUAL where set and not empty, else $EDITOR; empty where neither is.
std::string editor_command();

struct EditorEnd {
    Status status;        // why it could not be started or waited for
    int exit_code = -1;   // its exit code, where it exited
    int signal = 0;       // the signal that ended it, where one did

    bool succeeded() const { return status.ok() && exit_code == 0; }
};

// Runs `command` through /bin/sh with `path` as its last word (so "code --wait" works as
// "vi" does), its standard streams the program's, and waits for it. Meanwhile SIGINT and
// SIGQUIT (Ctrl-C, Ctrl-\ in the editor) are the editor's and do not end the program.
[[nodiscard]] EditorEnd run_editor(const std::string& command, const std::string& path);

} // namespace nimbrel
