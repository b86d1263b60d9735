#pragma once
#include "platform/message_box.h"

#include <QPointer>
#include <QWidget>

namespace nimbrel {

// Modal QMessageBoxes without icon, parented to the main window so that closing one
// never ends the event loop, in the main window's font.
class QtMessageBoxes : public MessageBoxes {
public:
    explicit QtMessageBoxes(QWidget* parent = nullptr) : parent_(parent) {}
    void set_parent(QWidget* parent) { parent_ = parent; }

    Answer ask(const std::string& title, const std::string& text, Buttons buttons) override;

private:
    QPointer<QWidget> parent_;
};

} // namespace nimbrel
