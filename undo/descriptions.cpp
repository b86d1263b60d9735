#include "undo_commands.h"

#include "description_text.h"
#include "undo_messages.h"
#include "engine/messages.h"
#include "platform/ascii.h"
#include "platform/file_ops.h"
#include "platform/progress.h"
#include "platform/stop_signals.h"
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
    boxes.error(std::string(kUnchangeableDescriptions) + "\n" + full_path(kDescriptionFileName) + ": it is " +
                encoding);
    return false;
}

} // namespace

Outcome UndoCommands::convert_descriptions()
{
    if (load_undo_file() != Outcome::Done)
        return Outcome::Failed;
    if (across_folders) {
        boxes_.error(std::string(kCannotOpenDescriptions) + "\n" + kDescriptionsAcrossFolders);
        free_undo_tables();
        return Outcome::Failed;
    }
    if (!enter_undo_directory())
        return Outcome::Failed;

    // The copy is of the very bytes about to change, in the undo file's directory. A copy
    // that exists was taken by an earlier conversion of the same rename process (its first
    // rename deletes the copy): it holds the original and stays.
    std::string bytes;
    if (read_descriptions(bytes) != Outcome::Done ||
        // Anything but a regular file in the copy's place is refused, with its box, by the save.
        (!regular_file_at(files_.acdc_undo_file_path) &&
         !write_copy(boxes_, bytes, files_.acdc_undo_file_path, Links::Refuse)) ||
        split_descriptions(bytes) != Outcome::Done) {
        free_undo_tables();
        return Outcome::Failed;
    }
    const int n = static_cast<int>(description_lines.size());
    std::size_t rewritten = 0;
    const Outcome rewrite = rewrite_descriptions(n, rewritten);
    // Stopped part way: the description file stays as it was.
    const Outcome saved = rewrite == Outcome::Done ? save_descriptions(n) : rewrite;
    free_undo_tables();
    free_descriptions(n);
    if (saved == Outcome::Done)
        conversion_ = {true, rewritten, false};
    else if (saved == Outcome::Stopped)
        conversion_.stopped_by_user = true;
    return saved;
}

Outcome UndoCommands::load_descriptions()
{
    std::string bytes;
    if (read_descriptions(bytes) != Outcome::Done)
        return Outcome::Failed;
    return split_descriptions(bytes);
}

Outcome UndoCommands::read_descriptions(std::string& bytes)
{
    if (const Status read = read_file_bytes(kDescriptionFileName, bytes, Links::Follow); !read) {
        boxes_.error(failure_text(kCannotOpenDescriptions, full_path(kDescriptionFileName), read));
        return Outcome::Failed;
    }
    return changeable(boxes_, bytes) ? Outcome::Done : Outcome::Failed;
}

Outcome UndoCommands::split_descriptions(std::string_view bytes)
{
    std::vector<std::string> lines = split_lines_keeping_ends(bytes);
    if (lines.empty()) {
        boxes_.error(kNothingToConvert);
        return Outcome::Failed;
    }
    description_lines = std::move(lines);
    return Outcome::Done;
}

Outcome UndoCommands::rewrite_descriptions(int n, std::size_t& rewritten)
{
    // Every matching pair rewrites the line from the name as read, so the last matching
    // pair alone decides: index the old names once, the last pair of each name winning.
    std::unordered_map<std::string, int> last_pair_of;
    last_pair_of.reserve(static_cast<std::size_t>(undo_count));
    for (int j = 0; j < undo_count; ++j)
        last_pair_of[ascii_folded(old_names[j])] = j;

    rewritten = 0;
    for (int i = 0; i < n; ++i) {
        if (stop_signal() ||
            (progress_ && !progress_->keep_going(static_cast<std::size_t>(i), static_cast<std::size_t>(n))))
            return Outcome::Stopped;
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
    return Outcome::Done;
}

Outcome UndoCommands::save_descriptions(int n)
{
    std::string bytes;
    for (int i = 0; i < n; ++i)
        bytes += description_lines[i];
    const SaveResult saved = save_file_atomically(kDescriptionFileName, bytes, Links::Follow);
    if (!saved.ok()) {
        boxes_.error(save_failed(saved, kCannotOpenDescriptionsForOutput, kCannotWriteDescriptions,
                                 full_path(kDescriptionFileName)));
        return Outcome::Failed;
    }
    return Outcome::Done;
}

void UndoCommands::free_descriptions(int /*n*/)
{
    std::vector<std::string>().swap(description_lines);
}

} // namespace nimbrel
