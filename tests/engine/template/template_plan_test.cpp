// The Template page's whole plan from real files: names, counters, failures and the safe
// order, carried out on disk.
#include "engine/template/template_plan.h"

#include "engine/field_values.h"
#include "engine/directory_snapshot.h"
#include "engine/messages.h"
#include "engine/rename_plan.h"
#include "platform/file_ops.h"
#include "media_files.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <cerrno>

namespace nimbrel {
namespace {

// Runs the plan's steps in the test's folder; the names then.
std::vector<std::string> carry_out(const test::TestDir& dir, const TemplatePlan& plan,
                                   const std::vector<std::string>& names)
{
    dir.enter();
    for (const RenameStep& step : plan.order.steps) {
        const std::string old_name(plan.order.from(step, names[step.entry]));
        const std::string new_name(plan.order.to(step, plan.names[step.entry].text));
        const Status moved = move_file(old_name, new_name);
        EXPECT_EQ(moved.ok(), !step.blocked) << old_name << " -> " << new_name;
    }
    return dir.names();
}

TEST(TemplatePlan, RenumberingIntoTheNextFilesNames)
{
    test::TestDir dir;
    TemplatePlanInput input;
    input.directory = dir.path();
    for (int i = 0; i < 5; ++i) {
        input.names.push_back("photo_0" + std::to_string(i));
        dir.write(input.names.back(), input.names.back());
    }
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("photo_{n:2}", error);
    const TemplatePlan plan = plan_template(made, input);
    ASSERT_FALSE(plan.stopped);
    EXPECT_EQ(plan.order.blocked, 0u);
    EXPECT_EQ(carry_out(dir, plan, input.names),
              (std::vector<std::string>{"photo_01", "photo_02", "photo_03", "photo_04", "photo_05"}));
    EXPECT_EQ(dir.read("photo_05"), "photo_04");
}

TEST(TemplatePlan, PhotosByTheDateTakenWithABurstAndAFileWithoutADate)
{
    test::TestDir dir;
    TemplatePlanInput input;
    input.directory = dir.path();
    const char* dates[] = {"2026:07:01 10:00:00", "2026:07:01 10:00:00", nullptr, "2026:07:01 10:00:00"};
    for (int i = 0; i < 4; ++i) {
        const std::string name = "IMG_000" + std::to_string(i + 1) + ".JPG";
        test::Entries exif;
        if (dates[i])
            exif.push_back({"Exif.Photo.DateTimeOriginal", dates[i]});
        test::write_photo(dir / name, test::PhotoKind::Jpeg, exif);
        input.names.push_back(name);
    }
    // A file outside the run (an earlier import) already has a name the counter would give.
    dir.write("20260701_100000-2.jpg");
    input.others = {"20260701_100000-2.jpg"};
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}", error);
    const TemplatePlan plan = plan_template(made, input);
    ASSERT_EQ(plan.names.size(), 4u);
    EXPECT_EQ(plan.names[0].text, "20260701_100000.jpg");
    EXPECT_EQ(plan.names[1].text, "20260701_100000-1.jpg");
    EXPECT_FALSE(plan.names[2].ok);
    EXPECT_EQ(plan.names[2].reason, "IMG_0003.JPG has no date taken");
    EXPECT_EQ(plan.names[3].text, "20260701_100000-3.jpg");  // -2 is held: skipped
    EXPECT_EQ(plan.order.blocked, 0u);
    EXPECT_EQ(carry_out(dir, plan, input.names),
              (std::vector<std::string>{"20260701_100000-1.jpg", "20260701_100000-2.jpg", "20260701_100000-3.jpg",
                                        "20260701_100000.jpg", "IMG_0003.JPG"}));
}

TEST(TemplatePlan, NamesNoFileCanHaveKeepTheirFilesInPlace)
{
    test::TestDir dir;
    TemplatePlanInput input;
    input.directory = dir.path();
    input.names = {"a", "b", "c"};
    for (const std::string& name : input.names)
        dir.write(name);
    TemplateError error;
    // a is to get a long name and b a's name; c keeps its own.
    const NameTemplate made = NameTemplate::parse("{name|s/^a$/longname/|s/^b$/a/}", error);
    ASSERT_TRUE(made.ok()) << error.message;
    const TemplatePlan fits = plan_template(made, input);
    EXPECT_EQ(fits.order.steps.size(), 3u);
    EXPECT_EQ(fits.order.blocked, 0u);
    // Where the long name does not fit, a keeps its name (the run refuses it as too long)
    // and b, which waits on a, is blocked.
    input.limits.volume.name_max = 5;
    const TemplatePlan too_long = plan_template(made, input);
    EXPECT_EQ(too_long.names[0].text, "longname");
    ASSERT_EQ(too_long.order.steps.size(), 2u);
    EXPECT_EQ(too_long.order.from(too_long.order.steps[0], input.names[too_long.order.steps[0].entry]), "c");
    EXPECT_TRUE(too_long.order.steps[1].blocked);
    // A slash typed in the template: no file can have the name, none moves.
    const TemplatePlan slash = plan_template(NameTemplate::parse("{name}/", error), input);
    EXPECT_EQ(slash.names[0].text, "a/");
    EXPECT_TRUE(slash.order.steps.empty());
    EXPECT_EQ(carry_out(dir, slash, input.names), (std::vector<std::string>{"a", "b", "c"}));
}

TEST(TemplatePlan, FailuresAreToldOncePerCauseWithACount)
{
    test::TestDir dir;
    TemplatePlanInput input;
    input.directory = dir.path();
    for (const char* name : {"a.jpg", "b.mp3", "c.jpg", "d.jpg", "e.mp3"}) {
        dir.write(name, "no photo, no song");
        input.names.push_back(name);
    }
    test::write_photo(dir / "p.jpg", test::PhotoKind::Jpeg, {});
    input.names.push_back("p.jpg");
    input.names.push_back("gone.jpg");
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("{taken|artist}", error);
    const TemplatePlan plan = plan_template(made, input);
    EXPECT_EQ(failures_told_once(plan, input.names),
              (std::vector<std::string>{
                  "a.jpg has no date taken or artist (not a photo in a format the program reads) (and 4 more files)",
                  "p.jpg has no date taken or artist (not an audio file in a format the program reads)",
                  "gone.jpg has no date taken or artist (" + reason_text(ENOENT) + ")",
              }));
}


// The preview plans again at every key typed into the template field: from the values its
// earlier plans read, and from the file again where one changed meanwhile.
TEST(TemplatePlan, PlansOfThePreviewKeepWhatTheyReadUntilAFileChanges)
{
    test::TestDir dir;
    test::write_photo(dir / "IMG_1.JPG", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:01"}});
    test::write_photo(dir / "IMG_2.JPG", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:02"}});
    dir.enter();
    FieldValues fields;
    std::unique_ptr<PlanCache> cache;
    const auto kept = [&cache]() -> KeptValues& { return dynamic_cast<KeptValues&>(*cache); };
    const auto new_names = [&](const std::string& text) {
        fields.set_text(control::template_text, text);
        const RenamePlan plan = plan_rename(Operation::Template, fields, DirectorySnapshot(dir.path()), &cache);
        std::vector<std::string> names;
        for (const PlanEntry& entry : plan.entries)
            names.push_back(std::string(entry.old_name) + " " + std::string(entry.new_name));
        return names;
    };
    EXPECT_EQ(new_names("{taken:%H%M%S}.jpg"), (std::vector<std::string>{"IMG_1.JPG 100001.jpg", "IMG_2.JPG 100002.jpg"}));
    EXPECT_EQ(kept().size(), 2u);

    test::write_photo(dir / "IMG_2.JPG", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:09"}});
    EXPECT_EQ(new_names("{taken:%H%M%S}x.jpg"),
              (std::vector<std::string>{"IMG_1.JPG 100001x.jpg", "IMG_2.JPG 100009x.jpg"}));
    EXPECT_EQ(kept().size(), 2u);
}

// Files that share a stem keep sharing one: the lead (a RAW before an image before a
// video) gives its stem, each keeps its own extension, one counter serves the whole set,
// and a set whose name is held anywhere in it moves on to the next counter together.
TEST(TemplatePlan, FilesThatShareAStemTravelTogether)
{
    test::TestDir dir;
    TemplatePlanInput input;
    input.directory = dir.path();
    input.companions = true;
    const auto photo = [&](const std::string& name, test::PhotoKind kind, const char* date) {
        test::Entries exif;
        if (date)
            exif.push_back({"Exif.Photo.DateTimeOriginal", date});
        test::write_photo(dir / name, kind, exif);
        input.names.push_back(name);
    };
    const auto text = [&](const std::string& name) {
        dir.write(name, name);
        input.names.push_back(name);
    };
    photo("A_0001.CR3", test::PhotoKind::Cr3, "2026:07:01 10:00:00");
    photo("A_0001.JPG", test::PhotoKind::Jpeg, "2026:07:01 10:00:00");
    text("A_0001.xmp");
    photo("B_0002.jpg", test::PhotoKind::Jpeg, "2026:07:01 10:00:00");  // alone, the same second
    photo("C_0003.CR2", test::PhotoKind::Cr2, nullptr);                  // its RAW has no date:
    photo("C_0003.JPG", test::PhotoKind::Jpeg, "2026:07:01 10:00:05");  // the JPEG leads
    photo("D_0004.JPG", test::PhotoKind::Jpeg, "2026:07:01 10:00:09");
    text("D_0004.JPG.xmp");  // a sidecar named after the whole name
    text("E_0005.xmp");      // a sidecar without its image keeps its own failure
    // An earlier import holds the set's second name: the whole set takes the next counter.
    dir.write("20260701_100005.cr2");
    input.others = {"20260701_100005.cr2"};
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("{taken:%Y%m%d_%H%M%S}{c}.{ext|lower}", error);
    ASSERT_TRUE(made.ok()) << error.message;
    const TemplatePlan plan = plan_template(made, input);
    std::vector<std::string> names;
    for (std::size_t i = 0; i < plan.names.size(); ++i) {
        const PlannedNames::Name name = plan.names[i];
        names.push_back(name.ok ? std::string(name.text) : "(" + std::string(name.reason) + ")");
    }
    EXPECT_EQ(names, (std::vector<std::string>{
                         "20260701_100000.cr3", "20260701_100000.jpg", "20260701_100000.xmp", "20260701_100000-1.jpg",
                         "20260701_100005-1.cr2", "20260701_100005-1.jpg", "20260701_100009.jpg",
                         "20260701_100009.jpg.xmp", "(E_0005.xmp has no date taken (not a photo in a format the program reads))"}));
    EXPECT_EQ(template_note(plan.names[1].sources, {}, 0), "the stem of its RAW file; date taken: EXIF DateTimeOriginal");
    EXPECT_EQ(template_note(plan.names[4].sources, {}, 0), "the stem of its image; date taken: EXIF DateTimeOriginal");
    EXPECT_EQ(template_note(plan.names[7].sources, {}, 0), "the name of its file; date taken: EXIF DateTimeOriginal");
    EXPECT_EQ(plan.order.blocked, 0u);

    // Off: each file alone.
    input.companions = false;
    const TemplatePlan alone = plan_template(made, input);
    EXPECT_FALSE(alone.names[2].ok);
    EXPECT_EQ(alone.names[4].reason, "C_0003.CR2 has no date taken");
    EXPECT_EQ(alone.names[5].text, "20260701_100005.jpg");
}

// Two cameras, one clock an hour behind: corrected, their photos fall into one order, and
// the note says by how much.
TEST(TemplatePlan, ACameraClockCorrectionShiftsItsModelsPhotos)
{
    test::TestDir dir;
    TemplatePlanInput input;
    input.directory = dir.path();
    const struct {
        const char* name;
        const char* model;
        const char* date;
    } photos[] = {
        {"IMG_1.JPG", "Canon EOS 80D", "2026:07:01 09:59:50"},
        {"PXL_1.JPG", "Pixel 7", "2026:07:01 10:00:00"},
        {"IMG_2.JPG", "Canon EOS 80D", "2026:12:31 23:30:00"},  // across a year's end
        {"OLD_1.JPG", "", "2026:07:01 10:00:00"},               // no model: never corrected
    };
    for (const auto& p : photos) {
        test::Entries exif = {{"Exif.Photo.DateTimeOriginal", p.date}};
        if (*p.model)
            exif.push_back({"Exif.Image.Model", p.model});
        test::write_photo(dir / p.name, test::PhotoKind::Jpeg, exif);
        input.names.push_back(p.name);
    }
    ClockCorrections clocks;
    std::string error;
    ASSERT_TRUE(ClockCorrections::parse("Canon EOS 80D=+1:00:00\nNikon Z6=-0:05", clocks, error)) << error;
    input.clocks = &clocks;
    TemplateError bad;
    const NameTemplate made = NameTemplate::parse("{taken:%Y%m%d_%H%M%S}{c}.jpg", bad);
    const TemplatePlan plan = plan_template(made, input);
    ASSERT_EQ(plan.names.size(), 4u);
    EXPECT_EQ(plan.names[0].text, "20260701_105950.jpg");
    EXPECT_EQ(plan.names[1].text, "20260701_100000.jpg");
    EXPECT_EQ(plan.names[2].text, "20270101_003000.jpg");
    EXPECT_EQ(plan.names[3].text, "20260701_100000-1.jpg");
    EXPECT_EQ(template_note(plan.names[0].sources, {}, 0),
              "date taken: EXIF DateTimeOriginal, corrected +1:00:00 for Canon EOS 80D");
    EXPECT_EQ(template_note(plan.names[1].sources, {}, 0), "date taken: EXIF DateTimeOriginal");
}

} // namespace
} // namespace nimbrel
