#include "window_keys.h"

#include "main_window.h"

#include "engine/operations.h"
#include "gui/qt_text.h"

#include <QAction>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>

namespace nimbrel {

QKeySequence undo_key() { return QKeySequence(QKeySequence::Undo); }

QKeySequence help_key() { return QKeySequence(QKeySequence::HelpContents); }

// Return on the main keyboard, Enter on the keypad (the shortcuts match it with or without
// the keypad's modifier; naming both would make the key ambiguous).
QList<QKeySequence> go_keys()
{
    return {QKeySequence(Qt::CTRL | Qt::Key_Return), QKeySequence(Qt::CTRL | Qt::Key_Enter)};
}

WindowKeys::WindowKeys(MainWindow& window) : QObject(&window), window_(window)
{
    auto* go = new QAction(&window);
    go->setObjectName(qt_text(control::go_key));
    go->setShortcuts(go_keys());
    go->setShortcutContext(Qt::WindowShortcut);
    window.addAction(go);
    connect(go, &QAction::triggered, this, [this] {
        const auto& operation = operations().at(static_cast<std::size_t>(page_index(window_.operation_in_front())));
        window_.required<QPushButton>("button", operation.go_button)->click();
    });

    for (QLineEdit* field : window.findChildren<QLineEdit*>()) {
        field->installEventFilter(this);
        connect(field, &QLineEdit::textEdited, this, [this, field] { typed_since_.insert(field); });
    }
}

bool WindowKeys::eventFilter(QObject* watched, QEvent* event)
{
    // Not taken by the field, Ctrl+Z reaches the window's undo item.
    if (event->type() == QEvent::ShortcutOverride && static_cast<QKeyEvent*>(event)->matches(QKeySequence::Undo) &&
        !typed_since_.count(watched)) {
        event->ignore();
        return true;
    }
    return QObject::eventFilter(watched, event);
}

} // namespace nimbrel
