// The Go sequence, the undo of its run and the description conversion on real FAT and exFAT
// volumes mounted through FUSE, as on a camera card or a USB drive. The working files stay on
// the disk, the renamed folder is on the volume; every file holds its own name. After each test
// fsck checks the volume the driver leaves behind.
#include "engine_fixture.h"
#include "fuse_volume.h"

#include "engine/rename_plan.h"
#include "platform/text_stream.h"
#include "undo/undo_commands.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

using Origins = std::map<std::string, std::string>;  // new name -> the name it had

class VolumeRun : public EngineFixture, public ::testing::WithParamInterface<VolumeKind> {
protected:
    void SetUp() override
    {
        if (!volume.unavailable().empty())
            GTEST_SKIP() << volume.unavailable();
        ASSERT_TRUE(volume.mounted()) << volume.failure();
    }

    void TearDown() override
    {
        if (volume.mounted()) {
            EXPECT_EQ(volume.unmount_and_check(), "") << "the volume is damaged";
        }
    }

    // A fresh folder on the volume holding `names`, made the current directory.
    std::string folder_on_volume(const std::vector<std::string>& names)
    {
        const std::string folder = volume / ("DCIM" + std::to_string(++folders_));
        EXPECT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const auto& name : names)
            write_file(folder + "/" + name, name);
        controls.set_directory(folder);
        return folder;
    }

    static Origins origins_in(const std::string& folder)
    {
        Origins result;
        for (const auto& name : names_in(folder))
            result[name] = read_file(folder + "/" + name);
        return result;
    }

    // Runs one Go sequence over a fresh folder of `names` on the volume.
    Origins go_on_volume(Operation operation, const std::vector<std::string>& names)
    {
        boxes.shown.clear();
        last_folder = folder_on_volume(names);
        engine.go(operation);
        return origins_in(last_folder);
    }

    FuseVolume volume{GetParam()};
    UndoCommands undo{controls, boxes, files};
    std::string last_folder;  // of go_on_volume

private:
    int folders_ = 0;
};

std::string kind_name(const ::testing::TestParamInfo<VolumeKind>& info) { return volume_kind_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeRun, ::testing::Values(VolumeKind::Fat, VolumeKind::Exfat), kind_name);

const std::vector<std::string> kCardNames = {"IMG_0001.JPG", "IMG_0002.JPG", "notes.txt"};

TEST_P(VolumeRun, EveryOperationRenamesEveryFile)
{
    struct Row {
        const char* what;
        Operation operation;
        std::map<ControlName, std::string> texts;
        Origins result;
    };
    const std::vector<Row> rows = {
        {"exchange",
         Operation::Exchange,
         {{control::exchange_text, "IMG"}, {control::exchange_with, "Holiday"}},
         {{"Holiday_0001.JPG", "IMG_0001.JPG"}, {"Holiday_0002.JPG", "IMG_0002.JPG"}, {"notes.txt", "notes.txt"}}},
        {"delete",
         Operation::Delete,
         {{control::delete_position, "1"}, {control::delete_count, "4"}},
         {{"0001.JPG", "IMG_0001.JPG"}, {"0002.JPG", "IMG_0002.JPG"}, {"s.txt", "notes.txt"}}},
        {"add",
         Operation::Add,
         {{control::add_text, "Trip_"}, {control::add_position, "0"}},
         {{"Trip_IMG_0001.JPG", "IMG_0001.JPG"},
          {"Trip_IMG_0002.JPG", "IMG_0002.JPG"},
          {"Trip_notes.txt", "notes.txt"}}},
        {"number",
         Operation::Number,
         {{control::number_digits, "3"}, {control::number_position, "0"}, {control::number_start, "7"}},
         {{"007IMG_0001.JPG", "IMG_0001.JPG"}, {"008IMG_0002.JPG", "IMG_0002.JPG"}, {"009notes.txt", "notes.txt"}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        for (const auto& [field, text] : row.texts)
            controls.texts[field] = text;

        EXPECT_EQ(go_on_volume(row.operation, kCardNames), row.result);

        // A name the operation leaves as it was is not called renamed.
        const bool one_unchanged = row.result.count("notes.txt") == 1;
        EXPECT_EQ(boxes.texts(),
                  std::vector<std::string>{done_box(one_unchanged ? "2 files renamed, 1 unchanged" : "3 files renamed")});
        // The undo file: the folder, then each old name with its new one.
        std::vector<std::string> lines;
        ASSERT_TRUE(read_text_lines(files.undo_file_path, lines).ok());
        ASSERT_EQ(lines.size(), 1 + 2 * row.result.size());
        EXPECT_EQ(lines.front(), last_folder);
        Origins logged;
        for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
            logged[lines[i + 1]] = lines[i];
        EXPECT_EQ(logged, row.result);
    }
}

// The plan on a volume that ignores letter case: a name taken in another letter case is
// taken, the file's own name in another letter case is free; the run then does what it said.
TEST_P(VolumeRun, ThePlanPredictsTheRunWhereLetterCaseIsIgnored)
{
    struct Case {
        const char* what;
        const char* search;
        const char* with;
        std::map<std::string, PlanOutcome> outcomes;
    };
    const std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG", "notes.txt"};
    const std::vector<Case> cases = {
        {"letter case only", "JPG", "jpg",
         {{"IMG_0001.JPG", PlanOutcome::Renamed}, {"IMG_0002.JPG", PlanOutcome::Renamed},
          {"notes.txt", PlanOutcome::Renamed}}},
        {"taken in another letter case", "IMG_0001", "img_0002",
         {{"IMG_0001.JPG", PlanOutcome::NameTaken}, {"IMG_0002.JPG", PlanOutcome::Renamed},
          {"notes.txt", PlanOutcome::Renamed}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        value_of(controls.texts, control::exchange_text) = c.search;
        value_of(controls.texts, control::exchange_with) = c.with;
        boxes.shown.clear();
        last_folder = folder_on_volume(names);
        const RenamePlan plan = plan_rename(Operation::Exchange, controls, last_folder);

        std::map<std::string, PlanOutcome> outcomes;
        Origins expected;
        for (const PlanEntry& entry : plan.entries) {
            const std::string old_name(entry.old_name);
            outcomes[old_name] = entry.outcome;
            expected[entry.renamed() ? std::string(entry.new_name) : old_name] = old_name;
        }
        EXPECT_EQ(outcomes, c.outcomes);
        engine.go(Operation::Exchange);
        EXPECT_EQ(origins_in(last_folder), expected);
    }
}

// A name the volume would refuse (or change: FAT and exFAT drop a dot at the end) is marked
// in the plan with its reason and never tried by the run: the files keep their names, one box
// per reason tells how many met it, and the volume stays sound (fsck after the test).
TEST_P(VolumeRun, NamesTheVolumeRefusesAreMarkedBeforeTheRunAndNeverTried)
{
    const std::string kind = GetParam() == VolumeKind::Fat ? "FAT" : "exFAT";
    const std::string too_long = "too long for " + kind + ": ";
    struct Case {
        const char* what;
        Operation operation;
        std::map<ControlName, std::string> texts;
        std::map<std::string, std::string> plan;  // each refused file's reason in the plan
        std::string box;                          // the run's one box, after its first line (whose
                                                  // name differs with the volume's listing order)
        std::string summary;
    };
    const std::vector<Case> cases = {
        {"a colon", Operation::Exchange, {{control::exchange_text, "_"}, {control::exchange_with, ":"}},
         {{"IMG_0001.JPG", kind + " does not allow ':' in names"}, {"IMG_0002.JPG", kind + " does not allow ':' in names"}},
         kind + " does not allow ':' in names (and 1 more file)", "0 files renamed, 2 failed, 1 unchanged"},
        {"a dot at the end", Operation::Template, {{control::template_text, "{name}."}},
         {{"IMG_0001.JPG", "a name may not end in a dot on " + kind},
          {"IMG_0002.JPG", "a name may not end in a dot on " + kind},
          {"notes.txt", "a name may not end in a dot on " + kind}},
         "a name may not end in a dot on " + kind + " (and 2 more files)", "0 files renamed, 3 failed"},
        {"a device name", Operation::Template, {{control::template_text, "aux.{ext}"}},
         {{"IMG_0001.JPG", "AUX is a reserved name on this volume"},
          {"IMG_0002.JPG", "AUX is a reserved name on this volume"},
          {"notes.txt", "AUX is a reserved name on this volume"}},
         "AUX is a reserved name on this volume (and 2 more files)", "0 files renamed, 3 failed"},
        {"too long", Operation::Template, {{control::template_text, "{name}" + std::string(250, 'x') + ".{ext}"}},
         {{"IMG_0001.JPG", too_long + "262 of 255 UTF-16 units"},
          {"IMG_0002.JPG", too_long + "262 of 255 UTF-16 units"},
          {"notes.txt", too_long + "259 of 255 UTF-16 units"}},
         too_long + "262 of 255 UTF-16 units (and 2 more files)", "0 files renamed, 3 failed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const auto& [field, text] : c.texts)
            controls.texts[field] = text;
        last_folder = folder_on_volume(kCardNames);

        const RenamePlan plan = plan_rename(c.operation, controls, last_folder);
        std::map<std::string, std::string> refused;
        std::string first_refused;  // in the run's order, which the plan keeps
        for (const PlanEntry& entry : plan.entries) {
            if (entry.renamed())
                continue;
            if (first_refused.empty())
                first_refused = entry.old_name;
            EXPECT_TRUE(entry.outcome == PlanOutcome::RefusedName || entry.outcome == PlanOutcome::NameTooLong);
            refused[std::string(entry.old_name)] = entry.reason;
        }
        EXPECT_EQ(refused, c.plan);

        boxes.shown.clear();
        engine.go(c.operation);
        EXPECT_EQ(origins_in(last_folder), (Origins{{"IMG_0001.JPG", "IMG_0001.JPG"},
                                                    {"IMG_0002.JPG", "IMG_0002.JPG"},
                                                    {"notes.txt", "notes.txt"}}));
        EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename(first_refused) + "\n" + c.box,
                                                           done_box(c.summary)}));
    }
}

TEST_P(VolumeRun, LetterCaseExchangeAndItsUndoRestoreEveryName)
{
    value_of(controls.texts, control::exchange_text) = "JPG";
    value_of(controls.texts, control::exchange_with) = "jpg";
    const std::vector<std::string> names = {"IMG_0001.JPG", "IMG_0002.JPG", "IMG_0003.JPG", "notes.txt"};

    const std::string folder = folder_on_volume(names);

    // Twice, as a card is renamed, restored and renamed again.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        controls.set_directory(folder);
        boxes.shown.clear();
        engine.go(Operation::Exchange);
        EXPECT_EQ(origins_in(folder), (Origins{{"IMG_0001.jpg", "IMG_0001.JPG"},
                                               {"IMG_0002.jpg", "IMG_0002.JPG"},
                                               {"IMG_0003.jpg", "IMG_0003.JPG"},
                                               {"notes.txt", "notes.txt"}}));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("3 files renamed, 1 unchanged")});

        boxes.shown.clear();
        controls.set_directory(volume.path());  // the undo finds its folder itself
        undo.undo_click();
        EXPECT_EQ(origins_in(folder), (Origins{{"IMG_0001.JPG", "IMG_0001.JPG"},
                                               {"IMG_0002.JPG", "IMG_0002.JPG"},
                                               {"IMG_0003.JPG", "IMG_0003.JPG"},
                                               {"notes.txt", "notes.txt"}}));
        EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("4 files renamed back")});
        EXPECT_EQ(controls.directory(), folder);
        EXPECT_FALSE(exists(files.undo_file_path));
    }
}

// The volume folds letter case: a new name that answers for another file is taken.
TEST_P(VolumeRun, NameOfAnotherFileInAnotherLetterCaseIsRefused)
{
    value_of(controls.texts, control::exchange_text) = "txt";
    value_of(controls.texts, control::exchange_with) = "JPG";
    value_of(controls.texts, control::search_pattern) = "*.txt";

    EXPECT_EQ(go_on_volume(Operation::Exchange, {"photo.txt", "PHOTO.jpg", "plan.txt"}),
              (Origins{{"PHOTO.jpg", "PHOTO.jpg"}, {"photo.txt", "photo.txt"}, {"plan.JPG", "plan.txt"}}));
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("photo.txt") + "\nphoto.JPG already exists",
                                                       done_box("1 file renamed, 1 failed")}));
}

TEST_P(VolumeRun, DescriptionsFollowALetterCaseRenameAndGoBackWithItsUndo)
{
    const std::string descriptions = crlf_lines({"IMG_0001.JPG At the lake", "img_0002.jpg Sunset", "notes.txt Plans"});
    value_of(controls.texts, control::search_pattern) = "*.JPG";
    value_of(controls.texts, control::exchange_text) = "IMG";
    value_of(controls.texts, control::exchange_with) = "img";
    const std::string folder = folder_on_volume(kCardNames);
    write_file(folder + "/" + kDescriptionFileName, descriptions);

    engine.go(Operation::Exchange);
    ASSERT_EQ(undo.convert_descriptions(), Outcome::Done);

    const std::string converted =
        crlf_lines({"\"img_0001.JPG\" At the lake", "\"img_0002.JPG\" Sunset", "notes.txt Plans"});
    EXPECT_EQ(origins_in(folder), (Origins{{"img_0001.JPG", "IMG_0001.JPG"},
                                           {"img_0002.JPG", "IMG_0002.JPG"},
                                           {"notes.txt", "notes.txt"},
                                           {kDescriptionFileName, converted}}));

    boxes.shown.clear();
    boxes.answers = {Answer::Yes};
    undo.undo_click();

    EXPECT_EQ(boxes.texts(),
              (std::vector<std::string>{"Do you wish to undo the ACDC-filedescriptions, too ?",
                                        done_box("2 files renamed back")}));
    EXPECT_EQ(origins_in(folder), (Origins{{"IMG_0001.JPG", "IMG_0001.JPG"},
                                           {"IMG_0002.JPG", "IMG_0002.JPG"},
                                           {"notes.txt", "notes.txt"},
                                           {kDescriptionFileName, descriptions}}));
}

// TMPDIR on the card itself: the working files are made, replaced by the next run, taken
// back where a rename fails, and read back on the volume; none is cut and written through
// one handle, which FAT through FUSE does not survive.
TEST_P(VolumeRun, WorkingFilesOnTheVolumeSurviveRunAfterRun)
{
    const std::string private_folder = volume / "WORK";
    ASSERT_EQ(mkdir(private_folder.c_str(), 0755), 0) << std::strerror(errno);
    const WorkingFiles on_volume = WorkingFiles::in_folder(private_folder + "/");
    RenameEngine card_engine(controls, boxes, session, on_volume);
    UndoCommands card_undo(controls, boxes, on_volume);
    const std::string folder = folder_on_volume(kCardNames);

    // There and back again, each undo file replacing the last.
    value_of(controls.texts, control::exchange_text) = "IMG";
    value_of(controls.texts, control::exchange_with) = "Trip";
    card_engine.go(Operation::Exchange);
    value_of(controls.texts, control::exchange_text) = "Trip";
    value_of(controls.texts, control::exchange_with) = "IMG";
    card_engine.go(Operation::Exchange);
    EXPECT_EQ(lines_of_crlf(read_file(on_volume.undo_file_path)).size(), 7u);

    // A rename that fails, its pair taken back, then the undo of the run.
    write_file(folder + "/TRIP_0002.JPG", "in the way");
    value_of(controls.texts, control::exchange_text) = "IMG";
    value_of(controls.texts, control::exchange_with) = "Trip";
    boxes.shown.clear();
    card_engine.go(Operation::Exchange);
    EXPECT_EQ(boxes.texts(), (std::vector<std::string>{cannot_rename("IMG_0002.JPG") + "\nTrip_0002.JPG already exists",
                                                       done_box("1 file renamed, 1 failed, 2 unchanged")}));
    std::vector<std::string> pairs = lines_of_crlf(read_file(on_volume.undo_file_path));
    ASSERT_EQ(pairs.size(), 7u);
    EXPECT_EQ(pairs.front(), folder);
    pairs.erase(pairs.begin());
    std::map<std::string, std::string> renamed;
    for (std::size_t i = 0; i + 1 < pairs.size(); i += 2)
        renamed[pairs[i]] = pairs[i + 1];
    EXPECT_EQ(renamed, (std::map<std::string, std::string>{
                           {"IMG_0001.JPG", "Trip_0001.JPG"}, {"TRIP_0002.JPG", "TRIP_0002.JPG"}, {"notes.txt", "notes.txt"}}));

    boxes.shown.clear();
    card_undo.undo_click();
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("3 files renamed back")});
    EXPECT_EQ(origins_in(folder), (Origins{{"IMG_0001.JPG", "IMG_0001.JPG"},
                                           {"IMG_0002.JPG", "IMG_0002.JPG"},
                                           {"TRIP_0002.JPG", "in the way"},
                                           {"notes.txt", "notes.txt"}}));
}

} // namespace
} // namespace nimbrel::test
