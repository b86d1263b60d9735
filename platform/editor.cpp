#include "platform/editor.h"

#include <cerrno>
#include <cstdlib>
#include <spawn.h>
#include <sys/wait.h>

extern char** environ;

namespace nimbrel {

std::string editor_command()
{
    for (const char* variable : {"VISUAL", "EDITOR"})
        if (const char* value = std::getenv(variable); value && *value)
            return value;
    return {};
}

EditorEnd run_editor(const std::string& command, const std::string& path)
{
    EditorEnd end;
    // The command as the shell reads it, then the file as one word, whatever it holds.
    const std::string script = command + " \"$@\"";
    const char* const words[] = {"sh", "-c", script.c_str(), "sh", path.c_str(), nullptr};
    pid_t child = 0;
    if (const int error = posix_spawn(&child, "/bin/sh", nullptr, nullptr, const_cast<char* const*>(words), environ);
        error != 0) {
        end.status = Status::failure(error);
        return end;
    }
    int state = 0;
    while (waitpid(child, &state, 0) < 0) {
        if (errno != EINTR) {
            end.status = Status::from_errno();
            return end;
        }
    }
    if (WIFEXITED(state))
        end.exit_code = WEXITSTATUS(state);
    else if (WIFSIGNALED(state))
        end.signal = WTERMSIG(state);
    return end;
}

} // namespace nimbrel
