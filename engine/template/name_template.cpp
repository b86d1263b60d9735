/*
 * Turns a naming template of literal text and {token} fields into pieces, makes one file's name
 * from them, and then settles the {c} counters of a whole plan. Parser reads the text once, making
 * each field a list of alternative values and a chain of filters (case, units, ICU forms,
 * volume-safe, PCRE2 s///), and parse ORs together what those values need read. render takes,
 * field by field, the first alternative the file has, runs its filters and leaves kCounterMark
 * where {c} stood. give_counters then puts "" or "-k" at those marks. PlannedNames keeps many
 * names in one byte buffer.
 */
#include "engine/template/name_template.h"

#include "engine/name_rules.h"
#include "engine/template/text_filters.h"
#include "engine/volume_rules.h"
#include "platform/ascii.h"
#include "platform/regex_library.h"
#include "platform/utf8.h"

#include <algorithm>
#include <charconv>
#include <clocale>
#include <cstring>
#include <functional>
#include <cwctype>
#include <locale.h>
#include <unordered_map>
#include <unordered_set>
#include <wctype.h>

namespace nimbrel {

namespace {

// There is one kind per row of kTokens; value_text switches on it to find the file's text.
enum class ValueKind {
    Name, Ext, DotExt, Folder, Number, Taken, Modified, Today, Artist, AlbumArtist, Album, Title, Track, Disc, Year, Genre,
    Make, Model, Lens, Width, Height, Iso, Focal, Duration, Size, Hash, Latitude, Longitude
};
// What may follow a token's ':'. None refuses anything, Width takes 1 to 3 digits, Format a
// strftime format, and Hash an algorithm and a digit count.
enum class Argument { None, Width, Format, Hash };

// The tokens of the language: one row each.
struct Token {
    const char* name;
    ValueKind kind;
    Argument argument;
    // Bits of what must be read for the value. parse ORs them into needs_, and a kNeedsNothing
    // value is noted as used only when it is taken as a fallback.
    unsigned need;
    // The value's bit in ValueSources' used and missing, and the key that template_value_word
    // looks up.
    TemplateValue value;
    const char* word;  // "IMG_0001.JPG has no <word>"; the note's word for the value
    bool always;       // every file has the value: no alternative after it is reached
};

// find_token takes the first row whose name matches exactly, and template_help lists the rows in
// this order. ".ext" is reachable because field lets a name begin with a dot.
constexpr Token kTokens[] = {
    {"name", ValueKind::Name, Argument::None, kNeedsNothing, kValueName, "name", true},
    {"ext", ValueKind::Ext, Argument::None, kNeedsNothing, kValueExt, "extension", true},
    {".ext", ValueKind::DotExt, Argument::None, kNeedsNothing, kValueExt, "extension", true},
    {"folder", ValueKind::Folder, Argument::None, kNeedsNothing, kValueName, "folder", true},
    {"n", ValueKind::Number, Argument::Width, kNeedsNothing, kValueNumber, "number", true},
    {"taken", ValueKind::Taken, Argument::Format, kNeedsPhotoDate, kValueTaken, "date taken", false},
    {"modified", ValueKind::Modified, Argument::Format, kNeedsModified, kValueModified, "modification time", true},
    {"today", ValueKind::Today, Argument::Format, kNeedsNothing, kValueToday, "today", true},
    {"artist", ValueKind::Artist, Argument::None, kNeedsAudioTags, kValueArtist, "artist", false},
    {"albumartist", ValueKind::AlbumArtist, Argument::None, kNeedsAudioTags, kValueAlbumArtist, "album artist", false},
    {"album", ValueKind::Album, Argument::None, kNeedsAudioTags, kValueAlbum, "album", false},
    {"title", ValueKind::Title, Argument::None, kNeedsAudioTags, kValueTitle, "title", false},
    {"track", ValueKind::Track, Argument::Width, kNeedsAudioTags, kValueTrack, "track number", false},
    {"disc", ValueKind::Disc, Argument::None, kNeedsAudioTags, kValueDisc, "disc number", false},
    {"year", ValueKind::Year, Argument::None, kNeedsAudioTags, kValueYear, "year", false},
    {"genre", ValueKind::Genre, Argument::None, kNeedsAudioTags, kValueGenre, "genre", false},
    {"make", ValueKind::Make, Argument::None, kNeedsCamera, kValueMake, "camera make", false},
    {"model", ValueKind::Model, Argument::None, kNeedsCamera, kValueModel, "camera model", false},
    {"lens", ValueKind::Lens, Argument::None, kNeedsCamera, kValueLens, "lens", false},
    {"width", ValueKind::Width, Argument::None, kNeedsPixels, kValueWidth, "width", false},
    {"height", ValueKind::Height, Argument::None, kNeedsPixels, kValueHeight, "height", false},
    {"iso", ValueKind::Iso, Argument::None, kNeedsCamera, kValueIso, "ISO", false},
    {"focal", ValueKind::Focal, Argument::None, kNeedsCamera, kValueFocal, "focal length", false},
    {"duration", ValueKind::Duration, Argument::None, kNeedsDuration, kValueDuration, "duration", false},
    {"size", ValueKind::Size, Argument::None, kNeedsSize, kValueSize, "size", true},
    {"hash", ValueKind::Hash, Argument::Hash, kNeedsNothing, kValueHash, "hash", false},
    {"lat", ValueKind::Latitude, Argument::None, kNeedsPosition, kValueLatitude, "GPS latitude", false},
    {"lon", ValueKind::Longitude, Argument::None, kNeedsPosition, kValueLongitude, "GPS longitude", false},
};
// {hash:ALG[:N]}: the algorithms, each read when a template names it.
struct HashAlgorithm {
    const char* name;
    unsigned need;
    int digits;  // of the whole hash
};
// digits is the full hex length and the upper bound of N in {hash:ALG:N}: xxh64:16 is the whole
// hash, and xxh64:17 is refused.
constexpr HashAlgorithm kHashes[] = {{"sha256", kNeedsSha256, 64}, {"xxh64", kNeedsXxh64, 16}};
// {c} is no row of kTokens: field takes it apart and lets nothing follow it.
constexpr const char* kCounterToken = "c";

const Token* find_token(std::string_view name)
{
    for (const Token& token : kTokens)
        if (name == token.name)
            return &token;
    return nullptr;
}

enum class FilterKind { Upper, Lower, Title, Replace, Safe, Nfc, Nfd, Ascii, Unit };

// The filters named by a word; s/// is parsed apart. Another filter is one row here (and
// its case in `render`).
struct FilterName {
    const char* name;
    FilterKind kind;
    double unit = 0;  // Unit: the bytes of one unit
};
// Every filter word is tried before the tokens, so "title" after a '|' always means title case,
// never the title token as an alternative. kb, mb and gb count in powers of 1000, the i units in
// powers of 1024.
constexpr FilterName kFilters[] = {
    {"upper", FilterKind::Upper},
    {"lower", FilterKind::Lower},
    {"title", FilterKind::Title},
    {"safe", FilterKind::Safe},
    {"nfc", FilterKind::Nfc},
    {"nfd", FilterKind::Nfd},
    {"ascii", FilterKind::Ascii},
    {"kb", FilterKind::Unit, 1e3},
    {"mb", FilterKind::Unit, 1e6},
    {"gb", FilterKind::Unit, 1e9},
    {"kib", FilterKind::Unit, 1024.0},
    {"mib", FilterKind::Unit, 1024.0 * 1024},
    {"gib", FilterKind::Unit, 1024.0 * 1024 * 1024},
};
// "upper, lower, ... or s/REGEX/REPLACEMENT/": the filters' names, `last` before the s///.
std::string filter_names(const char* last)
{
    // Each name is appended with ", " and the last two bytes are cut, so with `last` " or " the
    // text ends "... gib or s/REGEX/REPLACEMENT/".
    std::string names;
    for (const FilterName& filter : kFilters)
        names.append(filter.name).append(", ");
    names.resize(names.size() - 2);
    return names + last + "s/REGEX/REPLACEMENT/";
}

// The filters through ICU.
bool text_filter(FilterKind kind, TextFilter& filter)
{
    // Only nfc, nfd and ascii go through apply_text_filter; false sends every other kind to
    // render's own cases.
    switch (kind) {
    case FilterKind::Nfc: filter = TextFilter::Nfc; return true;
    case FilterKind::Nfd: filter = TextFilter::Nfd; return true;
    case FilterKind::Ascii: filter = TextFilter::Ascii; return true;
    default: return false;
    }
}

// The characters of the case filters: a UTF-8 locale's case mapping, whatever locale the
// program runs in; only a-z and A-Z where the system has none.
locale_t case_locale()
{
    // Made once, on the first call, and kept for the program's life. C.UTF-8 gives case mapping
    // beyond ASCII, and "C" is the fallback where that locale is missing.
    static const locale_t locale = [] {
        locale_t made = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(0));
        return made ? made : newlocale(LC_CTYPE_MASK, "C", static_cast<locale_t>(0));
    }();
    return locale;
}

bool valid_utf8(std::string_view text)
{
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t size = utf8_char_size(text, pos);
        // A byte of 0x80 or more that utf8_char_size measures as one byte long starts no valid
        // sequence, and that is how the text is judged invalid.
        if (size == 1 && static_cast<unsigned char>(text[pos]) >= 0x80)
            return false;
        pos += size;
    }
    return true;
}

// Builds the code point from a sequence of `size` bytes by masking the lead byte's length bits and
// each continuation byte's top two bits. For C3 A9, (0x03 << 6) | 0x29 gives 0xE9; size 1 gives
// the byte itself.
char32_t decode(std::string_view text, std::size_t pos, std::size_t size)
{
    const auto b = [&](std::size_t i) { return static_cast<char32_t>(static_cast<unsigned char>(text[pos + i])); };
    switch (size) {
    case 2: return ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
    case 3: return ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
    case 4: return ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
    default: return b(0);
    }
}

void encode(char32_t c, std::string& out)
{
    // The inverse of decode, choosing 1 to 4 bytes by the code point's range: 0xE9 lies below
    // 0x800 and becomes the two bytes 0xC3 0xA9.
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// Upper, lower or title case, character by character; a byte that is no valid UTF-8
// stays as it is.
std::string change_case(std::string_view text, FilterKind kind)
{
    const locale_t locale = case_locale();
    std::string out;
    out.reserve(text.size());
    bool word_start = true;
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t size = utf8_char_size(text, pos);
        // An invalid byte is copied untouched and ends the word, so under title case the letter
        // after it is capitalised.
        if (size == 1 && static_cast<unsigned char>(text[pos]) >= 0x80) {
            out += text[pos];
            word_start = true;
            ++pos;
            continue;
        }
        const char32_t c = decode(text, pos, size);
        const auto wide = static_cast<wint_t>(c);
        wint_t mapped = wide;
        // Title upper-cases a word's first character and lower-cases the rest: "hELLO wORLD"
        // becomes "Hello World".
        if (kind == FilterKind::Upper || (kind == FilterKind::Title && word_start))
            mapped = towupper_l(wide, locale);
        else
            mapped = towlower_l(wide, locale);
        encode(static_cast<char32_t>(mapped), out);
        // An apostrophe keeps a word together: "Don't", "O'neil".
        const bool apostrophe = c == U'\'' || c == U'\u2019';
        // Word starts come from the character as read, not from its mapping. Any non-alphanumeric
        // character except an apostrophe begins a new word, so "jean-luc" titles as "Jean-Luc".
        word_start = !(iswalnum_l(wide, locale) || apostrophe);
        pos += size;
    }
    return out;
}

// Bytes a name cannot hold, or the working files cannot carry, coming from a value.
void make_name_safe(std::string& text)
{
    // Each such byte becomes '_', one for one, so the length never changes.
    for (char& c : text)
        if (c == '/' || c == '\0' || c == '\n' || c == '\r' || c == '\x1a')
            c = '_';
}

std::string format_time(const std::tm& time, const std::string& format)
{
    // An empty format means kDefaultDateFormat.
    const std::string& used = format.empty() ? std::string(kDefaultDateFormat) : format;
    std::string buffer(64, '\0');
    for (;;) {
        // strftime returns 0 when the buffer is too small, so the buffer grows fourfold through
        // 64, 256, 1024 and 4096 bytes, and at 4096 whatever came back is kept. A format whose
        // text is truly empty gives "" after those tries.
        const std::size_t n = std::strftime(buffer.data(), buffer.size(), used.c_str(), &time);
        if (n > 0 || buffer.size() >= 4096) {
            buffer.resize(n);
            return buffer;
        }
        buffer.resize(buffer.size() * 4);
    }
}

// A compiled expression exists only once the library is loaded.
struct CodeDeleter {
    void operator()(pcre2_code* code) const { regex_library().functions->code_free(code); }
};
using Code = std::unique_ptr<pcre2_code, CodeDeleter>;

// s/REGEX/REPLACEMENT/FLAGS, compiled once for valid UTF-8 texts (UTF mode) and once for
// the others (bytes).
struct Replacement {
    struct Part {
        std::string text;
        int group = -1;  // a capture's number instead of text
    };
    // Set by the parser once the library is loaded; apply calls every match function through it.
    const RegexFunctions* pcre = nullptr;
    Code utf;    // null when the expression itself is no valid UTF-8
    Code bytes;
    std::vector<Part> parts;
    // The g flag: every match is replaced, not only the first.
    bool global = false;

    bool apply(std::string_view subject, std::string& out, std::string& failure) const;
};

bool Replacement::apply(std::string_view subject, std::string& out, std::string& failure) const
{
    // The UTF-mode code is used only when it was compiled and the subject is valid UTF-8;
    // otherwise the byte code runs, so names that are not valid UTF-8 are still matched.
    const bool use_utf = utf && valid_utf8(subject);
    pcre2_code* code = use_utf ? utf.get() : bytes.get();
    // Match data is sized from the pattern's own capture count and freed by the library's function
    // when apply returns.
    std::unique_ptr<pcre2_match_data, void (*)(pcre2_match_data*)> data(
        pcre->match_data_create_from_pattern(code, nullptr), pcre->match_data_free);
    if (!data) {
        failure = "no memory for the regular expression";
        return false;
    }
    const auto* bytes_of = reinterpret_cast<PCRE2_SPTR>(subject.data());
    out.clear();
    std::size_t start = 0;  // where the next search starts
    std::size_t copied = 0;  // subject bytes already in `out`
    // The subject is checked above; the UTF mode need not check it again per match.
    const uint32_t options = use_utf ? PCRE2_NO_UTF_CHECK : 0;
    // After an empty match the next try at the same place must match something (Perl's
    // rule, and PCRE2's own substitution): `s/z*?/X/g` makes "z" into "XXX".
    bool after_empty = false;
    // start may equal the size, so an empty match at the very end is still tried.
    while (start <= subject.size()) {
        // Tracing s/z*?/X/g on "z": the empty match at 0 gives "X", the anchored retry matches "z"
        // for "XX", the empty match at 1 gives "XXX", and the retry at 1 finds nothing, so the
        // loop ends.
        const uint32_t tried = after_empty ? options | PCRE2_NOTEMPTY_ATSTART | PCRE2_ANCHORED : options;
        const int rc = pcre->match(code, bytes_of, subject.size(), start, tried, data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH && after_empty) {
            // Nothing but the empty match here: the character is kept, the search goes on after it.
            if (start >= subject.size())
                break;
            // In UTF mode the step is a whole character, so the next search never starts inside a
            // multibyte sequence. The skipped bytes are copied later, since copied does not move.
            start += use_utf ? utf8_char_size(subject, start) : 1;
            after_empty = false;
            continue;
        }
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        // Any other negative code is a matching failure, reported with PCRE2's own message.
        if (rc < 0) {
            PCRE2_UCHAR message[256];
            pcre->get_error_message(rc, message, sizeof message);
            failure = std::string("the regular expression failed: ") + reinterpret_cast<const char*>(message);
            return false;
        }
        const PCRE2_SIZE* ovector = pcre->get_ovector_pointer(data.get());
        const uint32_t pairs = pcre->get_ovector_count(data.get());
        // \K inside a lookaround (which this PCRE2 refuses to compile) could report a match
        // that starts after its end or before the text searched.
        if (ovector[0] > ovector[1] || ovector[0] < copied) {
            failure = "the regular expression matched backwards (\\K in a lookaround)";
            return false;
        }
        // Copies the unmatched bytes since the last match, then the replacement parts.
        out.append(subject.substr(copied, ovector[0] - copied));
        for (const Part& part : parts) {
            if (part.group < 0) {
                out += part.text;
            } else if (static_cast<uint32_t>(part.group) < pairs && ovector[2 * part.group] != PCRE2_UNSET) {
                out.append(subject.substr(ovector[2 * part.group], ovector[2 * part.group + 1] - ovector[2 * part.group]));
            }
        }
        copied = ovector[1];
        if (!global)
            break;
        // The next search starts at the match's end, and an empty match arms the anchored retry
        // above.
        after_empty = ovector[1] == ovector[0];
        start = ovector[1];
    }
    // The tail after the last match is copied; with no match at all, out is the whole subject.
    if (copied < subject.size())
        out.append(subject.substr(copied));
    return true;
}

struct Filter {
    FilterKind kind;
    // Shared, so copying a NameTemplate shares the compiled expressions instead of compiling them
    // again.
    std::shared_ptr<const Replacement> replacement;
    // Bytes per unit, copied from the filter's row; 0 for every kind but Unit.
    double unit = 0;
};

struct Value {
    const Token* token = nullptr;
    int width = 0;  // {n:W}, {track:W}; {hash:ALG:N}: N, 0 for every digit
    // The strftime format after ':'; empty means the default date format.
    std::string format;
    const HashAlgorithm* hash = nullptr;
};

// `value` with `places` decimals, whatever the locale ("4.2", "-0.12346").
std::string decimal(double value, int places)
{
    // std::to_chars ignores the locale, so the decimal point is always '.', and fixed notation
    // keeps large values out of exponent form.
    char out[64];
    const auto made = std::to_chars(out, out + sizeof out, value, std::chars_format::fixed, places);
    return std::string(out, made.ptr);
}

// A number of bytes in a unit, with one decimal ("2.4"); false when `text` is no number
// of bytes.
bool in_unit(std::string& text, double unit)
{
    // Only plain digits, at most 19 of them, are taken, so std::stoull never sees a sign or a
    // value beyond 64 bits. "2400000" with mb gives "2.4".
    if (text.empty() || text.size() > 19 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    text = decimal(static_cast<double>(std::stoull(text)) / unit, 1);
    return true;
}

// A 1-based character position for messages: the UTF-8 characters before `byte`, plus one. In "é{"
// the brace at byte 2 is character 2.
std::size_t char_at(std::string_view text, std::size_t byte) { return utf8_length(text.substr(0, byte)) + 1; }

} // namespace

struct NameTemplate::Piece {
    // Literal uses only literal, and Field uses values and filters. Counter uses neither and
    // renders as kCounterMark.
    enum class Kind { Literal, Field, Counter } kind = Kind::Literal;
    std::string literal;
    std::vector<Value> values;  // the first a file has is taken
    std::vector<Filter> filters;
};

NameTemplate::NameTemplate() = default;
NameTemplate::~NameTemplate() = default;
NameTemplate::NameTemplate(const NameTemplate&) = default;
NameTemplate& NameTemplate::operator=(const NameTemplate&) = default;

namespace {

class Parser {
public:
    // Reads t_ left to right from i_, the byte position. Every failure goes through fail, which
    // fills error_ and returns false.
    Parser(std::string_view text, TemplateError& error) : t_(text), error_(error) {}

    bool run(std::vector<NameTemplate::Piece>& pieces)
    {
        std::string literal;
        const auto flush = [&] {
            if (!literal.empty()) {
                NameTemplate::Piece piece;
                piece.literal = std::move(literal);
                pieces.push_back(std::move(piece));
                literal.clear();
            }
        };
        // Doubled braces are literal braces, and a single '}' outside a field is an error. A '{'
        // flushes the literal text so far, then starts a field.
        while (i_ < t_.size()) {
            const char c = t_[i_];
            if (c == '{' && peek(1) == '{') {
                literal += '{';
                i_ += 2;
            } else if (c == '}' && peek(1) == '}') {
                literal += '}';
                i_ += 2;
            } else if (c == '}') {
                return fail(i_, "a single } at character " + at(i_) + ": write }} for a brace");
            } else if (c == kCounterMark) {
                return fail(i_, "a NUL at character " + at(i_) + ": no name can hold it");
            } else if (c == '{') {
                flush();
                NameTemplate::Piece piece;
                if (!field(piece))
                    return false;
                pieces.push_back(std::move(piece));
            } else {
                literal += c;
                ++i_;
            }
        }
        // Whatever literal text follows the last field becomes the final piece.
        flush();
        return true;
    }

private:
    // Returns '\0' past the end, so look-ahead tests for '.', 's', '/' or braces fail there
    // instead of reading out of range.
    char peek(std::size_t ahead) const { return i_ + ahead < t_.size() ? t_[i_ + ahead] : '\0'; }
    std::string at(std::size_t byte) const { return std::to_string(char_at(t_, byte)); }

    bool fail(std::size_t byte, std::string message)
    {
        error_.at = char_at(t_, byte);
        error_.message = std::move(message);
        return false;
    }

    bool unclosed(std::size_t open) { return fail(open, "unclosed brace: the { at character " + at(open) + " has no }"); }

    // At a byte that cannot stand here: an unclosed brace when no } follows at all.
    bool unexpected(std::size_t open)
    {
        // When no '}' lies ahead, the real fault is the field's open brace, so that is reported
        // instead of the odd byte.
        if (i_ >= t_.size() || t_.find('}', i_) == std::string_view::npos)
            return unclosed(open);
        const std::size_t size = utf8_char_size(t_, i_);
        return fail(i_, "unexpected \"" + std::string(t_.substr(i_, size)) + "\" at character " + at(i_));
    }

    // strftime's conversions that make text a name can hold: %n and %t (a line break, a tab)
    // and conversions the C library does not know are refused, as is a lone % at the end.
    bool date_format(std::string_view format, std::size_t start, bool taken)
    {
        // The conversions accepted. Before the letter, flags from "_-0^#", a width and an E or O
        // modifier are skipped, so "%-d" and "%Ey" pass.
        constexpr std::string_view kConversions = "aAbBcCdDeFgGhHIjklmMpPrRsSTuUVwWxXyYzZ%";
        for (std::size_t k = 0; k < format.size(); ++k) {
            if (format[k] != '%')
                continue;
            const std::size_t at_percent = start + k;
            std::size_t c = k + 1;
            while (c < format.size() && std::string_view("_-0^#").find(format[c]) != std::string_view::npos)
                ++c;
            while (c < format.size() && format[c] >= '0' && format[c] <= '9')
                ++c;
            if (c < format.size() && (format[c] == 'E' || format[c] == 'O'))
                ++c;
            // Flags or a width with no conversion letter after them also count as a lone %.
            if (c >= format.size())
                return fail(at_percent, "the date format ends in a lone % at character " + at(at_percent)
                                            + ": write %% for a percent sign");
            // The conversion quoted in messages keeps the whole UTF-8 character after the flags.
            const std::string conversion =
                std::string(format.substr(k, c - k)) + std::string(format.substr(c, utf8_char_size(format, c)));
            if (format[c] == 'n' || format[c] == 't')
                return fail(at_percent, "\"" + conversion + "\" at character " + at(at_percent)
                                            + " puts a line break or a tab into the name");
            // A file gives its date's offset, never its zone's name.
            if (taken && format[c] == 'Z')
                return fail(at_percent, "\"" + conversion + "\" at character " + at(at_percent)
                                            + ": a date taken has an offset, no zone name (%z gives it)");
            if (kConversions.find(format[c]) == std::string_view::npos)
                return fail(at_percent, "unknown date conversion \"" + conversion + "\" at character "
                                            + at(at_percent) + ": strftime's %Y %m %d %H %M %S %j %a %b %z ...");
            // k jumps to the conversion letter, so "%%" is taken as one pair and its second %
            // never starts another conversion.
            k = c;
        }
        return true;
    }

    std::string_view word()
    {
        const std::size_t start = i_;
        // Only ASCII letters count: digits, '_' and anything else end a token or filter name.
        while (i_ < t_.size() && ((t_[i_] >= 'a' && t_[i_] <= 'z') || (t_[i_] >= 'A' && t_[i_] <= 'Z')))
            ++i_;
        return t_.substr(start, i_ - start);
    }

    // `token` and its ":argument", if any.
    bool value(const Token* token, std::size_t where, std::vector<Value>& values)
    {
        Value value;
        value.token = token;
        if (peek(0) == ':') {
            const std::size_t start = ++i_;
            // The argument runs to the next '|' or '}', so a date format cannot hold either.
            while (i_ < t_.size() && t_[i_] != '|' && t_[i_] != '}')
                ++i_;
            const std::string_view argument = t_.substr(start, i_ - start);
            if (token->argument == Argument::None)
                return fail(where, "\"" + std::string(token->name) + "\" at character " + at(where)
                                       + " takes no format or width");
            // Format and Hash arguments are checked by their own helpers. The remaining kind,
            // Width, takes 1 to 3 digits within kMinTemplateWidth..kMaxTemplateWidth.
            if (token->argument == Argument::Format) {
                if (!date_format(argument, start, token->kind == ValueKind::Taken))
                    return false;
                value.format.assign(argument);
            } else if (token->argument == Argument::Hash) {
                if (!hash_argument(argument, start, value))
                    return false;
            } else {
                long width = 0;
                bool digits = !argument.empty() && argument.size() <= 3;
                for (char c : argument) {
                    digits = digits && c >= '0' && c <= '9';
                    width = width * 10 + (c - '0');
                }
                if (!digits || width < kMinTemplateWidth || width > kMaxTemplateWidth)
                    return fail(start, "bad width \"" + std::string(argument) + "\" at character " + at(start)
                                           + ": a number from " + std::to_string(kMinTemplateWidth) + " to "
                                           + std::to_string(kMaxTemplateWidth));
                value.width = static_cast<int>(width);
            }
        }
        // {hash} with no argument leaves hash null, which is refused because render needs to know
        // which digest to use.
        if (token->argument == Argument::Hash && !value.hash)
            return fail(where, "{hash} at character " + at(where) + " needs its algorithm: {hash:sha256} or {hash:xxh64}, "
                               "{hash:sha256:8} for the first 8 digits");
        values.push_back(std::move(value));
        return true;
    }

    // "sha256", "xxh64:8": the algorithm and how many of its hex digits (all by default).
    bool hash_argument(std::string_view argument, std::size_t start, Value& value)
    {
        // The name is everything before the first ':', and the digit count is everything after it.
        const std::size_t colon = argument.find(':');
        const std::string_view name = argument.substr(0, colon);
        for (const HashAlgorithm& hash : kHashes)
            if (name == hash.name)
                value.hash = &hash;
        if (!value.hash)
            return fail(start, "unknown hash \"" + std::string(name) + "\" at character " + at(start)
                                   + ": sha256 or xxh64");
        if (colon == std::string_view::npos)
            return true;
        const std::string_view digits = argument.substr(colon + 1);
        int count = 0;
        // One or two digits, from 1 to the algorithm's length: sha256:8 keeps 8 digits, and
        // xxh64:20 is refused as past 16.
        bool ok = !digits.empty() && digits.size() <= 2;
        for (char c : digits) {
            ok = ok && c >= '0' && c <= '9';
            count = count * 10 + (c - '0');
        }
        if (!ok || count < 1 || count > value.hash->digits)
            return fail(start + colon + 1, "bad digit count \"" + std::string(digits) + "\" at character "
                                               + at(start + colon + 1) + ": a number from 1 to "
                                               + std::to_string(value.hash->digits));
        value.width = count;
        return true;
    }

    bool field(NameTemplate::Piece& piece)
    {
        // open remembers the '{' so that an unclosed field is reported where it began.
        const std::size_t open = i_++;
        const std::size_t name_at = i_;
        // {.ext}: the dot goes with the extension.
        if (peek(0) == '.')
            ++i_;
        // word stops at the first non-letter, so "{n:3}" leaves i_ on ':' with the name "n".
        word();
        const std::string_view name = t_.substr(name_at, i_ - name_at);
        if (name.empty()) {
            if (peek(0) == '}')
                return fail(open, "empty token {} at character " + at(open) + ": write {{}} for braces");
            return unexpected(open);
        }
        // {c} must close at once; reaching the end of the text there is an unclosed brace.
        if (name == kCounterToken) {
            if (peek(0) != '}')
                return i_ >= t_.size() ? unclosed(open)
                                       : fail(i_, "{c} at character " + at(open)
                                                      + " takes no format, width, alternative or filter");
            ++i_;
            piece.kind = NameTemplate::Piece::Kind::Counter;
            return true;
        }
        const Token* token = find_token(name);
        if (!token)
            return fail(name_at, "unknown token \"" + std::string(name) + "\" at character " + at(name_at));
        piece.kind = NameTemplate::Piece::Kind::Field;
        if (!value(token, name_at, piece.values))
            return false;
        // After the first value, each '|' brings a replacement filter, a named filter or an
        // alternative value, until '}' ends the field.
        for (;;) {
            if (i_ >= t_.size())
                return unclosed(open);
            if (t_[i_] == '}') {
                ++i_;
                return true;
            }
            if (t_[i_] != '|')
                return unexpected(open);
            ++i_;
            const std::size_t part_at = i_;
            // "s/" always starts a replacement, since no token or filter is named "s".
            if (peek(0) == 's' && peek(1) == '/') {
                if (!replacement(piece.filters, open))
                    return false;
                continue;
            }
            const std::string_view part = word();
            if (part.empty()) {
                if (i_ >= t_.size())
                    return unclosed(open);
                return fail(part_at, "nothing after | at character " + at(part_at - 1)
                                         + ": a filter (" + filter_names(", ") + ") or a value");
            }
            bool is_filter = false;
            for (const FilterName& filter : kFilters) {
                if (part == filter.name) {
                    TextFilter through_icu;
                    // The ICU filters are checked for availability here, so a template that cannot
                    // work fails when parsed, not file by file.
                    if (text_filter(filter.kind, through_icu)) {
                        if (const std::string why = text_filters_unavailable(); !why.empty())
                            return fail(part_at, "the filter at character " + at(part_at) + " cannot work: " + why);
                    }
                    piece.filters.push_back({filter.kind, nullptr, filter.unit});
                    is_filter = true;
                }
            }
            if (is_filter)
                continue;
            // A word that is no filter may still be another token, taken as an alternative value.
            const Token* alternative = find_token(part);
            if (!alternative)
                return fail(part_at, "unknown filter \"" + std::string(part) + "\" at character " + at(part_at)
                                         + ": " + filter_names(" or "));
            // An alternative after a filter is refused: a field's values come before all its
            // filters.
            if (!piece.filters.empty())
                return fail(part_at, "the value \"" + std::string(part) + "\" at character " + at(part_at)
                                         + " follows a filter: values come first, then filters");
            if (!value(alternative, part_at, piece.values))
                return false;
        }
    }

    // Up to the next '/' not escaped by a backslash; false at the end of the template.
    bool delimited(std::size_t& end)
    {
        // A backslash skips the character after it, so "\/" does not end the part. The escape
        // itself stays in the text for the compiler or the replacement loop.
        while (i_ < t_.size() && t_[i_] != '/') {
            if (t_[i_] == '\\' && i_ + 1 < t_.size())
                ++i_;
            ++i_;
        }
        end = i_;
        return i_ < t_.size();
    }

    bool replacement(std::vector<Filter>& filters, std::size_t open)
    {
        // filter_at is the 's'; the regex and the replacement each end at an unescaped '/'.
        const std::size_t filter_at = i_;
        i_ += 2;  // "s/"
        const std::size_t regex_at = i_;
        std::size_t regex_end = 0, with_end = 0;
        const std::string shape = ": s/REGEX/REPLACEMENT/ (write \\/ for a slash)";
        if (!delimited(regex_end))
            return fail(filter_at, "the filter at character " + at(filter_at) + " is not closed" + shape);
        ++i_;
        const std::size_t with_at = i_;
        if (!delimited(with_end))
            return fail(filter_at, "the filter at character " + at(filter_at) + " is not closed" + shape);
        ++i_;
        auto made = std::make_shared<Replacement>();
        uint32_t options = 0;
        // Flags follow the last '/' up to '|' or '}': g sets global and i sets caseless. Any other
        // flag is refused, or reported as an unclosed brace when no '}' follows.
        while (i_ < t_.size() && t_[i_] != '|' && t_[i_] != '}') {
            if (t_[i_] == 'g')
                made->global = true;
            else if (t_[i_] == 'i')
                options |= PCRE2_CASELESS;
            else
                return i_ < t_.size() && t_.find('}', i_) != std::string_view::npos
                           ? fail(i_, "unknown flag \"" + std::string(t_.substr(i_, utf8_char_size(t_, i_)))
                                          + "\" at character " + at(i_) + ": g (every match) or i (any case)")
                           : unclosed(open);
            ++i_;
        }

        const RegexLibrary& library = regex_library();
        // Without the loaded library no s/// filter can work, and the template fails with the
        // library's reason.
        if (!library.functions)
            return fail(filter_at, "the filter at character " + at(filter_at) + " cannot work: " + library.reason);
        const RegexFunctions& pcre = *library.functions;
        made->pcre = &pcre;
        const std::string_view regex = t_.substr(regex_at, regex_end - regex_at);
        int code = 0;
        PCRE2_SIZE offset = 0;
        const auto* pattern = reinterpret_cast<PCRE2_SPTR>(regex.data());
        // The byte-mode code is always compiled, and its error offset, clamped to the regex,
        // points the message at the bad character. A UTF-mode copy is compiled only for a regex
        // that is valid UTF-8; when that compile fails, utf stays null and apply uses the byte
        // code.
        made->bytes.reset(pcre.compile(pattern, regex.size(), options, &code, &offset, nullptr));
        if (!made->bytes) {
            PCRE2_UCHAR message[256];
            pcre.get_error_message(code, message, sizeof message);
            const std::size_t where = regex_at + std::min<std::size_t>(offset, regex.size());
            return fail(where, "bad regular expression at character " + at(where) + ": "
                                   + reinterpret_cast<const char*>(message));
        }
        // In UTF mode \w, \d, \b and the POSIX classes take Unicode's letters and digits, as Perl does.
        if (valid_utf8(regex))
            made->utf.reset(pcre.compile(pattern, regex.size(), options | PCRE2_UTF | PCRE2_UCP, &code, &offset, nullptr));
        uint32_t groups = 0;
        // The capture count of the byte-mode code bounds the $N references checked below.
        pcre.pattern_info(made->bytes.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
        // The JIT result is not checked: PCRE2 matches with its interpreter when a pattern has no
        // JIT code.
        for (pcre2_code* compiled : {made->bytes.get(), made->utf.get()})
            if (compiled)
                pcre.jit_compile(compiled, PCRE2_JIT_COMPLETE);

        // The replacement: $1..$9 (and $0, the whole match), $$ a dollar, \/ a slash, \\ a
        // backslash.
        std::string text;
        const auto flush = [&] {
            if (!text.empty())
                made->parts.push_back({std::move(text), -1});
            text.clear();
        };
        for (std::size_t k = with_at; k < with_end; ++k) {
            const char c = t_[k];
            const char next = k + 1 < with_end ? t_[k + 1] : '\0';
            if (c == '\\' && (next == '/' || next == '\\')) {
                text += next;
                ++k;
            } else if (c == '$' && next == '$') {
                text += '$';
                ++k;
            } else if (c == '$' && next >= '0' && next <= '9') {
                // One digit only: "$12" is group 1 followed by the text "2".
                const int group = next - '0';
                // A reference past the expression's groups is refused at parse time; $0, the whole
                // match, always passes.
                if (static_cast<uint32_t>(group) > groups)
                    return fail(k, "$" + std::to_string(group) + " at character " + at(k)
                                       + ": the regular expression has " + std::to_string(groups)
                                       + (groups == 1 ? " group" : " groups"));
                // Pending literal text is pushed first, so the parts keep their written order.
                flush();
                made->parts.push_back({{}, group});
                ++k;
            } else {
                text += c;
            }
        }
        flush();
        filters.push_back({FilterKind::Replace, std::move(made)});
        return true;
    }

    std::string_view t_;
    TemplateError& error_;
    std::size_t i_ = 0;
};

// Whether the photo's or video's values were read; `failure` says why not.
bool media_read(const TemplateValues& values, std::string& failure)
{
    // No media block means the file was never read for these values; a failed read gives its
    // reason.
    if (!values.media) {
        failure = "not read";
        return false;
    }
    if (values.media->outcome == MediaRead::Failed) {
        failure = values.media->reason;
        return false;
    }
    return true;
}

bool media_text(const TemplateValues& values, std::string MediaValues::*member, std::string& out,
                std::string& failure)
{
    // An empty member counts as missing. failure stays as the caller left it when the read itself
    // worked.
    if (!media_read(values, failure) || (values.media->*member).empty())
        return false;
    out = values.media->*member;
    return true;
}

// The text of one value for one file; false (with the read's failure, if any) when the
// file has none.
bool value_text(const Value& value, const TemplateValues& values, std::string& out, std::string& failure)
{
    // A failed read sets failure even when a text came back; render looks at failure only when no
    // alternative gave a value.
    const auto tag = [&](const std::string& text) {
        if (!values.tags) {
            failure = "not read";
            return false;
        }
        if (values.tags->outcome == MediaRead::Failed)
            failure = values.tags->reason;
        if (text.empty())
            return false;
        out = text;
        return true;
    };
    const auto tag_number = [&](unsigned number, int width) {
        // Zero counts as no number, and a width of 0 is passed on as 1.
        return tag(number ? number_text(number, width ? width : 1) : std::string());
    };
    switch (value.token->kind) {
    case ValueKind::Name:
        out.assign(stem_of(values.name));
        return true;
    case ValueKind::Folder:
        out.assign(values.folder);
        return true;
    case ValueKind::Ext:
    case ValueKind::DotExt: {
        // With a stem of length s, {ext} takes the name from s+1 (past the dot) and {.ext} from s.
        // A name that is all stem gives "" for both.
        const std::size_t stem = stem_of(values.name).size();
        const std::size_t from = value.token->kind == ValueKind::Ext ? stem + 1 : stem;
        out.assign(stem < values.name.size() ? values.name.substr(from) : std::string_view());
        return true;
    }
    case ValueKind::Number:
        // The file's number in the plan, through number_text with {n:W}'s width, or 1 when none
        // was given.
        out = number_text(values.number, value.width ? value.width : 1);
        return true;
    case ValueKind::Taken:
        if (!values.taken) {
            failure = "not read";
            return false;
        }
        // Only a read that found a date gives one; any other outcome passes its reason on.
        if (values.taken->outcome != MediaRead::Value) {
            failure = values.taken->reason;
            return false;
        }
        out = format_time(values.taken->taken, value.format);
        return true;
    case ValueKind::Modified:
        out = format_time(values.modified, value.format);
        return true;
    case ValueKind::Today:
        out = format_time(values.today, value.format);
        return true;
    case ValueKind::Artist: return tag(values.tags ? values.tags->artist : std::string());
    case ValueKind::AlbumArtist: return tag(values.tags ? values.tags->albumartist : std::string());
    case ValueKind::Album: return tag(values.tags ? values.tags->album : std::string());
    case ValueKind::Title: return tag(values.tags ? values.tags->title : std::string());
    case ValueKind::Genre: return tag(values.tags ? values.tags->genre : std::string());
    case ValueKind::Track: return tag_number(values.tags ? values.tags->track : 0, value.width);
    case ValueKind::Disc: return tag_number(values.tags ? values.tags->disc : 0, 0);
    case ValueKind::Year: return tag_number(values.tags ? values.tags->year : 0, 0);
    case ValueKind::Make: return media_text(values, &MediaValues::make, out, failure);
    case ValueKind::Model: return media_text(values, &MediaValues::model, out, failure);
    case ValueKind::Lens: return media_text(values, &MediaValues::lens, out, failure);
    case ValueKind::Width:
    case ValueKind::Height:
    case ValueKind::Iso: {
        if (!media_read(values, failure))
            return false;
        // Zero means the file lacks the value, so it counts as missing.
        const unsigned number = value.token->kind == ValueKind::Width    ? values.media->width
                                : value.token->kind == ValueKind::Height ? values.media->height
                                                                         : values.media->iso;
        out = number ? std::to_string(number) : std::string();
        return number != 0;
    }
    case ValueKind::Focal:
        if (!media_read(values, failure) || values.media->focal_length <= 0)
            return false;
        // One decimal, with a trailing ".0" dropped: 35.0 gives "35", and 5.6 stays "5.6".
        out = decimal(values.media->focal_length, 1);
        if (out.size() > 2 && out.compare(out.size() - 2, 2, ".0") == 0)
            out.resize(out.size() - 2);
        return true;
    case ValueKind::Duration: {
        // A video's (from its container) or a song's (from its stream), in whole seconds.
        const double seconds = values.media && values.media->duration >= 0 ? values.media->duration
                               : values.tags && values.tags->duration >= 0 ? values.tags->duration
                                                                          : -1;
        // The reason comes from the failed read, media first. When neither was read it is "not
        // read"; a read that worked but held no duration leaves no reason.
        if (seconds < 0) {
            if (values.media && values.media->outcome == MediaRead::Failed)
                failure = values.media->reason;
            else if (values.tags && values.tags->outcome == MediaRead::Failed)
                failure = values.tags->reason;
            else if (!values.media && !values.tags)
                failure = "not read";
            return false;
        }
        // Seconds are rounded half up: 12.5 gives "13" and 12.4 gives "12".
        out = std::to_string(static_cast<long long>(seconds + 0.5));
        return true;
    }
    case ValueKind::Size:
        // A negative size marks one that was not read.
        if (values.size < 0) {
            failure = "not read";
            return false;
        }
        out = std::to_string(values.size);
        return true;
    case ValueKind::Hash: {
        // The algorithm picks which digest string is used; a nonzero width keeps its first N hex
        // digits.
        const std::string_view hex = value.hash->need == kNeedsSha256 ? values.sha256 : values.xxh64;
        if (hex.empty()) {
            failure = values.hash_reason.empty() ? std::string("not read") : std::string(values.hash_reason);
            return false;
        }
        out.assign(value.width ? hex.substr(0, static_cast<std::size_t>(value.width)) : hex);
        return true;
    }
    case ValueKind::Latitude:
    case ValueKind::Longitude:
        if (!media_read(values, failure) || !values.media->has_position)
            return false;
        // Five decimals, written with '.' whatever the locale.
        out = decimal(value.token->kind == ValueKind::Latitude ? values.media->latitude : values.media->longitude, 5);
        return true;
    }
    return false;
}

// Notes where the value `chosen` of `piece` came from: a value read from the file, or one
// taken because the file lacked the alternatives before it.
void note_source(const NameTemplate::Piece& piece, const Value& chosen, const TemplateValues& values,
                 ValueSources& sources)
{
    // Fallback is judged by address: any value but the piece's first was reached because the
    // earlier ones were missing.
    const bool fallback = &chosen != &piece.values.front();
    // A value that costs a read, or one taken as a fallback, is recorded as used.
    if (chosen.token->need != kNeedsNothing || fallback)
        sources.used |= chosen.token->value;
    if (chosen.token->kind == ValueKind::Taken) {
        // values.taken is set here, since value_text gives a date taken only when it is.
        sources.taken_from = values.taken->source;
        sources.corrected = values.corrected;
    }
    // Every alternative tried before the chosen one is marked missing for the preview.
    for (const Value* skipped = &piece.values.front(); skipped != &chosen; ++skipped)
        sources.missing |= skipped->token->value;
}

} // namespace

std::string template_help()
{
    // Each row is shown with its argument's shape, and "{n:W}" is followed by "{c}".
    std::string tokens;
    for (const Token& token : kTokens) {
        std::string shown = std::string("{") + token.name;
        if (token.argument == Argument::Width)
            shown += ":W";
        else if (token.argument == Argument::Format)
            shown += ":FORMAT";
        else if (token.argument == Argument::Hash)
            shown += ":sha256|xxh64[:N]";
        tokens += shown + "} ";
        if (token.kind == ValueKind::Number)
            tokens += std::string("{") + kCounterToken + "} ";
    }
    std::string filters;
    for (const FilterName& filter : kFilters)
        filters += std::string("|") + filter.name + " ";
    // Words wrapped within 80 columns, each line indented.
    const auto wrapped = [](const std::string& lead, const std::string& words) {
        // Greedy wrapping: a word that would push the line past 80 columns starts a new line
        // indented by four spaces.
        std::string text = lead, line = lead;
        bool line_empty = true;
        std::size_t start = 0;
        while (start < words.size()) {
            const std::size_t end = words.find(' ', start);
            const std::string word = words.substr(start, end - start);
            if (line.size() + word.size() + 1 > 80) {
                text += "\n    ";
                line = "    ";
            } else if (!line_empty) {
                text += ' ';
                line += ' ';
            }
            line_empty = false;
            text += word;
            line += word;
            start = end == std::string::npos ? words.size() : end + 1;
        }
        return text + "\n";
    };
    return wrapped("  tokens: ", tokens) + wrapped("  filters: ", filters + "|s/REGEX/REPLACEMENT/FLAGS") +
           "  {taken|modified}: the first value a file has; FORMAT: strftime's, by default\n"
           "  " + std::string(kDefaultDateFormat) + "; {c}: -1, -2... where the name is given or held already\n";
}

// The first row carrying that value gives its word; none gives "".
const char* template_value_word(TemplateValue value)
{
    for (const Token& token : kTokens)
        if (token.value == value)
            return token.word;
    return "";
}

bool ValueSources::operator==(const ValueSources& other) const
{
    // The pointers are compared by the text they point to, null counting as "", so equal notes
    // held in different strings match.
    const auto text = [](const char* pointer) { return std::string_view(pointer ? pointer : ""); };
    return used == other.used && missing == other.missing && text(taken_from) == text(other.taken_from) &&
           text(corrected) == text(other.corrected) && text(with) == text(other.with);
}

NameTemplate NameTemplate::parse(std::string_view text, TemplateError& error)
{
    // On failure the pieces are cleared and ok_ stays false, so rendering the result gives only
    // "the template is bad".
    error = {};
    NameTemplate result;
    if (!Parser(text, error).run(result.pieces_)) {
        result.pieces_.clear();
        return result;
    }
    result.ok_ = true;
    for (const Piece& piece : result.pieces_) {
        // needs_ gathers every alternative's need, fallbacks included, and a hash adds its
        // algorithm's own bit.
        for (const Value& value : piece.values)
            result.needs_ |= value.token->need | (value.hash ? value.hash->need : 0u);
        if (piece.kind == Piece::Kind::Counter)
            result.has_counter_ = true;
    }
    return result;
}

TemplateName NameTemplate::render(const TemplateValues& values) const
{
    TemplateName result;
    if (!ok_) {
        result.reason = "the template is bad";
        return result;
    }
    std::string text, replaced, failure;
    for (const Piece& piece : pieces_) {
        if (piece.kind == Piece::Kind::Literal) {
            result.text += piece.literal;
            continue;
        }
        if (piece.kind == Piece::Kind::Counter) {
            // A counter is only marked here; give_counters replaces the mark once all the plan's
            // names are known.
            result.text += kCounterMark;
            continue;
        }
        // The reason given is the first alternative's whose read failed.
        const Value* chosen = nullptr;
        failure.clear();
        // Alternatives are tried in the order written, and the first that yields a text wins.
        for (const Value& value : piece.values) {
            std::string why;
            if (value_text(value, values, text, why)) {
                chosen = &value;
                break;
            }
            // The reason kept is the first non-empty one, from the earliest alternative whose read
            // failed.
            if (failure.empty())
                failure = std::move(why);
        }
        if (!chosen) {
            // Values every file has are left out of the words: for {artist|album} the reason reads
            // "x.mp3 has no artist or album".
            std::string missing;
            for (const Value& value : piece.values) {
                if (value.token->always)
                    continue;
                if (!missing.empty())
                    missing += " or ";
                missing += value.token->word;
            }
            result.reason = std::string(values.name) + " has no " + missing;
            if (!failure.empty())
                result.reason += " (" + failure + ")";
            result.text.clear();
            return result;
        }
        note_source(piece, *chosen, values, result.sources);
        // Filters run in the order written, each on the text the previous one left.
        for (const Filter& filter : piece.filters) {
            TextFilter through_icu;
            if (filter.kind == FilterKind::Unit) {
                // A unit filter needs the text to be a plain byte count, as {size} gives; anything
                // else fails the name.
                if (!in_unit(text, filter.unit)) {
                    result.reason = std::string(values.name) + ": \"" + text.substr(0, 40)
                                    + "\" is no number of bytes for a unit filter";
                    result.text.clear();
                    return result;
                }
            } else if (filter.kind == FilterKind::Safe) {
                // Safe follows the rules of the file's volume, or those of a default FileSystem
                // when none is known.
                text = made_safe(values.volume ? *values.volume : FileSystem(), text);
            } else if (text_filter(filter.kind, through_icu)) {
                if (!apply_text_filter(through_icu, text, replaced, failure)) {
                    result.reason = std::string(values.name) + ": " + failure;
                    result.text.clear();
                    return result;
                }
                text.swap(replaced);
            } else if (filter.kind != FilterKind::Replace) {
                text = change_case(text, filter.kind);
            } else {
                if (!filter.replacement->apply(text, replaced, failure)) {
                    result.reason = std::string(values.name) + ": " + failure;
                    result.text.clear();
                    return result;
                }
                text.swap(replaced);
            }
        }
        // Applied after every filter, so no filter can bring a '/' or a line break into the name.
        make_name_safe(text);
        result.text += text;
    }
    // A rendered name may still hold counter marks; ok means every field had a value and every
    // filter worked.
    result.ok = true;
    return result;
}

namespace {

// Names compared byte by byte as the volume takes them (a-z as A-Z where it ignores case),
// a counter's mark left out: the name as it stands with {c} empty.
int compare_plain(std::string_view a, std::string_view b, bool ignores_case)
{
    // The runs between marks compared whole: the sorts of a plan of 100 000 names make some
    // ten million comparisons.
    const auto compare_run = [ignores_case](const char* x, const char* y, std::size_t n) {
        // Without case folding, each run is one memcmp.
        if (!ignores_case)
            return std::memcmp(x, y, n);
        for (std::size_t k = 0; k < n; ++k) {
            // Only ASCII letters fold; the bytes of other characters compare as they are.
            const auto folded_x = static_cast<unsigned char>(ascii_upper(x[k]));
            const auto folded_y = static_cast<unsigned char>(ascii_upper(y[k]));
            if (folded_x != folded_y)
                return folded_x < folded_y ? -1 : 1;
        }
        return 0;
    };
    // Marks are skipped on both sides, then the runs up to the next mark are compared, so "IMG",
    // mark, ".jpg" compares equal to "IMG.jpg".
    std::size_t i = 0, j = 0;
    for (;;) {
        while (i < a.size() && a[i] == kCounterMark)
            ++i;
        while (j < b.size() && b[j] == kCounterMark)
            ++j;
        // A name that ends first sorts first, and both ending together means equal.
        if (i == a.size() || j == b.size())
            return (i == a.size() ? 0 : 1) - (j == b.size() ? 0 : 1);
        const std::size_t run_a = std::min(a.find(kCounterMark, i), a.size()) - i;
        const std::size_t run_b = std::min(b.find(kCounterMark, j), b.size()) - j;
        const std::size_t n = std::min(run_a, run_b);
        if (const int c = compare_run(a.data() + i, b.data() + j, n); c != 0)
            return c < 0 ? -1 : 1;
        i += n;
        j += n;
    }
}

// The name with its marks made the counter "-k" (none for k 0).
std::string with_counter(std::string_view text, long long k)
{
    // k 0 removes every mark and k 2 puts "-2" at each: "IMG", mark, ".jpg" gives "IMG.jpg" or
    // "IMG-2.jpg".
    const std::string counter = k == 0 ? std::string() : "-" + std::to_string(k);
    std::string made;
    made.reserve(text.size() + counter.size());
    for (char c : text) {
        if (c == kCounterMark)
            made += counter;
        else
            made += c;
    }
    return made;
}

} // namespace

namespace {

// A name's text and whether it has one, in either store of names.
bool name_ok(const std::vector<TemplateName>& names, std::size_t i) { return names[i].ok; }
// These overloads let give_counters_to work on both stores of names with one body.
std::string_view name_text(const std::vector<TemplateName>& names, std::size_t i) { return names[i].text; }
void set_name_text(std::vector<TemplateName>& names, std::size_t i, std::string&& text) { names[i].text = std::move(text); }
bool name_ok(const PlannedNames& names, std::size_t i) { return names[i].ok; }
std::string_view name_text(const PlannedNames& names, std::size_t i) { return names[i].text; }
void set_name_text(PlannedNames& names, std::size_t i, std::string&& text) { names.set_text(i, text); }

template <typename Names, typename HeldName>
void give_counters_to(Names& names, bool ignores_case, std::size_t held_count, const HeldName& held_name,
                      const std::vector<std::string>* current, const std::vector<std::size_t>* units)
{
    // Orders names as they stand with {c} empty, under the volume's case rule.
    const auto less = [ignores_case](std::string_view a, std::string_view b) {
        return compare_plain(a, b, ignores_case) < 0;
    };
    // Every name as it stands with {c} empty, sorted: groups of equal names lie together.
    std::vector<std::uint32_t> plain;
    // Indices only: the sort and the searches compare name_text, never copies of the names.
    plain.reserve(names.size());
    for (std::size_t i = 0; i < names.size(); ++i)
        if (name_ok(names, i))
            plain.push_back(static_cast<std::uint32_t>(i));
    std::sort(plain.begin(), plain.end(),
              [&](std::uint32_t a, std::uint32_t b) { return less(name_text(names, a), name_text(names, b)); });
    // lower_bound gives the first index of a group, which then serves as the group's key in next
    // and plain_given.
    const auto plain_group = [&](std::string_view text) {
        return std::lower_bound(plain.begin(), plain.end(), text,
                                [&](std::uint32_t a, std::string_view b) { return less(name_text(names, a), b); });
    };
    // Whether some planned name, as it stands with its marks empty, equals `text`.
    const auto in_plain = [&](std::string_view text) {
        const auto found = plain_group(text);
        return found != plain.end() && compare_plain(name_text(names, *found), text, ignores_case) == 0;
    };
    // The folder's entries by name, as indices: 4 bytes an entry.
    std::vector<std::uint32_t> entries(held_count);
    // The held entries are sorted the same way, so clashes with the folder are found by binary
    // search.
    for (std::size_t e = 0; e < held_count; ++e)
        entries[e] = static_cast<std::uint32_t>(e);
    std::sort(entries.begin(), entries.end(),
              [&](std::uint32_t a, std::uint32_t b) { return less(held_name(a), held_name(b)); });
    // Held by an entry of the folder other than the file `i` itself.
    const auto held_by_another = [&](std::string_view text, std::size_t i) {
        // Every held entry equal to text is checked. An entry equal to the file's current name is
        // the file itself and no clash; with no current list, every equal entry clashes.
        auto entry = std::lower_bound(entries.begin(), entries.end(), text,
                                      [&](std::uint32_t a, std::string_view b) { return less(held_name(a), b); });
        for (; entry != entries.end() && compare_plain(held_name(*entry), text, ignores_case) == 0; ++entry)
            if (!current || compare_plain(held_name(*entry), (*current)[i], ignores_case) != 0)
                return true;
        return false;
    };
    // A unit is led by its own index, and without units each name is a unit of one.
    const auto unit_of = [units](std::size_t i) { return units ? (*units)[i] : i; };
    std::vector<std::vector<std::size_t>> members;  // of each unit that has more than its lead
    std::vector<std::size_t> members_at(units ? names.size() : 0, SIZE_MAX);
    // Members are grouped under their lead, in index order, so a lead finds its whole unit in one
    // lookup.
    if (units)
        for (std::size_t i = 0; i < names.size(); ++i)
            if (unit_of(i) != i) {
                std::size_t& at = members_at[unit_of(i)];
                if (at == SIZE_MAX) {
                    at = members.size();
                    members.push_back({});
                }
                members[at].push_back(i);
            }

    std::vector<bool> plain_given(names.size(), false);  // by the first index of each group
    std::unordered_set<std::string> given;               // names given with a counter (folded)
    std::vector<std::uint32_t> next(names.size(), 0);     // by the first index of each group: the counter to try next
    const auto key = [ignores_case](std::string text) { return ignores_case ? ascii_folded(text) : text; };
    std::vector<std::string> made;
    // Names given a counter are put in place at the end: the sorted groups above compare
    // the names as they stand (a name given with {c} empty compares as it stood).
    std::vector<std::pair<std::size_t, std::string>> counted;
    // Each lead name that holds a mark is given one counter k, the same for its whole unit.
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (!name_ok(names, i) || unit_of(i) != i || name_text(names, i).find(kCounterMark) == std::string_view::npos)
            continue;
        std::vector<std::size_t> unit{i};
        if (units && members_at[i] != SIZE_MAX)
            for (std::size_t m : members[members_at[i]])
                if (name_ok(names, m))
                    unit.push_back(m);
        const auto group_of = [&](std::size_t m) { return *plain_group(name_text(names, m)); };
        // k is shared by the group of equal plain names and only grows, so later names of the
        // group start past the earlier counters.
        std::uint32_t& k = next[group_of(i)];
        for (;; ++k) {
            made.clear();
            bool free = true;
            for (std::size_t m : unit) {
                made.push_back(with_counter(name_text(names, m), k));
                // At k 0 a name is free when its group's plain name is not yet given. Above 0 it
                // is free when no planned name stands as that text and no counted name took it,
                // case folded where the volume ignores case. A clash with another held entry rules
                // k out either way.
                free = !held_by_another(made.back(), m) &&
                       (k == 0 ? !plain_given[group_of(m)] : !in_plain(made.back()) && !given.count(key(made.back())));
                if (!free)
                    break;
            }
            if (free)
                break;
        }
        // Tracing three names "IMG", mark, ".jpg", none held: the first gets "IMG.jpg", and the
        // second skips k 0 and takes "IMG-1.jpg". k then becomes 2, so the third takes
        // "IMG-2.jpg".
        const bool plain_name = k == 0;
        if (!plain_name)
            ++k;
        for (std::size_t u = 0; u < unit.size(); ++u) {
            if (plain_name) {
                plain_given[group_of(unit[u])] = true;
                // A plain name is put in place at once: with its marks gone it compares as it
                // stood, so plain stays sorted.
                set_name_text(names, unit[u], std::move(made[u]));
            } else {
                given.insert(key(made[u]));
                counted.emplace_back(unit[u], std::move(made[u]));
            }
        }
    }
    for (auto& [i, text] : counted)
        set_name_text(names, i, std::move(text));
}

} // namespace

void give_counters(std::vector<TemplateName>& names, bool ignores_case, const std::vector<std::string_view>& held,
                   const std::vector<std::string>* current, const std::vector<std::size_t>* units)
{
    // held is reached through a callback, so both overloads share give_counters_to.
    give_counters_to(names, ignores_case, held.size(), [&held](std::size_t e) { return held[e]; }, current, units);
}

void give_counters(PlannedNames& names, bool ignores_case, std::size_t held_count,
                   const std::function<std::string_view(std::size_t)>& held, const std::vector<std::string>* current,
                   const std::vector<std::size_t>* units)
{
    give_counters_to(names, ignores_case, held_count, held, current, units);
}

void PlannedNames::reserve(std::size_t names, std::size_t bytes)
{
    slots_.reserve(names);
    bytes_.reserve(bytes);
}

// Returns the index of an equal ValueSources, adding one when none matches; slots hold that index,
// not a copy.
std::uint32_t PlannedNames::sources_of(const ValueSources& sources)
{
    // Few distinct ones: the last few looked at first.
    for (std::size_t k = sources_.size(); k-- > 0;)
        if (sources_[k] == sources)
            return static_cast<std::uint32_t>(k);
    sources_.push_back(sources);
    return static_cast<std::uint32_t>(sources_.size() - 1);
}

std::uint32_t PlannedNames::put(std::string_view text, std::uint32_t start, std::uint32_t room)
{
    // A text that fits the slot's old room overwrites it in place; a longer one is appended and
    // the old bytes stay unused. 8 bytes into a 10-byte slot reuse it, and 12 bytes go to the end.
    if (text.size() <= room) {
        bytes_.replace(start, text.size(), text);
        return start;
    }
    const auto at = static_cast<std::uint32_t>(bytes_.size());
    bytes_.append(text);
    return at;
}

void PlannedNames::push_back(const TemplateName& name)
{
    slots_.emplace_back();
    set(slots_.size() - 1, name);
}

void PlannedNames::set(std::size_t i, const TemplateName& name)
{
    Slot& slot = slots_[i];
    // A failed name stores its reason in the same bytes, flagged by kFailed in size.
    const std::string_view text = name.ok ? std::string_view(name.text) : std::string_view(name.reason);
    // The old length, without the flag, is the room that put may reuse.
    slot.start = put(text, slot.start, slot.size & ~kFailed);
    slot.size = static_cast<std::uint32_t>(text.size()) | (name.ok ? 0 : kFailed);
    slot.sources = sources_of(name.sources);
}

void PlannedNames::set_text(std::size_t i, std::string_view text)
{
    Slot& slot = slots_[i];
    slot.start = put(text, slot.start, slot.size & ~kFailed);
    // Only the text changes: the sources are kept and the failed flag is cleared.
    slot.size = static_cast<std::uint32_t>(text.size());
}

PlannedNames::Name PlannedNames::operator[](std::size_t i) const
{
    const Slot& slot = slots_[i];
    const bool ok = (slot.size & kFailed) == 0;
    // Views into bytes_: a later put that appends may reallocate it, so a Name must not be used
    // after the next change.
    const std::string_view text(bytes_.data() + slot.start, slot.size & ~kFailed);
    return {ok, ok ? text : std::string_view(), ok ? std::string_view() : text, sources_[slot.sources]};
}

TemplateName PlannedNames::copy(std::size_t i) const
{
    // An owning copy, for callers that keep a name past later changes.
    const Name name = (*this)[i];
    TemplateName made;
    made.ok = name.ok;
    made.text.assign(name.text);
    made.reason.assign(name.reason);
    made.sources = name.sources;
    return made;
}

} // namespace nimbrel
