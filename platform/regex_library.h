#pragma once
// PCRE2, loaded by the first template that holds a regular expression, so that a start that
// needs none (a `--version`, the four classic pages, most templates) does not load it. Only its C
// functions cross, through a table of pointers; pcre2.h serves for their types and constants.
#ifndef PCRE2_CODE_UNIT_WIDTH
#define PCRE2_CODE_UNIT_WIDTH 8
#endif
#include <pcre2.h>

#include <string>

namespace nimbrel {

// The functions the template's filters use, each resolved by its 8-bit name.
struct RegexFunctions {
    decltype(&pcre2_compile) compile;
    decltype(&pcre2_code_free) code_free;
    decltype(&pcre2_pattern_info) pattern_info;
    decltype(&pcre2_jit_compile) jit_compile;
    decltype(&pcre2_match_data_create_from_pattern) match_data_create_from_pattern;
    decltype(&pcre2_match_data_free) match_data_free;
    decltype(&pcre2_match) match;
    decltype(&pcre2_get_ovector_pointer) get_ovector_pointer;
    decltype(&pcre2_get_ovector_count) get_ovector_count;
    decltype(&pcre2_get_error_message) get_error_message;
};

struct RegexLibrary {
    const RegexFunctions* functions = nullptr;  // null when it could not be loaded
    std::string reason;                         // why it could not be loaded
};

// Loads the library on the first call; every call, from any thread, gets the same result.
const RegexLibrary& regex_library();

} // namespace nimbrel
