#include "token_line.h"

#include <cmath>

#include <QCursor>
#include <QLineEdit>
#include <QTextDocument>
#include <QToolTip>

namespace nimbrel {

TokenLine::TokenLine(const std::vector<Token>& tokens, std::function<QString(int)> tip, QWidget* parent)
    : QLabel(parent), tokens_(tokens), tip_(std::move(tip))
{
    // Links without an underline: the line keeps the width and look of its plain text.
    QString html;
    for (std::size_t i = 0; i < tokens_.size(); ++i) {
        if (i > 0 && !tokens_[i].joined)
            html += ' ';
        html += QString("<a href=\"%1\" style=\"text-decoration:none\">%2</a>")
                    .arg(i)
                    .arg(tokens_[i].text.toHtmlEscaped());
    }
    setTextFormat(Qt::RichText);
    setText(html);
    // By the mouse only: the keyboard reaches the tokens through the page's help (F1), and
    // the page's tab order stays as it is.
    setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    setFocusPolicy(Qt::NoFocus);
    connect(this, &QLabel::linkHovered, this, &TokenLine::show_tip);
    connect(this, &QLabel::linkActivated, this, [this](const QString& link) { insert_token(link.toInt()); });
}

QSize TokenLine::sizeHint() const
{
    // Laid out as the label draws it, once per font: a link's ends break the kerning of its
    // neighbours, and the layout places glyphs at fractions that whole pixels would cut off.
    if (font() != measured_font_ || !measured_.isValid()) {
        QTextDocument document;
        document.setDocumentMargin(0);
        document.setDefaultFont(font());
        document.setHtml(text());
        measured_ = QSize(static_cast<int>(std::ceil(document.idealWidth())),
                          static_cast<int>(std::ceil(document.size().height())));
        measured_font_ = font();
    }
    return measured_.grownBy(contentsMargins());
}

void TokenLine::show_tip(const QString& link)
{
    if (link.isEmpty()) {
        QToolTip::hideText();
        return;
    }
    QToolTip::showText(QCursor::pos(), tip_ ? tip_(link.toInt()) : QString(), this);
}

void TokenLine::insert_token(int index)
{
    if (!field_ || index < 0 || index >= static_cast<int>(tokens_.size()))
        return;
    field_->insert(tokens_[static_cast<std::size_t>(index)].text);
    field_->setFocus(Qt::OtherFocusReason);
}

} // namespace nimbrel
