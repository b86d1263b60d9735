#include "new_name_check.h"

#include "messages.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

namespace nimbrel {

NameLimits name_limits_of(int handle)
{
    NameLimits limits;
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

std::string NameCheck::reason() const
{
    switch (verdict) {
    case NameVerdict::Acceptable: break;
    case NameVerdict::Refused: return std::string(kRefusedName);
    case NameVerdict::LineBreak: return kLineBreakInNewName;
    case NameVerdict::Unfit: return fit.reason;
    }
    return {};
}

} // namespace nimbrel
