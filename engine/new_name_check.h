#pragma once
// The one check of a new name, before a file is given it: by the plan for every file, by
// the Template page's planner for the names its safe order may use, and by the rename step
// before each rename. Whether the name is free is not its question: the plan's model of the
// directory and the system's no-replace rename answer that.
#include <cstddef>
#include <string_view>

namespace nimbrel {

// What the volume of a directory allows in a name.
struct NameLimits {
    std::size_t name_max = 255;  // bytes
    bool ignores_case = false;   // names equal but for a-z/A-Z are one name (FAT, exFAT)
};
// The limits of the volume that holds the open directory `handle`.
NameLimits name_limits_of(int handle);

enum class [[nodiscard]] NameVerdict {
    Acceptable,
    Refused,    // no file can have it: empty, "." or "..", or it holds a '/'
    LineBreak,  // the working files could not carry it
    TooLong,    // longer than the volume allows
};

NameVerdict check_new_name(std::string_view new_name, const NameLimits& limits);
// Why a name of that verdict cannot be given; empty for an acceptable one.
std::string_view verdict_reason(NameVerdict verdict);

} // namespace nimbrel
