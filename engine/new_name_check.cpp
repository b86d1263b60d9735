/*
 * Decides whether a name or path may be given to a file. A name is tried against its own rules,
 * then line breaks, then the volume's rules, and the first that fails is the verdict. Paths are
 * split at '/' and each part is checked as a name. reason turns the verdict into its message.
 */
#include "new_name_check.h"

#include "messages.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

namespace nimbrel {

NameLimits name_limits_of(int handle)
{
    NameLimits limits;
    // Only the volume is read from the handle; ignores_case keeps its default false.
    limits.volume = file_system_of(handle);
    return limits;
}

NameCheck check_new_name(std::string_view new_name, const NameLimits& limits)
{
    NameCheck check;
    if (!acceptable_name(new_name))
        check.verdict = NameVerdict::Refused;
    else if (holds_line_break(new_name))
        check.verdict = NameVerdict::LineBreak;
    else if (NameFit fit = fit_on_volume(limits.volume, new_name); !fit) {
        check.verdict = NameVerdict::Unfit;
        check.fit = std::move(fit);
    }
    return check;
}

NameCheck check_new_path(std::string_view new_path, const NameLimits& limits)
{
    for (std::size_t start = 0;;) {
        const std::size_t end = new_path.find('/', start);
        const std::string_view part =
            new_path.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        // A whole path of one part with no slash is checked as a name and gets that verdict.
        // Anywhere else the part gives FolderRefused, as in "a//b", "/a", or "a/", whose last part
        // is empty.
        if (part.empty() || part == "." || part == "..") {
            if (end == std::string_view::npos && start == 0)
                return check_new_name(part, limits);
            NameCheck check;
            check.verdict = NameVerdict::FolderRefused;
            return check;
        }
        if (NameCheck checked = check_new_name(part, limits); !checked.ok() || end == std::string_view::npos)
            return checked;
        start = end + 1;
    }
}

NameCheck check_name_in_folder(std::string_view new_path, std::string_view folder, const NameLimits& limits)
{
    if (folder.empty())
        return check_new_name(new_path, limits);
    // The path must be the folder, then a '/', then more: with folder "x", "x/y.jpg" checks
    // "y.jpg", while "x" and "xy/z" are Refused. Whatever follows the slash, further slashes
    // included, is checked as one name.
    if (new_path.size() <= folder.size() || new_path.substr(0, folder.size()) != folder || new_path[folder.size()] != '/') {
        NameCheck check;
        check.verdict = NameVerdict::Refused;
        return check;
    }
    return check_new_name(new_path.substr(folder.size() + 1), limits);
}

std::string NameCheck::reason() const
{
    switch (verdict) {
    case NameVerdict::Acceptable: break;
    case NameVerdict::Refused: return std::string(kRefusedName);
    case NameVerdict::LineBreak: return kLineBreakInNewName;
    case NameVerdict::Unfit: return fit.reason;
    case NameVerdict::FolderRefused: return kFolderPartRefused;
    }
    return {};
}

} // namespace nimbrel
