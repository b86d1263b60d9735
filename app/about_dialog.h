#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>

// The About dialog: one line of text and the button that closes it again.
class Taboutfenster : public QDialog {
    Q_OBJECT
public:
    explicit Taboutfenster(QWidget* parent = nullptr);

    QPushButton* Button1;
    QLabel* text_line;
    QLabel* licence_line;  // the version and the licence

    // Shows the dialog modally, centred on the screen, with the button focused.
    int show_centred();

public slots:
    void Button1Click();

protected:
    void showEvent(QShowEvent* event) override;
};
