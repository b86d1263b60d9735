#pragma once
// What a new name may be on the volume that is to hold it. FAT, exFAT, NTFS and Windows
// shares keep names in UTF-16 and refuse what Windows refuses (some characters, a dot or a
// blank at the end, the device names); every volume has its length limit. Pure: the volume
// is found once (platform/file_system.h), the names are checked against it.
#include "platform/file_system.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// Longest name of the volumes that count UTF-16 units.
inline constexpr std::size_t kMaxUtf16Units = 255;

enum class NameFault {
    None,
    Character,    // a character the volume refuses
    EndsInDot,
    EndsInBlank,
    Reserved,     // CON, PRN, AUX, NUL, COM1-9, LPT1-9, also with an extension
    NotUtf8,      // bytes that no UTF-16 name can hold
    TooLong,
};

struct NameFit {
    NameFault fault = NameFault::None;
    std::string reason;  // "exFAT does not allow ':' in names"; empty when the name fits
    explicit operator bool() const { return fault == NameFault::None; }
};

// Whether `name` (a name move_file accepts: not empty, ".", ".." nor holding '/') can stand
// on `volume`, and if not, the first reason why.
[[nodiscard]] NameFit fit_on_volume(const FileSystem& volume, std::string_view name);

// `text` (a part of a name) made into what `volume` takes: every character it refuses
// becomes '_', dots and blanks at the end go, a reserved name gets a '_' after it
// ("CON" -> "CON_", "aux.txt" -> "aux_.txt"). Leaves the length alone.
std::string made_safe(const FileSystem& volume, std::string_view text);

// The names a run refused for the volume, told once per reason with a count: one box for
// each reason, "Cannot rename FIRST ...", then the reason and how many more files met it.
class VolumeRefusals {
public:
    void add(const std::string& old_name, const NameFit& fit);
    std::vector<std::string> boxes() const;
    bool empty() const { return refused_.empty(); }

private:
    struct Refused {
        NameFault fault;
        std::string reason;
        std::string first;
        std::size_t more = 0;
    };
    std::vector<Refused> refused_;
};

} // namespace nimbrel
