#include "engine/template/name_template.h"

#include "engine/name_rules.h"
#include "engine/template/text_filters.h"
#include "engine/volume_rules.h"
#include "platform/ascii.h"
#include "platform/regex_library.h"
#include "platform/utf8.h"

#include <algorithm>
#include <clocale>
#include <cwctype>
#include <locale.h>
#include <unordered_map>
#include <unordered_set>
#include <wctype.h>

namespace nimbrel {

namespace {

enum class ValueKind { Name, Ext, Number, Taken, Modified, Today, Artist, AlbumArtist, Album, Title, Track, Disc, Year, Genre };
enum class Argument { None, Width, Format };

// The tokens of the language: one row each.
struct Token {
    const char* name;
    ValueKind kind;
    Argument argument;
    unsigned need;
    TemplateValue value;
    const char* word;  // "IMG_0001.JPG has no <word>"; the note's word for the value
    bool always;       // every file has the value: no alternative after it is reached
};

constexpr Token kTokens[] = {
    {"name", ValueKind::Name, Argument::None, kNeedsNothing, kValueName, "name", true},
    {"ext", ValueKind::Ext, Argument::None, kNeedsNothing, kValueExt, "extension", true},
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
};
constexpr const char* kCounterToken = "c";

const Token* find_token(std::string_view name)
{
    for (const Token& token : kTokens)
        if (name == token.name)
            return &token;
    return nullptr;
}

enum class FilterKind { Upper, Lower, Title, Replace, Safe, Nfc, Nfd, Ascii };

struct FilterName {
    const char* name;
    FilterKind kind;
};
constexpr FilterName kFilters[] = {
    {"upper", FilterKind::Upper},
    {"lower", FilterKind::Lower},
    {"title", FilterKind::Title},
    {"safe", FilterKind::Safe},
    {"nfc", FilterKind::Nfc},
    {"nfd", FilterKind::Nfd},
    {"ascii", FilterKind::Ascii},
};

// The filters through ICU.
bool text_filter(FilterKind kind, TextFilter& filter)
{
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
        if (size == 1 && static_cast<unsigned char>(text[pos]) >= 0x80)
            return false;
        pos += size;
    }
    return true;
}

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
        if (size == 1 && static_cast<unsigned char>(text[pos]) >= 0x80) {
            out += text[pos];
            word_start = true;
            ++pos;
            continue;
        }
        const char32_t c = decode(text, pos, size);
        const auto wide = static_cast<wint_t>(c);
        wint_t mapped = wide;
        if (kind == FilterKind::Upper || (kind == FilterKind::Title && word_start))
            mapped = towupper_l(wide, locale);
        else
            mapped = towlower_l(wide, locale);
        encode(static_cast<char32_t>(mapped), out);
        // An apostrophe keeps a word together: "Don't", "O'neil".
        const bool apostrophe = c == U'\'' || c == U'\u2019';
        word_start = !(iswalnum_l(wide, locale) || apostrophe);
        pos += size;
    }
    return out;
}

// Bytes a name cannot hold, or the working files cannot carry, coming from a value.
void make_name_safe(std::string& text)
{
    for (char& c : text)
        if (c == '/' || c == '\0' || c == '\n' || c == '\r' || c == '\x1a')
            c = '_';
}

std::string format_time(const std::tm& time, const std::string& format)
{
    const std::string& used = format.empty() ? std::string(kDefaultDateFormat) : format;
    std::string buffer(64, '\0');
    for (;;) {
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
    const RegexFunctions* pcre = nullptr;
    Code utf;    // null when the expression itself is no valid UTF-8
    Code bytes;
    std::vector<Part> parts;
    bool global = false;

    bool apply(std::string_view subject, std::string& out, std::string& failure) const;
};

bool Replacement::apply(std::string_view subject, std::string& out, std::string& failure) const
{
    const bool use_utf = utf && valid_utf8(subject);
    pcre2_code* code = use_utf ? utf.get() : bytes.get();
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
    while (start <= subject.size()) {
        const int rc = pcre->match(code, bytes_of, subject.size(), start, options, data.get(), nullptr);
        if (rc == PCRE2_ERROR_NOMATCH)
            break;
        if (rc < 0) {
            PCRE2_UCHAR message[256];
            pcre->get_error_message(rc, message, sizeof message);
            failure = std::string("the regular expression failed: ") + reinterpret_cast<const char*>(message);
            return false;
        }
        const PCRE2_SIZE* ovector = pcre->get_ovector_pointer(data.get());
        const uint32_t pairs = pcre->get_ovector_count(data.get());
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
        if (ovector[1] == ovector[0]) {
            // An empty match: the character there is kept and the search goes on after it.
            if (ovector[0] >= subject.size())
                break;
            const std::size_t step = use_utf ? utf8_char_size(subject, ovector[0]) : 1;
            out.append(subject.substr(ovector[0], step));
            copied = ovector[0] + step;
            start = copied;
        } else {
            start = ovector[1];
        }
    }
    if (copied < subject.size())
        out.append(subject.substr(copied));
    return true;
}

struct Filter {
    FilterKind kind;
    std::shared_ptr<const Replacement> replacement;
};

struct Value {
    const Token* token = nullptr;
    int width = 0;
    std::string format;
};

std::size_t char_at(std::string_view text, std::size_t byte) { return utf8_length(text.substr(0, byte)) + 1; }

} // namespace

struct NameTemplate::Piece {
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
        flush();
        return true;
    }

private:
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
        if (i_ >= t_.size() || t_.find('}', i_) == std::string_view::npos)
            return unclosed(open);
        const std::size_t size = utf8_char_size(t_, i_);
        return fail(i_, "unexpected \"" + std::string(t_.substr(i_, size)) + "\" at character " + at(i_));
    }

    std::string_view word()
    {
        const std::size_t start = i_;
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
            while (i_ < t_.size() && t_[i_] != '|' && t_[i_] != '}')
                ++i_;
            const std::string_view argument = t_.substr(start, i_ - start);
            if (token->argument == Argument::None)
                return fail(where, "\"" + std::string(token->name) + "\" at character " + at(where)
                                       + " takes no format or width");
            if (token->argument == Argument::Format) {
                value.format.assign(argument);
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
        values.push_back(std::move(value));
        return true;
    }

    bool field(NameTemplate::Piece& piece)
    {
        const std::size_t open = i_++;
        const std::size_t name_at = i_;
        const std::string_view name = word();
        if (name.empty()) {
            if (peek(0) == '}')
                return fail(open, "empty token {} at character " + at(open) + ": write {{}} for braces");
            return unexpected(open);
        }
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
                                         + ": a filter (upper, lower, title, safe, nfc, nfd, ascii, s/REGEX/REPLACEMENT/) or a value");
            }
            bool is_filter = false;
            for (const FilterName& filter : kFilters) {
                if (part == filter.name) {
                    TextFilter through_icu;
                    if (text_filter(filter.kind, through_icu)) {
                        if (const std::string why = text_filters_unavailable(); !why.empty())
                            return fail(part_at, "the filter at character " + at(part_at) + " cannot work: " + why);
                    }
                    piece.filters.push_back({filter.kind, nullptr});
                    is_filter = true;
                }
            }
            if (is_filter)
                continue;
            const Token* alternative = find_token(part);
            if (!alternative)
                return fail(part_at, "unknown filter \"" + std::string(part) + "\" at character " + at(part_at)
                                         + ": upper, lower, title, safe, nfc, nfd, ascii or s/REGEX/REPLACEMENT/");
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
        if (!library.functions)
            return fail(filter_at, "the filter at character " + at(filter_at) + " cannot work: " + library.reason);
        const RegexFunctions& pcre = *library.functions;
        made->pcre = &pcre;
        const std::string_view regex = t_.substr(regex_at, regex_end - regex_at);
        int code = 0;
        PCRE2_SIZE offset = 0;
        const auto* pattern = reinterpret_cast<PCRE2_SPTR>(regex.data());
        made->bytes.reset(pcre.compile(pattern, regex.size(), options, &code, &offset, nullptr));
        if (!made->bytes) {
            PCRE2_UCHAR message[256];
            pcre.get_error_message(code, message, sizeof message);
            const std::size_t where = regex_at + std::min<std::size_t>(offset, regex.size());
            return fail(where, "bad regular expression at character " + at(where) + ": "
                                   + reinterpret_cast<const char*>(message));
        }
        if (valid_utf8(regex))
            made->utf.reset(pcre.compile(pattern, regex.size(), options | PCRE2_UTF, &code, &offset, nullptr));
        uint32_t groups = 0;
        pcre.pattern_info(made->bytes.get(), PCRE2_INFO_CAPTURECOUNT, &groups);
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
                const int group = next - '0';
                if (static_cast<uint32_t>(group) > groups)
                    return fail(k, "$" + std::to_string(group) + " at character " + at(k)
                                       + ": the regular expression has " + std::to_string(groups)
                                       + (groups == 1 ? " group" : " groups"));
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

// The text of one value for one file; false (with the read's failure, if any) when the
// file has none.
bool value_text(const Value& value, const TemplateValues& values, std::string& out, std::string& failure)
{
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
        return tag(number ? number_text(number, width ? width : 1) : std::string());
    };
    switch (value.token->kind) {
    case ValueKind::Name:
        out.assign(stem_of(values.name));
        return true;
    case ValueKind::Ext: {
        const std::size_t stem = stem_of(values.name).size();
        out.assign(stem < values.name.size() ? values.name.substr(stem + 1) : std::string_view());
        return true;
    }
    case ValueKind::Number:
        out = number_text(values.number, value.width ? value.width : 1);
        return true;
    case ValueKind::Taken:
        if (!values.taken) {
            failure = "not read";
            return false;
        }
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
    }
    return false;
}

// Notes where the value `chosen` of `piece` came from: a value read from the file, or one
// taken because the file lacked the alternatives before it.
void note_source(const NameTemplate::Piece& piece, const Value& chosen, const TemplateValues& values,
                 ValueSources& sources)
{
    const bool fallback = &chosen != &piece.values.front();
    if (chosen.token->need != kNeedsNothing || fallback)
        sources.used |= chosen.token->value;
    if (chosen.token->kind == ValueKind::Taken)
        sources.taken_from = values.taken->source;
    for (const Value* skipped = &piece.values.front(); skipped != &chosen; ++skipped)
        sources.missing |= skipped->token->value;
}

} // namespace

const char* template_value_word(TemplateValue value)
{
    for (const Token& token : kTokens)
        if (token.value == value)
            return token.word;
    return "";
}

bool ValueSources::operator==(const ValueSources& other) const
{
    const std::string_view from = taken_from ? taken_from : "";
    const std::string_view other_from = other.taken_from ? other.taken_from : "";
    return used == other.used && missing == other.missing && from == other_from;
}

NameTemplate NameTemplate::parse(std::string_view text, TemplateError& error)
{
    error = {};
    NameTemplate result;
    if (!Parser(text, error).run(result.pieces_)) {
        result.pieces_.clear();
        return result;
    }
    result.ok_ = true;
    for (const Piece& piece : result.pieces_) {
        for (const Value& value : piece.values)
            result.needs_ |= value.token->need;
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
            result.counter_at.push_back(result.text.size());
            continue;
        }
        // The reason given is the first alternative's whose read failed.
        const Value* chosen = nullptr;
        failure.clear();
        for (const Value& value : piece.values) {
            std::string why;
            if (value_text(value, values, text, why)) {
                chosen = &value;
                break;
            }
            if (failure.empty())
                failure = std::move(why);
        }
        if (!chosen) {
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
            result.counter_at.clear();
            return result;
        }
        note_source(piece, *chosen, values, result.sources);
        for (const Filter& filter : piece.filters) {
            TextFilter through_icu;
            if (filter.kind == FilterKind::Safe) {
                text = made_safe(values.volume ? *values.volume : FileSystem(), text);
            } else if (text_filter(filter.kind, through_icu)) {
                if (!apply_text_filter(through_icu, text, replaced, failure)) {
                    result.reason = std::string(values.name) + ": " + failure;
                    result.text.clear();
                    result.counter_at.clear();
                    return result;
                }
                text.swap(replaced);
            } else if (filter.kind != FilterKind::Replace) {
                text = change_case(text, filter.kind);
            } else {
                if (!filter.replacement->apply(text, replaced, failure)) {
                    result.reason = std::string(values.name) + ": " + failure;
                    result.text.clear();
                    result.counter_at.clear();
                    return result;
                }
                text.swap(replaced);
            }
        }
        make_name_safe(text);
        result.text += text;
    }
    result.ok = true;
    return result;
}

void give_counters(std::vector<TemplateName>& names, bool ignores_case)
{
    const auto key = [ignores_case](const std::string& text) { return ignores_case ? ascii_folded(text) : text; };
    std::unordered_set<std::string> plain;  // every name as it stands with {c} empty
    for (const TemplateName& name : names)
        if (name.ok)
            plain.insert(key(name.text));
    std::unordered_set<std::string> given;
    std::unordered_map<std::string, long long> next;  // per name: the counter to try next
    for (TemplateName& name : names) {
        if (!name.ok || name.counter_at.empty())
            continue;
        const std::string base = key(name.text);
        if (given.insert(base).second)
            continue;
        long long& k = next.try_emplace(base, 1).first->second;
        std::string candidate;
        for (;; ++k) {
            candidate = name.text;
            const std::string counter = "-" + std::to_string(k);
            for (auto at = name.counter_at.rbegin(); at != name.counter_at.rend(); ++at)
                candidate.insert(*at, counter);
            const std::string candidate_key = key(candidate);
            if (!plain.count(candidate_key) && given.insert(candidate_key).second)
                break;
        }
        ++k;
        name.text = std::move(candidate);
    }
}

} // namespace nimbrel
