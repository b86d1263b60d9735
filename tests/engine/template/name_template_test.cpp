// The Template page's language: each token and filter against a table of cases, bad
// templates with the place of the fault, files without the value, and the counter.
#include "engine/template/name_template.h"
#include "engine/template/template_plan.h"
#include "engine/messages.h"

#include "media_files.h"
#include "test_dir.h"

#include "program.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <thread>

namespace nimbrel {
namespace {

// Fills only the calendar and clock fields, shifting year and month the way std::tm counts them;
// tm_isdst -1 leaves daylight saving to be worked out by whatever converts the time.
std::tm local(int year, int month, int day, int hour, int minute, int second)
{
    std::tm t{};
    t.tm_year = year - 1900;
    t.tm_mon = month - 1;
    t.tm_mday = day;
    t.tm_hour = hour;
    t.tm_min = minute;
    t.tm_sec = second;
    t.tm_isdst = -1;
    return t;
}

// A date read with a value, plus the source that the preview's note names, as "date taken: EXIF
// DateTimeOriginal" shows in a later test.
PhotoDate taken_at(std::tm when)
{
    PhotoDate date;
    date.outcome = MediaRead::Value;
    date.taken = when;
    date.source = "EXIF DateTimeOriginal";
    return date;
}

// A full set of tags that every case starts from; a case clears one to test a missing value.
AudioTags song()
{
    AudioTags tags;
    tags.outcome = MediaRead::Value;
    tags.artist = "Nina Simone";
    tags.albumartist = "Various";
    tags.album = "Pastel Blues";
    tags.title = "the end of the world";
    tags.genre = "Jazz";
    tags.track = 3;
    tags.disc = 2;
    tags.year = 1965;
    return tags;
}

// The values every case starts from; a case changes what it names.
MediaValues camera()
{
    MediaValues media;
    media.make = "Canon";
    media.model = "Canon EOS 80D";
    media.lens = "EF-S18-55mm f/3.5-5.6 IS STM";
    media.width = 6000;
    media.height = 4000;
    media.iso = 400;
    media.focal_length = 35;
    media.duration = 61.5;
    media.has_position = true;
    media.latitude = 48.858370;
    media.longitude = -2.294481;
    return media;
}

// One file's values. view() points taken, tags and media at this object's own fields, so a view is
// good only while this Values lives where it is. The counter number and the modification and today
// times are fixed inside view(), and no case changes them.
struct Values {
    std::string name = "IMG_0001.JPG";
    PhotoDate taken = taken_at(local(2026, 7, 1, 10, 0, 0));
    AudioTags tags = song();
    MediaValues media = camera();
    std::int64_t size = 2400000;
    std::string sha256 = "9f86d081884c7d659a2feaa0c55ad015a3bf4f1b2b0b822cd15d6c15b0f00a08";
    std::string xxh64 = "44bc2cf5ad770999";
    TemplateValues view() const
    {
        TemplateValues v;
        v.name = name;
        v.number = 7;
        v.modified = local(2025, 3, 4, 5, 6, 7);
        v.today = local(2026, 12, 17, 8, 9, 10);
        v.taken = &taken;
        v.tags = &tags;
        v.media = &media;
        v.size = size;
        v.sha256 = sha256;
        v.xxh64 = xxh64;
        return v;
    }
};

// Parse errors fail the test, but rendering still runs so that the case's own check reports too.
TemplateName render(const std::string& text, const Values& values)
{
    TemplateError error;
    const NameTemplate made = NameTemplate::parse(text, error);
    EXPECT_EQ(error.message, "") << text;
    EXPECT_TRUE(made.ok()) << text;
    return made.render(values.view());
}

// change, when set, edits a fresh Values before the case is rendered.
struct Case {
    const char* text;
    const char* expected;
    void (*change)(Values&) = nullptr;
};

const Case kCases[] = {
    {"{name}", "IMG_0001"},
    {"{ext}", "JPG"},
    {"{name}.{ext}", "IMG_0001.JPG"},
    {"{name}|{ext}|", "README||", [](Values& v) { v.name = "README"; }},
    {"{name}", ".profile", [](Values& v) { v.name = ".profile"; }},
    {"{name}+{ext}", "archive.tar+gz", [](Values& v) { v.name = "archive.tar.gz"; }},
    {"{n}", "7"},
    {"{n:3}", "007"},
    {"{n:1}", "7"},
    {"{taken}", "2026-07-01_100000"},
    {"{taken:}", "2026-07-01_100000"},
    {"{taken:%Y%m%d %H.%M.%S}", "20260701 10.00.00"},
    {"{modified:%Y-%m-%d %H%M}", "2025-03-04 0506"},
    {"{today:%Y}", "2026"},
    {"{artist} - {track:2} - {title}", "Nina Simone - 03 - the end of the world"},
    {"{albumartist}/{album}/{disc}/{year}/{genre}", "Various/Pastel Blues/2/1965/Jazz"},
    {"{track}", "3"},
    {"{{name}}", "{name}"},
    {"a}}b{{", "a}b{"},
    {"{name|lower}", "img_0001"},
    {"{artist|upper}", "NINA SIMONE"},
    {"{title|title}", "The End Of The World"},
    {"{title|title}", "Don't Stop", [](Values& v) { v.tags.title = "DON'T stop"; }},
    {"{name|s/^IMG_(\\d+)/photo-$1/|lower}", "photo-0001"},
    {"{name|s/0/o/}", "IMG_o001"},
    {"{name|s/0/o/g}", "IMG_ooo1"},
    {"{name|s/img/pic/i}", "pic_0001"},
    {"{name|s/(\\d)(\\d)$/$2$1/}", "IMG_0010"},
    {"{name|s/_/$$/}", "IMG$0001"},
    {"{name|s/_/$0$0/}", "IMG__0001"},
    {"{name|s/^(IMG|DSC)_\\d{2}/X/}", "X01"},
    {"{name|s/(x)?IMG/[$1]/}", "[]_0001"},
    {"{name|s/_/\\//}", "IMG_0001"},  // a slash put in by the filter is still no slash in a name
    {"{name|upper|s/^I/i/|s/$/!/}", "iMG_0001!"},
    {"{name|s/x*/-/g}", "-I-M-G-_-0-0-0-1-"},
    {"{name|upper}", "\xc3\x89MILE", [](Values& v) { v.name = "\xc3\xa9mile.txt"; }},
    {"{name|s/^./X/}", "Xmile", [](Values& v) { v.name = "\xc3\xa9mile.txt"; }},
    {"{name|title}", "\xc3\x89mile Zola", [](Values& v) { v.name = "\xc3\xa9MILE zOLA.txt"; }},
    // A name that is no UTF-8: its stray byte stays, and the expression works on bytes.
    {"{name|upper}", "CAF\xe9", [](Values& v) { v.name = "caf\xe9.txt"; }},
    {"{name|s/.$/!/}", "caf!", [](Values& v) { v.name = "caf\xe9.txt"; }},
    {"{name|s/^c/K/|lower}", "kaf\xe9", [](Values& v) { v.name = "caf\xe9.txt"; }},
    // The first value a file has.
    {"{taken|modified}", "2026-07-01_100000"},
    {"{taken|modified:%Y}", "2025", [](Values& v) { v.taken.outcome = MediaRead::None; }},
    {"{artist|albumartist|upper}", "VARIOUS", [](Values& v) { v.tags.artist.clear(); }},
    {"{artist|name}", "IMG_0001", [](Values& v) { v.tags = AudioTags(); }},
    // After '|' "title" is the filter; the title tag is a value only in first place.
    {"{artist|title}", "Ac Dc", [](Values& v) { v.tags.artist = "AC DC"; }},
    {"{title|artist}", "Nina Simone", [](Values& v) { v.tags.title.clear(); }},
    // Bytes a name cannot hold, coming from a value, become '_'; the template's own text
    // stays as typed (and a name with a slash is refused later, as on every page).
    {"{artist}", "AC_DC", [](Values& v) { v.tags.artist = "AC/DC"; }},
    {"{artist}", "a_b", [](Values& v) { v.tags.artist = std::string("a\0b", 3); }},
    {"{title}", "one_two_three_", [](Values& v) { v.tags.title = "one\ntwo\rthree\x1a"; }},
    {"{taken:%Y/%m}", "2026_07"},
    {"{name}/x", "IMG_0001/x"},
    // {.ext}: the dot with the extension, or nothing.
    {"{name}{.ext}", "IMG_0001.JPG"},
    {"{name}{.ext}", "README", [](Values& v) { v.name = "README"; }},
    {"{name}{.ext|lower}", "archive.tar.gz", [](Values& v) { v.name = "archive.tar.GZ"; }},
    // %z: the offset the photo gave, none where it gave none.
    {"{taken:%H%M%z}", "1000+0200", [](Values& v) { set_utc_offset(v.taken.taken, 7200); }},
    {"{taken:%H%M%z}", "1000-0530", [](Values& v) { set_utc_offset(v.taken.taken, -19800); }},
    {"{taken:%H%M%z}", "1000"},
    // A photo's or a video's values.
    {"{make}_{model}", "Canon_Canon EOS 80D"},
    {"{lens}", "EF-S18-55mm f_3.5-5.6 IS STM"},
    {"{width}x{height}", "6000x4000"},
    {"ISO{iso}_{focal}mm", "ISO400_35mm"},
    {"{focal}mm", "4.3mm", [](Values& v) { v.media.focal_length = 4.3; }},
    {"{duration}s", "62s"},
    {"{duration}", "215", [](Values& v) {
         // With no media values, {duration} comes from the tags: 214.6 seconds rounds to 215, just
         // as 61.5 gives 62 above.
         v.media = MediaValues();
         v.tags.duration = 214.6;
     }},
    {"{lat},{lon}", "48.85837,-2.29448"},
    {"{size}", "2400000"},
    {"{size|mb}MB", "2.4MB"},
    {"{size|kib}", "2343.8"},
    {"{size|gb}", "0.0"},
    {"{hash:xxh64}", "44bc2cf5ad770999"},
    {"{hash:sha256:8}", "9f86d081"},
    {"{model|lower|s/ /-/g}", "canon-eos-80d"},
};

// Numbers as the table expects them: {focal} shows 35 without decimals but keeps one for 4.3;
// {lat} and {lon} keep five (48.858370 gives 48.85837); the unit filters give one decimal: 2400000
// bytes are 2.4 MB, 2400000/1024 = 2343.75 rounds to 2343.8 KiB, and 0.0024 GB shows as 0.0.
TEST(NameTemplate, EachTokenAndFilterAgainstTheTableOfCases)
{
    // Every case starts from fresh defaults, so a change never carries over to the next case.
    for (const Case& c : kCases) {
        Values values;
        if (c.change)
            c.change(values);
        const TemplateName name = render(c.text, values);
        EXPECT_TRUE(name.ok) << c.text << ": " << name.reason;
        EXPECT_EQ(name.text, c.expected) << c.text;
    }
}

// |nfc and |nfd (names copied from other systems come decomposed), |ascii (any script in
// Latin letters without accents), |safe (what the volume in the template's context refuses).
TEST(NameTemplate, UnicodeAndVolumeFiltersAgainstTheirTables)
{
    // Only the Fat volume changes text under |safe: with ext4, or with no volume at all, the colon
    // and question mark stay.
    const FileSystem fat{FileSystemKind::Fat, 255};
    const FileSystem ext4{FileSystemKind::Other, 255};
    struct FilterCase {
        const char* text;
        std::string title;
        std::string expected;
        const FileSystem* volume = nullptr;
    };
    const std::string e_composed = "\xc3\xa9";   // é
    const std::string e_decomposed = "e\xcc\x81";  // e and the combining acute accent
    // Under |safe on Fat, each character it refuses becomes '_', a trailing dot is dropped and
    // "con" gets a '_' added; |ascii spells letters in Latin, can make one letter into two as the
    // "Strasse" case shows, and turns anything with no Latin form, or any byte that is not UTF-8,
    // into '_'.
    const std::vector<FilterCase> cases = {
        {"{title|nfc}", "Caf" + e_decomposed, "Caf" + e_composed},
        {"{title|nfd}", "Caf" + e_composed, "Caf" + e_decomposed},
        {"{title|nfc}", "Caf" + e_composed, "Caf" + e_composed},
        {"{title|nfd|nfc}", "\xc3\x85ngstr\xc3\xb6m", "\xc3\x85ngstr\xc3\xb6m"},
        {"{title|nfc}", "Caf" + e_decomposed + "\xff!", "Caf" + e_composed + "\xff!"},  // a stray byte stays
        {"{title|ascii}", "\xc3\x87" "a " + e_composed + "t" + e_composed, "Ca ete"},
        {"{title|ascii}", "Caf" + e_decomposed, "Cafe"},
        {"{title|ascii}", "Stra\xc3\x9f" "e", "Strasse"},
        {"{title|ascii}", "\xce\x95\xce\xbb\xce\xbb\xce\xac\xce\xb4\xce\xb1", "Ellada"},
        {"{title|ascii}", "\xd0\x9c\xd0\xbe\xd1\x81\xd0\xba\xd0\xb2\xd0\xb0", "Moskva"},
        {"{title|ascii}", "\xf0\x9f\x98\x80 smile", "_ smile"},
        {"{title|ascii}", "caf\xe9", "caf_"},
        {"{title|upper|ascii}", "\xc3\xa0 la", "A LA"},
        {"{title|safe}", "AC:DC? \"Live\".", "AC_DC_ _Live_", &fat},
        {"{title|safe}.{ext}", "con", "con_.JPG", &fat},
        {"{title|ascii|safe}", "O\xc3\xb9? L\xc3\xa0.", "Ou_ La", &fat},
        {"{title|safe}", "AC:DC?", "AC:DC?", &ext4},
        {"{title|safe}", "AC:DC?", "AC:DC?"},
    };
    for (const FilterCase& c : cases) {
        SCOPED_TRACE(c.text + (" " + c.title));
        Values values;
        values.tags.title = c.title;
        TemplateError error;
        const NameTemplate made = NameTemplate::parse(c.text, error);
        ASSERT_TRUE(made.ok()) << error.message;
        TemplateValues view = values.view();
        // view() does not set the volume, so the case's volume is put in here.
        view.volume = c.volume;
        const TemplateName name = made.render(view);
        EXPECT_TRUE(name.ok) << name.reason;
        EXPECT_EQ(name.text, c.expected);
    }
}

// A value 100000 characters long is neither cut nor refused: upper applies to all of it, and its
// slash becomes '_'.
TEST(NameTemplate, AVeryLongValueStaysWhole)
{
    Values values;
    values.tags.title = std::string(100000, 'x') + "/";
    const TemplateName name = render("{title|upper}", values);
    ASSERT_TRUE(name.ok);
    EXPECT_EQ(name.text, std::string(100000, 'X') + "_");
}

// needs() is known from the template alone, while used and missing come from rendering one file: a
// first value that is absent counts as missing, and the value taken in its place counts as used.
TEST(NameTemplate, SaysWhatItNeedsAndWhereValuesCameFrom)
{
    const auto no_date = [](Values& v) { v.taken.outcome = MediaRead::None; };
    const struct {
        const char* text;
        void (*change)(Values&);
        unsigned needs;
        unsigned used;
        unsigned missing;
        const char* note;  // the preview's
    } cases[] = {
        {"{name}_{n:2}{today}", nullptr, kNeedsNothing, 0, 0, ""},
        {"{taken}", nullptr, kNeedsPhotoDate, kValueTaken, 0, "date taken: EXIF DateTimeOriginal"},
        {"{taken}", [](Values& v) { v.taken.source = "EXIF CreateDate"; }, kNeedsPhotoDate, kValueTaken, 0,
         "date taken: EXIF CreateDate"},
        {"{taken|modified}", nullptr, kNeedsPhotoDate | kNeedsModified, kValueTaken, 0,
         "date taken: EXIF DateTimeOriginal"},
        {"{taken|modified}", no_date, kNeedsPhotoDate | kNeedsModified, kValueModified, kValueTaken,
         "modification time (no date taken)"},
        {"{taken|name}", no_date, kNeedsPhotoDate, kValueName, kValueTaken, "name (no date taken)"},
        {"{artist} {modified}", nullptr, kNeedsAudioTags | kNeedsModified, kValueArtist | kValueModified, 0,
         "tags: artist; modification time"},
        {"{title} - {track:2} {artist|upper}{n}", nullptr, kNeedsAudioTags, kValueTitle | kValueTrack | kValueArtist,
         0, "tags: artist, title, track number"},
        {"{title|artist}", [](Values& v) { v.tags.title.clear(); }, kNeedsAudioTags, kValueArtist, kValueTitle,
         "tags: artist (no title)"},
        {"{taken:%Y}_{albumartist}", nullptr, kNeedsPhotoDate | kNeedsAudioTags, kValueTaken | kValueAlbumArtist, 0,
         "date taken: EXIF DateTimeOriginal; tags: album artist"},
        {"{taken|artist|today}",
         [](Values& v) {
             v.taken.outcome = MediaRead::None;
             v.tags.artist.clear();
         },
         kNeedsPhotoDate | kNeedsAudioTags, kValueToday, kValueTaken | kValueArtist,
         "today (no date taken or artist)"},
    };
    for (const auto& c : cases) {
        TemplateError error;
        const NameTemplate made = NameTemplate::parse(c.text, error);
        ASSERT_TRUE(made.ok()) << c.text << ": " << error.message;
        EXPECT_EQ(made.needs(), c.needs) << c.text;
        Values values;
        if (c.change)
            c.change(values);
        const TemplateName name = made.render(values.view());
        ASSERT_TRUE(name.ok) << c.text << ": " << name.reason;
        EXPECT_EQ(name.sources.used, c.used) << c.text;
        EXPECT_EQ(name.sources.missing, c.missing) << c.text;
        // Tags are named in a fixed order, not in the template's order, and each missing value
        // appears in parentheses after the value used in its place.
        EXPECT_EQ(template_note(name.sources, {}, 0), c.note) << c.text;
    }
}

// The reason starts with the whole file name; a failed read adds its reason in parentheses,
// alternatives that all lack a value are joined with "or", and a track or disc number of 0 counts
// as none.
TEST(NameTemplate, AFileWithoutTheValueGetsNoNameAndAReason)
{
    const struct {
        const char* text;
        void (*change)(Values&);
        const char* reason;
    } cases[] = {
        {"{taken}", [](Values& v) { v.taken.outcome = MediaRead::None; }, "IMG_0001.JPG has no date taken"},
        {"{taken}",
         [](Values& v) {
             v.taken.outcome = MediaRead::Failed;
             v.taken.reason = "not a photo in a format the program reads";
         },
         "IMG_0001.JPG has no date taken (not a photo in a format the program reads)"},
        {"{taken|artist}",
         [](Values& v) {
             v.taken.outcome = MediaRead::None;
             v.tags = AudioTags();
         },
         "IMG_0001.JPG has no date taken or artist"},
        {"x{artist}y", [](Values& v) { v.tags.artist.clear(); }, "IMG_0001.JPG has no artist"},
        {"{track:2}", [](Values& v) { v.tags.track = 0; }, "IMG_0001.JPG has no track number"},
        {"{albumartist}", [](Values& v) { v.tags.albumartist.clear(); }, "IMG_0001.JPG has no album artist"},
        {"{disc}{year}", [](Values& v) { v.tags.disc = 0; }, "IMG_0001.JPG has no disc number"},
        {"{model}", [](Values& v) { v.media.model.clear(); }, "IMG_0001.JPG has no camera model"},
        {"{lat}", [](Values& v) { v.media.has_position = false; }, "IMG_0001.JPG has no GPS latitude"},
        {"{width}",
         [](Values& v) {
             v.media = MediaValues();
             v.media.outcome = MediaRead::Failed;
             v.media.reason = "not a photo in a format the program reads";
         },
         "IMG_0001.JPG has no width (not a photo in a format the program reads)"},
        {"{duration}", [](Values& v) { v.media = MediaValues(); }, "IMG_0001.JPG has no duration"},
        {"{hash:sha256}",
         [](Values& v) {
             v.sha256.clear();
             v.xxh64.clear();
         },
         "IMG_0001.JPG has no hash (not read)"},
        {"{name|kb}", [](Values&) {}, "IMG_0001.JPG: \"IMG_0001\" is no number of bytes for a unit filter"},
        {"{genre}",
         [](Values& v) {
             v.tags = AudioTags();
             v.tags.outcome = MediaRead::Failed;
             v.tags.reason = "not an audio file in a format the program reads";
         },
         "IMG_0001.JPG has no genre (not an audio file in a format the program reads)"},
    };
    for (const auto& c : cases) {
        Values values;
        c.change(values);
        const TemplateName name = render(c.text, values);
        EXPECT_FALSE(name.ok) << c.text;
        // A failed name has no text at all, even when the template has text around the token.
        EXPECT_EQ(name.text, "") << c.text;
        EXPECT_EQ(name.reason, c.reason) << c.text;
    }
    // Values not read at all count as a failed read, never as an empty token.
    TemplateError error;
    // Only the name is set; the tags were never given, and the reason tells this case apart as
    // "not read".
    TemplateValues bare;
    bare.name = "song.mp3";
    const TemplateName unread = NameTemplate::parse("{artist}", error).render(bare);
    EXPECT_FALSE(unread.ok);
    EXPECT_EQ(unread.reason, "song.mp3 has no artist (not read)");
}

// at counts characters from 1, not bytes: the two-byte character before "{bad}" counts once, so
// the token starts at 3. Widths run from 1 to 18, and hash digit counts run up to the hash's
// length: 16 for xxh64, 64 for sha256.
TEST(NameTemplate, ABadTemplateSaysWhatAndWhere)
{
    const struct {
        const char* text;
        std::size_t at;
        const char* message;
    } cases[] = {
        {"{date}", 2, "unknown token \"date\" at character 2"},
        {"x{name", 2, "unclosed brace: the { at character 2 has no }"},
        {"x{name|upper", 2, "unclosed brace: the { at character 2 has no }"},
        {"{name.jpg", 1, "unclosed brace: the { at character 1 has no }"},
        {"{name.}", 6, "unexpected \".\" at character 6"},
        {"a}", 2, "a single } at character 2: write }} for a brace"},
        {"{}", 1, "empty token {} at character 1: write {{}} for braces"},
        {"{n:0}", 4, "bad width \"0\" at character 4: a number from 1 to 18"},
        {"{n:x}", 4, "bad width \"x\" at character 4: a number from 1 to 18"},
        {"{n:}", 4, "bad width \"\" at character 4: a number from 1 to 18"},
        {"{track:19}", 8, "bad width \"19\" at character 8: a number from 1 to 18"},
        {"{name:3}", 2, "\"name\" at character 2 takes no format or width"},
        {"{name|shout}", 7, "unknown filter \"shout\" at character 7: upper, lower, title, safe, nfc, nfd, ascii, kb, mb, gb, kib, mib, gib or s/REGEX/REPLACEMENT/"},
        {"{name|}", 7, "nothing after | at character 6: a filter (upper, lower, title, safe, nfc, nfd, ascii, kb, mb, gb, kib, mib, gib, s/REGEX/REPLACEMENT/) or a value"},
        {"{name|upper|modified}", 13, "the value \"modified\" at character 13 follows a filter: values come first, then filters"},
        {"{c|upper}", 3, "{c} at character 1 takes no format, width, alternative or filter"},
        {"{name|s/x/y}", 7, "the filter at character 7 is not closed: s/REGEX/REPLACEMENT/ (write \\/ for a slash)"},
        {"{name|s/x/y/q}", 13, "unknown flag \"q\" at character 13: g (every match) or i (any case)"},
        {"{name|s/(a/y/}", 11, "bad regular expression at character 11: missing closing parenthesis"},
        {"{name|s/a)/y/}", 10, "bad regular expression at character 10: unmatched closing parenthesis"},
        {"{name|s/(a)/$2/}", 13, "$2 at character 13: the regular expression has 1 group"},
        {"\xc3\xa9{bad}", 3, "unknown token \"bad\" at character 3"},
        // Date formats: strftime's conversions only, and none that puts a line break or a tab.
        {"{taken:%Y%Q}", 10, "unknown date conversion \"%Q\" at character 10: strftime's %Y %m %d %H %M %S %j %a %b %z ..."},
        {"{taken:%-5\xc3\xa9}", 8, "unknown date conversion \"%-5\xc3\xa9\" at character 8: strftime's %Y %m %d %H %M %S %j %a %b %z ..."},
        {"{modified:%d%n}", 13, "\"%n\" at character 13 puts a line break or a tab into the name"},
        {"{taken:%H%Z}", 10, "\"%Z\" at character 10: a date taken has an offset, no zone name (%z gives it)"},
        {"{today:%t}", 8, "\"%t\" at character 8 puts a line break or a tab into the name"},
        {"{taken:%Y%}", 10, "the date format ends in a lone % at character 10: write %% for a percent sign"},
        {"{hash}", 2, "{hash} at character 2 needs its algorithm: {hash:sha256} or {hash:xxh64}, {hash:sha256:8} for the first 8 digits"},
        {"{hash:md5}", 7, "unknown hash \"md5\" at character 7: sha256 or xxh64"},
        {"{hash:xxh64:17}", 13, "bad digit count \"17\" at character 13: a number from 1 to 16"},
        {"{hash:sha256:}", 14, "bad digit count \"\" at character 14: a number from 1 to 64"},
        {"{.}", 2, "unknown token \".\" at character 2"},
    };
    for (const auto& c : cases) {
        TemplateError error;
        const NameTemplate made = NameTemplate::parse(c.text, error);
        EXPECT_EQ(error.message, c.message) << c.text;
        EXPECT_EQ(error.at, c.at) << c.text;
        // A template that failed to parse renders no name either.
        EXPECT_FALSE(made.ok()) << c.text;
        Values values;
        EXPECT_FALSE(made.render(values.view()).ok) << c.text;
    }
}

TEST(NameTemplate, ANulInTheTemplateIsRefused)
{
    TemplateError error;
    EXPECT_FALSE(NameTemplate::parse(std::string("a\0b", 3), error).ok());
    EXPECT_EQ(error.message, "a NUL at character 2: no name can hold it");
}

// The s/// filter against Perl's own s/// on the same text: Unicode letters, digits and
// spaces in UTF mode, and what a global substitution does after an empty match.
TEST(NameTemplate, RegularExpressionsReplaceAsPerlDoes)
{
    // The test is skipped when perl cannot be run from that path.
    if (::access("/usr/bin/perl", X_OK) != 0)
        GTEST_SKIP() << "perl is not installed";
    const struct {
        const char* subject;
        const char* expression;  // s/REGEX/REPLACEMENT/FLAGS, in both languages
        const char* expected;
    } cases[] = {
        {"\xc3\x87" "a \xc3\xa9t\xc3\xa9", "s/(\\w+)/<$1>/g", "<\xc3\x87" "a> <\xc3\xa9t\xc3\xa9>"},
        {"z", "s/z*?/X/g", "XXX"},
        {"aaa", "s/a*/X/g", "XX"},
        {"abc", "s/x*/-/g", "-a-b-c-"},
        {"ab", "s/(?=b)|a/X/g", "XXb"},
        {"Stra\xc3\x9f" "e 12", "s/\\b(\\w)/[$1]/g", "[S]tra\xc3\x9f" "e [1]2"},
        {"a1\xd9\xa3", "s/\\d/#/g", "a##"},
        {"h\xc3\xa9llo w\xc3\xb6rld", "s/[[:alpha:]]+/W/g", "W W"},
        {"x\xc2\xa0y", "s/\\s/_/g", "x_y"},
        {"\xc3\x89MILE", "s/\xc3\xa9/e/i", "eMILE"},
        {"abc", "s/b*/-/g", "-a--c-"},
        {"", "s/^/X/", "X"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.expression);
        test::ProgramCall perl;
        perl.program = "/usr/bin/perl";
        // -CSA treats the arguments and the output as UTF-8, and -Mutf8 makes the script's
        // literals UTF-8, so \w, \d and \s see Unicode; the subject is passed as the argument
        // after the script.
        perl.arguments = {"-CSA", "-Mutf8", "-e",
                          std::string("my $s = shift; $s =~ ") + c.expression + "; print $s;", c.subject};
        perl.timeout_ms = 10000;
        const test::ProgramResult theirs = test::run_program(perl);
        ASSERT_TRUE(theirs.finished) << theirs.err;
        ASSERT_EQ(theirs.exit_code, 0) << theirs.err;
        EXPECT_EQ(theirs.out, c.expected);
        Values values;
        values.tags.title = c.subject;
        const TemplateName ours = render(std::string("{title|") + c.expression + "}", values);
        if (*c.subject == '\0') {
            EXPECT_FALSE(ours.ok);  // an empty title is none: the filter never runs
            continue;
        }
        ASSERT_TRUE(ours.ok) << ours.reason;
        // The filter must give, byte for byte, what perl printed.
        EXPECT_EQ(ours.text, theirs.out);
    }
}

// Parses once and renders each file with the same template.
std::vector<TemplateName> render_all(const std::string& text, const std::vector<Values>& files)
{
    TemplateError error;
    const NameTemplate made = NameTemplate::parse(text, error);
    EXPECT_EQ(error.message, "");
    std::vector<TemplateName> names;
    for (const Values& file : files)
        names.push_back(made.render(file.view()));
    return names;
}

// A failed name shows as its reason in parentheses, so one vector comparison checks names and
// failures together.
std::vector<std::string> texts(const std::vector<TemplateName>& names)
{
    std::vector<std::string> result;
    for (const TemplateName& name : names)
        result.push_back(name.ok ? name.text : "(" + name.reason + ")");
    return result;
}

// Seconds 0,0,1,0,0,1: the first file at each time keeps the bare name, and later ones take -1, -2
// in file order. The file with no date takes no counter, so the fourth file is 100000-2 and the
// last is 100001-1.
TEST(NameTemplate, ABurstInOneSecondStaysApart)
{
    std::vector<Values> files(6);
    const int seconds[] = {0, 0, 1, 0, 0, 1};
    for (std::size_t i = 0; i < files.size(); ++i) {
        files[i].name = "IMG_000" + std::to_string(i) + ".JPG";
        files[i].taken = taken_at(local(2026, 7, 1, 10, 0, seconds[i]));
    }
    files[4].taken.outcome = MediaRead::None;
    std::vector<TemplateName> names = render_all("{taken:%H%M%S}{c}.{ext|lower}", files);
    // false means names that differ only in case are different names, as the next test shows by
    // setting it to true.
    give_counters(names, false);
    EXPECT_EQ(texts(names), (std::vector<std::string>{"100000.jpg", "100000-1.jpg", "100001.jpg", "100000-2.jpg",
                                                      "(IMG_0004.JPG has no date taken)", "100001-1.jpg"}));
}

TEST(NameTemplate, TheCounterSkipsNamesOtherFilesAreGiven)
{
    // b's name with {c} empty is a's name with its first counter: c must not take it.
    std::vector<Values> files(3);
    files[0].name = "x.txt";
    files[1].name = "x-1.txt";
    files[2].name = "x.txt";
    std::vector<TemplateName> names = render_all("{name}{c}", files);
    give_counters(names, false);
    // The third file, "x" again, skips "x-1" because that is the second file's name.
    EXPECT_EQ(texts(names), (std::vector<std::string>{"x", "x-1", "x-2"}));

    // Counters in two places, and names that differ only in case on a volume that ignores it.
    files[0].name = "Song.mp3";
    files[1].name = "song.mp3";
    files[2].name = "SONG.mp3";
    names = render_all("{c}{name}{c}", files);
    // Copied before counters are given, so same_case starts from the same unnumbered names.
    std::vector<TemplateName> same_case = names;
    give_counters(names, true);
    // With true the three case variants collide; both {c} places take the same counter, so the
    // second name is "-1song-1".
    EXPECT_EQ(texts(names), (std::vector<std::string>{"Song", "-1song-1", "-2SONG-2"}));
    give_counters(same_case, false);
    EXPECT_EQ(texts(same_case), (std::vector<std::string>{"Song", "song", "SONG"}));

    // Without {c} names that are alike stay alike: the later ones fail as taken names do.
    names = render_all("{ext}", files);
    give_counters(names, false);
    EXPECT_EQ(texts(names), (std::vector<std::string>{"mp3", "mp3", "mp3"}));
}

// A plan keeps its names in one block: the counters it gives are those of the names one by
// one, and a name that grows or shrinks leaves the others as they were.
TEST(NameTemplate, APlansNamesInOneBlockTakeTheSameCounters)
{
    std::vector<Values> files(5);
    const char* names_now[] = {"Song.mp3", "song.mp3", "x.txt", "x-1.txt", "x.txt"};
    for (std::size_t i = 0; i < files.size(); ++i)
        files[i].name = names_now[i];
    files[3].taken.outcome = MediaRead::None;
    for (const char* text : {"{name}{c}", "{c}{name}{c}", "{ext}{c}", "{taken:%H%M%S}{c}.x"}) {
        for (const bool ignores_case : {false, true}) {
            std::vector<TemplateName> one_by_one = render_all(text, files);
            PlannedNames planned;
            for (const TemplateName& name : one_by_one)
                planned.push_back(name);
            // Names already taken but given to no file here; the counters must skip them.
            const std::vector<std::string_view> held = {"x.txt", "song-1"};
            give_counters(one_by_one, ignores_case, held);
            // The plan's form takes the number of held names and a function that returns each one
            // by its index.
            give_counters(planned, ignores_case, held.size(), [&held](std::size_t e) { return held[e]; }, nullptr,
                          nullptr);
            ASSERT_EQ(planned.size(), one_by_one.size());
            for (std::size_t i = 0; i < one_by_one.size(); ++i) {
                EXPECT_EQ(planned[i].ok, one_by_one[i].ok) << text << " " << i;
                // A failed entry of the plan keeps no text.
                EXPECT_EQ(planned[i].text, one_by_one[i].ok ? one_by_one[i].text : "") << text << " " << i;
                EXPECT_EQ(planned[i].reason, one_by_one[i].reason) << text << " " << i;
                EXPECT_EQ(planned[i].sources, one_by_one[i].sources) << text << " " << i;
            }
        }
    }

    // Entries grow, shrink and are replaced in any order; each must keep only its own text.
    PlannedNames planned;
    TemplateName name;
    name.ok = true;
    for (const char* text : {"aaaa", "bbbb", "cccc"}) {
        name.text = text;
        planned.push_back(name);
    }
    planned.set_text(1, "BBBBBBBBBB");
    planned.set_text(0, "a");
    name.ok = false;
    name.text.clear();
    name.reason = "c.jpg has no date taken";
    planned.set(2, name);
    planned.set_text(1, "bb");
    EXPECT_EQ(planned[0].text, "a");
    EXPECT_EQ(planned[1].text, "bb");
    EXPECT_FALSE(planned[2].ok);
    EXPECT_EQ(planned[2].text, "");
    EXPECT_EQ(planned[2].reason, "c.jpg has no date taken");
    EXPECT_EQ(planned.copy(1).text, "bb");
}

TEST(NameTemplate, RendersOnSeveralThreadsAsOnOne)
{
    TemplateError error;
    // ICU's transliteration too, which one thread at a time may use.
    const NameTemplate made = NameTemplate::parse("{name|s/(\\d+)/<$1>/g|upper}-{taken:%j}{c}_{name|nfd|ascii}", error);
    ASSERT_EQ(error.message, "");
    std::vector<Values> files(200);
    for (std::size_t i = 0; i < files.size(); ++i) {
        // Each name holds two numbers and an accented letter, so every filter in the template has
        // work to do.
        files[i].name = "img " + std::to_string(i) + " caf\xc3\xa9 " + std::to_string(i * 7) + ".jpg";
        files[i].taken = taken_at(local(2026, 1 + static_cast<int>(i % 12), 1, 0, 0, 0));
    }
    // Expected names come from a single thread first; then six threads render every file 20 times
    // and must match them.
    std::vector<std::string> expected;
    for (const Values& file : files)
        expected.push_back(made.render(file.view()).text);
    // Each thread writes only its own row of seen, so the threads share only the template and the
    // files, which they just read.
    std::vector<std::vector<std::string>> seen(6, std::vector<std::string>(files.size()));
    std::vector<std::thread> threads;
    for (std::size_t t = 0; t < seen.size(); ++t)
        threads.emplace_back([&, t] {
            for (int round = 0; round < 20; ++round)
                for (std::size_t i = 0; i < files.size(); ++i)
                    seen[t][i] = made.render(files[i].view()).text;
        });
    for (std::thread& thread : threads)
        thread.join();
    for (const auto& one : seen)
        EXPECT_EQ(one, expected);
    // No counters were given, so kCounterMark stays where {c} stands. For file 12, both digit runs
    // are wrapped and upper-cased, %j is 001 because 12 % 12 gives month 1 and the date is the
    // first of January, and nfd|ascii drops the accent, giving "cafe".
    EXPECT_EQ(expected[12], std::string("IMG <12> CAF\xc3\x89 <84>-001") + kCounterMark + "_img 12 cafe 84");
}

// Photos and songs are written to disk and read back: the CR2 has only DateTimeDigitized yet still
// gives a date taken, and the TIF, which has no date, fails.
TEST(NameTemplate, RealFilesGiveTheirValues)
{
    test::TestDir dir;
    test::write_photo(dir / "IMG_0001.JPG", test::PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}});
    test::write_photo(dir / "IMG_0002.CR2", test::PhotoKind::Cr2, {{"Exif.Photo.DateTimeDigitized", "2026:07:01 10:00:00"}});
    test::write_photo(dir / "IMG_0003.TIF", test::PhotoKind::Tiff, {});
    test::write_audio(dir / "01.flac", test::AudioKind::Flac,
                      {{"ARTIST", "AC/DC"}, {"TRACKNUMBER", "4"}, {"TITLE", "T.N.T."}});
    test::write_audio(dir / "02.mp3", test::AudioKind::Mp3, {{"ARTIST", "Can"}, {"TRACKNUMBER", "12/13"}});

    TemplateError error;
    const NameTemplate photos = NameTemplate::parse("{taken:%Y%m%d_%H%M%S}{c}", error);
    // {title|s/^/ - /} puts " - " before the title and requires a title, so the mp3 without one
    // gets no name.
    const NameTemplate songs = NameTemplate::parse("{artist} - {track:2}{title|s/^/ - /}.{ext}", error);
    std::vector<TemplateName> photo_names;
    for (const char* name : {"IMG_0001.JPG", "IMG_0002.CR2", "IMG_0003.TIF"}) {
        // The view points at this local date, which lives until the end of the pass.
        const PhotoDate date = read_photo_date(dir / name);
        TemplateValues values;
        values.name = name;
        values.taken = &date;
        photo_names.push_back(photos.render(values));
    }
    give_counters(photo_names, false);
    EXPECT_EQ(texts(photo_names), (std::vector<std::string>{"20260701_100000", "20260701_100000-1",
                                                            "(IMG_0003.TIF has no date taken)"}));
    std::vector<std::string> song_names;
    for (const char* name : {"01.flac", "02.mp3"}) {
        const AudioTags tags = read_audio_tags(dir / name);
        TemplateValues values;
        values.name = name;
        values.tags = &tags;
        const TemplateName made = songs.render(values);
        song_names.push_back(made.ok ? made.text : made.reason);
    }
    // The flac's "AC/DC" becomes "AC_DC", and its "T.N.T." meets ".flac" with two dots.
    EXPECT_EQ(song_names, (std::vector<std::string>{"AC_DC - 04 - T.N.T..flac", "02.mp3 has no title"}));
}

} // namespace
} // namespace nimbrel
