#include "template_tokens.h"

#include "engine/template/name_template.h"

#include <ctime>

namespace nimbrel {

namespace {

using Sample = TemplateSample;

std::tm local_time(int year, int month, int day, int hour, int minute, int second)
{
    std::tm time{};
    time.tm_year = year - 1900;
    time.tm_mon = month - 1;
    time.tm_mday = day;
    time.tm_hour = hour;
    time.tm_min = minute;
    time.tm_sec = second;
    time.tm_isdst = -1;
    std::mktime(&time); // fills in the day of the week and of the year
    return time;
}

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
    std::tm modified;
};

std::vector<SampleFile> sample_files(Sample sample)
{
    const std::tm modified = local_time(2026, 7, 2, 18, 30, 5);
    if (sample == Sample::Song) {
        SampleFile song{"blue hour.mp3", {}, {}, modified};
        song.tags.outcome = MediaRead::Value;
        song.tags.artist = "The Quiet Lakes";
        song.tags.albumartist = "Various Artists";
        song.tags.album = "Northern Lights";
        song.tags.title = "Blue Hour";
        song.tags.genre = "Folk";
        song.tags.track = 7;
        song.tags.disc = 1;
        song.tags.year = 2019;
        return {song};
    }
    std::vector<SampleFile> photos;
    for (const char* name : {"IMG_0042.JPG", "IMG_0043.JPG"}) {
        if (sample == Sample::Photo && !photos.empty())
            break;
        SampleFile photo{name, {}, {}, modified};
        photo.taken.outcome = MediaRead::Value;
        photo.taken.taken = local_time(2026, 7, 1, 10, 0, 0);
        photo.taken.source = "DateTimeOriginal";
        photos.push_back(photo);
    }
    return photos;
}

} // namespace

const std::vector<TemplateTokenLine>& template_token_lines()
{
    static const std::vector<TemplateTokenLine> lines = {
        {"",
         {
             {"{name}", "the name without its extension", "{name}_old.{ext}"},
             {"{ext}", "the extension, without its dot", "{name}.{ext|lower}"},
             {"{n:3}", "the running number in the order of the names, at least 3 digits (1 to 18)",
              "holiday_{n:3}.{ext}", Sample::Burst},
             {"{c}", "a counter for files that would get the same name: empty, then -1, -2 ...",
              "{taken:%Y%m%d_%H%M%S}{c}.{ext}", Sample::Burst},
             {"{taken:%Y%m%d}", "the date the photo was taken (EXIF), in the strftime format after the colon",
              "{taken:%Y%m%d}_{name}.{ext}"},
             {"{modified}", "the file's modification time; without a format as 2026-07-02_183005",
              "{name}_{modified}.{ext}"},
         }},
        {"",
         {
             {"{today}", "the day of the run; a format after a colon, as for {taken}", "{today:%Y-%m-%d} {name}.{ext}"},
             {"{artist}", "the song's artist tag", "{artist} - {title}.{ext}", Sample::Song},
             {"{albumartist}", "the song's album artist tag", "{albumartist} - {album}.{ext}", Sample::Song},
             {"{album}", "the song's album tag", "{album} {track:2}.{ext}", Sample::Song},
             {"{title}", "the song's title tag", "{track:2} {title}.{ext}", Sample::Song},
         }},
        {"",
         {
             {"{track:2}", "the track number, at least 2 digits", "{track:2} {title}.{ext}", Sample::Song},
             {"{disc}", "the disc number", "{disc}-{track:2} {title}.{ext}", Sample::Song},
             {"{year}", "the year of the song's date tag", "{year} {album}.{ext}", Sample::Song},
             {"{genre}", "the song's genre tag", "{genre} - {artist}.{ext}", Sample::Song},
             {"{taken|modified}",
              "the first of the values the file has: a file without a date taken gets its modification time",
              "{taken|modified} {name}.{ext}", Sample::Song},
         }},
        {"filters: ",
         {
             {"{name|upper}", "a filter after |: every letter upper case", "{name|upper}.{ext}", Sample::Song},
             {"|lower", "every letter lower case", "{name|lower}.{ext|lower}"},
             {"|title", "the first letter of each word upper case", "{name|title}.{ext}", Sample::Song},
             {"|s/REGEX/NEW/",
              "replaces the first match of a regular expression; $1 is its first group, "
              "a g after the last / replaces every match",
              "{name|s/^IMG_(\\d+)/photo-$1/}.{ext}"},
         }},
    };
    return lines;
}

std::string_view template_token_line_text(std::size_t line)
{
    static const std::vector<std::string> texts = [] {
        std::vector<std::string> made;
        for (const TemplateTokenLine& tokens : template_token_lines()) {
            std::string text(tokens.lead);
            for (const TemplateToken& token : tokens.tokens)
                text += (text.empty() || text.back() == ' ' ? "" : " ") + std::string(token.shown);
            made.push_back(text);
        }
        return made;
    }();
    return texts.at(line);
}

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
    for (std::size_t i = 0; i < files.size(); ++i) {
        TemplateValues values;
        values.name = files[i].name;
        values.number = static_cast<long long>(i) + 1;
        values.modified = files[i].modified;
        values.today = today;
        values.taken = &files[i].taken;
        values.tags = &files[i].tags;
        names.push_back(parsed.render(values));
    }
    give_counters(names, false);
    for (std::size_t i = 0; i < files.size(); ++i)
        example.files.push_back({files[i].name, names[i].ok ? names[i].text : std::string(), names[i].reason});
    return example;
}

} // namespace nimbrel
