#include "undo_commands.h"

#include "platform/ascii.h"
#include "platform/text_stream.h"

#include <unordered_map>

namespace nimbrel {

bool UndoCommands::convert_descriptions()
{
    if (!copy_file(boxes_, kDescriptionFileName, files_.acdc_undo_file_path))
        return false;
    if (!load_undo_file())
        return false;
    enter_undo_directory();

    const int n = load_descriptions();
    if (n == 0) {
        free_undo_tables();
        return false;
    }
    rewrite_descriptions(n);
    const int saved = save_descriptions(n);
    free_undo_tables();
    free_descriptions(n);
    return saved == 1;
}

int UndoCommands::load_descriptions()
{
    std::vector<std::string> lines;
    if (!read_text_lines(kDescriptionFileName, lines, Links::Follow).ok()) {
        boxes_.error("Cannot open the description file !");
        return 0;
    }
    if (lines.empty()) {
        boxes_.error("Nothing to do !");
        return 0;
    }
    description_lines = std::move(lines);
    return static_cast<int>(description_lines.size());
}

int UndoCommands::rewrite_descriptions(int n)
{
    // Every matching pair rewrites the line from the name as read, so the last matching
    // pair alone decides: index the old names once, the last pair of each name winning.
    std::unordered_map<std::string, int> last_pair_of;
    last_pair_of.reserve(static_cast<std::size_t>(undo_count));
    for (int j = 0; j < undo_count; ++j)
        last_pair_of[ascii_folded(old_names[j])] = j;

    for (int i = 0; i < n; ++i) {
        const std::string& line = description_lines[i];

        std::size_t start = line.find_first_not_of(' ');
        char delimiter = ' ';
        if (start == std::string::npos) {
            start = 0;
        } else if (line[start] == '"') {
            delimiter = '"';
            ++start;
        }

        std::string name;
        std::string description;
        const std::size_t end = line.find(delimiter, start);
        if (end == std::string::npos) {
            description = line;
        } else {
            name = line.substr(start, end - start);
            std::size_t rest = end + 1;
            if (delimiter == '"' && rest < line.size() && line[rest] == ' ')
                ++rest;
            description = line.substr(rest);
        }

        // No file has an empty name, so a line without a name is never anyone's.
        if (name.empty())
            continue;
        const auto match = last_pair_of.find(ascii_folded(name));
        if (match != last_pair_of.end())
            description_lines[i] = "\"" + new_names[match->second] + "\" " + description;
    }
    return 1;
}

int UndoCommands::save_descriptions(int n)
{
    TextWriter out;
    if (!out.open(kDescriptionFileName, Links::Follow).ok()) {
        boxes_.error("Cannot open the description file for output!");
        return 0;
    }
    for (int i = 0; i < n; ++i)
        out.write_line(description_lines[i]);
    if (!out.close().ok()) {
        boxes_.error("Cannot write the description file !");
        return 0;
    }
    return 1;
}

void UndoCommands::free_descriptions(int /*n*/)
{
    std::vector<std::string>().swap(description_lines);
}

} // namespace nimbrel
