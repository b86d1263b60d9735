#include "about_dialog.h"

#include "gui/window_placement.h"

#include <QVBoxLayout>

Taboutfenster::Taboutfenster(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                          Qt::WindowCloseButtonHint)
{
    setObjectName("aboutfenster");
    setWindowTitle("About Brasquil's Nimbrel");
    setModal(true);

    text_line = new QLabel("I hope this little tool makes your life a bit easier.", this);
    text_line->setAlignment(Qt::AlignCenter);
    Button1 = new QPushButton("Back to work !", this);
    Button1->setObjectName("Button1");
    Button1->setFixedSize(121, 25);
    Button1->setDefault(true);
    connect(Button1, &QPushButton::clicked, this, &Taboutfenster::Button1Click);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(18);
    layout->addWidget(text_line);
    layout->addWidget(Button1, 0, Qt::AlignHCenter);
    layout->setSizeConstraint(QLayout::SetFixedSize);
}

void Taboutfenster::Button1Click() { accept(); }

int Taboutfenster::show_centred() { return exec(); }

void Taboutfenster::showEvent(QShowEvent* event)
{
    QDialog::showEvent(event);
    // Centred on the screen rather than over the main window, frame included.
    nimbrel::place_on_screen(this);
    Button1->setFocus(Qt::OtherFocusReason);
}
