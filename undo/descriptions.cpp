#include "undo_commands.h"

#include "description_text.h"
#include "engine/messages.h"
#include "platform/ascii.h"
#include "platform/progress.h"
#include "platform/whole_file.h"

#include <cerrno>
#include <unordered_map>

namespace nimbrel {

namespace {

// False, with its box, for a description file whose text would be corrupted by changing
// its bytes line by line.
bool changeable(MessageBoxes& boxes, std::string_view bytes)
{
    const std::string encoding = unchangeable_encoding(bytes);
    if (encoding.empty())
        return true;
    boxes.error("The description file is not in a format this program can change !\n" +
                full_path(kDescriptionFileName) + ": it is " + encoding);
    return false;
}

} // namespace

bool UndoCommands::convert_descriptions()
{
    // The copy is taken where the window stands, before the undo file names the directory.
    std::string shown;
    if (!read_copy_source(boxes_, kDescriptionFileName, Links::Follow, shown) || !changeable(boxes_, shown) ||
        !write_copy(boxes_, shown, files_.acdc_undo_file_path, Links::Refuse))
        return false;
    if (!load_undo_file())
        return false;
    if (!enter_undo_directory())
        return false;

    const int n = load_descriptions();
    if (n == 0) {
        free_undo_tables();
        return false;
    }
    const int rewritten = rewrite_descriptions(n);
    // Stopped part way: the description file stays as it was.
    const int saved = rewritten < 0 ? 0 : save_descriptions(n);
    free_undo_tables();
    free_descriptions(n);
    if (saved == 1)
        conversion_ = {true, static_cast<std::size_t>(rewritten), false};
    else if (rewritten < 0)
        conversion_.stopped_by_user = true;
    return saved == 1;
}

int UndoCommands::load_descriptions()
{
    std::string bytes;
    if (const Status read = read_file_bytes(kDescriptionFileName, bytes, Links::Follow); !read) {
        boxes_.error(failure_text("Cannot open the description file !", full_path(kDescriptionFileName), read));
        return 0;
    }
    if (!changeable(boxes_, bytes))
        return 0;
    std::vector<std::string> lines = split_lines_keeping_ends(bytes);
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

    int rewritten = 0;
    for (int i = 0; i < n; ++i) {
        if (progress_ && !progress_->keep_going(static_cast<std::size_t>(i), static_cast<std::size_t>(n)))
            return -1;
        std::string_view line = without_line_end(description_lines[i]);
        std::string_view byte_order_mark;
        if (i == 0 && line.substr(0, kUtf8ByteOrderMark.size()) == kUtf8ByteOrderMark) {
            byte_order_mark = kUtf8ByteOrderMark;
            line.remove_prefix(kUtf8ByteOrderMark.size());
        }

        std::size_t start = line.find_first_not_of(' ');
        char delimiter = ' ';
        if (start == std::string_view::npos) {
            start = 0;
        } else if (line[start] == '"') {
            delimiter = '"';
            ++start;
        }
        const std::size_t end = line.find(delimiter, start);
        if (end == std::string_view::npos)
            continue;
        const std::string_view name = line.substr(start, end - start);
        std::size_t rest = end + 1;
        if (delimiter == '"' && rest < line.size() && line[rest] == ' ')
            ++rest;
        const std::string_view description = line.substr(rest);

        // No file has an empty name, so a line without a name is never anyone's.
        if (name.empty())
            continue;
        const auto match = last_pair_of.find(ascii_folded(name));
        if (match == last_pair_of.end())
            continue;
        std::string written;
        written.reserve(byte_order_mark.size() + new_names[match->second].size() + description.size() + 5);
        written.append(byte_order_mark).append("\"").append(new_names[match->second]).append("\" ");
        written.append(description).append("\r\n");
        description_lines[i] = std::move(written);
        ++rewritten;
    }
    return rewritten;
}

int UndoCommands::save_descriptions(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += description_lines[i];
    const SaveResult saved = save_file_atomically(kDescriptionFileName, bytes, Links::Follow);
    if (!saved.ok()) {
        boxes_.error(std::string(saved.failed_at == SaveStep::Create ? "Cannot open the description file for output!"
                                                                     : "Cannot write the description file !") +
                     "\n" + full_path(kDescriptionFileName) + ": " + saved.status.reason());
        return 0;
    }
    return 1;
}

void UndoCommands::free_descriptions(int /*n*/)
{
    std::vector<std::string>().swap(description_lines);
}

} // namespace nimbrel
