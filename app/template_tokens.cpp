/*
 * Holds the one table of template tokens and filters, and builds from it, each only once on first
 * use, the page's four lines of links, their shown text and each token's worked example.
 * template_token_lines groups the table by page_line and template_token_line_text joins each
 * group, so both keep the table's order. make_template_example parses a token's example template,
 * renders it for a few sample files through the template engine itself, then lets give_counters
 * settle the counters across all the names. The sample dates, tags and camera values are fixed, so
 * among the values set here only {today} differs from run to run.
 */
#include "template_tokens.h"

#include "engine/template/name_template.h"

#include <cstdint>
#include <ctime>

namespace nimbrel {

namespace {

using Sample = TemplateSample;

// Builds a local calendar time from everyday numbers: tm_year counts from 1900 and tm_mon from
// zero, so 2026, 7, 2 becomes tm_year 126, tm_mon 6, tm_mday 2.
std::tm local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    // -1 lets mktime itself decide whether daylight saving applies on that date, so the given hour
    // is kept as local wall-clock time.
    time.tm_isdst = -1;
    std::mktime(&time); // fills in the day of the week and of the year
    return time;
}

// The current moment as local calendar time; localtime_r writes into the caller's struct rather
// than a shared static one.
std::tm now()
{
    const std::time_t seconds = std::time(nullptr);
    std::tm today{};
    localtime_r(&seconds, &today);
    return today;
}

// The files the examples are made from, as a rename process would read them.
struct SampleFile {
    std::string name;
    PhotoDate taken;
    AudioTags tags;
    MediaValues media;
    bool has_media = false;
    std::tm modified{};
    std::int64_t size = -1;
    std::string sha256, xxh64;
    FileSystem volume;
};

// Songs give a single file. Photo stops after the first photo, while Burst gets both, with the
// same date taken, so the examples for {n} and {c} have two names to tell apart.
std::vector<SampleFile> sample_files(Sample sample)
{
    // One fixed modification time for every sample keeps {modified} examples the same on each run.
    const std::tm modified = local_time(2026, 7, 2, 18, 30, 5);
    if (sample == Sample::Song || sample == Sample::SongOnCard || sample == Sample::CopiedSong) {
        SampleFile song;
        song.name = "blue hour.mp3";
        song.modified = modified;
        song.tags.outcome = MediaRead::Value;
        song.tags.artist = "The Quiet Lakes";
        song.tags.albumartist = "Various Artists";
        song.tags.album = "Northern Lights";
        song.tags.title = "Blue Hour";
        song.tags.genre = "Folk";
        song.tags.track = 7;
        song.tags.disc = 1;
        song.tags.year = 2019;
        song.tags.duration = 245.4;
        song.size = 5'873'412;
        // The title holds characters that FAT refuses, and the volume is marked Fat, so the |safe
        // example has something to replace.
        if (sample == Sample::SongOnCard) {
            song.name = "track07.mp3";
            song.tags.title = "AC/DC: Live?";
            song.volume.kind = FileSystemKind::Fat;
        } else if (sample == Sample::CopiedSong) {
            // "Ça été" as another system wrote the name: C and a combining cedilla, e and a
            // combining acute accent; its title tag composed, "Déjà vu".
            song.name = "C\u0327a e\u0301te\u0301.mp3";
            // With the name decomposed and the title composed, both {name|nfc} and {title|nfd}
            // have something to change.
            song.tags.title = "D\u00e9j\u00e0 vu";
        }
        return {song};
    }
    std::vector<SampleFile> photos;
    // Both photos get identical values apart from their names, so a Burst template built only from
    // dates and tags renders the same text twice.
    for (const char* name : {"IMG_0042.JPG", "IMG_0043.JPG"}) {
        if (sample == Sample::Photo && !photos.empty())
            break;
        SampleFile photo;
        photo.name = name;
        photo.has_media = true;
        photo.modified = modified;
        photo.taken.outcome = MediaRead::Value;
        photo.taken.taken = local_time(2026, 7, 1, 10, 0, 0);
        // The camera's offset from UTC (OffsetTimeOriginal): %z gives it.
        photo.taken.taken.tm_isdst = 0;
        // Set after mktime has run, so that the offset shown by %z is two hours east of UTC
        // whatever the machine's own time zone is.
        photo.taken.taken.tm_gmtoff = 2 * 3600;
        photo.taken.source = "DateTimeOriginal";
        photo.media.make = "Canon";
        photo.media.model = "Canon EOS 80D";
        photo.media.lens = "EF-S18-55mm";
        photo.media.iso = 400;
        photo.media.focal_length = 35;
        photo.media.width = 6000;
        photo.media.height = 4000;
        photo.media.has_position = true;
        photo.media.latitude = 48.85837;
        photo.media.longitude = 2.29448;
        photo.size = 6'412'300;
        photo.sha256 = "3f1c9b0e7a52d4c8e61f0b9a27d3c5e4b8a9f60172d3e4c5b6a7980f1e2d3c4b";
        photo.xxh64 = "9f3a2c7e51b04d86";
        photos.push_back(photo);
    }
    return photos;
}

} // namespace

// Built once, on the first call. Entries list shown, meaning, example, sample, page_line and
// joined in that order; an entry that stops early takes the defaults, the Photo sample and
// kHelpOnly, so only entries with a page line appear as links. The table's order is both the
// help's order and the order of the links within each line.
const std::vector<TemplateToken>& template_tokens()
{
    static const std::vector<TemplateToken> tokens = {
        {"{name}", "the name without its extension", "{name}_old{.ext}", Sample::Photo, 0},
        {"{.ext}", "the dot and the extension; empty when there is none, so that {name}{.ext} never ends in a dot",
         "{taken:%Y%m%d}{.ext}", Sample::Photo, 0, true},
        {"{ext}", "the extension, without its dot", "{name}.{ext|lower}"},
        {"{folder}", "the name of the file's folder", "{folder}_{name}.{ext}", Sample::Photo},
        {"{n:3}", "the running number in the order of the names, at least 3 digits (1 to 18); {n}: as many as it has",
         "holiday_{n:3}.{ext}", Sample::Burst, 0},
        {"{c}",
         "a counter for files that would get the same name, or one the folder holds already: empty, then -1, -2 ...",
         "{taken:%Y%m%d_%H%M%S}{c}.{ext}", Sample::Burst, 0},
        {"{taken:%Y%m%d}",
         "the date the photo or video was taken (EXIF, a video's creation date), in the strftime format after the "
         "colon; without one as 2026-07-01_100000",
         "{taken:%Y%m%d}_{name}.{ext}", Sample::Photo, 0},
        {"{taken:%z}", "in a date taken's format: its offset from UTC where the file gives one, else nothing",
         "{taken:%Y%m%d_%H%M%S%z}.{ext}"},
        {"{taken|modified}",
         "the first of the values the file has: a file without a date taken gets its modification time",
         "{taken|modified} {name}.{ext}", Sample::Song},
        {"{modified}", "the file's modification time; a format after a colon, as for {taken}",
         "{name}_{modified}.{ext}", Sample::Photo, 0},
        {"{today}", "the day of the run; a format after a colon, as for {taken}", "{today:%Y-%m-%d} {name}.{ext}"},
        {"{make}", "the camera's make", "{make}_{name}.{ext}", Sample::Photo, 1},
        {"{model}", "the camera's model", "{model}_{n:3}.{ext}", Sample::Photo, 1},
        {"{lens}", "the lens", "{name}_{lens}.{ext}", Sample::Photo, 1},
        {"{iso}", "the ISO speed", "{name}_ISO{iso}.{ext}", Sample::Photo, 1},
        {"{focal}", "the focal length in millimetres", "{name}_{focal}mm.{ext}", Sample::Photo, 1},
        {"{width}", "the width in pixels, of a photo or a video", "{name}_{width}x{height}.{ext}", Sample::Photo, 1},
        {"{height}", "the height in pixels", "{name}_{width}x{height}.{ext}"},
        {"{lat}", "the GPS latitude in degrees, south negative", "{name}_{lat}_{lon}.{ext}", Sample::Photo, 1},
        {"{lon}", "the GPS longitude in degrees, west negative", "{name}_{lat}_{lon}.{ext}"},
        {"{artist}", "the song's artist tag", "{artist} - {title}.{ext}", Sample::Song, 2},
        {"{albumartist}", "the song's album artist tag", "{albumartist} - {album}.{ext}", Sample::Song},
        {"{album}", "the song's album tag", "{album} {track:2}.{ext}", Sample::Song, 2},
        {"{title}", "the song's title tag", "{track:2} {title}.{ext}", Sample::Song, 2},
        {"{track:2}", "the track number, at least 2 digits; {track}: as many as it has", "{track:2} {title}.{ext}",
         Sample::Song, 2},
        {"{disc}", "the disc number", "{disc}-{track:2} {title}.{ext}", Sample::Song},
        {"{year}", "the year of the song's date tag", "{year} {album}.{ext}", Sample::Song},
        {"{genre}", "the song's genre tag", "{genre} - {artist}.{ext}", Sample::Song},
        {"{duration}", "a song's or a video's length in whole seconds", "{title} {duration}s.{ext}", Sample::Song, 2},
        {"|upper", "a filter after the value: every letter upper case", "{name|upper}.{ext}", Sample::Song, 3},
        {"|lower", "every letter lower case", "{name|lower}.{ext|lower}", Sample::Photo, 3},
        {"|title", "the first letter of each word upper case", "{name|title}.{ext}", Sample::Song, 3},
        {"|s/RE/NEW/",
         "replaces the first match of a regular expression; $1 is its first group, a g after the last / replaces "
         "every match, an i ignores case",
         "{name|s/^IMG_(\\d+)/photo-$1/}.{ext}", Sample::Photo, 3},
        {"|safe",
         "what the folder's volume refuses in a name (FAT, exFAT, NTFS, Windows shares) becomes _, dots and blanks "
         "at the end go; elsewhere nothing changes",
         "{title|safe}.{ext}", Sample::SongOnCard},
        {"|nfc", "the composed Unicode form, as names made here have it", "{name|nfc}.{ext}", Sample::CopiedSong},
        {"|nfd", "the decomposed Unicode form: a letter and its combining accent", "{title|nfd}.{ext}",
         Sample::CopiedSong},
        {"|ascii", "Latin letters without accents, from any script; what has no such form becomes _",
         "{name|ascii}.{ext}", Sample::CopiedSong},
        {"{size}", "the file's size in bytes", "{name}_{size}.{ext}"},
        {"{size|mb}", "the size in MB (1000 x 1000 bytes), one decimal", "{name}_{size|mb}MB.{ext}", Sample::Photo, 3},
        {"|kb", "a number of bytes in kB (1000 bytes)", "{name}_{size|kb}kB.{ext}"},
        {"|gb", "a number of bytes in GB (1000 x 1000 x 1000 bytes)", "{name}_{size|gb}GB.{ext}"},
        {"|kib", "a number of bytes in KiB (1024 bytes)", "{name}_{size|kib}KiB.{ext}"},
        {"|mib", "a number of bytes in MiB (1024 x 1024 bytes)", "{name}_{size|mib}MiB.{ext}"},
        {"|gib", "a number of bytes in GiB (1024 x 1024 x 1024 bytes)", "{name}_{size|gib}GiB.{ext}"},
        {"{hash:xxh64}", "the file's xxHash in 16 hex digits; {hash:xxh64:N}: the first N", "{hash:xxh64}.{ext}",
         Sample::Photo, 3},
        {"{hash:sha256:8}", "the file's SHA-256, its first 8 hex digits; without :8 all 64",
         "{name}_{hash:sha256:8}.{ext}"},
    };
    return tokens;
}

// Sorts the tokens into the page's lines by page_line; at() throws std::out_of_range for a
// page_line of kTemplateTokenLines or more, so a wrong line number fails on the first call rather
// than going unnoticed.
const std::vector<TemplateTokenLine>& template_token_lines()
{
    // The lambda runs once to fill the static, and only after template_tokens' own static is
    // ready, since it calls it.
    static const std::vector<TemplateTokenLine> lines = [] {
        std::vector<TemplateTokenLine> made(kTemplateTokenLines);
        for (const TemplateToken& token : template_tokens())
            if (token.page_line != kHelpOnly)
                made.at(static_cast<std::size_t>(token.page_line)).tokens.push_back(token);
        return made;
    }();
    return lines;
}

// The texts of all lines are joined once and kept, so the returned view stays valid; a line of
// kTemplateTokenLines or more throws std::out_of_range.
std::string_view template_token_line_text(std::size_t line)
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const TemplateTokenLine& tokens : template_token_lines()) {
            std::string text;
            for (const TemplateToken& token : tokens.tokens)
                text += (text.empty() || token.joined ? "" : " ") + std::string(token.shown);
            made.push_back(text);
        }
        return made;
    }();
    return texts.at(line);
}

// On a parse error the example carries only the error message and no files; otherwise it has one
// entry for each sample file, in sample order.
TemplateExample make_template_example(const TemplateToken& token)
{
    TemplateExample example;
    TemplateError error;
    const NameTemplate parsed = NameTemplate::parse(token.example, error);
    if (!parsed.ok()) {
        example.error = error.message;
        return example;
    }
    const std::vector<SampleFile> files = sample_files(token.sample);
    const std::tm today = now();
    std::vector<TemplateName> names;
    // Every sample shares the folder 100CANON, so {folder} examples come out the same for all of
    // them.
    for (std::size_t i = 0; i < files.size(); ++i) {
        TemplateValues values;
        values.name = files[i].name;
        values.folder = "100CANON";
        // The running number starts at 1, so the two Burst photos get 1 and 2.
        values.number = static_cast<long long>(i) + 1;
        values.modified = files[i].modified;
        values.today = today;
        // Pointers into files, which outlives every render call below, so what they point to stays
        // valid.
        values.taken = &files[i].taken;
        values.tags = &files[i].tags;
        // Songs leave has_media false, so the renderer gets no media values for them at all.
        values.media = files[i].has_media ? &files[i].media : nullptr;
        values.volume = &files[i].volume;
        values.size = files[i].size;
        values.sha256 = files[i].sha256;
        values.xxh64 = files[i].xxh64;
        names.push_back(parsed.render(values));
    }
    // Counters are settled only after every name has been rendered, because {c} depends on which
    // names in the whole set would be the same.
    give_counters(names, false);
    for (std::size_t i = 0; i < files.size(); ++i)
        example.files.push_back({files[i].name, names[i].ok ? names[i].text : std::string(), names[i].reason});
    return example;
}

} // namespace nimbrel
