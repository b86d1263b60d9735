/*
 * Loads ICU's common and i18n libraries at run time, once, and uses their function table for
 * Unicode normalisation and transliteration to ASCII. unicode_library runs load_library under
 * call_once, and the helpers reach the table through loaded, which assumes the load succeeded.
 * Each conversion goes from UTF-8 to UTF-16 with to_utf16, works in UTF-16, then goes back with
 * to_utf8. Transliteration uses a transliterator made once for the process and cloned into each
 * thread.
 */
#include "unicode_library.h"

#include <dlfcn.h>

#include <memory>
#include <mutex>
#include <vector>

namespace nimbrel {

namespace {

#define NIMBREL_TEXT(x) #x
// Two levels are needed so the argument is macro-expanded before # turns it into text; a single
// level would give the name as written, without ICU's renaming.
#define NIMBREL_NAME(x) NIMBREL_TEXT(x)  // a function's name after ICU's renaming (u_strToUTF8_72)

// The sonames of the version whose headers the build used.
constexpr const char* kCommonFile = "libicuuc.so." NIMBREL_NAME(U_ICU_VERSION_MAJOR_NUM);
constexpr const char* kI18nFile = "libicui18n.so." NIMBREL_NAME(U_ICU_VERSION_MAJOR_NUM);
constexpr const char* kCannotLoad = "cannot load the Unicode library: ";
// Any script to Latin letters, then those to ASCII.
constexpr char16_t kToAscii[] = u"Any-Latin; Latin-ASCII";

template <class Function>
bool resolve(void* handle, const char* file, const char* name, Function& function, std::string& reason)
{
    // On a miss, the reason names the file and the symbol looked up, versioned name included.
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function)
        reason = std::string(kCannotLoad) + file + " has no " + name;
    return function != nullptr;
}

void* open_library(const char* file, std::string& reason)
{
    // Never closed: the functions serve as long as the program runs.
    void* handle = ::dlopen(file, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        reason = std::string(kCannotLoad) + (error ? error : file);
    }
    return handle;
}

UnicodeLibrary load_library()
{
    // Static so the pointer stored in the result stays valid for the whole run; that pointer is
    // set only when all nine lookups succeed.
    static UnicodeFunctions functions;
    UnicodeLibrary library;
    std::string& reason = library.reason;
    void* common = open_library(kCommonFile, reason);
    if (!common)
        return library;
    // A failure on either file returns with the reason open_library wrote and no table.
    void* i18n = open_library(kI18nFile, reason);
    if (!i18n)
        return library;
    if (resolve(common, kCommonFile, NIMBREL_NAME(unorm2_getNFCInstance), functions.nfc_instance, reason)
        && resolve(common, kCommonFile, NIMBREL_NAME(unorm2_getNFDInstance), functions.nfd_instance, reason)
        && resolve(common, kCommonFile, NIMBREL_NAME(unorm2_normalize), functions.normalize, reason)
        && resolve(common, kCommonFile, NIMBREL_NAME(u_strFromUTF8), functions.from_utf8, reason)
        && resolve(common, kCommonFile, NIMBREL_NAME(u_strToUTF8), functions.to_utf8, reason)
        && resolve(i18n, kI18nFile, NIMBREL_NAME(utrans_openU), functions.open_transliterator, reason)
        && resolve(i18n, kI18nFile, NIMBREL_NAME(utrans_clone), functions.clone_transliterator, reason)
        && resolve(i18n, kI18nFile, NIMBREL_NAME(utrans_close), functions.close_transliterator, reason)
        && resolve(i18n, kI18nFile, NIMBREL_NAME(utrans_transUChars), functions.transliterate, reason))
        library.functions = &functions;
    return library;
}

const UnicodeFunctions& loaded()
{
    // Callers have checked unicode_library() before (a template with such a filter is refused
    // without it).
    return *unicode_library().functions;
}

// The numeric UErrorCode is kept in the text so the exact ICU error can be identified.
std::string icu_failure(const char* what, UErrorCode code) { return std::string(what) + " (ICU error " + std::to_string(code) + ")"; }

bool to_utf16(std::string_view text, std::u16string& out, std::string& failure)
{
    const UnicodeFunctions& icu = loaded();
    // UTF-16 never needs more units than UTF-8 has bytes, so size + 1 is room enough; the length
    // the call writes then trims the string.
    out.resize(text.size() + 1);
    int32_t length = 0;
    UErrorCode code = U_ZERO_ERROR;
    icu.from_utf8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), static_cast<int32_t>(text.size()),
                  &code);
    if (U_FAILURE(code)) {
        failure = icu_failure("the text is no UTF-8", code);
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    return true;
}

bool to_utf8(const std::u16string& text, std::string& out, std::string& failure)
{
    const UnicodeFunctions& icu = loaded();
    // A UTF-16 unit becomes at most 3 UTF-8 bytes, and a surrogate pair becomes 4 for its two
    // units, so 10 units need at most 30 bytes, plus 1.
    out.resize(text.size() * 3 + 1);
    int32_t length = 0;
    UErrorCode code = U_ZERO_ERROR;
    icu.to_utf8(out.data(), static_cast<int32_t>(out.size()), &length, text.data(), static_cast<int32_t>(text.size()),
                &code);
    if (U_FAILURE(code)) {
        failure = icu_failure("the text cannot be written as UTF-8", code);
        return false;
    }
    out.resize(static_cast<std::size_t>(length));
    return true;
}

// Deleter for unique_ptr: it hands the transliterator back to ICU through the loaded table.
struct TransliteratorCloser {
    void operator()(UTransliterator* made) const { loaded().close_transliterator(made); }
};
using Transliterator = std::unique_ptr<UTransliterator, TransliteratorCloser>;

// One transliterator made for the program; each thread works on a copy of its own, since
// one may not serve two threads at once.
UTransliterator* thread_transliterator(std::string& failure)
{
    static std::once_flag once;
    static Transliterator first;
    // Kept beside the object so every later caller, in any thread, reports the error that the one
    // open gave.
    static UErrorCode first_code = U_ZERO_ERROR;
    std::call_once(once, [] {
        first.reset(loaded().open_transliterator(kToAscii, -1, UTRANS_FORWARD, nullptr, 0, nullptr, &first_code));
    });
    if (!first) {
        failure = icu_failure("ICU has no transliteration to ASCII", first_code);
        return nullptr;
    }
    // Freed through its deleter when the thread ends.
    thread_local Transliterator own;
    if (!own) {
        UErrorCode code = U_ZERO_ERROR;
        own.reset(loaded().clone_transliterator(first.get(), &code));
        if (U_FAILURE(code) || !own) {
            failure = icu_failure("cannot copy the transliteration to ASCII", code);
            // Emptied so the next call from this thread tries the copy again.
            own.reset();
            return nullptr;
        }
    }
    return own.get();
}

} // namespace

const UnicodeLibrary& unicode_library()
{
    static std::once_flag once;
    static UnicodeLibrary library;
    std::call_once(once, [] { library = load_library(); });
    return library;
}

bool normalized(std::string_view text, NormalForm form, std::string& out, std::string& failure)
{
    const UnicodeFunctions& icu = loaded();
    UErrorCode code = U_ZERO_ERROR;
    // NFC for Composed, NFD otherwise; both instances belong to ICU and are not freed here.
    const UNormalizer2* normalizer = form == NormalForm::Composed ? icu.nfc_instance(&code) : icu.nfd_instance(&code);
    if (U_FAILURE(code)) {
        failure = icu_failure("ICU has no normalisation", code);
        return false;
    }
    std::u16string wide;
    if (!to_utf16(text, wide, failure))
        return false;
    // A decomposition takes at most 3 units for one; a composition never more.
    std::u16string made(wide.size() * 3 + 1, u'\0');
    // Example: "é" as one unit decomposes into two, and the room given is 3 × 1 + 1 = 4 units.
    const int32_t length = icu.normalize(normalizer, wide.data(), static_cast<int32_t>(wide.size()), made.data(),
                                         static_cast<int32_t>(made.size()), &code);
    if (U_FAILURE(code)) {
        failure = icu_failure("cannot normalise the text", code);
        return false;
    }
    made.resize(static_cast<std::size_t>(length));
    return to_utf8(made, out, failure);
}

bool transliterated_to_ascii(std::string_view text, std::string& out, std::string& failure)
{
    UTransliterator* transliterator = thread_transliterator(failure);
    if (!transliterator)
        return false;
    std::u16string wide;
    if (!to_utf16(text, wide, failure))
        return false;
    // Transliteration may lengthen the text: room for it, asked for again when short.
    for (std::size_t room = wide.size() * 4 + 16;;) {
        // Copied afresh on each try: transliteration works in place, so a retry needs the
        // untouched text.
        std::u16string made = wide;
        made.resize(room);
        int32_t length = static_cast<int32_t>(wide.size());
        // A start of 0 and a limit at the end make the whole text the part that is transliterated.
        int32_t limit = length;
        UErrorCode code = U_ZERO_ERROR;
        loaded().transliterate(transliterator, made.data(), &length, static_cast<int32_t>(room), 0, &limit, &code);
        // Example: 10 units give a room of 56. After an overflow, the next try uses the length the
        // call left in length, plus 16; once room reaches 2^24 units, an overflow is reported as a
        // failure.
        if (code == U_BUFFER_OVERFLOW_ERROR && room < (std::size_t{1} << 24)) {
            room = static_cast<std::size_t>(length) + 16;
            continue;
        }
        if (U_FAILURE(code)) {
            failure = icu_failure("cannot transliterate the text", code);
            return false;
        }
        made.resize(static_cast<std::size_t>(length));
        return to_utf8(made, out, failure);
    }
}

} // namespace nimbrel
