// The window's presets and its last state, with real widgets offscreen: the page in front
// saved under a name (the name asked in a real dialog) and applied again over other values,
// what cannot be a preset refused with a box; the folder, page and pattern kept at the close
// and brought back for a start from the desktop menu (--restore) only.
#include "window_fixture.h"

#include "modal_answerer.h"

#include "app/window_presets.h"
#include "automation/program_options.h"
#include "engine/fields.h"
#include "gui/file_list.h"

#include <QAction>
#include <QInputDialog>
#include <QMenu>

#include <cstdlib>

namespace nimbrel::test {
namespace {

// The user's settings and state folders of one test.
class WindowPresetsTest : public WindowTest {
protected:
    void SetUp() override
    {
        WindowTest::SetUp();
        for (const auto& [variable, folder] : {std::pair<const char*, const char*>{"XDG_CONFIG_HOME", "config"},
                                               {"XDG_STATE_HOME", "state"}}) {
            const char* old = std::getenv(variable);
            kept_.emplace_back(variable, old ? old : "");
            setenv(variable, dir.make_dir(folder).c_str(), 1);
        }
    }
    void TearDown() override
    {
        WindowTest::TearDown();
        for (const auto& [variable, value] : kept_)
            setenv(variable.c_str(), value.c_str(), 1);
    }

    std::string presets_file() const { return dir / "config/nimbrel/presets"; }

    // The Presets menu as it opens, and its item with that text (null when none).
    QAction* preset_item(const QString& text)
    {
        auto* menu = program->window().required<QMenu>("menu", kPresetsMenu);
        emit menu->aboutToShow();
        for (QAction* action : menu->actions())
            if (action->text() == text)
                return action;
        return nullptr;
    }

    void bring_in_front(Operation page) { program->window().pages()->setCurrentIndex(page_index(page)); }

private:
    std::vector<std::pair<std::string, std::string>> kept_;
};

TEST_F(WindowPresetsTest, APageSavedUnderANameIsAppliedAgainOverOtherValues)
{
    start();
    WindowControls& fields = controls();
    bring_in_front(Operation::Number);
    fields.set_text(control::search_pattern, "*.jpg");
    fields.set_text(control::number_digits, "3");
    fields.set_text(control::number_position, "2");
    fields.set_text(control::number_start, "7");
    fields.set_item_index(control::number_counting, 1);
    fields.set_checked(control::number_replace_old, true);

    // "Save the page as a preset...", the name typed into its dialog.
    ModalAnswerer name_it([](QWidget* modal) {
        auto* dialog = qobject_cast<QInputDialog*>(modal);
        ASSERT_NE(dialog, nullptr);
        EXPECT_EQ(dialog->objectName().toStdString(), kPresetNameDialog);
        dialog->setTextValue("card numbers");
        dialog->accept();
    });
    QAction* save = preset_item(kSavePresetCaption);
    ASSERT_NE(save, nullptr);
    save->trigger();
    EXPECT_EQ(read_file(presets_file()), "card numbers\tn,*.jpg,3,2,r,y,7\n");
    EXPECT_TRUE(boxes.shown.empty());

    // Other values, another page in front.
    fields.set_text(control::search_pattern, "*.txt");
    fields.set_text(control::number_digits, "5");
    fields.set_text(control::number_position, "0");
    fields.set_text(control::number_start, "1");
    fields.set_item_index(control::number_counting, 0);
    fields.set_checked(control::number_replace_old, false);
    bring_in_front(Operation::Exchange);

    QAction* item = preset_item("card numbers (Number)");
    ASSERT_NE(item, nullptr);
    item->trigger();
    EXPECT_EQ(program->window().operation_in_front(), Operation::Number);
    EXPECT_EQ(fields.text(control::search_pattern), "*.jpg");
    EXPECT_EQ(fields.text(control::number_digits), "3");
    EXPECT_EQ(fields.text(control::number_position), "2");
    EXPECT_EQ(fields.text(control::number_start), "7");
    EXPECT_EQ(fields.item_index(control::number_counting), 1);
    EXPECT_TRUE(fields.is_checked(control::number_replace_old));
    // Applying renames nothing and shows no box.
    EXPECT_TRUE(boxes.shown.empty());
    EXPECT_TRUE(exit_codes.empty());

    // A template keeps its commas; a preset saved from the terminal shows as well.
    bring_in_front(Operation::Template);
    fields.set_text(control::template_text, "{name|s/a,b/c/}_{n:3}.{ext}");
    ASSERT_TRUE(program->presets().save_page("renumber"));
    fields.set_text(control::template_text, "{name}");
    QAction* renumber = preset_item("renumber (Template)");
    ASSERT_NE(renumber, nullptr);
    renumber->trigger();
    EXPECT_EQ(fields.text(control::template_text), "{name|s/a,b/c/}_{n:3}.{ext}");
    EXPECT_NE(preset_item("card numbers (Number)"), nullptr);

    // An & in a name is shown as it is, and marks no letter of the menu.
    ASSERT_TRUE(program->presets().save_page("Tom & Jerry"));
    QAction* ampersand = preset_item("Tom && Jerry (Template)");
    ASSERT_NE(ampersand, nullptr);
    EXPECT_EQ(ampersand->iconText(), "Tom & Jerry (Template)");
}

TEST_F(WindowPresetsTest, WhatCannotBeAPresetIsRefusedWithABoxAndNothingIsSaved)
{
    start();
    bring_in_front(Operation::Exchange);
    controls().set_text(control::exchange_text, "a,b");
    struct Case {
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases = {
        {"", "a preset needs a name"},
        {"commas", "\"e,*.*,a,b,\" is not an argument string without its DIRECTORY: LETTER,SEARCHPATTERN,..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        boxes.shown.clear();
        EXPECT_FALSE(program->presets().save_page(c.name));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{std::string(kCannotSavePreset) + "\n" + c.reason});
        EXPECT_FALSE(file_exists(presets_file()));
    }
}

TEST_F(WindowPresetsTest, TheLastFolderPageAndPatternComeBackOnlyForAStartFromTheDesktopMenu)
{
    const std::string photos = dir.make_dir("photos");
    dir.write("photos/a.jpg", "a");
    dir.write("photos/b.txt", "b");
    start();
    program->window().enter_directory(photos);
    bring_in_front(Operation::Template);
    controls().set_text(control::search_pattern, "*.jpg");
    // The close asks first (answered OK), then keeps what the window shows.
    program->window().close();
    EXPECT_EQ(boxes.shown.size(), 1u);
    EXPECT_EQ(read_file(dir / "state/nimbrel/last-window"), photos + "\nt\n*.jpg\n");
    program.reset();

    struct Case {
        std::vector<std::string> words;
        bool restores;
    };
    const std::string other = dir.make_dir("other");
    const std::vector<Case> cases = {
        {{"--restore"}, true},
        {{}, false},                            // started plainly
        {{"--restore", other}, false},          // a folder given wins
        {{"e," + other + ",*.*,a,b"}, false},   // an argument string
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.words.empty() ? "plain" : c.words.back());
        dir.enter("work");
        LastWindow last;
        EXPECT_EQ(enter_last_window(read_options(c.words), last), c.restores);
        EXPECT_EQ(current_directory(), c.restores ? photos : work);
    }

    LastWindow last;
    ASSERT_TRUE(enter_last_window(read_options({"--restore"}), last));
    start();
    program->presets().restore(last);
    EXPECT_EQ(program->window().operation_in_front(), Operation::Template);
    EXPECT_EQ(controls().text(control::search_pattern), "*.jpg");
    EXPECT_EQ(program->window().file_list()->names(), QStringList{"a.jpg"});

    // A folder gone since: the window opens as a plain start opens it.
    program.reset();
    dir.enter("work");
    ASSERT_EQ(rename(photos.c_str(), (dir / "moved").c_str()), 0);
    EXPECT_FALSE(enter_last_window(read_options({"--restore"}), last));
    EXPECT_EQ(current_directory(), work);
}

} // namespace
} // namespace nimbrel::test
