/*
 * Keeps the window's fields in maps instead of controls, filled from the fields() table by the
 * constructor or from any Controls by copy_of. Text and Number fields share `texts`, Radio and
 * Choice share `items`, Check fields use `checks`. Every getter and setter goes through value_of,
 * so a name that is not in the map of its kind throws logic_error rather than adding a key.
 */
#include "field_values.h"

#include "platform/file_ops.h"

#include <algorithm>
#include <stdexcept>

namespace nimbrel {

namespace {

// Returns a reference into the map, so the setters assign through it. The string_view lookup works
// because each map compares with std::less<>, and `kind` only words the error.
template <class Map>
auto& value_of(Map& values, std::string_view control, const char* kind)
{
    const auto found = values.find(control);
    if (found == values.end())
        throw std::logic_error(std::string("no ") + kind + " named '" + std::string(control) + "'");
    return found->second;
}

} // namespace

FieldValues::FieldValues()
{
    for (const FieldDefinition& definition : fields()) {
        const std::string name(definition.name);
        switch (definition.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
            texts[name] = std::string(definition.start_text);
            break;
        case FieldKind::Radio:
        case FieldKind::Choice:
            items[name] = definition.start_item;
            break;
        case FieldKind::Check:
            checks[name] = definition.start_checked;
            break;
        }
    }
}

FieldValues FieldValues::copy_of(const Controls& controls)
{
    FieldValues copy;
    for (const FieldDefinition& definition : fields()) {
        const std::string name(definition.name);
        switch (definition.kind) {
        case FieldKind::Text:
        case FieldKind::Number:
            copy.texts[name] = controls.text(definition.name);
            break;
        case FieldKind::Radio:
        case FieldKind::Choice:
            copy.items[name] = controls.item_index(definition.name);
            break;
        case FieldKind::Check:
            copy.checks[name] = controls.is_checked(definition.name);
            break;
        }
    }
    copy.by_hand = controls.names_by_hand();
    // The copy shares the same PickedFiles object through the shared_ptr.
    copy.picked = controls.picked_files();
    return copy;
}

std::string FieldValues::text(std::string_view control) const { return value_of(texts, control, "edit field"); }

void FieldValues::set_text(std::string_view control, const std::string& text)
{
    // The raw text is stored before the bounds are applied, so it stays if text_within_limits
    // throws. With bounds 1 to 254, "300" becomes "254".
    std::string& value = value_of(texts, control, "edit field");
    value = text;
    const FieldDefinition& definition = field(control);
    if (definition.kind == FieldKind::Number)
        value = text_within_limits(text, definition.lower, definition.upper);
}

int FieldValues::item_index(std::string_view control) const { return value_of(items, control, "radio group"); }

void FieldValues::set_item_index(std::string_view control, int index) { value_of(items, control, "radio group") = index; }

bool FieldValues::is_checked(std::string_view control) const { return value_of(checks, control, "check box"); }

void FieldValues::set_checked(std::string_view control, bool checked) { value_of(checks, control, "check box") = checked; }

// Clamps to the spin's own bounds, which can differ from its field's: position_delete_regler
// allows 1 to 255, so 300 is stored as 255.
void FieldValues::set_spin_position(std::string_view control, int position)
{
    for (const FieldDefinition& definition : fields())
        if (definition.spin.name == control) {
            spins[std::string(control)] = std::clamp(position, definition.spin.lower, definition.spin.upper);
            return;
        }
    throw std::logic_error("no spin button named '" + std::string(control) + "'");
}

void FieldValues::start_timer(std::string_view control) { started_timers.emplace_back(control); }

std::string FieldValues::directory() const { return current_directory(); }

void FieldValues::set_directory(const std::string& path)
{
    // An empty path, or the directory that is already current, changes nothing and calls no
    // change_directory.
    if (path.empty() || path == current_directory())
        return;
    change_directory(path);
}

} // namespace nimbrel
