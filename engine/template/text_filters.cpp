/*
 * Applies one Unicode filter to text that may hold bytes outside UTF-8. Runs of valid UTF-8 go to
 * the normalizing or transliterating call. Each byte between those runs is kept as it is, or
 * becomes '_' for ascii.
 */
#include "engine/template/text_filters.h"

#include "platform/unicode_library.h"
#include "platform/utf8.h"

namespace nimbrel {

namespace {

bool invalid_at(std::string_view text, std::size_t pos, std::size_t size)
{
    // A one-byte step over a byte at or above 0x80 is how a byte outside valid UTF-8 shows here.
    return size == 1 && static_cast<unsigned char>(text[pos]) >= 0x80;
}

bool filter_run(TextFilter filter, std::string_view run, std::string& out, std::string& failure)
{
    std::string made;
    const bool done = filter == TextFilter::Ascii ? transliterated_to_ascii(run, made, failure)
                                                  : normalized(run, filter == TextFilter::Nfc ? NormalForm::Composed
                                                                                              : NormalForm::Decomposed,
                                                               made, failure);
    if (!done)
        return false;
    if (filter == TextFilter::Ascii) {
        // One '_' for each character left without an ASCII form.
        for (std::size_t pos = 0; pos < made.size();) {
            const std::size_t size = utf8_char_size(made, pos);
            // Each multi-byte character the transliteration left becomes a single '_', however
            // many bytes it takes.
            out += static_cast<unsigned char>(made[pos]) < 0x80 ? made[pos] : '_';
            pos += size;
        }
        return true;
    }
    out += made;
    return true;
}

} // namespace

std::string text_filters_unavailable() { return unicode_library().functions ? std::string() : unicode_library().reason; }

bool apply_text_filter(TextFilter filter, std::string_view text, std::string& out, std::string& failure)
{
    out.clear();
    // Runs of valid UTF-8 go through ICU; the bytes between them are kept or replaced.
    std::size_t run = 0;
    // pos runs up to text.size() inclusive so that the last run is filtered too. For "ab\xFFc":
    // "ab" is filtered, the 0xFF byte is handled alone, and "c" is filtered at the end.
    for (std::size_t pos = 0; pos <= text.size();) {
        const std::size_t size = pos < text.size() ? utf8_char_size(text, pos) : 0;
        if (pos < text.size() && !invalid_at(text, pos, size)) {
            pos += size;
            continue;
        }
        // On a failure, out holds what was made so far.
        if (pos > run && !filter_run(filter, text.substr(run, pos - run), out, failure))
            return false;
        if (pos == text.size())
            break;
        out += filter == TextFilter::Ascii ? '_' : text[pos];
        run = ++pos;
    }
    return true;
}

} // namespace nimbrel
