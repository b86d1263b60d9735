#pragma once
// Every box of the program goes through this interface: real QMessageBoxes in the
// program, a scripted answerer in tests.
#include <deque>
#include <functional>
#include <string>
#include <vector>

namespace nimbrel {

enum class Buttons { Ok, OkCancel, YesNo };
enum class Answer { Ok, Cancel, Yes, No };

inline constexpr const char* kErrorTitle = "There was an error !";
inline constexpr const char* kDoneTitle = "Program-Message";
inline constexpr const char* kDoneText = "I'm done !";
// Title of the application's error display, which shows platform errors.
inline constexpr const char* kErrorDisplayTitle = "Nimbrel";

class MessageBoxes {
public:
    virtual ~MessageBoxes() = default;
    // Shows a modal box without icon and returns the button pressed.
    virtual Answer ask(const std::string& title, const std::string& text, Buttons buttons) = 0;

    void error(const std::string& text) { ask(kErrorTitle, text, Buttons::Ok); }
    // "I'm done !", and below it what was done ("12 files renamed").
    void done(const std::string& what_happened)
    {
        ask(kDoneTitle, what_happened.empty() ? kDoneText : kDoneText + ("\n" + what_happened), Buttons::Ok);
    }
};

// Answers boxes from a queue and records what was shown; for tests and headless runs.
class ScriptedMessageBoxes : public MessageBoxes {
public:
    struct Shown {
        std::string title;
        std::string text;
        Buttons buttons;
    };

    Answer ask(const std::string& title, const std::string& text, Buttons buttons) override;

    // Answers in order; when the queue is empty the first button (OK or Yes) is pressed.
    std::deque<Answer> answers;
    std::vector<Shown> shown;
    // Called for each box before it is answered (a test may look at the disk state then).
    std::function<void(const Shown&)> on_show;

    std::vector<std::string> texts() const;
};

} // namespace nimbrel
