/*
 * Limits typing in a line edit to a count of code points. Each proposed text is accepted when it
 * is within the limit or no longer than the text before the change, which the textChanged handler
 * keeps in accepted_; the bypass flag lets the program set any text.
 */
#include "character_limit.h"

namespace nimbrel {

CharacterLimit::CharacterLimit(QLineEdit* field, int limit) : QValidator(field), field_(field), limit_(limit)
{
    field->setValidator(this);
    accepted_ = characters(field->text());
    connect(field, &QLineEdit::textChanged, this, [this](const QString& text) { accepted_ = characters(text); });
}

int CharacterLimit::characters(const QString& text)
{
    int count = 0;
    for (int i = 0; i < text.size(); ++i) {
        // A surrogate pair counts as one character: a letter followed by a pair is three UTF-16
        // units but two characters.
        if (text.at(i).isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

QValidator::State CharacterLimit::validate(QString& input, int&) const
{
    if (bypass_)
        return Acceptable;
    const int length = characters(input);
    // Shortening a longer text that the program set is always allowed.
    if (length <= limit_ || length <= accepted_)
        return Acceptable;
    return Invalid;
}

void CharacterLimit::set_text_unlimited(const QString& text)
{
    bypass_ = true;
    field_->setText(text);
    bypass_ = false;
}

} // namespace nimbrel
