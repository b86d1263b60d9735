#pragma once
// The one check of a new name, before a file is given it: by the plan for every file, by
// the Template page's planner for the names its safe order may use, and by the rename step
// before each rename. Whether the name is free is not its question: the plan's model of the
// directory and the system's no-replace rename answer that.
#include "volume_rules.h"

#include "platform/file_system.h"

#include <string>
#include <string_view>

namespace nimbrel {

// What the volume of a directory allows in a name.
struct NameLimits {
    FileSystem volume;          // its kind and longest name
    bool ignores_case = false;  // names equal but for a-z/A-Z are one name (FAT, exFAT)
};
// The limits of the volume that holds the open directory `handle`.
NameLimits name_limits_of(int handle);

enum class NameVerdict {
    Acceptable,
    Refused,    // no file can have it: empty, "." or "..", or it holds a '/'
    LineBreak,  // the working files could not carry it
    Unfit,      // the volume refuses it (a character, the end, a device name, the length)
    FolderRefused,  // a path with a part that is empty, "." or ".."
};

struct [[nodiscard]] NameCheck {
    NameVerdict verdict = NameVerdict::Acceptable;
    NameFit fit;  // the volume's answer, where Unfit

    bool ok() const { return verdict == NameVerdict::Acceptable; }
    // Why the name cannot be given; empty for an acceptable one.
    std::string reason() const;
};

NameCheck check_new_name(std::string_view new_name, const NameLimits& limits);
// The check of a new path beneath the directory, for a process across folders: each folder's
// name and the last part checked as a name, an empty part, "." or ".." refused with its reason.
NameCheck check_new_path(std::string_view new_path, const NameLimits& limits);
// The check of a new name a rule made for a file in `folder` beneath the directory: the name
// after the folder's path, checked as a name (a '/' in it refused), the folder kept.
NameCheck check_name_in_folder(std::string_view new_path, std::string_view folder, const NameLimits& limits);
inline constexpr const char* kFolderPartRefused = "a part of the new name between slashes is empty, \".\" or \"..\"";

} // namespace nimbrel
