#pragma once
// A line of tokens a user may put into an edit field: each token a link whose tooltip says
// what it gives, and which a click inserts into the field at its cursor.
#include <QFont>
#include <QLabel>
#include <QSize>
#include <QString>
#include <functional>
#include <vector>

class QLineEdit;

namespace nimbrel {

class TokenLine : public QLabel {
    Q_OBJECT
public:
    struct Token {
        QString text;
        bool joined = false;  // right after the token before, without a blank
    };
    // `tip` gives the tooltip of the token at an index when the pointer rests on it (made
    // then, not before).
    TokenLine(const std::vector<Token>& tokens, std::function<QString(int)> tip, QWidget* parent);

    // The field a click inserts into; none: a click inserts nothing.
    void insert_into(QLineEdit* field) { field_ = field; }
    // Puts token `index` into the field at its cursor (over its selection), as a click does.
    void insert_token(int index);

    // The size of the line's rich text in the label's font, kept until the font changes: the
    // font's choice asks for it many times per font it tries.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

private:
    void show_tip(const QString& link);

    mutable QFont measured_font_;
    mutable QSize measured_;
    std::vector<Token> tokens_;
    std::function<QString(int)> tip_;
    QLineEdit* field_ = nullptr;
};

} // namespace nimbrel
