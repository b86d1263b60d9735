#pragma once
// The Template page's language: a template, parsed once, makes each file's whole new name
// from what the file holds (its name, its modification time, the date a photo was taken,
// a song's tags) and its running number. doc/template.md describes the language.
// Pure: the values are read by the caller; rendering touches no file and may run on
// several threads at once.
#include "platform/file_system.h"
#include "platform/media_values.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Widths of {n:W} and {track:W}.
inline constexpr int kMinTemplateWidth = 1;
inline constexpr int kMaxTemplateWidth = 18;
// The date format of {taken}, {modified} and {today} when none is given.
inline constexpr const char* kDefaultDateFormat = "%Y-%m-%d_%H%M%S";

// What a template reads from the files, so the caller reads nothing more.
enum TemplateNeed : unsigned {
    kNeedsNothing = 0,
    kNeedsPhotoDate = 1u << 0,
    kNeedsAudioTags = 1u << 1,
    kNeedsModified = 1u << 2,
};

// The values of the language, as bits, for saying where a name's values came from.
enum TemplateValue : unsigned {
    kValueName = 1u << 0,
    kValueExt = 1u << 1,
    kValueNumber = 1u << 2,
    kValueTaken = 1u << 3,
    kValueModified = 1u << 4,
    kValueToday = 1u << 5,
    kValueArtist = 1u << 6,
    kValueAlbumArtist = 1u << 7,
    kValueAlbum = 1u << 8,
    kValueTitle = 1u << 9,
    kValueTrack = 1u << 10,
    kValueDisc = 1u << 11,
    kValueYear = 1u << 12,
    kValueGenre = 1u << 13,
};
inline constexpr unsigned kTagValues = kValueArtist | kValueAlbumArtist | kValueAlbum | kValueTitle | kValueTrack |
                                       kValueDisc | kValueYear | kValueGenre;
// The word for a value in reasons and notes: "date taken", "album artist", "name".
const char* template_value_word(TemplateValue value);

// Where the values of one name came from, for the preview's note.
struct ValueSources {
    // The values read from the file that the name is made of, and any value taken in place
    // of one the file lacked (TemplateValue bits).
    unsigned used = 0;
    // The values the file lacked where a field's later alternative was taken.
    unsigned missing = 0;
    // The photo's entry that gave the date taken ("DateTimeOriginal"); null when none did.
    const char* taken_from = nullptr;

    bool operator==(const ValueSources& other) const;
    bool operator!=(const ValueSources& other) const { return !(*this == other); }
};

// A bad template: the message says what and where ("unknown token \"date\" at character 5").
struct TemplateError {
    std::size_t at = 0;  // character of the template, from 1; 0 when there is no error
    std::string message;
};

// One file's values. The photo date and the tags are only looked at when the template
// needs them (`needs()`); null there means not read, and counts as a failed read.
struct TemplateValues {
    std::string_view name;      // the file's current name
    long long number = 1;       // {n}
    std::tm modified{};         // local time
    std::tm today{};            // local time
    const PhotoDate* taken = nullptr;
    const AudioTags* tags = nullptr;
    const FileSystem* volume = nullptr;  // what |safe makes names for; null: a Linux volume
};

// A rendered name, or why the file gets none ("IMG_0001.JPG has no date taken").
struct TemplateName {
    bool ok = false;
    std::string text;                     // with every {c} empty
    std::vector<std::size_t> counter_at;  // byte offsets in `text` where a {c} stands
    ValueSources sources;
    std::string reason;
};

class NameTemplate {
public:
    struct Piece;  // a literal text, a field or the counter

    NameTemplate();
    ~NameTemplate();
    NameTemplate(const NameTemplate&);
    NameTemplate& operator=(const NameTemplate&);

    // The template parsed; `error` is set (and the template makes no name) when it is bad.
    static NameTemplate parse(std::string_view text, TemplateError& error);

    // Parsed without error: a bad template makes no name.
    bool ok() const { return ok_; }
    unsigned needs() const { return needs_; }
    bool has_counter() const { return has_counter_; }
    TemplateName render(const TemplateValues& values) const;

private:
    std::vector<Piece> pieces_;
    unsigned needs_ = kNeedsNothing;
    bool has_counter_ = false;
    bool ok_ = false;
};

// Gives each name its counter, in the order given: the first file given a name keeps it
// with {c} empty, later files that would get the same name get -1, -2... (skipping any
// name another file of the run is given). `ignores_case`: names equal but for a-z/A-Z
// are the same name (FAT, exFAT). Names of templates without {c} stay as they are.
void give_counters(std::vector<TemplateName>& names, bool ignores_case);

} // namespace nimbrel
