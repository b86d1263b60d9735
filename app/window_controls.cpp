/*
 * Lets the engine, the undo and the automation read and set the main window's controls by name.
 * The constructor copies each text and number field's text into field_texts_, and textChanged
 * keeps that copy current. It also connects the pattern's handler and each number field's range
 * check through on_change. set_text raises setting_text_ around a change the program makes, so a
 * handler's PlatformError is caught into pending_error_ and rethrown to set_text's caller. While
 * the user types, the same error goes to the error display instead.
 */
#include "window_controls.h"

#include "main_window.h"

#include "gui/character_limit.h"
#include "gui/radio_group.h"
#include "gui/spin_button.h"
#include "platform/errors.h"
#include "platform/file_ops.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTimer>
#include <utility>

namespace nimbrel {

WindowControls::WindowControls(MainWindow& window, MessageBoxes& boxes) : window_(window), error_display_(boxes)
{
    for (const FieldDefinition& definition : fields()) {
        if (definition.kind != FieldKind::Text && definition.kind != FieldKind::Number)
            continue;
        QLineEdit* field = window_.edit(definition.name);
        // std::map keeps references to its elements valid when more names are inserted, so each
        // lambda can hold its own mirror string by reference.
        std::string& mirror = field_texts_[std::string(definition.name)];
        // textChanged reports only later changes, so the text the field already holds is copied
        // now.
        mirror = field->text().toStdString();
        QObject::connect(field, &QLineEdit::textChanged, &window_,
                         [&mirror](const QString& now) { mirror = now.toStdString(); });
    }
    on_change(window_.pattern(), [this] { window_.pattern_changed(); });
    // These handlers are connected after the mirrors. Qt calls slots in the order they were
    // connected, so a number field's mirror already holds the new text when keep_in_range runs.
    for (const FieldDefinition& definition : fields())
        if (definition.kind == FieldKind::Number)
            on_change(window_.edit(definition.name), [this, &definition] { keep_in_range(definition); });
}

void WindowControls::on_change(QLineEdit* field, std::function<void()> handler)
{
    QObject::connect(field, &QLineEdit::textChanged, &window_, [this, handler = std::move(handler)] {
        // This is a counter and not a flag, so a set_text started from inside a handler lowers it
        // back to the outer call's level rather than to zero.
        if (setting_text_ > 0) {
            // The program set the text: the error goes back to set_text's caller.
            try {
                handler();
            } catch (const PlatformError&) {
                // Only the first error of one set_text is kept, and later handler errors in the
                // same call are dropped.
                if (!pending_error_)
                    pending_error_ = std::current_exception();
            }
        } else {
            // Text the user typed: the error is shown by the error display and goes no further.
            error_display_.guard(handler);
        }
    });
}

void WindowControls::keep_in_range(const FieldDefinition& definition)
{
    QLineEdit* field = window_.edit(definition.name);
    const std::string typed = field->text().toStdString();
    const std::string kept = text_within_limits(typed, definition.lower, definition.upper);
    // The comparison ends the repetition: the second run finds the text already within the limits
    // and sets nothing.
    if (kept != typed)
        field->setText(QString::fromStdString(kept));  // runs this handler once more
}

std::string WindowControls::text(std::string_view control) const
{
    // The pattern box names the picked files; what is kept (presets, the last window) is
    // the pattern typed.
    if (control == control::search_pattern && window_.showing_picked())
        return window_.pattern_typed();
    // The mirror is read, not the widget. A name that is neither a text field nor a number field
    // is not in the map and throws.
    const auto found = field_texts_.find(control);
    if (found == field_texts_.end())
        throw NamedControls::no_such("edit field", control);
    return found->second;
}

void WindowControls::set_text(std::string_view control, const std::string& text)
{
    QLineEdit* field = window_.edit(control);
    const QString value = QString::fromStdString(text);
    // An enclosing set_text may already hold an error. It is set aside here and put back at the
    // end, so each call rethrows only the errors its own change caused.
    std::exception_ptr outer = std::exchange(pending_error_, nullptr);
    ++setting_text_;
    // A field with a CharacterLimit validator gets its text through the validator's
    // set_text_unlimited; any other field uses setText.
    if (auto* limit = qobject_cast<CharacterLimit*>(const_cast<QValidator*>(field->validator())))
        limit->set_text_unlimited(value);
    else
        field->setText(value);
    --setting_text_;
    if (std::exception_ptr error = std::exchange(pending_error_, outer))
        std::rethrow_exception(error);
}

int WindowControls::item_index(std::string_view control) const
{
    // Only a Choice field is read as a combo box; every other kind is looked up as a radio group.
    if (field(control).kind == FieldKind::Choice)
        return window_.required<QComboBox>("choice box", control)->currentIndex();
    return window_.required<RadioGroup>("radio group", control)->item_index();
}

void WindowControls::set_item_index(std::string_view control, int index)
{
    if (field(control).kind == FieldKind::Choice) {
        window_.required<QComboBox>("choice box", control)->setCurrentIndex(index);
        return;
    }
    window_.required<RadioGroup>("radio group", control)->set_item_index(index);
}

bool WindowControls::is_checked(std::string_view control) const
{
    return window_.required<QCheckBox>("check box", control)->isChecked();
}

void WindowControls::set_checked(std::string_view control, bool checked)
{
    window_.required<QCheckBox>("check box", control)->setChecked(checked);
}

void WindowControls::set_spin_position(std::string_view control, int position)
{
    window_.spin(control)->set_position(position);
}

void WindowControls::start_timer(std::string_view control) { window_.timer(control)->start(); }

// The folder is the process's current directory, not a value held by the window.
std::string WindowControls::directory() const { return current_directory(); }

void WindowControls::set_directory(const std::string& path) { window_.enter_directory(path); }

void WindowControls::refresh_directory_controls() { window_.show_current_directory(); }

std::shared_ptr<const PickedFiles> WindowControls::picked_files() const { return window_.picked_files(); }

void WindowControls::reread_file_list() { window_.reread_files(); }

} // namespace nimbrel
