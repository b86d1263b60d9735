// Go on the Template page: the whole plan before the first rename, the renames in the safe
// order through the rename step, each recorded in the undo file, which gives every name back.
#include "engine/engine_fixture.h"

#include "media_files.h"

#include "engine/rename_plan.h"
#include "engine/safe_order.h"
#include "platform/file_ops.h"
#include "undo/undo_commands.h"

#include <gtest/gtest.h>

namespace nimbrel::test {
namespace {

// Fixture helpers for the Template operation. Each test fills the template control, runs the
// engine on a folder of named files, then compares the folder with a map whose keys are the names
// after the run.
class TemplateRun : public EngineFixture {
protected:
    // The returned map is keyed by the name each file has after the run, with what origins reports
    // as its value. The expectations here show that value is the name the file had before.
    std::map<std::string, std::string> go_with(const std::string& text, const std::vector<std::string>& names)
    {
        // The template is read from the controls, so it must be set before go_over starts the run.
        controls.texts[std::string(control::template_text)] = text;
        return go_over(Operation::Template, names);
    }

    // The undo file's pairs renamed back, last first, as the undo does.
    void undo_in(const std::string& sub)
    {
        // lines[0] is the folder and each pair after it is old name, new name. Walking down from
        // the last index by 2 moves lines[i] back to lines[i-1]. For 7 lines that is i = 6, 4, 2.
        // Last first matters for a swap a.txt→T, b.txt→a.txt, T→b.txt: it undoes as b.txt→T,
        // a.txt→b.txt, T→a.txt. Forward order would hit a name that is still taken.
        const std::vector<std::string> lines = lines_of_crlf(undo_bytes());
        ASSERT_GE(lines.size(), 1u);
        EXPECT_EQ(lines[0], dir / sub);
        for (std::size_t i = lines.size() - 1; i >= 2; i -= 2)
            ASSERT_TRUE(move_file(lines[i], lines[i - 1]).ok()) << lines[i];
    }

    // The expected origins when no file was renamed, or after a full undo: each name maps to
    // itself.
    static std::map<std::string, std::string> unchanged(const std::vector<std::string>& names)
    {
        std::map<std::string, std::string> result;
        for (const auto& name : names)
            result[name] = name;
        return result;
    }
};

// With {n:2}, photo_00 becomes photo_01, photo_01 becomes photo_02, and so on, so every target is
// still taken when planned. The run must rename photo_04 to photo_05 first, then work down. No
// temporary name is needed because the chain is open at photo_05.
TEST_F(TemplateRun, RenumberingIntoNamesTheRunFreesLater)
{
    const std::vector<std::string> names = {"photo_00", "photo_01", "photo_02", "photo_03", "photo_04"};
    const auto after = go_with("photo_{n:2}", names);
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"photo_01", "photo_00"}, {"photo_02", "photo_01"},
                                                         {"photo_03", "photo_02"}, {"photo_04", "photo_03"},
                                                         {"photo_05", "photo_04"}}));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("5 files renamed")});
    // undo_in also checks that the undo file's first line names this folder.
    undo_in("rows/1");
    EXPECT_EQ(origins("rows/1"), unchanged(names));
}

// The template swaps the two names. For "a": s/^a$/X/ gives X, then s/^X$/b/ gives b. For "b":
// s/^b$/a/ gives a, and the last substitution leaves it. The two targets form a closed cycle, so
// one file must pass through a temporary name.
TEST_F(TemplateRun, SwappingTwoNamesThroughATemporaryName)
{
    const auto after = go_with("{name|s/^a$/X/|s/^b$/a/|s/^X$/b/}.txt", {"a.txt", "b.txt"});
    EXPECT_EQ(after, (std::map<std::string, std::string>{{"a.txt", "b.txt"}, {"b.txt", "a.txt"}}));
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("2 files renamed")});
    const std::vector<std::string> lines = lines_of_crlf(undo_bytes());
    ASSERT_EQ(lines.size(), 7u);  // the directory and three pairs
    EXPECT_EQ(lines[1], "a.txt");
    // The first recorded step moves a.txt out to the first temporary name, which frees a.txt for
    // b.txt.
    EXPECT_EQ(lines[2], std::string(kTemporaryPrefix) + "1");
    undo_in("rows/1");
    EXPECT_EQ(origins("rows/1"), unchanged({"a.txt", "b.txt"}));
}

// Unlike the photo_ test, this chain closes on itself: the filter turns 0001 into 1001. It is a
// single cycle of 1000 files, which needs one temporary name and a planned order through all of
// them.
TEST_F(TemplateRun, AThousandNameCycle)
{
    // f0002 ... f1001; the n-th file gets f{n}, the first f1001: each name is the next one's.
    std::vector<std::string> names;
    for (int i = 2; i <= 1001; ++i) {
        char name[16];
        // name[16] is ample for "f" plus four digits plus the terminating NUL.
        std::snprintf(name, sizeof name, "f%04d", i);
        names.push_back(name);
    }
    const auto after = go_with("f{n:4|s/^0001$/1001/}", names);
    // Exactly 1000 entries shows no file was lost or merged on the way.
    ASSERT_EQ(after.size(), 1000u);
    EXPECT_EQ(after.at("f1001"), "f0002");
    EXPECT_EQ(after.at("f0002"), "f0003");
    EXPECT_EQ(after.at("f1000"), "f1001");
    // The count is printed with a space as the thousands separator.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("1 000 files renamed")});
    undo_in("rows/1");
    EXPECT_EQ(origins("rows/1"), unchanged(names));
}

// Photos in the ISO containers renamed by the date they were taken, then given back by the
// undo, each with its own bytes.
TEST_F(TemplateRun, HeicAndCr3PhotosByDateTakenThenUndone)
{
    constexpr const char* kOriginal = "Exif.Photo.DateTimeOriginal";
    constexpr const char* kDigitized = "Exif.Photo.DateTimeDigitized";
    // Each photo gets its container kind, its EXIF dates and the name the template must give it.
    const struct {
        const char* name;
        PhotoKind kind;
        Entries exif;
        const char* renamed;
    } photos[] = {
        {"IMG_0001.HEIC", PhotoKind::Heic, {{kOriginal, "2026:07:01 10:00:00"}}, "20260701_100000.heic"},
        {"IMG_0002.CR3", PhotoKind::Cr3, {{kDigitized, "2026:07:01 10:00:00"}}, "20260701_100000.cr3"},
        {"IMG_0003.CR3", PhotoKind::Cr3, {{kDigitized, "2026:06:30 09:00:00"}, {kOriginal, "2026:07:01 10:00:00"}},
         "20260701_100000-1.cr3"},
        {"IMG_0004.HEIC", PhotoKind::Heic, {{kDigitized, "2025:12:31 23:59:59"}}, "20251231_235959.heic"},
    };
    // An empty folder, so the photos are its only files.
    const std::string sub = fresh_folder({});
    // Here origins is compared with bytes, so each new name must hold the very photo written under
    // its old name.
    std::map<std::string, std::string> before;  // name -> bytes
    std::map<std::string, std::string> expected;
    for (const auto& photo : photos) {
        write_photo(dir / (sub + "/" + photo.name), photo.kind, photo.exif);
        before[photo.name] = dir.read(sub + "/" + photo.name);
        expected[photo.renamed] = before[photo.name];
    }
    // The library finds no EXIF item whose bytes are in the meta box: that photo keeps its name.
    write_file(dir / (sub + "/IMG_0005.HEIC"), heic_bytes({{kOriginal, "2026:07:01 10:00:00"}}, HeifLayout::InMetaBox));
    // The file that must keep its name maps to its own bytes in both maps.
    before["IMG_0005.HEIC"] = expected["IMG_0005.HEIC"] = dir.read(sub + "/IMG_0005.HEIC");

    // IMG_0001 and IMG_0002 share a timestamp but differ in extension, so neither gets a counter.
    // IMG_0003 takes DateTimeOriginal over its earlier DateTimeDigitized, collides with IMG_0001's
    // name, and {c} gives it "-1". IMG_0002 shows that DateTimeDigitized is used when
    // DateTimeOriginal is absent.
    controls.texts[std::string(control::template_text)] = "{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}";
    engine.go(Operation::Template);
    EXPECT_EQ(origins(sub), expected);
    // The failure gets its own box before the done box, and the counts split 4 renamed and 1
    // failed.
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{"IMG_0005.HEIC has no date taken",
                                                       done_box("4 files renamed, 1 failed")}));

    // Clearing the boxes leaves only what the undo shows.
    boxes.shown.clear();
    // Built on the same controls, boxes and working files as the engine, so it reads the undo file
    // this run wrote.
    UndoCommands undo{controls, boxes, files};
    undo.undo_click();
    EXPECT_EQ(origins(sub), before);
    // Only the four recorded pairs are undone. The failed photo was never renamed.
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("4 files renamed back")});
}

// The plan lists every rename step, as the dry run tells them; its files are one each,
// from the name before the run to the last new name, and the file that goes through a
// temporary name says so. The run then does what the plan's files say.
TEST_F(TemplateRun, ThePlanOfSwapsAndCyclesHasOneFilePerName)
{
    // The underscore stops a later substitution from matching an earlier one's result, and the
    // final s/_// removes it. c1 → c_2 → c2, c2 → c3, c3 → c1, a → b, b → a, and d stays d. That
    // gives one swap and one 3-cycle.
    controls.texts[std::string(control::template_text)] =
        "{name|s/^a$/b_/|s/^b$/a_/|s/^c1$/c_2/|s/^c2$/c_3/|s/^c3$/c_1/|s/_//}.{ext}";
    const std::vector<std::string> names = {"a.txt", "b.txt", "c1.txt", "c2.txt", "c3.txt", "d.txt"};
    const std::string sub = fresh_folder(names);
    // Only plans: nothing is renamed until engine.go below.
    const RenamePlan plan = plan_rename(Operation::Template, controls, dir / sub);

    std::vector<std::pair<std::string, std::string>> steps;
    for (const PlanEntry& entry : plan.entries) {
        EXPECT_TRUE(entry.renamed()) << entry.old_name << ": " << entry.reason;
        steps.emplace_back(entry.old_name, entry.new_name);
    }
    const std::string swap_temporary = std::string(kTemporaryPrefix) + "1";
    const std::string cycle_temporary = std::string(kTemporaryPrefix) + "2";
    // The cycle is broken by moving c1.txt out first. c3.txt then takes c1.txt, c2.txt takes the
    // freed c3.txt, and the temporary name finally becomes c2.txt.
    EXPECT_EQ(steps, (std::vector<std::pair<std::string, std::string>>{{"a.txt", swap_temporary},
                                                                        {"b.txt", "a.txt"},
                                                                        {swap_temporary, "b.txt"},
                                                                        {"c1.txt", cycle_temporary},
                                                                        {"c3.txt", "c1.txt"},
                                                                        {"c2.txt", "c3.txt"},
                                                                        {cycle_temporary, "c2.txt"},
                                                                        {"d.txt", "d.txt"}}));
    // One temporary step for the swap and one for the cycle.
    EXPECT_EQ(plan.temporary_steps, 2u);
    // Counts files, not steps: six files, d.txt included, though the summary reports d.txt as
    // unchanged.
    EXPECT_EQ(plan.renamed, 6u);
    EXPECT_EQ(plan_summary(plan), "5 to rename, 0 will fail, 1 unchanged");

    // Has its own equality so the loop below can compare with EXPECT_TRUE and print the fields on
    // failure.
    struct File {
        std::string old_name, new_name, note;
        bool operator==(const File& other) const
        {
            return old_name == other.old_name && new_name == other.new_name && note == other.note;
        }
    };
    std::vector<File> files;
    // A PlanFile spans a file's steps: the old name comes from its first entry, and the new name
    // and note from its last. For a.txt that is entry 0 (a.txt→T1) and entry 2 (T1→b.txt).
    for (const PlanFile& file : plan_files(plan))
        files.push_back({std::string(plan.entries[file.first].old_name), std::string(plan.entries[file.last].new_name),
                         std::string(plan.entries[file.last].note)});
    const std::vector<File> expected = {
        {"a.txt", "b.txt", "a swap, through the temporary name " + swap_temporary},
        {"b.txt", "a.txt", ""},
        {"c1.txt", "c2.txt", "a cycle of 3 files, through the temporary name " + cycle_temporary},
        {"c3.txt", "c1.txt", ""},
        {"c2.txt", "c3.txt", ""},
        {"d.txt", "d.txt", ""},
    };
    ASSERT_EQ(files.size(), expected.size());
    for (std::size_t i = 0; i < files.size(); ++i)
        EXPECT_TRUE(files[i] == expected[i]) << files[i].old_name << " -> " << files[i].new_name << ": "
                                             << files[i].note;

    // The run plans again from the same controls, and the result must match the plan's per-file
    // view.
    engine.go(Operation::Template);
    std::map<std::string, std::string> after;
    for (const File& file : files)
        after[file.new_name] = file.old_name;
    EXPECT_EQ(origins(sub), after);
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("5 files renamed, 1 unchanged")});
}

// The template needs a date taken that none of the files has. All three fail, reported in one box
// that names the first and counts the rest.
TEST_F(TemplateRun, FilesWithoutTheValueAreToldOnceWithACount)
{
    const auto after = go_with("{taken}{c}.{ext}", {"a.jpg", "b.jpg", "c.jpg"});
    EXPECT_EQ(after, unchanged({"a.jpg", "b.jpg", "c.jpg"}));
    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{
                  "a.jpg has no date taken (not a photo in a format the program reads) (and 2 more files)",
                  done_box("0 files renamed, 3 failed")}));
}

// An unknown token fails the template check. The message gives the position of "date" in "{date}".
// No undo file exists, which shows the run stopped before any rename.
TEST_F(TemplateRun, ABadTemplateStopsBeforeTheFirstRename)
{
    const auto after = go_with("{date}", {"a.jpg"});
    EXPECT_EQ(after, unchanged({"a.jpg"}));
    ASSERT_GE(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], std::string(kBadTemplate) + "\nunknown token \"date\" at character 2");
    EXPECT_FALSE(exists(files.undo_file_path));
}

// An empty template is refused with its own message, and no file is renamed.
TEST_F(TemplateRun, AnEmptyTemplateIsRefusedAtTheStart)
{
    const auto after = go_with("", {"a.jpg"});
    EXPECT_EQ(after, unchanged({"a.jpg"}));
    ASSERT_GE(boxes.texts().size(), 1u);
    EXPECT_EQ(boxes.texts()[0], kNoTemplate);
}

} // namespace
} // namespace nimbrel::test
