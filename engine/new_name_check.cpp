#include "new_name_check.h"

#include "messages.h"

#include "platform/ascii.h"
#include "platform/file_ops.h"

#include <unistd.h>

namespace nimbrel {

NameLimits name_limits_of(int handle)
{
    NameLimits limits;
    const long most = fpathconf(handle, _PC_NAME_MAX);
    if (most > 0)
        limits.name_max = static_cast<std::size_t>(most);
    return limits;
}

NameVerdict check_new_name(std::string_view new_name, const NameLimits& limits)
{
    if (!acceptable_name(new_name))
        return NameVerdict::Refused;
    if (holds_line_break(new_name))
        return NameVerdict::LineBreak;
    if (new_name.size() > limits.name_max)
        return NameVerdict::TooLong;
    return NameVerdict::Acceptable;
}

std::string_view verdict_reason(NameVerdict verdict)
{
    switch (verdict) {
    case NameVerdict::Acceptable: break;
    case NameVerdict::Refused: return kRefusedName;
    case NameVerdict::LineBreak: return kLineBreakInNewName;
    case NameVerdict::TooLong: return kTooLongNote;
    }
    return {};
}

} // namespace nimbrel
