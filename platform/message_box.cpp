/*
 * Records each box, lets the hook look at it, then answers from the queue or, once the queue runs
 * out, with Yes for a YesNo box and Ok for the other kinds.
 */
#include "message_box.h"

namespace nimbrel {

Answer ScriptedMessageBoxes::ask(const std::string& title, const std::string& text, Buttons buttons)
{
    shown.push_back({title, text, buttons});
    if (on_show)
        on_show(shown.back());
    if (!answers.empty()) {
        Answer answer = answers.front();
        answers.pop_front();
        return answer;
    }
    return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
}

std::vector<std::string> ScriptedMessageBoxes::texts() const
{
    std::vector<std::string> result;
    result.reserve(shown.size());
    for (const auto& box : shown)
        result.push_back(box.text);
    return result;
}

} // namespace nimbrel
