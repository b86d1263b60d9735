#pragma once
#include <QDialog>
#include <QLabel>
#include <QPushButton>

namespace nimbrel {

// The About dialog: one line of text and the button that closes it again.
class AboutDialog : public QDialog {
    Q_OBJECT
public:
    explicit AboutDialog(QWidget* parent = nullptr);

    QPushButton* back_button;
    QLabel* text_line;
    QLabel* licence_line;  // the version and the licence

    // Shows the dialog modally, centred on the screen, with the button focused.
    int show_centred();

public slots:
    void on_back();

protected:
    void showEvent(QShowEvent* event) override;
};

} // namespace nimbrel
