#include "platform/editor.h"

#include <cerrno>
#include <csignal>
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

namespace {

// Ctrl-C and Ctrl-\ typed in the editor reach the whole foreground group: they are the
// editor's (many editors take them as keys), so the program waits on, as it would without
// them, and the editor's exit code decides.
class KeysLeftToTheEditor {
public:
    KeysLeftToTheEditor()
    {
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        sigemptyset(&ignore.sa_mask);
        ::sigaction(SIGINT, &ignore, &interrupt_);
        ::sigaction(SIGQUIT, &ignore, &quit_);
    }
    ~KeysLeftToTheEditor()
    {
        ::sigaction(SIGINT, &interrupt_, nullptr);
        ::sigaction(SIGQUIT, &quit_, nullptr);
    }
    KeysLeftToTheEditor(const KeysLeftToTheEditor&) = delete;
    KeysLeftToTheEditor& operator=(const KeysLeftToTheEditor&) = delete;

private:
    struct sigaction interrupt_ {};
    struct sigaction quit_ {};
};

} // namespace

EditorEnd run_editor(const std::string& command, const std::string& path)
{
    EditorEnd end;
    // The command as the shell reads it, then the file as one word, whatever it holds.
    const std::string script = command + " \"$@\"";
    const char* const words[] = {"sh", "-c", script.c_str(), "sh", path.c_str(), nullptr};
    const KeysLeftToTheEditor keys;
    // The editor gets the keys' usual meaning back.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGINT);
    sigaddset(&defaults, SIGQUIT);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    const int error =
        posix_spawn(&child, "/bin/sh", nullptr, &attributes, const_cast<char* const*>(words), environ);
    posix_spawnattr_destroy(&attributes);
    if (error != 0) {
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
