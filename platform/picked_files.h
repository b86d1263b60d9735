#pragma once
// Files picked one by one (a file manager's selection, a list of paths): the deepest folder
// that holds them all, and each file's path beneath it. A rename process then takes exactly
// these files, each renamed in its own folder.
#include "status.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

struct PickedFiles {
    std::string directory;           // absolute, no symbolic link in it
    std::vector<std::string> paths;  // beneath `directory`, in byte order, each once

    bool empty() const { return paths.empty(); }
    // Some file is not in the directory itself.
    bool across_folders() const;
    // Where `path` stands in `paths`; kNotPicked where it is not one of them.
    static constexpr std::size_t kNotPicked = ~std::size_t{0};
    std::size_t position(std::string_view path) const;
    // The folders that hold them, beneath the directory ("" for the directory itself), in
    // byte order, each once.
    std::vector<std::string> folders() const;
};

struct PickedFilesRead {
    PickedFiles files;
    // One line per path that names no file a rename process can take: "PATH: why".
    std::vector<std::string> refused;
};

// `given`: paths as typed, relative ones from the working directory. A path is refused
// when its folder cannot be reached, or it names a folder by its form, a hidden name or one
// holding a line break; whether the file is there is for the reading of its folder.
[[nodiscard]] PickedFilesRead read_picked_files(const std::vector<std::string>& given);
// `path` beneath `directory` as a whole path.
std::string path_beneath(const std::string& directory, std::string_view path);
// The lines of `refused`, each after a line break, up to a screenful, then how many more.
std::string refused_lines(const std::vector<std::string>& refused);

// Why the picked `path` beneath `directory` is no file a rename process can take ("no such
// file", "names a folder, not a file", "is not a regular file"); empty where it is one.
std::string refusal_of_picked(const std::string& directory, const std::string& path);

// The bytes of the list `path` ("-": standard input), a file or a pipe, to its end.
[[nodiscard]] Status read_list(const std::string& path, std::string& bytes);

// The paths of a list: one a line (empty lines left out), or NUL-separated records.
std::vector<std::string> paths_of_list(std::string_view bytes, bool nul_separated);

} // namespace nimbrel
