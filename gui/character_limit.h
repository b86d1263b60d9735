#pragma once
#include <QLineEdit>
#include <QValidator>

namespace nimbrel {

// The longest text the user can type into an edit field, counted in characters (code
// points, as the rename engine counts them). Text the program sets is kept whole, as
// the edit fields of the original platform did: the limit only refuses typing and
// pasting that would make the text longer than the limit.
class CharacterLimit : public QValidator {
    Q_OBJECT
public:
    CharacterLimit(QLineEdit* field, int limit);

    int limit() const { return limit_; }
    State validate(QString& input, int& pos) const override;

    // Sets the field's text without the limit.
    void set_text_unlimited(const QString& text);

    static int characters(const QString& text);

private:
    QLineEdit* field_;
    int limit_;
    int accepted_ = 0;  // characters of the text before the change under validation
    bool bypass_ = false;
};

} // namespace nimbrel
