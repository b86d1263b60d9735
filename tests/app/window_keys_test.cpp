// The window's keys and help: Alt and a menu's letter, Ctrl+Z for the undo of the last
// rename process (and for the typing in an edit field typed in since), F1 for the help of
// the page in front, Ctrl+Enter for its Go button; the Template page's tokens with their
// tooltips and the click that inserts them; and the list of tokens the window shows, which
// must be the template language's own.
#include "window_fixture.h"

#include "app/about_dialog.h"
#include "app/page_help.h"
#include "app/template_tokens.h"
#include "engine/template/name_template.h"
#include "gui/help_window.h"
#include "gui/token_line.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTest>
#include <QTextBrowser>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QToolTip>

#include <algorithm>
#include <sstream>

namespace nimbrel::test {
namespace {

// The template a token alone makes: a filter stands after a value.
std::string template_of(std::string_view shown)
{
    return shown.front() == '|' ? "{name" + std::string(shown) + "}" : std::string(shown);
}

// The words of the language's own list (--help template) that start with `mark`: "{name}",
// "{n:W}", "|upper" ...
std::vector<std::string> help_words(char mark)
{
    std::vector<std::string> words;
    std::istringstream help(template_help());
    for (std::string word; help >> word;)
        if (word.front() == mark && word != "{taken|modified}:")
            words.push_back(word);
    return words;
}

// Whether a listed token shows `part` ("{size", "|mb") as a whole name.
bool window_lists(std::string_view part)
{
    for (const TemplateToken& token : template_tokens()) {
        const std::string_view text = token.shown;
        for (std::size_t at = text.find(part); at != std::string_view::npos; at = text.find(part, at + 1)) {
            const std::size_t end = at + part.size();
            if (end == text.size() || std::string_view(":|}/").find(text[end]) != std::string_view::npos)
                return true;
        }
    }
    return false;
}

TEST(TemplateTokens, EveryTokenTheWindowListsIsOneTheTemplateLanguageKnowsAndItsExampleMakesNames)
{
    for (const TemplateToken& token : template_tokens()) {
        SCOPED_TRACE(std::string(token.shown));
        TemplateError error;
        EXPECT_TRUE(NameTemplate::parse(template_of(token.shown), error).ok()) << error.message;
        // The example shows the token itself (up to its argument).
        const std::string_view head = token.shown.substr(0, token.shown.find_first_of(":/}", 1));
        EXPECT_NE(token.example.find(head), std::string_view::npos) << token.example;
        const TemplateExample example = make_template_example(token);
        EXPECT_EQ(example.error, "");
        ASSERT_FALSE(example.files.empty());
        for (const TemplateExample::Renamed& file : example.files) {
            EXPECT_EQ(file.reason, "") << file.old_name;
            EXPECT_NE(file.new_name, "") << file.old_name;
            EXPECT_NE(file.new_name, file.old_name);
        }
    }
    // A token the language does not know is refused, so the check above can fail.
    TemplateError error;
    EXPECT_FALSE(NameTemplate::parse(template_of("{date}"), error).ok());
    EXPECT_FALSE(NameTemplate::parse(template_of("|capitalise"), error).ok());
}

TEST(TemplateTokens, TheWindowListsEveryTokenAndFilterTheLanguageKnows)
{
    const std::vector<std::string> tokens = help_words('{');
    const std::vector<std::string> filters = help_words('|');
    ASSERT_NE(std::find(tokens.begin(), tokens.end(), "{.ext}"), tokens.end()) << template_help();
    ASSERT_NE(std::find(filters.begin(), filters.end(), "|ascii"), filters.end()) << template_help();
    for (const std::string& token : tokens) {
        // "{hash:sha256|xxh64[:N]}": each algorithm; "{n:W}": the name.
        const std::string name = token.substr(0, token.find_first_of(":}"));
        EXPECT_TRUE(window_lists(name)) << token;
    }
    EXPECT_TRUE(window_lists("{hash:sha256")) << "{hash:sha256}";
    EXPECT_TRUE(window_lists("{hash:xxh64")) << "{hash:xxh64}";
    for (const std::string& filter : filters)
        EXPECT_TRUE(window_lists(filter.substr(0, filter.find('/')))) << filter;  // "|s/REGEX/...": "|s"
    // The date's offset, which the help's list of words does not name.
    EXPECT_TRUE(window_lists("%z"));
}

TEST(TemplateTokens, ThePagesLinesAreThoseOfTheListMarkedForThem)
{
    std::vector<std::string> from_list(kTemplateTokenLines);
    for (const TemplateToken& token : template_tokens()) {
        if (token.page_line == kHelpOnly)
            continue;
        std::string& line = from_list.at(static_cast<std::size_t>(token.page_line));
        line += (line.empty() || token.joined ? "" : " ") + std::string(token.shown);
    }
    for (std::size_t line = 0; line < kTemplateTokenLines; ++line)
        EXPECT_EQ(template_token_line_text(line), from_list[line]);
}

TEST(TemplateTokens, ExamplesAreMadeByTheLanguageFromTheSampleFiles)
{
    struct Case {
        std::string_view shown;
        std::vector<std::string> new_names;
    };
    const std::vector<Case> cases = {
        {"{n:3}", {"holiday_001.JPG", "holiday_002.JPG"}},
        {"{c}", {"20260701_100000.JPG", "20260701_100000-1.JPG"}},
        {"{.ext}", {"20260701.JPG"}},
        {"{taken:%Y%m%d}", {"20260701_IMG_0042.JPG"}},
        {"{taken:%z}", {"20260701_100000+0200.JPG"}},
        {"{track:2}", {"07 Blue Hour.mp3"}},
        {"{duration}", {"Blue Hour 245s.mp3"}},
        // The song has no date taken: its modification time stands in.
        {"{taken|modified}", {"2026-07-02_183005 blue hour.mp3"}},
        {"{model}", {"Canon EOS 80D_001.JPG"}},
        {"{lat}", {"IMG_0042_48.85837_2.29448.JPG"}},
        {"|s/RE/NEW/", {"photo-0042.JPG"}},
        // On the card's FAT volume; the name as another system wrote it, decomposed.
        {"|safe", {"AC_DC_ Live_.mp3"}},
        {"|nfc", {"\u00c7a \u00e9t\u00e9.mp3"}},
        {"|nfd", {"De\u0301ja\u0300 vu.mp3"}},
        {"|ascii", {"Ca ete.mp3"}},
        {"{size|mb}", {"IMG_0042_6.4MB.JPG"}},
        {"|kib", {"IMG_0042_6262.0KiB.JPG"}},
        {"{hash:sha256:8}", {"IMG_0042_3f1c9b0e.JPG"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.shown));
        const auto found = std::find_if(template_tokens().begin(), template_tokens().end(),
                                        [&](const TemplateToken& token) { return token.shown == c.shown; });
        ASSERT_NE(found, template_tokens().end());
        std::vector<std::string> made;
        for (const TemplateExample::Renamed& file : make_template_example(*found).files)
            made.push_back(file.new_name.empty() ? file.reason : file.new_name);
        EXPECT_EQ(made, c.new_names);
    }
}

class KeysTest : public WindowTest {
protected:
    MainWindow& start_active()
    {
        MainWindow& w = start();
        w.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&w));
        return w;
    }

    // Types into a field as a user does: it takes the focus, its text is replaced.
    void type_into(MainWindow& w, std::string_view field, const QString& text)
    {
        QLineEdit* edit = w.edit(field);
        edit->setFocus(Qt::TabFocusReason);
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    static void press(QWidget* widget, int key, Qt::KeyboardModifiers modifiers = Qt::NoModifier)
    {
        QTest::keyClick(widget, static_cast<Qt::Key>(key), modifiers);
        QApplication::processEvents();
    }
};

TEST_F(KeysTest, AltAndTheMenusLetterOpensItAndTheItemsLetterChoosesIt)
{
    MainWindow& w = start_active();
    auto* extra = w.control_as<QMenu>(control::extra_menu);
    auto* info = w.control_as<QMenu>(control::info_menu);
    // The words stay as they were; the & only marks the letter.
    auto* presets = w.control_as<QMenu>(kPresetsMenu);
    EXPECT_EQ(extra->title(), "&Extra");
    EXPECT_EQ(presets->title(), "&Presets");
    EXPECT_EQ(info->title(), "&Info");
    EXPECT_EQ(w.control_as<QAction>(control::undo_item)->iconText(), "Undo last rename process");
    EXPECT_EQ(w.control_as<QAction>(control::about_item)->iconText(), "About Nimbrel");

    for (const auto& [letter, menu] :
         {std::pair{Qt::Key_E, extra}, std::pair{Qt::Key_P, presets}, std::pair{Qt::Key_I, info}}) {
        SCOPED_TRACE(menu->title().toStdString());
        press(w.focusWidget(), letter, Qt::AltModifier);
        ASSERT_TRUE(QTest::qWaitFor([menu = menu] { return menu->isVisible(); }, 2000));
        EXPECT_EQ(QApplication::activePopupWidget(), menu);
        press(menu, Qt::Key_Escape);
        press(w.menuBar(), Qt::Key_Escape);
        EXPECT_FALSE(menu->isVisible());
    }
    // In the open Info menu, H chooses "Help on this page".
    press(w.focusWidget(), Qt::Key_I, Qt::AltModifier);
    ASSERT_TRUE(QTest::qWaitFor([info] { return info->isVisible(); }, 2000));
    press(info, Qt::Key_H);
    EXPECT_FALSE(info->isVisible());
    ASSERT_NE(program->help_window(), nullptr);
    EXPECT_TRUE(program->help_window()->isVisible());
}

TEST_F(KeysTest, CtrlEnterPressesGoAndCtrlZUndoesTheRenamesEvenFromTheFieldTypedIn)
{
    dir.write("work/IMG_1.jpg", "1");
    dir.write("work/IMG_2.jpg", "2");
    MainWindow& w = start_active();
    type_into(w, control::exchange_text, "IMG");
    type_into(w, control::exchange_with, "Photo");
    QLineEdit* with = w.edit(control::exchange_with);

    for (const int enter : {Qt::Key_Return, Qt::Key_Enter}) {
        SCOPED_TRACE(enter == Qt::Key_Return ? "Ctrl+Return" : "Ctrl+Enter");
        press(with, enter, Qt::ControlModifier);
        EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"Photo_1.jpg", "Photo_2.jpg"}));
        // Right after the renames, Ctrl+Z in the field typed in undoes them, not the typing.
        ASSERT_TRUE(with->hasFocus());
        press(with, Qt::Key_Z, Qt::ControlModifier);
        EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"IMG_1.jpg", "IMG_2.jpg"}));
        EXPECT_EQ(with->text(), "Photo");
    }
    // Typed in again, the field's Ctrl+Z undoes the typing and renames nothing.
    QTest::keyClicks(with, "s");
    press(with, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_NE(with->text(), "Photos");
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"IMG_1.jpg", "IMG_2.jpg"}));
    controls().set_text(control::exchange_with, "Photo");
    // Outside an edit field Ctrl+Z is always the undo: after a Go pressed with the mouse too.
    w.control_as<QPushButton>(control::go_exchange)->click();
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"Photo_1.jpg", "Photo_2.jpg"}));
    QWidget* list = w.control_as<QWidget>(control::file_list);
    list->setFocus(Qt::TabFocusReason);
    press(list, Qt::Key_Z, Qt::ControlModifier);
    EXPECT_EQ(dir.names("work"), (std::vector<std::string>{"IMG_1.jpg", "IMG_2.jpg"}));
    // With nothing left, Ctrl+Z says what the menu item says.
    boxes.shown.clear();
    press(list, Qt::Key_Z, Qt::ControlModifier);
    const std::vector<std::string> by_key = boxes.texts();
    boxes.shown.clear();
    w.control_as<QAction>(control::undo_item)->trigger();
    EXPECT_EQ(by_key, boxes.texts());
    EXPECT_FALSE(by_key.empty());
}

TEST_F(KeysTest, CtrlEnterPressesTheGoButtonOfThePageInFrontOnly)
{
    dir.write("work/a.txt", "a");
    MainWindow& w = start_active();
    type_into(w, control::exchange_text, "a");
    type_into(w, control::exchange_with, "b");
    w.pages()->setCurrentIndex(page_index(Operation::Template));
    type_into(w, control::template_text, "{name|upper}.{ext}");
    press(w.edit(control::template_text), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"A.txt"});
    w.pages()->setCurrentIndex(page_index(Operation::Add));
    type_into(w, control::add_text, "x_");
    press(w.edit(control::add_text), Qt::Key_Return, Qt::ControlModifier);
    EXPECT_EQ(dir.names("work"), std::vector<std::string>{"x_A.txt"});
}

TEST_F(KeysTest, F1ShowsTheHelpOfThePageInFrontAndFollowsThePage)
{
    MainWindow& w = start_active();
    EXPECT_EQ(program->help_window(), nullptr);
    press(w.focusWidget(), Qt::Key_F1);
    HelpWindow* help = program->help_window();
    ASSERT_NE(help, nullptr);
    EXPECT_TRUE(help->isVisible());
    EXPECT_FALSE(help->isModal());
    EXPECT_EQ(help->windowTitle(), "Help: Exchange Characters");
    EXPECT_TRUE(help->text()->toPlainText().contains("Ctrl+Z undoes the last rename process"));

    // Back in the main window, the user turns the pages: the help follows, the focus stays.
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    for (const OperationDefinition& operation : operations()) {
        SCOPED_TRACE(std::string(operation.caption));
        w.pages()->setCurrentIndex(page_index(operation.operation));
        QApplication::processEvents();
        EXPECT_EQ(QApplication::activeWindow(), &w);
        EXPECT_EQ(help->windowTitle().toStdString(), "Help: " + std::string(operation.caption));
        EXPECT_EQ(help->text()->toPlainText(),
                  QTextDocumentFragment::fromHtml(page_help(operation.operation).html).toPlainText());
    }
    // The Template page's help: every token, what it gives and its example made.
    const QString text = help->text()->toPlainText();
    for (const TemplateToken& token : template_tokens()) {
        EXPECT_TRUE(text.contains(qt_text(token.shown))) << token.shown;
        EXPECT_TRUE(text.contains(qt_text(token.meaning))) << token.shown;
        for (const TemplateExample::Renamed& file : make_template_example(token).files)
            EXPECT_TRUE(text.contains(qt_text(file.new_name))) << file.new_name;
    }
    // Escape closes it; the page's fields take keys meanwhile.
    press(help, Qt::Key_Escape);
    EXPECT_FALSE(help->isVisible());
}

TEST_F(KeysTest, TheTemplatePagesTokensTellWhatTheyGiveAndAClickInsertsThemAtTheCursor)
{
    MainWindow& w = start_active();
    w.pages()->setCurrentIndex(page_index(Operation::Template));
    const std::vector<std::string_view> lines = {control::template_tokens_first, control::template_tokens_second,
                                                 control::template_tokens_third, control::template_tokens_fourth};
    // The page shows the same lines as before, at their places, each token a link.
    const std::vector<QString> shown = {
        "{name}{.ext} {n:3} {c} {taken:%Y%m%d} {modified}", "{make} {model} {lens} {iso} {focal} {width} {lat}",
        "{artist} {album} {title} {track:2} {duration}", "|upper |lower |title |s/RE/NEW/ {size|mb} {hash:xxh64}"};
    for (std::size_t i = 0; i < lines.size(); ++i) {
        auto* line = w.control_as<TokenLine>(lines[i]);
        ASSERT_NE(line, nullptr) << lines[i];
        EXPECT_EQ(line->accessibleName(), shown[i]);
        EXPECT_EQ(line->pos(), QPoint(8, 64 + 16 * static_cast<int>(i)));
        EXPECT_EQ(line->focusPolicy(), Qt::NoFocus);
        // The links need no more room than the line's plain text, by which the font was chosen.
        QTextDocument links;
        links.setDocumentMargin(0);
        links.setDefaultFont(line->font());
        links.setHtml(line->text());
        EXPECT_LE(links.idealWidth(), line->width()) << lines[i];
        EXPECT_LE(links.size().height(), line->height() + 1) << lines[i];
    }

    // The pointer on "{n:3}" in the first line shows its tooltip, made from the example.
    auto* first = w.control_as<TokenLine>(control::template_tokens_first);
    const QFontMetrics metrics = first->fontMetrics();
    const QPoint on_number(metrics.horizontalAdvance("{name}{.ext} ") + metrics.horizontalAdvance("{n:3}") / 2,
                           first->height() / 2);
    QTest::mouseMove(first, on_number);
    ASSERT_TRUE(QTest::qWaitFor([] { return QToolTip::isVisible(); }, 2000));
    EXPECT_TRUE(QToolTip::text().contains("at least 3 digits")) << QToolTip::text().toStdString();
    EXPECT_TRUE(QToolTip::text().contains("holiday_002.JPG")) << QToolTip::text().toStdString();

    // A click puts it into the template where the cursor stands.
    QLineEdit* field = w.edit(control::template_text);
    field->setText("IMG_.{ext}");
    field->setCursorPosition(4);
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier, on_number);
    EXPECT_EQ(field->text(), "IMG_{n:3}.{ext}");
    EXPECT_TRUE(field->hasFocus());
    EXPECT_EQ(field->cursorPosition(), 9);
    // A filter goes in as it is shown, over a selection.
    field->setSelection(10, 5);
    auto* fourth = w.control_as<TokenLine>(control::template_tokens_fourth);
    fourth->insert_token(1);
    EXPECT_EQ(field->text(), "IMG_{n:3}.|lower");
    // "{.ext}", right after "{name}" without a blank, is a link of its own.
    field->setText("{name}");
    field->setCursorPosition(6);
    QTest::mouseClick(first, Qt::LeftButton, Qt::NoModifier,
                      QPoint(metrics.horizontalAdvance("{name}") + metrics.horizontalAdvance("{.ext}") / 2,
                             first->height() / 2));
    EXPECT_EQ(field->text(), "{name}{.ext}");
}

} // namespace
} // namespace nimbrel::test
