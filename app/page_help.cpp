/*
 * Builds the help shown for each page as a title and HTML: a heading from the operation's caption,
 * a fixed description of the page's fields, a table of every template token with a worked example
 * on the Template page only, and a closing line naming the window's keys. token_tip reuses the
 * same example lines for a token's tooltip. Every text from the engine or the token table is
 * HTML-escaped before it is spliced into markup. The examples are made afresh by
 * make_template_example on each call.
 */
#include "page_help.h"

#include "window_keys.h"

#include "engine/operations.h"
#include "gui/qt_text.h"

namespace nimbrel {

namespace {

// NativeText spells the key the way the platform shows it in menus; the result is escaped because
// it is inserted into HTML.
QString key_name(const QKeySequence& key) { return key.toString(QKeySequence::NativeText).toHtmlEscaped(); }

// What the page does with its fields, a few lines.
QString page_text(Operation operation)
{
    // Each listed operation returns its own text, so the empty string after the switch is reached
    // only for a value outside these cases.
    switch (operation) {
    case Operation::Delete:
        return "<p>Removes characters from every name. <b>Start with character number</b> is the first "
               "character to remove, counted from the left or from the right of the name (<b>Start "
               "counting</b>); <b>Number of characters to remove</b> and <b>Delete from first character</b> "
               "say how many go, and towards which side.</p>"
               "<p>The extension (.jpg, .bmp ...) is neither changed nor counted. A name too short for "
               "the start character keeps its name.</p>";
    case Operation::Add:
        return "<p>Inserts the text of <b>Charakters to add</b> into every name: after as many characters "
               "as <b>Add after character</b> says, counted from the left of the name (0: in front), or "
               "from its right (0: at its end).</p>"
               "<p>The extension (.jpg, .bmp ...) is neither changed nor counted.</p>";
    case Operation::Number:
        return "<p>Numbers the files in the order of their names, from the <b>Number to start with</b>, "
               "with at least as many <b>Digits</b> as given (1, 01, 001 ...), inserted after the "
               "character number <b>Add after character</b>, counted from the left or from the right.</p>"
               "<p>With <b>Remove old numbers</b> the new number takes the place of the digits standing "
               "there. The extension (.jpg, .bmp ...) is neither changed nor counted.</p>";
    case Operation::Exchange:
        return "<p>Replaces every <b>Exchange</b> text in the names by the <b>With</b> text; the letters a "
               "to z match in either case. An empty <b>With</b> removes the text.</p>"
               "<p>This page can change the extension.</p>";
    case Operation::Template:
        return "<p>Makes each whole new name from the template: text stays as typed ({{ and }} are "
               "braces), each token in braces is replaced by a value of the file, and filters after | "
               "change a value. A file that lacks a value the template names keeps its name, with the "
               "reason; the preview shows it before.</p>"
               "<p>Click a token on the page to put it into the template at its cursor; rest the pointer "
               "on it to see what it gives.</p>";
    }
    return {};
}

// The example's files, one a line: "IMG_0042.JPG → holiday_001.JPG".
QString example_lines(const TemplateExample& example, const QString& line_break)
{
    // An example that failed as a whole shows only its error text, in place of every file line.
    if (!example.error.empty())
        return qt_text(example.error).toHtmlEscaped();
    QString lines;
    for (const TemplateExample::Renamed& file : example.files) {
        // The break goes only between files, so there is no trailing break, and an example with no
        // files gives an empty string.
        if (!lines.isEmpty())
            lines += line_break;
        // A file the template could not rename has an empty new name; its reason stands after the
        // arrow instead.
        lines += qt_text(file.old_name).toHtmlEscaped() + QString::fromUtf8(" \u2192 ") +
                 (file.new_name.empty() ? qt_text(file.reason) : qt_text(file.new_name)).toHtmlEscaped();
    }
    return lines;
}

// One row per token, in the order template_tokens() gives them; the third cell holds the token's
// example template and, under it, the lines that example makes from the sample files.
QString token_table()
{
    QString rows;
    for (const TemplateToken& token : template_tokens())
        rows += "<tr><td style=\"white-space:pre\"><b><code>" + qt_text(token.shown).toHtmlEscaped() +
                "</code></b></td><td>" + qt_text(token.meaning).toHtmlEscaped() +
                "</td><td style=\"white-space:pre\"><code>" + qt_text(token.example).toHtmlEscaped() +
                "</code><br>" + example_lines(make_template_example(token), "<br>") + "</td></tr>";
    // border-collapse joins the cells' borders into single lines.
    return "<table cellspacing=\"0\" cellpadding=\"3\" border=\"1\" style=\"border-collapse:collapse\">"
           "<tr><th>Token</th><th>Gives</th><th>Example</th></tr>" +
           rows + "</table>";
}

QString keys_text()
{
    // Only the first of the go keys is named, even where several press Go.
    return "<p><b>Keys:</b> " + key_name(go_keys().front()) + " presses <b>Go !</b>; " + key_name(undo_key()) +
           " undoes the last rename process (in an edit field typed in since, it undoes the typing); " +
           key_name(help_key()) + " shows this help. Alt and the underlined letter opens a menu.</p>";
}

} // namespace

// The caption is looked up through page_index in the table of operations; .at throws
// std::out_of_range for an index past its end. The title is left unescaped, the heading escaped.
PageHelp page_help(Operation operation)
{
    const QString caption = qt_text(operations().at(static_cast<std::size_t>(page_index(operation))).caption);
    QString html = "<h3>" + caption.toHtmlEscaped() + "</h3>" + page_text(operation);
    // Only the Template page gets the token table; the keys line closes every page.
    if (operation == Operation::Template)
        html += token_table();
    html += keys_text();
    return {"Help: " + caption, html};
}

// The bold token and its meaning form one paragraph that wraps; the example is in a
// white-space:pre paragraph, so each line keeps its width and breaks only at the <br> between
// files.
QString token_tip(const TemplateToken& token)
{
    const QString shown = qt_text(token.shown).toHtmlEscaped();
    // The meaning wraps to the width of the example's lines, which keep theirs.
    return "<p><b>" + shown + "</b>: " + qt_text(token.meaning).toHtmlEscaped() +
           "</p><p style=\"white-space:pre\">" + qt_text(token.example).toHtmlEscaped() + " makes<br>" +
           example_lines(make_template_example(token), "<br>") + "</p>";
}

} // namespace nimbrel
