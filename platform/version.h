#pragma once
// The program's version, as the build names it (the project's version in CMakeLists.txt).

#ifndef NIMBREL_VERSION
#error "NIMBREL_VERSION must be defined by the build"
#endif

namespace nimbrel {

inline constexpr const char* kVersion = NIMBREL_VERSION;
// The licence the program is given under, in the words of the About box and the package.
inline constexpr const char* kLicenceText = "GNU General Public License, version 3 or later";

} // namespace nimbrel
