#include "undo_commands.h"

#include "platform/errors.h"
#include "platform/file_ops.h"
#include "platform/text_stream.h"

#include <cstddef>
#include <string_view>
#include <unordered_map>

namespace nimbrel {

namespace {

constexpr const char* kDescriptionFile = "descript.ion";

// Every line of a text file, read whole. False when the file cannot be opened.
bool read_all_lines(const std::string& path, std::vector<std::string>& lines)
{
    TextReader reader;
    if (!reader.open(path))
        return false;
    lines.clear();
    std::string line;
    while (reader.read_line(line))
        lines.push_back(line);
    reader.close();
    return true;
}

char fold(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Names compare with only the letters a-z and A-Z equal to their other case.
std::string folded(std::string_view name)
{
    std::string result(name);
    for (char& c : result)
        c = fold(c);
    return result;
}

} // namespace

int copy_file(MessageBoxes& boxes, const std::string& source, const std::string& destination)
{
    TextReader in;
    if (!in.open(source)) {
        boxes.error("Cannot open the source-file !");
        return 0;
    }
    TextWriter out;
    if (!out.open(destination)) {
        boxes.error("Cannot open the destination-file !");
        in.close();
        return 0;
    }
    // Byte by byte as text, handed on in chunks.
    std::string chunk;
    chunk.reserve(1 << 16);
    for (int c; (c = in.read_byte()) >= 0;) {
        chunk.push_back(static_cast<char>(c));
        if (chunk.size() == chunk.capacity()) {
            out.write(chunk);
            chunk.clear();
        }
    }
    out.write(chunk);
    in.close();
    // A copy that did not reach the disk must not pass for one: the description file is
    // only changed once its copy is safe.
    if (!out.close()) {
        boxes.error("Cannot write the destination-file !");
        return 0;
    }
    return 1;
}

UndoCommands::UndoCommands(Controls& controls, MessageBoxes& boxes, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), files_(files)
{
}

void UndoCommands::undo_click()
{
    undo_last_rename();
    boxes_.done();
    controls_.reread_file_list();
}

void UndoCommands::convert_click()
{
    convert_descriptions();
    boxes_.done();
    controls_.reread_file_list();
}

int UndoCommands::load_undo_file()
{
    std::vector<std::string> lines;
    if (!read_all_lines(files_.undo_file_path, lines)) {
        boxes_.error("Cannot open undofile !");
        return 0;
    }
    const long after_directory = static_cast<long>(lines.size()) - 1;
    if (after_directory < 2) {
        boxes_.error("Nothing to undo !");
        return 0;
    }
    undo_count = static_cast<int>(after_directory / 2);
    undo_directory = lines[0];
    old_names.assign(undo_count, std::string());
    new_names.assign(undo_count, std::string());
    for (int i = 0; i < undo_count; ++i) {
        old_names[i] = std::move(lines[1 + 2 * i]);
        new_names[i] = std::move(lines[2 + 2 * i]);
    }
    return 1;
}

void UndoCommands::free_undo_tables()
{
    std::vector<std::string>().swap(old_names);
    std::vector<std::string>().swap(new_names);
    undo_count = 0;
}

void UndoCommands::enter_undo_directory()
{
    try {
        // An empty directory line would leave us in whatever directory is shown, and the
        // names would be renamed there.
        if (undo_directory.empty())
            throw InputOutputError("Cannot enter the directory \"\": the undo file names none");
        controls_.set_directory(undo_directory);
        controls_.refresh_directory_controls();
    } catch (...) {
        free_undo_tables();
        throw;
    }
}

int UndoCommands::undo_last_rename()
{
    if (!load_undo_file())
        return 0;
    enter_undo_directory();

    // Last pair first, so that a chain of renames frees each name before it is needed.
    for (int i = undo_count - 1; i >= 0; --i) {
        if (!move_file(new_names[i], old_names[i]))
            boxes_.error("Cannot rename " + new_names[i] + " to " + old_names[i] +
                         ", perhaps the file is opened by another application !");
    }

    if (file_exists(files_.acdc_undo_file_path) &&
        boxes_.ask("Request", "Do you wish to undo the ACDC-filedescriptions, too ?", Buttons::YesNo) ==
            Answer::Yes)
        copy_file(boxes_, files_.acdc_undo_file_path, kDescriptionFile);

    delete_file(files_.undo_file_path);
    delete_file(files_.acdc_undo_file_path);
    free_undo_tables();
    return 1;
}

bool UndoCommands::convert_descriptions()
{
    if (!copy_file(boxes_, kDescriptionFile, files_.acdc_undo_file_path))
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
    if (!read_all_lines(kDescriptionFile, lines)) {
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
        last_pair_of[folded(old_names[j])] = j;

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
        const auto match = last_pair_of.find(folded(name));
        if (match != last_pair_of.end())
            description_lines[i] = "\"" + new_names[match->second] + "\" " + description;
    }
    return 1;
}

int UndoCommands::save_descriptions(int n)
{
    TextWriter out;
    if (!out.open(kDescriptionFile)) {
        boxes_.error("Cannot open the description file for output!");
        return 0;
    }
    for (int i = 0; i < n; ++i)
        out.write_line(description_lines[i]);
    if (!out.close()) {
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
