#pragma once
// The user's own folders of the program, as the XDG base directories place them: settings
// (presets, camera clock corrections) and state (the history of rename processes), which
// outlive a reboot, unlike the working files in the private temporary folder.
#include "status.h"

#include <string>

namespace nimbrel {

enum class UserFolder {
    Config,  // $XDG_CONFIG_HOME/nimbrel/, else ~/.config/nimbrel/
    State,   // $XDG_STATE_HOME/nimbrel/, else ~/.local/state/nimbrel/
};

struct UserFolderPath {
    std::string path;  // with a trailing '/'; empty when no home folder is known
    Status status;     // why the folder cannot be used (made, when asked for)
};

// The folder's path; with `make`, the folder is made (mode 0700, its parents as needed) when
// missing, and must be a directory that is no symbolic link.
[[nodiscard]] UserFolderPath user_folder(UserFolder which, bool make);

} // namespace nimbrel
