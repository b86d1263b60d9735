/*
 * Turns the tables of operations, fields and page layouts into the window's widgets. NamedControls
 * maps each name to its object and also makes that name the object's name. PageBuilder creates
 * labels, token lines, fields, Go buttons and timers through it, and connects each edit, radio
 * item, combo box and check box to the changed callback. add_page relies on the names already
 * added when it links labels and token lines to their fields. set_tab_order looks every control up
 * by name, so it must run after every page is built.
 */
#include "page_builder.h"

#include "page_help.h"

#include "gui/character_limit.h"
#include "gui/page_control.h"
#include "gui/radio_group.h"
#include "gui/readable_text.h"
#include "gui/spin_button.h"
#include "gui/token_line.h"

#include "gui/qt_text.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <map>

namespace nimbrel {

namespace {

constexpr int kTimerIntervalMs = 10;
// Used only by the number fields' text margins.
constexpr int kLineEditMargin = 2;  // QLineEdit's fixed inner margin on either side

// Notice colours: green on pages whose operation changes the extension, red on the others.
const QColor kRed(255, 0, 0);
const QColor kGreen(0, 128, 0);

QRect rect_of(const Place& place) { return QRect(place.x, place.y, place.width, place.height); }

} // namespace

QObject* NamedControls::find(std::string_view name) const
{
    // The view is copied into a std::string for the lookup; an unknown name gives null rather than
    // an exception.
    const auto found = named_.find(std::string(name));
    return found == named_.end() ? nullptr : found->second;
}

// Returned rather than thrown, so the throw stays in required; kind "timer" and name "x" give "the
// main window has no timer 'x'".
std::invalid_argument NamedControls::no_such(const char* kind, std::string_view name)
{
    return std::invalid_argument(std::string("the main window has no ") + kind + " '" + std::string(name) + "'");
}

QLabel* PageBuilder::add_label(QWidget* parent, std::string_view name, const char* caption, int x, int y)
{
    auto* label = named_.add(new QLabel(caption, parent), name);
    label->move(x, y);
    // Every label is kept so the window can choose a font that fits all of them.
    labels_.push_back(label);
    return label;
}

TokenLine* PageBuilder::add_token_line(QWidget* parent, const LabelLayout& layout)
{
    const TemplateTokenLine& line = *layout.tokens;
    std::vector<TokenLine::Token> tokens;
    for (const TemplateToken& token : line.tokens)
        tokens.push_back({qt_text(token.shown), token.joined});
    // The tip lambda holds a reference to the layout's token line, so that table must outlive the
    // TokenLine; a tip is looked up by index each time one is asked for.
    auto* label = named_.add(new TokenLine(tokens,
                                           [&line](int index) {
                                               return token_tip(line.tokens.at(static_cast<std::size_t>(index)));
                                           },
                                           parent),
                             layout.name);
    label->setAccessibleName(qt_text(layout.caption));
    label->move(layout.x, layout.y);
    labels_.push_back(label);
    return label;
}

QLineEdit* PageBuilder::add_edit(QWidget* parent, const FieldDefinition& definition, const FieldLayout& layout)
{
    auto* field = named_.add(new QLineEdit(qt_text(definition.start_text), parent), definition.name);
    field->setGeometry(rect_of(layout.place));
    // owner_ is the connection's context, so changed_ is no longer called once the owner is
    // destroyed.
    QObject::connect(field, &QLineEdit::textChanged, owner_, changed_);
    return field;
}

void PageBuilder::add_field(QWidget* page, const FieldDefinition& definition, const FieldLayout& layout)
{
    // Built only when called, and only the radio group needs it.
    const auto items = [&layout] {
        QStringList list;
        for (std::string_view item : layout.items)
            list.append(qt_text(item));
        return list;
    };
    switch (definition.kind) {
    case FieldKind::Text: {
        QLineEdit* field = add_edit(page, definition, layout);
        // An upper of zero or less leaves the field without a character limit.
        if (definition.upper > 0)
            new CharacterLimit(field, definition.upper);
        break;
    }
    case FieldKind::Number: {
        QLineEdit* field = add_edit(page, definition, layout);
        // The spin button starts at the field's start text read as an int; text that is not a
        // number gives 0.
        auto* spin = named_.add(
            new SpinButton(field, definition.spin.lower, definition.spin.upper, field->text().toInt(), page),
            definition.spin.name);
        // The number fields are narrow: give their digits the field's inner margin too.
        field->setTextMargins(1 - kLineEditMargin, 0, -kLineEditMargin, 0);
        // With a margin of 2 the text margins above are 1−2 = −1 on the left and −2 on the right,
        // so the digits sit 1 pixel from the left edge and may reach the right one.
        spin->setGeometry(rect_of(layout.spin_place));
        break;
    }
    case FieldKind::Radio: {
        auto* group =
            named_.add(new RadioGroup(qt_text(layout.caption), items(), definition.start_item, page), definition.name);
        group->setGeometry(rect_of(layout.place));
        // Each item is connected, so a switch of the choice, which toggles two buttons, may call
        // changed_ twice.
        for (int i = 0; i < group->count(); ++i)
            QObject::connect(group->item(i), &QRadioButton::toggled, owner_, changed_);
        break;
    }
    case FieldKind::Choice: {
        auto* box = named_.add(new QComboBox(page), definition.name);
        for (std::string_view item : layout.choices)
            box->addItem(qt_text(item));
        // The start item is set before the connection, so building the page does not report a
        // change.
        box->setCurrentIndex(definition.start_item);
        box->setGeometry(rect_of(layout.place));
        box->setAccessibleName(qt_text(layout.caption));
        box->setToolTip(qt_text(layout.caption));
        QObject::connect(box, &QComboBox::currentIndexChanged, owner_, changed_);
        break;
    }
    case FieldKind::Check: {
        auto* box = named_.add(new QCheckBox(qt_text(layout.caption), page), definition.name);
        // The check is also set before connecting, for the same reason.
        box->setChecked(definition.start_checked);
        box->setGeometry(rect_of(layout.place));
        QObject::connect(box, &QCheckBox::toggled, owner_, changed_);
        break;
    }
    }
}

void PageBuilder::add_page(PageControl& pages, const OperationDefinition& operation)
{
    const PageLayout& layout = page_layout(operation.operation);
    // The page is made without a parent; addTab gives it to the tab widget.
    auto* page = named_.add(new QWidget, operation.page_name);
    const QString caption = qt_text(operation.caption);
    pages.addTab(page, caption);

    // Buddies and token targets are linked only after every field of the page exists, because
    // required throws for a name not yet added.
    std::vector<std::pair<QLabel*, std::string_view>> field_labels;
    std::vector<std::pair<TokenLine*, std::string_view>> token_lines;
    QString notice;
    const auto add_text = [&](const LabelLayout& label) {
        return add_label(page, label.name, std::string(label.caption).c_str(), label.x, label.y);
    };
    for (const LabelLayout& label : layout.labels) {
        if (label.tokens) {
            token_lines.emplace_back(add_token_line(page, label), label.inserts_into);
            continue;
        }
        QLabel* shown = add_text(label);
        // Only labels that name a field get a buddy; the others are plain text.
        if (!label.names.empty())
            field_labels.emplace_back(shown, label.names);
    }
    for (const LabelLayout& line : layout.notice) {
        show_readable(add_text(line), operation.changes_extension ? kGreen : kRed);
        // One sentence for screen readers: "file-" and "name" make one word again.
        if (!notice.isEmpty() && !notice.endsWith('-'))
            notice += ' ';
        notice += qt_text(line.caption);
    }
    // nimbrel::field is qualified because the loop variable named field hides it.
    for (const FieldLayout& field : layout.fields)
        add_field(page, nimbrel::field(field.field), field);
    for (const auto& [label, field] : field_labels)
        label->setBuddy(named_.required<QWidget>("field", field));
    for (const auto& [line, field] : token_lines)
        line->insert_into(named_.required<QLineEdit>("edit field", field));

    const QString go_caption = qt_text(layout.go_caption);
    auto* button = named_.add(new QPushButton(go_caption, page), operation.go_button);
    button->setGeometry(rect_of(layout.go_place));
    // Return presses it as Space does: the window is no dialog that would do so for it.
    button->setAutoDefault(true);
    // The accessible name is the button caption, a space, then the page caption; the description
    // is the notice sentence, empty on a page without notice lines.
    button->setAccessibleName(go_caption + " " + caption);
    button->setAccessibleDescription(notice);

    // The timer belongs to owner_, not to the page, and is not started here.
    auto* timer = named_.add(new QTimer(owner_), operation.timer);
    timer->setInterval(kTimerIntervalMs);
}

void PageBuilder::set_tab_order(std::vector<std::string_view> order) const
{
    for (const OperationDefinition& operation : operations()) {
        const PageLayout& layout = page_layout(operation.operation);
        // std::map sorts each page's controls by tab number; emplace keeps the first control given
        // a number. With go_tab 5, field tab 1 and spin_tab 2 the order is field, spin, Go.
        std::map<int, std::string_view> page_order{{layout.go_tab, operation.go_button}};
        for (const FieldLayout& field : layout.fields) {
            page_order.emplace(field.tab, field.field);
            const std::string_view spin = nimbrel::field(field.field).spin.name;
            if (!spin.empty())
                page_order.emplace(field.spin_tab, spin);
        }
        for (const auto& [tab, name] : page_order)
            order.push_back(name);
    }
    // The order is linked as one chain across the window's controls and all pages; previous
    // carries the last stop from one name to the next.
    QWidget* previous = nullptr;
    for (std::string_view name : order) {
        auto* widget = named_.find_as<QWidget>(name);
        std::vector<QWidget*> stops{widget};
        // A radio group is replaced by its buttons, so Tab stops at each item in turn.
        if (auto* group = qobject_cast<RadioGroup*>(widget)) {
            stops.clear();
            for (int i = 0; i < group->count(); ++i)
                stops.push_back(group->item(i));
        }
        for (QWidget* stop : stops) {
            if (previous)
                QWidget::setTabOrder(previous, stop);
            previous = stop;
        }
    }
}

} // namespace nimbrel
