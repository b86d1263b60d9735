#pragma once
#include <cstdio>
#include <functional>
#include <string>

namespace nimbrel {

// What the shell, the engine and the automation share about the run as a whole.
class Session {
public:
    // 0 while the program runs interactively, otherwise the operation letter
    // (d, a, n or e) of an automated run.
    char automation_letter() const { return automation_letter_; }
    void set_automation_letter(char letter) { automation_letter_ = letter; }
    bool automated() const { return automation_letter_ != 0; }

    // Ends the process with an exit code once the current handler has returned. The
    // program ends its event loop with it; tests record the code.
    std::function<void(int)> end_process;

    // A line for the terminal (stderr), as "nimbrel: <text>"; tests may record it.
    std::function<void(const std::string& text)> tell = [](const std::string& text) {
        std::fprintf(stderr, "nimbrel: %s\n", text.c_str());
    };
    // Told of each rename as it happens (a run that lists its renames); null: nobody listens.
    std::function<void(const std::string& old_name, const std::string& new_name)> renamed;
    // Runs while an automated run waits for another rename process (the window repaints).
    std::function<void()> while_waiting;

private:
    char automation_letter_ = 0;
};

} // namespace nimbrel
