#pragma once
// ICU, loaded by the first template that normalises or transliterates names (|nfc, |nfd,
// |ascii), so that every other start loads nothing more. Only its C functions cross,
// through a table of pointers; ICU's headers serve for their types (and the version the
// build was made against, whose soname and symbol names are loaded).
#include <unicode/unorm2.h>
#include <unicode/ustring.h>
#include <unicode/utrans.h>

#include <string>
#include <string_view>

namespace nimbrel {

struct UnicodeFunctions {
    decltype(&unorm2_getNFCInstance) nfc_instance;
    decltype(&unorm2_getNFDInstance) nfd_instance;
    decltype(&unorm2_normalize) normalize;
    decltype(&u_strFromUTF8) from_utf8;
    decltype(&u_strToUTF8) to_utf8;
    decltype(&utrans_openU) open_transliterator;
    decltype(&utrans_clone) clone_transliterator;
    decltype(&utrans_close) close_transliterator;
    decltype(&utrans_transUChars) transliterate;
};

struct UnicodeLibrary {
    const UnicodeFunctions* functions = nullptr;  // null when it could not be loaded
    std::string reason;                           // why it could not be loaded
};

// Loads the library on the first call; every call, from any thread, gets the same result.
const UnicodeLibrary& unicode_library();

enum class NormalForm { Composed, Decomposed };

// `text` (valid UTF-8) in the form; false with `failure` set when ICU refuses it.
bool normalized(std::string_view text, NormalForm form, std::string& out, std::string& failure);

// `text` (valid UTF-8) in Latin letters without accents ("Ça été" -> "Ca ete"), as ICU
// transliterates any script; what has no ASCII form stays as it is. Safe on any number of
// threads.
bool transliterated_to_ascii(std::string_view text, std::string& out, std::string& failure);

} // namespace nimbrel
