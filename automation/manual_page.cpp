#include "manual_page.h"

#include "engine/operations.h"

#include <vector>

namespace nimbrel {

namespace {

// Text that roff prints as it stands: a backslash as \e, a line never taken for a request.
std::string roff_text(std::string_view text)
{
    std::string result;
    for (char c : text) {
        if (c == '\\')
            result += "\\e";
        else
            result += c;
    }
    if (!result.empty() && (result[0] == '.' || result[0] == '\''))
        result.insert(0, "\\&");
    return result;
}

std::string usage_lines()
{
    std::string lines;
    for (const OperationDefinition& operation : operations())
        lines += (lines.empty() ? "" : "\n") + roff_text(usage_line(operation));
    return lines;
}

// ".BR d ," for each, the last but one as ".B n" and "or".
std::string letter_list()
{
    const std::vector<OperationDefinition>& rows = operations();
    std::string lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!lines.empty())
            lines += '\n';
        const std::string letter(1, rows[i].letter);
        lines += i + 2 == rows.size() ? ".B " + letter + "\nor" : ".BR " + letter + " ,";
    }
    return lines;
}

// ".B d" and "is Delete Characters,", then the others, the last but one ending in "and".
std::string page_list()
{
    const std::vector<OperationDefinition>& rows = operations();
    std::string lines;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (!lines.empty())
            lines += '\n';
        lines += ".B " + std::string(1, rows[i].letter) + "\n" + (i == 0 ? "is " : "") + roff_text(rows[i].caption);
        if (i + 2 == rows.size())
            lines += " and";
        else if (i + 1 < rows.size())
            lines += ",";
    }
    return lines;
}

void replace_all(std::string& text, std::string_view place, const std::string& with)
{
    for (std::size_t at = text.find(place); at != std::string::npos; at = text.find(place, at + with.size()))
        text.replace(at, place.size(), with);
}

} // namespace

std::string fill_manual_page(std::string_view page)
{
    std::string text(page);
    replace_all(text, "@OPERATION_USAGE@", usage_lines());
    replace_all(text, "@OPERATION_LETTERS@", letter_list());
    replace_all(text, "@OPERATION_PAGES@", page_list());
    return text;
}

} // namespace nimbrel
