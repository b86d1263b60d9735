/*
 * Builds the modal About dialog: a centred greeting, a line holding the program's version and
 * licence text, and a default button whose click accepts the dialog. show_centred runs it through
 * exec and returns that result code. Every show, not only the first, places the window and gives
 * the button focus.
 */
#include "about_dialog.h"

#include "gui/window_placement.h"

#include "engine/operations.h"
#include "platform/version.h"

#include "gui/qt_text.h"

#include <QVBoxLayout>

namespace nimbrel {

// CustomizeWindowHint drops the default decorations, so only the title, system menu and close
// button named here appear.
AboutDialog::AboutDialog(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName(qt_text(control::about_dialog));
    setWindowTitle("About Brasquil's Nimbrel");
    setModal(true);

    text_line = new QLabel("I hope this little tool makes your life a bit easier.", this);
    text_line->setAlignment(Qt::AlignCenter);
    licence_line = new QLabel(QString("Nimbrel %1, free software under the %2.")
                                  .arg(QString::fromUtf8(nimbrel::kVersion), QString::fromUtf8(nimbrel::kLicenceText)),
                              this);
    licence_line->setObjectName("licence_line");
    licence_line->setAlignment(Qt::AlignCenter);
    back_button = new QPushButton("Back to work !", this);
    back_button->setObjectName(qt_text(control::about_button));
    back_button->setFixedSize(121, 25);
    back_button->setDefault(true);
    connect(back_button, &QPushButton::clicked, this, &AboutDialog::on_back);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(18);
    layout->addWidget(text_line);
    layout->addWidget(licence_line);
    layout->addWidget(back_button, 0, Qt::AlignHCenter);
    // The fixed size constraint sizes the dialog to the layout's hint and keeps the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void AboutDialog::on_back() { accept(); }

int AboutDialog::show_centred() { return exec(); }

void AboutDialog::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen rather than over the main window, frame included.
    place_on_screen(this);
    back_button->setFocus(Qt::OtherFocusReason);
}

} // namespace nimbrel
