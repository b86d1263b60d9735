/*
 * Loads PCRE2's 8-bit library at run time, once per process, and hands out a table of its function
 * pointers. regex_library guards the load with call_once; load_library opens the file and fills a
 * static RegexFunctions through resolve, and publishes the table only when every lookup succeeds,
 * otherwise leaving a reason that names the step that failed.
 */
#include "regex_library.h"

#include <dlfcn.h>

#include <mutex>

namespace nimbrel {

namespace {

// The soname the 8-bit library has had since its first release; the system's folders
// hold it, as for a library the program links.
constexpr const char* kLibraryFile = "libpcre2-8.so.0";

// Looks up one symbol and casts it to the pointer type the table declares; on a miss it writes a
// reason naming the library file and the symbol.
template <class Function>
bool resolve(void* handle, const char* name, Function& function, std::string& reason)
{
    function = reinterpret_cast<Function>(::dlsym(handle, name));
    if (!function)
        reason = std::string("cannot load the regular expression library: ") + kLibraryFile + " has no " + name;
    return function != nullptr;
}

RegexLibrary load_library()
{
    // Static so the pointer stored in the result stays valid after this call; a failed lookup may
    // leave some entries filled, but the pointer then stays null.
    static RegexFunctions functions;
    RegexLibrary library;
    // Never closed: compiled expressions live as long as the templates that hold them.
    void* handle = ::dlopen(kLibraryFile, RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* error = ::dlerror();
        library.reason = std::string("cannot load the regular expression library: ") + (error ? error : kLibraryFile);
        return library;
    }
    std::string& reason = library.reason;
    // The chain stops at the first missing symbol, so the reason names that one alone.
    if (resolve(handle, "pcre2_compile_8", functions.compile, reason)
        && resolve(handle, "pcre2_code_free_8", functions.code_free, reason)
        && resolve(handle, "pcre2_pattern_info_8", functions.pattern_info, reason)
        && resolve(handle, "pcre2_jit_compile_8", functions.jit_compile, reason)
        && resolve(handle, "pcre2_match_data_create_from_pattern_8", functions.match_data_create_from_pattern, reason)
        && resolve(handle, "pcre2_match_data_free_8", functions.match_data_free, reason)
        && resolve(handle, "pcre2_match_8", functions.match, reason)
        && resolve(handle, "pcre2_get_ovector_pointer_8", functions.get_ovector_pointer, reason)
        && resolve(handle, "pcre2_get_ovector_count_8", functions.get_ovector_count, reason)
        && resolve(handle, "pcre2_get_error_message_8", functions.get_error_message, reason))
        library.functions = &functions;
    return library;
}

} // namespace

const RegexLibrary& regex_library()
{
    static std::once_flag once;
    static RegexLibrary library;
    // Concurrent first callers wait for the one load; a failed load is kept and never retried.
    std::call_once(once, [] { library = load_library(); });
    return library;
}

} // namespace nimbrel
