#include "fake_controls.h"

#include "platform/errors.h"
#include "platform/file_ops.h"

#include <stdexcept>

namespace nimbrel::test {

FakeControls::FakeControls()
{
    texts = {{"suchmuster", "*.*"},        {"position_delete", "1"}, {"anzahl_delete", "1"},
             {"text_add", "Enter text here"}, {"position_add", "0"},   {"digits_number", "2"},
             {"position_number", "0"},     {"start_number", "1"},    {"text_exchange", ""},
             {"with_exchange", ""}};
    items = {{"radio_delete_count", 0}, {"radio_delete_direction", 1}, {"radio_add", 0}, {"radio_number", 0}};
    checks = {{"replace_number", false}};
}

std::string FakeControls::text(std::string_view control) const
{
    auto it = texts.find(control);
    if (it == texts.end())
        throw std::logic_error("no edit field " + std::string(control));
    const_cast<FakeControls*>(this)->text_reads.emplace_back(control);
    if (on_text_read)
        on_text_read(control);
    return texts.find(control)->second;
}

void FakeControls::set_text(std::string_view control, const std::string& text) { texts[std::string(control)] = text; }

int FakeControls::item_index(std::string_view control) const
{
    auto it = items.find(control);
    if (it == items.end())
        throw std::logic_error("no radio group " + std::string(control));
    return it->second;
}

void FakeControls::set_item_index(std::string_view control, int index) { items[std::string(control)] = index; }

bool FakeControls::is_checked(std::string_view control) const
{
    auto it = checks.find(control);
    if (it == checks.end())
        throw std::logic_error("no check box " + std::string(control));
    return it->second;
}

void FakeControls::set_checked(std::string_view control, bool checked) { checks[std::string(control)] = checked; }

void FakeControls::set_spin_position(std::string_view control, int position) { spins[std::string(control)] = position; }

void FakeControls::start_timer(std::string_view control) { started_timers.emplace_back(control); }

std::string FakeControls::directory() const { return current_directory(); }

void FakeControls::set_directory(const std::string& path)
{
    if (path.empty())
        return;
    change_directory(path);
}

} // namespace nimbrel::test
