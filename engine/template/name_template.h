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
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Stands for {c} in a name until its counter is given: no name may hold a NUL, and a
// template cannot (a value's NUL becomes '_').
inline constexpr char kCounterMark = '\0';

// Widths of {n:W} and {track:W}.
inline constexpr int kMinTemplateWidth = 1;
inline constexpr int kMaxTemplateWidth = 18;
// The longest template, in characters, that the field takes (typed or from an argument
// string): longer than a page's other fields, since regular expressions need room.
inline constexpr int kTemplateChars = 2048;
// The date format of {taken}, {modified} and {today} when none is given.
inline constexpr const char* kDefaultDateFormat = "%Y-%m-%d_%H%M%S";

// What a template reads from the files, so the caller reads nothing more.
enum TemplateNeed : unsigned {
    kNeedsNothing = 0,
    kNeedsPhotoDate = 1u << 0,  // a photo's or a video's date taken
    kNeedsAudioTags = 1u << 1,
    kNeedsModified = 1u << 2,
    kNeedsCamera = 1u << 3,    // make, model, lens, ISO, focal length
    kNeedsPixels = 1u << 4,    // width, height
    kNeedsPosition = 1u << 5,  // GPS latitude, longitude
    kNeedsDuration = 1u << 6,  // a video's or a song's
    kNeedsSize = 1u << 7,
    kNeedsSha256 = 1u << 8,
    kNeedsXxh64 = 1u << 9,
};
// What of a photo or a video the media read gives.
inline constexpr unsigned kMediaNeeds = kNeedsPhotoDate | kNeedsCamera | kNeedsPixels | kNeedsPosition;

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
    kValueMake = 1u << 14,
    kValueModel = 1u << 15,
    kValueLens = 1u << 16,
    kValueWidth = 1u << 17,
    kValueHeight = 1u << 18,
    kValueIso = 1u << 19,
    kValueFocal = 1u << 20,
    kValueDuration = 1u << 21,
    kValueSize = 1u << 22,
    kValueHash = 1u << 23,
    kValueLatitude = 1u << 24,
    kValueLongitude = 1u << 25,
};
inline constexpr unsigned kTagValues = kValueArtist | kValueAlbumArtist | kValueAlbum | kValueTitle | kValueTrack |
                                       kValueDisc | kValueYear | kValueGenre;
// A photo's or a video's own values beside its date, as the note names them.
inline constexpr unsigned kMediaValues = kValueMake | kValueModel | kValueLens | kValueWidth | kValueHeight |
                                         kValueIso | kValueFocal | kValueDuration | kValueLatitude | kValueLongitude;
// The word for a value in reasons and notes: "date taken", "album artist", "name".
const char* template_value_word(TemplateValue value);

// Where the values of one name came from, for the preview's note.
struct ValueSources {
    // The values read from the file that the name is made of, and any value taken in place
    // of one the file lacked (TemplateValue bits).
    unsigned used = 0;
    // The values the file lacked where a field's later alternative was taken.
    unsigned missing = 0;
    // The entry that gave the date taken ("EXIF DateTimeOriginal", "QuickTime CreateDate
    // (UTC)"); null when none did.
    const char* taken_from = nullptr;
    // The camera clock's correction applied to the date taken ("+1:00:00 for Canon EOS
    // 80D"); null when none was.
    const char* corrected = nullptr;
    // A file that travels with another takes its new stem: what of it ("the stem of its
    // RAW file"); null for a file alone.
    const char* with = nullptr;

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
    std::string_view folder;    // the name of the folder that holds it
    long long number = 1;       // {n}
    std::tm modified{};         // local time
    std::tm today{};            // local time
    const PhotoDate* taken = nullptr;
    const AudioTags* tags = nullptr;
    const FileSystem* volume = nullptr;  // what |safe makes names for; null: a Linux volume
    // The photo's or video's values beside its date (kMediaNeeds but the date), or null.
    const MediaValues* media = nullptr;
    std::int64_t size = -1;             // bytes; negative: not read
    std::string_view sha256, xxh64;     // hex digits; empty: not read (`hash_reason` says why)
    std::string_view hash_reason;
    const char* corrected = nullptr;    // the clock correction in the date taken, for the note
};

// A rendered name, or why the file gets none ("IMG_0001.JPG has no date taken").
struct TemplateName {
    bool ok = false;
    // The name; where a {c} stands, kCounterMark (a byte no name holds) until
    // give_counters puts the counter there.
    std::string text;
    ValueSources sources;
    std::string reason;

    bool has_counter() const { return text.find(kCounterMark) != std::string::npos; }
};

// The names of a whole plan, one per file, in one block: each name's text (or, where the
// file gets none, the reason) lies in one string, and a name keeps 12 bytes beside it, its
// sources one of the few distinct ones. A plan of 100 000 photos keeps some 3 MB where as
// many TemplateNames took 14.
class PlannedNames {
public:
    struct Name {
        bool ok;
        std::string_view text;    // empty where the file gets no name
        std::string_view reason;  // why it gets none
        const ValueSources& sources;
        bool has_counter() const { return text.find(kCounterMark) != std::string_view::npos; }
    };

    // Room for `names` names of `bytes` bytes in all.
    void reserve(std::size_t names, std::size_t bytes);
    std::size_t size() const { return slots_.size(); }
    bool empty() const { return slots_.empty(); }
    void push_back(const TemplateName& name);
    // Name `i` replaced; views of the names taken before may no longer hold.
    void set(std::size_t i, const TemplateName& name);
    // Name `i`'s text replaced (it gets a name).
    void set_text(std::size_t i, std::string_view text);
    Name operator[](std::size_t i) const;
    TemplateName copy(std::size_t i) const;

private:
    struct Slot {
        std::uint32_t start = 0;
        std::uint32_t size = 0;     // kFailed set where the text is the reason
        std::uint32_t sources = 0;  // in sources_
    };
    static constexpr std::uint32_t kFailed = 0x80000000u;
    std::uint32_t put(std::string_view text, std::uint32_t start, std::uint32_t room);
    std::uint32_t sources_of(const ValueSources& sources);

    std::string bytes_;
    std::vector<Slot> slots_;
    std::vector<ValueSources> sources_;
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
// with {c} empty, later files that would get the same name get -1, -2..., skipping any
// name another file of the run is given and any name `held` (the folder's entries) holds
// but the file's own (`current[i]`, the name the file has now). `ignores_case`: names
// equal but for a-z/A-Z are the same name (FAT, exFAT). Names of templates without {c}
// stay as they are. `units`, when given, ties files together (a set of a RAW, its JPEG
// and its sidecar): unit[i] is the index of the file whose counter file i takes, and a
// counter is given to that file only when every name of its unit is free.
void give_counters(std::vector<TemplateName>& names, bool ignores_case,
                   const std::vector<std::string_view>& held = {}, const std::vector<std::string>* current = nullptr,
                   const std::vector<std::size_t>* units = nullptr);
// The same for a plan's names, the folder's `held_count` entries given by index.
void give_counters(PlannedNames& names, bool ignores_case, std::size_t held_count,
                   const std::function<std::string_view(std::size_t)>& held, const std::vector<std::string>* current,
                   const std::vector<std::size_t>* units);

// The tokens and filters in a few lines, for --help.
std::string template_help();

} // namespace nimbrel
