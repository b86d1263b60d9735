/*
 * Checks a new name against the rules of the volume that is to hold it, rewrites text so that it
 * passes them, and gathers refusals by reason for the messages. A volume of kind Other is held
 * only to name_max bytes. Every other kind gets the Windows rules: refused and control bytes, a
 * final dot or blank, device names, bytes that are not UTF-8, and a count of UTF-16 units.
 * VolumeRefusals collects the NameFit values that fit_on_volume returns.
 */
#include "volume_rules.h"

#include "messages.h"

#include "platform/ascii.h"
#include "platform/utf8.h"

#include <array>
#include <cstdio>

namespace nimbrel {

namespace {

// The volumes that keep names as Windows does.
bool windows_names(FileSystemKind kind) { return kind != FileSystemKind::Other; }

// The characters Windows refuses in a name, besides the control characters.
constexpr std::string_view kRefusedCharacters = "\"*/:<>?\\|";

bool refused_byte(unsigned char c) { return c < 0x20 || kRefusedCharacters.find(static_cast<char>(c)) != std::string_view::npos; }

bool invalid_at(std::string_view text, std::size_t pos, std::size_t size)
{
    // A byte of 0x80 or above that utf8_char_size gives as one byte long is taken as a byte
    // outside UTF-8.
    return size == 1 && static_cast<unsigned char>(text[pos]) >= 0x80;
}

// The part of a name Windows takes for a device: up to the first dot, blanks at its end
// left out.
std::string_view device_part(std::string_view name)
{
    // With no dot, find gives npos and the whole name is the base.
    std::string_view base = name.substr(0, name.find('.'));
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    return base;
}

bool reserved(std::string_view base)
{
    static constexpr std::array<std::string_view, 4> words = {"CON", "PRN", "AUX", "NUL"};
    for (const std::string_view word : words)
        if (ascii_equal_folded(base, word))
            return true;
    // "com3" matches in any case; "COM0" and "COM10" do not.
    return base.size() == 4 && (ascii_equal_folded(base.substr(0, 3), "COM") || ascii_equal_folded(base.substr(0, 3), "LPT")) &&
           base[3] >= '1' && base[3] <= '9';
}

std::string character_words(unsigned char c)
{
    // Control bytes are named by their hex code, e.g. 0x09 gives "the control character 0x09"; the
    // buffer holds "0x", two digits and the terminator.
    if (c >= 0x20)
        return std::string("'") + static_cast<char>(c) + "'";
    char code[8];
    std::snprintf(code, sizeof code, "0x%02X", c);
    return std::string("the control character ") + code;
}

} // namespace

NameFit fit_on_volume(const FileSystem& volume, std::string_view name)
{
    if (name.empty())
        return {};  // no volume's to refuse: move_file refuses it
    const std::string kind = file_system_name(volume.kind);
    if (!windows_names(volume.kind)) {
        // For these volumes the limit is counted in bytes, not characters.
        if (name.size() <= volume.name_max)
            return {};
        return {NameFault::TooLong, "too long for this volume: " + std::to_string(name.size()) + " of " +
                                        std::to_string(volume.name_max) + " bytes"};
    }
    std::size_t units = 0;
    bool not_utf8 = false;
    // The loop returns at the first refused character; the faults found after it are reported in a
    // fixed order: dot, blank, reserved, not UTF-8, length.
    for (std::size_t pos = 0; pos < name.size();) {
        const std::size_t size = utf8_char_size(name, pos);
        const auto c = static_cast<unsigned char>(name[pos]);
        if (size == 1 && refused_byte(c))
            return {NameFault::Character, kind + " does not allow " + character_words(c) + " in names"};
        not_utf8 = not_utf8 || invalid_at(name, pos, size);
        // A four-byte UTF-8 character takes a surrogate pair in UTF-16, so it counts two units:
        // 100 such characters make 200 units.
        units += size == 4 ? 2 : 1;
        pos += size;
    }
    if (name.back() == '.')
        return {NameFault::EndsInDot, "a name may not end in a dot on " + kind};
    if (name.back() == ' ')
        return {NameFault::EndsInBlank, "a name may not end in a blank on " + kind};
    // The device part ignores any extension, so "aux.txt" and "NUL .log" are both refused.
    if (const std::string_view base = device_part(name); reserved(base))
        return {NameFault::Reserved, ascii_folded(base) + " is a reserved name on this volume"};
    if (not_utf8)
        return {NameFault::NotUtf8, kind + " cannot hold a name that is not UTF-8"};
    if (units > kMaxUtf16Units)
        return {NameFault::TooLong, "too long for " + kind + ": " + std::to_string(units) + " of " +
                                        std::to_string(kMaxUtf16Units) + " UTF-16 units"};
    return {};
}

std::string made_safe(const FileSystem& volume, std::string_view text)
{
    if (!windows_names(volume.kind))
        return std::string(text);
    std::string safe;
    // One byte more leaves room for the '_' that a reserved name may get.
    safe.reserve(text.size() + 1);
    for (std::size_t pos = 0; pos < text.size();) {
        const std::size_t size = utf8_char_size(text, pos);
        if (size == 1 && (refused_byte(static_cast<unsigned char>(text[pos])) || invalid_at(text, pos, size)))
            safe += '_';
        else
            safe.append(text.substr(pos, size));
        pos += size;
    }
    // The final dots and blanks are dropped before the reserved check, so "nul." becomes "nul" and
    // then "nul_".
    while (!safe.empty() && (safe.back() == '.' || safe.back() == ' '))
        safe.pop_back();
    // The '_' goes straight after the device part, before any blanks or extension: "aux .txt"
    // becomes "aux_ .txt".
    if (const std::string_view base = device_part(safe); reserved(base))
        safe.insert(base.size(), "_");
    return safe;
}

void VolumeRefusals::add(const std::string& old_name, const NameFit& fit)
{
    // Names too long by different lengths are refused for one reason.
    for (Refused& refused : refused_) {
        // Every TooLong refusal joins the first one whatever its numbers; other faults join only
        // when the reason text is the same. Only the first file's old name is kept.
        if (refused.fault == fit.fault && (fit.fault == NameFault::TooLong || refused.reason == fit.reason)) {
            ++refused.more;
            return;
        }
    }
    refused_.push_back({fit.fault, fit.reason, old_name, 0});
}

std::vector<std::string> VolumeRefusals::boxes() const
{
    std::vector<std::string> boxes;
    for (const Refused& refused : refused_)
        boxes.push_back(cannot_rename(refused.first) + "\n" + refused.reason + and_more_files(refused.more));
    return boxes;
}

} // namespace nimbrel
