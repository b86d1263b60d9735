#include "messages.h"

namespace nimbrel {

std::string grouped(std::size_t number)
{
    std::string digits = std::to_string(number);
    for (std::size_t at = digits.size(); at > 3; at -= 3)
        digits.insert(at - 3, 1, ' ');
    return digits;
}

std::string files_phrase(std::size_t count)
{
    return grouped(count) + (count == 1 ? " file" : " files");
}

std::string renamed_so_far(std::size_t renamed)
{
    if (renamed == 0)
        return "no file was renamed.";
    return files_phrase(renamed) + (renamed == 1 ? " was" : " were") +
           " renamed; \"Undo last rename process\" gives " + (renamed == 1 ? "it" : "them") + " back.";
}

} // namespace nimbrel
