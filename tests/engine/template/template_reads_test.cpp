// The values of a whole run read on worker threads: the same as one thread reads, told to
// the caller's progress, stopped when it says so; values kept for the next plan only while
// their file is unchanged.
#include "engine/template/template_reads.h"

#include "media_files.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <climits>

#include <fcntl.h>
#include <sys/stat.h>

namespace nimbrel {
namespace {

// Photos with dates one second apart, songs, and files that are neither.
std::vector<std::string> make_files(const test::TestDir& dir, int count)
{
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) {
        char date[32];
        // The minutes and seconds come from i, so each file gets a distinct time for up to 3600
        // files: i = 0 gives "2026:07:01 10:00:00" and i = 61 gives "10:01:01". Only the photos,
        // where i % 4 is 0, carry the date, so the photo p4.jpg reads 10:00:04.
        std::snprintf(date, sizeof date, "2026:07:01 10:%02d:%02d", i / 60 % 60, i % 60);
        std::string name;
        // The four kinds repeat in turn: a JPEG with a date taken, a FLAC with an artist, an MP3
        // with only a title, and a plain text file. In 240 files each kind appears 60 times, and
        // the last two kinds must fall through to a later choice in a template.
        switch (i % 4) {
        case 0:
            name = "p" + std::to_string(i) + ".jpg";
            test::write_photo(dir / name, test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", date}});
            break;
        case 1:
            name = "s" + std::to_string(i) + ".flac";
            test::write_audio(dir / name, test::AudioKind::Flac, {{"ARTIST", "Artist " + std::to_string(i)}});
            break;
        case 2:
            name = "s" + std::to_string(i) + ".mp3";
            test::write_audio(dir / name, test::AudioKind::Mp3, {{"TITLE", "Title " + std::to_string(i)}});
            break;
        default:
            name = "t" + std::to_string(i) + ".txt";
            dir.write(name, "text");
        }
        names.push_back(name);
    }
    return names;
}

// Renders every file in order with counter i + 1 and joins the names, or the failure reasons, one
// per line. Two reads compare equal as strings only where each file renders the same.
std::string rendered(const TemplateReads& reads, const std::vector<std::string>& names, const NameTemplate& made)
{
    std::string all;
    // All files share one zeroed date as today's, and one FileView is reused for every file, so
    // the text depends only on what was read.
    const std::tm today{};
    FileView view;
    for (std::size_t i = 0; i < names.size(); ++i) {
        const TemplateName name =
            made.render(template_values(reads, names, i, static_cast<long long>(i) + 1, today, view));
        all += (name.ok ? name.text : name.reason) + "\n";
    }
    return all;
}

// Records each progress call and checks two rules. The done count never goes back, and counts are
// told only during the reading stage. keep_going turns false once done reaches stop_at: with 1, a
// call with done 0 goes on and one with done 1 stops. The default SIZE_MAX never stops.
class Recorder : public Progress {
public:
    explicit Recorder(std::size_t stop_at = SIZE_MAX) : stop_at_(stop_at) {}
    bool keep_going(std::size_t done, std::size_t total) override
    {
        EXPECT_GE(done, last_) << "the count goes back";
        EXPECT_EQ(stage_, Stage::Reading) << "a read counted outside the reading stage";
        last_ = done;
        total_ = total;
        ++calls_;
        return done < stop_at_;
    }
    void stage(Stage stage) override
    {
        // Each stage told must differ from the one before. Starting from Working, the sequence
        // Reading then Working gives stages_ of 2.
        EXPECT_NE(stage, stage_) << "a stage told twice";
        stage_ = stage;
        ++stages_;
    }
    std::size_t last_ = 0, total_ = 0, calls_ = 0, stages_ = 0;
    Stage stage_ = Stage::Working;

private:
    std::size_t stop_at_;
};

TEST(TemplateReads, WorkersReadWhatOneThreadReads)
{
    test::TestDir dir;
    const std::vector<std::string> names = make_files(dir, 240);
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("{taken:%M%S|artist|modified:%Y}-{n:3}", error);
    ASSERT_TRUE(made.ok()) << error.message;

    // A single thread with no progress gives the reference output that the four workers must
    // match.
    const TemplateReads one = read_template_values(dir.path(), names, made.needs(), nullptr, 1);
    Recorder progress;
    const TemplateReads many = read_template_values(dir.path(), names, made.needs(), &progress, 4);
    EXPECT_FALSE(many.stopped);
    EXPECT_EQ(rendered(many, names, made), rendered(one, names, made));
    EXPECT_EQ(progress.last_, names.size());
    EXPECT_EQ(progress.total_, names.size());
    // The reading stage lasts as long as the reads, then the work's own steps follow.
    EXPECT_EQ(progress.stage_, Stage::Working);
    EXPECT_EQ(progress.stages_, 2u);

    // Spot checks of what was read.
    const std::string all = rendered(many, names, made);
    // File 0 is a photo taken at 10:00:00, so %M%S gives "0000", and counter 1 pads to "001".
    EXPECT_NE(all.find("0000-001\n"), std::string::npos);
    // File 1 is a FLAC and has no date taken, so the choice falls to its artist, with counter 2.
    EXPECT_NE(all.find("Artist 1-002\n"), std::string::npos);
    struct stat info {};
    ASSERT_EQ(::stat((dir / names[3]).c_str(), &info), 0);
    std::tm modified{};
    const time_t when = info.st_mtime;
    localtime_r(&when, &modified);
    // Files 2 (an MP3 with a title only) and 3 (text) fall through to the modification year, shown
    // in local time as the template reads it.
    EXPECT_NE(all.find(std::to_string(modified.tm_year + 1900) + "-003\n"), std::string::npos);
    EXPECT_NE(all.find(std::to_string(modified.tm_year + 1900) + "-004\n"), std::string::npos);
}

TEST(TemplateReads, OnlyWhatTheTemplateNeedsIsRead)
{
    test::TestDir dir;
    const std::vector<std::string> names = make_files(dir, 8);
    // Only audio tags are asked for. File 0's date stays unread at MediaRead::None, and its
    // modified and size keep their unread defaults of 0 and -1.
    const TemplateReads reads = read_template_values(dir.path(), names, kNeedsAudioTags, nullptr, 2);
    EXPECT_EQ(reads.files[0].taken_read, MediaRead::None);  // not read: its default
    ASSERT_TRUE(reads.files[1].more);
    EXPECT_EQ(reads.files[1].more->tags.artist, "Artist 1");
    EXPECT_EQ(reads.files[0].modified, 0);
    EXPECT_EQ(reads.files[0].size, -1);
}

TEST(TemplateReads, TheProgressStopsTheReading)
{
    test::TestDir dir;
    const std::vector<std::string> names = make_files(dir, 400);
    // Told before the first read, then after reads; stopped after the first it is told of,
    // long before 400 files are read.
    Recorder progress(1);
    // The first call comes before any read with done 0, and the recorder goes on. The second
    // reports at least one read and stops it, so there are exactly two calls.
    const TemplateReads reads = read_template_values(dir.path(), names, kNeedsPhotoDate | kNeedsAudioTags, &progress, 2);
    EXPECT_TRUE(reads.stopped);
    EXPECT_EQ(progress.calls_, 2u);
    EXPECT_LT(progress.last_, names.size());
    Recorder at_once(0);
    // With stop_at 0 the very first call returns false (0 < 0 fails), so the reading stops before
    // any file is read.
    EXPECT_TRUE(read_template_values(dir.path(), names, kNeedsPhotoDate, &at_once, 2).stopped);
    EXPECT_EQ(at_once.calls_, 1u);
    Recorder inline_progress(5);
    // With one thread every count is told in turn, so the stop lands exactly on 5.
    EXPECT_TRUE(read_template_values(dir.path(), names, kNeedsPhotoDate, &inline_progress, 1).stopped);
    EXPECT_EQ(inline_progress.last_, 5u);
    // Stopped or not, the work is back in its own stage.
    for (const Recorder* told : {&progress, &at_once, &inline_progress}) {
        EXPECT_EQ(told->stage_, Stage::Working);
        EXPECT_EQ(told->stages_, 2u);
    }
}

// Builds the identity that kept values are checked against: device, inode, size, and the
// modification and change times in nanoseconds. For example, 2 s and 5 ns give 2000000005.
FileIdentity identity_now(const std::string& path)
{
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    FileIdentity identity;
    identity.device = info.st_dev;
    identity.inode = info.st_ino;
    identity.size = info.st_size;
    identity.modified_ns = static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
    identity.changed_ns = static_cast<std::int64_t>(info.st_ctim.tv_sec) * 1000000000 + info.st_ctim.tv_nsec;
    return identity;
}

TEST(TemplateReads, KeptValuesAreThoseAFreshReadGives)
{
    test::TestDir dir;
    const std::vector<std::string> names = make_files(dir, 120);
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("{taken:%M%S|artist|modified:%Y}-{n:3}", error);
    ASSERT_TRUE(made.ok()) << error.message;
    const std::string fresh = rendered(read_template_values(dir.path(), names, made.needs(), nullptr, 1), names, made);
    for (const unsigned threads : {1u, 4u}) {
        SCOPED_TRACE(threads);
        KeptValues kept;
        // Passing kept both reads the files and fills it, one entry per file.
        EXPECT_EQ(rendered(read_template_values(dir.path(), names, made.needs(), nullptr, threads, &kept), names, made),
                  fresh);
        EXPECT_EQ(kept.size(), names.size());
        // Every file is kept as it is now, with what the template needs and no more.
        FileValues values;
        EXPECT_TRUE(kept.find(names[0], identity_now(dir / names[0]), made.needs(), values));
        EXPECT_EQ(values.taken_read, MediaRead::Value);
        EXPECT_TRUE(kept.find(names[1], identity_now(dir / names[1]), kNeedsAudioTags, values));
        ASSERT_TRUE(values.more);
        EXPECT_EQ(values.more->tags.artist, "Artist 1");
        // A name that was never read is not found, even with a current identity.
        EXPECT_FALSE(kept.find("not-read.jpg", identity_now(dir / names[0]), made.needs(), values));
        // From what is kept, the same values again.
        EXPECT_EQ(rendered(read_template_values(dir.path(), names, made.needs(), nullptr, threads, &kept), names, made),
                  fresh);
    }
    // Kept for a template that needed less: what the new one needs more is read.
    KeptValues kept;
    // Kept values hold only audio tags, so a lookup that also needs the photo date fails. The full
    // read that follows must read the rest and still match the fresh output.
    read_template_values(dir.path(), names, kNeedsAudioTags, nullptr, 1, &kept);
    FileValues values;
    EXPECT_FALSE(kept.find(names[0], identity_now(dir / names[0]), kNeedsAudioTags | kNeedsPhotoDate, values));
    EXPECT_EQ(rendered(read_template_values(dir.path(), names, made.needs(), nullptr, 1, &kept), names, made), fresh);
}

// A file changed since its values were kept is read again, whatever of it stayed the same.
TEST(TemplateReads, AChangedFileIsReadAgain)
{
    // Each case is a change made after a first read, then the expected rendering on a second read
    // with the same kept values. An empty expected text means the file is gone and its date read
    // must fail.
    struct Case {
        const char* change;
        void (*apply)(const test::TestDir& dir);
        const char* expected;  // the photo's name by the template afterwards
    };
    const auto rewrite = [](const test::TestDir& dir, const char* date) {
        test::write_photo(dir / "a.jpg", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", date}});
    };
    // Overwrites a.jpg in place with another photo's bytes. It asserts that the inode and size are
    // unchanged, then puts back the old access and modification times. That leaves the change time
    // as the only identity field that moves, and the new date must still be read.
    static const Case cases[] = {
        {"rewritten in place, its size and modification time put back",
         [](const test::TestDir& dir) {
             struct stat before {};
             ASSERT_EQ(::stat((dir / "a.jpg").c_str(), &before), 0);
             test::write_photo(dir / "b.jpg", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 11:22:33"}});
             const std::string bytes = dir.read("b.jpg");
             ASSERT_EQ(::unlink((dir / "b.jpg").c_str()), 0);
             dir.write("a.jpg", bytes);
             struct stat after {};
             ASSERT_EQ(::stat((dir / "a.jpg").c_str(), &after), 0);
             ASSERT_EQ(after.st_ino, before.st_ino);
             ASSERT_EQ(after.st_size, before.st_size);
             const struct timespec times[2] = {before.st_atim, before.st_mtim};
             ASSERT_EQ(::utimensat(AT_FDCWD, (dir / "a.jpg").c_str(), times, 0), 0);
         },
         "112233"},
        {"replaced by another file under its name",
         [](const test::TestDir& dir) {
             test::write_photo(dir / "b.jpg", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 12:00:01"}});
             // rename puts a different inode under the same name.
             ASSERT_EQ(::rename((dir / "b.jpg").c_str(), (dir / "a.jpg").c_str()), 0);
         },
         "120001"},
        {"its date taken removed",
         [](const test::TestDir& dir) { test::write_photo(dir / "a.jpg", test::PhotoKind::Jpeg, {}); },
         "a.jpg has no date taken"},
        {"gone", [](const test::TestDir& dir) { ASSERT_EQ(::unlink((dir / "a.jpg").c_str()), 0); }, ""},
    };
    TemplateError error;
    const NameTemplate made = NameTemplate::parse("{taken:%H%M%S}", error);
    ASSERT_TRUE(made.ok()) << error.message;
    const std::vector<std::string> names = {"a.jpg"};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.change);
        // A new folder for each case, so no case sees another's files or kept values.
        test::TestDir dir;
        rewrite(dir, "2026:07:01 10:00:00");
        KeptValues kept;
        ASSERT_EQ(rendered(read_template_values(dir.path(), names, made.needs(), nullptr, 1, &kept), names, made),
                  "100000\n");
        c.apply(dir);
        const TemplateReads again = read_template_values(dir.path(), names, made.needs(), nullptr, 1, &kept);
        if (*c.expected) {
            EXPECT_EQ(rendered(again, names, made), std::string(c.expected) + "\n");
        } else {
            EXPECT_EQ(again.files[0].taken_read, MediaRead::Failed);
        }
    }
}

} // namespace
} // namespace nimbrel

namespace nimbrel {
namespace {

// A date taken kept in 8 bytes comes back as it was: the wall time, its week day and day of
// the year, and its offset where it had one (nothing for %z where it had none).
TEST(PackedDate, KeepsTheWallTimeAndItsOffset)
{
    // Each case gives an EXIF date, an offset in seconds (LONG_MIN for none), a shift in seconds
    // and the expected strftime text. For example, 2026-12-31 23:30:00 shifted 3600 s gives
    // 2027-01-01 00:30:00, a Friday and day 001, and keeps +0100. 2024-03-01 00:00:10 shifted -30
    // s lands on the leap day 2024-02-29, day 060.
    const struct {
        const char* text;
        long offset;  // seconds; kNone for none
        long long shift;
        const char* shown;  // "%Y-%m-%d %H:%M:%S %a %j [%z]"
    } cases[] = {
        {"2026:07:01 10:00:00", LONG_MIN, 0, "2026-07-01 10:00:00 Wed 182 []"},
        {"2026:07:01 10:00:00", 7200, 0, "2026-07-01 10:00:00 Wed 182 [+0200]"},
        {"2026:07:01 10:00:00", -34200, 0, "2026-07-01 10:00:00 Wed 182 [-0930]"},
        {"2026:07:01 10:00:00", 50400, 0, "2026-07-01 10:00:00 Wed 182 [+1400]"},
        {"1969:12:31 23:59:59", LONG_MIN, 0, "1969-12-31 23:59:59 Wed 365 []"},
        {"1904:01:01 00:00:00", 0, 0, "1904-01-01 00:00:00 Fri 001 [+0000]"},
        {"2026:12:31 23:30:00", 3600, 3600, "2027-01-01 00:30:00 Fri 001 [+0100]"},
        {"2024:03:01 00:00:10", LONG_MIN, -30, "2024-02-29 23:59:40 Thu 060 []"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        std::tm date{};
        ASSERT_TRUE(parse_exif_date(c.text, date));
        // The offset is set only where the case has one, so %z can show nothing for the rest.
        if (c.offset != LONG_MIN)
            set_utc_offset(date, c.offset);
        // Packs the date, shifts it and unpacks it, so the round trip and the shift are checked
        // together.
        const std::tm back = PackedDate(date).shifted(c.shift).unpacked();
        char text[64];
        std::strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S %a %j [%z]", &back);
        EXPECT_STREQ(text, c.shown);
        // tm_isdst is at least 0 exactly when an offset was set, and negative when there was none.
        EXPECT_EQ(back.tm_isdst >= 0, c.offset != LONG_MIN);
        if (c.offset == LONG_MIN) {
            // A date with no offset must also print an empty %Z rather than a zone name.
            std::strftime(text, sizeof text, "[%Z]", &back);
            EXPECT_STREQ(text, "[]");  // no zone's name either (it said GMT)
        }
    }
}

} // namespace
} // namespace nimbrel
