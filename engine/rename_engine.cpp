#include "rename_engine.h"

#include "platform/ascii.h"
#include "platform/convert.h"
#include "platform/dir_search.h"
#include "platform/file_ops.h"
#include "platform/utf8.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace nimbrel {

namespace {

// Characters a name or path may have at most where the program holds it in a file name
// buffer (the pattern).
constexpr std::size_t kNameBufferChars = 259;

// Longest number text made; a name that long is refused by every file system anyway.
constexpr int kMaxNumberDigits = 1000;

// The stem: the name in front of its last dot, unless that dot is the first character.
std::string_view stem_of(std::string_view name)
{
    const std::size_t dot = name.rfind('.');
    return dot == std::string_view::npos || dot == 0 ? name : name.substr(0, dot);
}

long long char_count(std::string_view text) { return static_cast<long long>(utf8_length(text)); }

// Byte offset of the character with index `chars` (0 up to the text's length).
std::size_t offset_of(std::string_view text, long long chars) { return utf8_offset(text, static_cast<std::size_t>(chars)); }

// Every occurrence of `search` (a-z folded to A-Z) replaced by `with`, from the left,
// never overlapping, never rescanning inserted text. An empty search text changes nothing.
// Written into `result`, whose room is kept from name to name.
void exchange_text(std::string_view name, std::string_view search, std::string_view with, std::string& result)
{
    result.clear();
    if (search.empty()) {
        result.assign(name);
        return;
    }
    std::size_t p = 0;
    while (p < name.size()) {
        if (name.size() - p >= search.size() && ascii_equal_folded(name.substr(p, search.size()), search)) {
            result += with;
            p += search.size();
        } else {
            result += name[p++];
        }
    }
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// The running number with at least `digits` digits, zero-padded, a minus sign in front
// of the padding.
std::string number_text(long long value, int digits)
{
    std::string text = std::to_string(value < 0 ? -value : value);
    const std::size_t width = static_cast<std::size_t>(std::clamp(digits, 0, kMaxNumberDigits));
    if (text.size() < width)
        text.insert(0, width - text.size(), '0');
    if (value < 0)
        text.insert(0, 1, '-');
    return text;
}

// Byte offset in `stem` of the insertion point: the position field as typed, counted from
// the right when the radio group says so, clipped into the stem.
std::size_t insertion_offset(const Controls& controls, std::string_view stem, int typed, std::string_view radio)
{
    const long long n = char_count(stem);
    long long p = typed;
    if (controls.item_index(radio) == 1)
        p = n - p + 1;
    p = std::max(std::min(p, n), 0LL);
    return offset_of(stem, p);
}

} // namespace

int extension_length(std::string_view name)
{
    return static_cast<int>(utf8_length(name.substr(stem_of(name).size())));
}

RenameEngine::RenameEngine(Controls& controls, MessageBoxes& boxes, Session& session, const WorkingFiles& files)
    : controls_(controls), boxes_(boxes), session_(session), files_(files)
{
}

// ---------------------------------------------------------------------------------------
// Go sequence and per-name loop

void RenameEngine::go(Operation operation)
{
    if (running_)
        return;
    running_ = true;
    struct Release {
        bool& flag;
        ~Release() { flag = false; }
    } release{running_};

    delete_file(files_.undo_file_path);
    delete_file(files_.acdc_undo_file_path);
    try {
        switch (operation) {
        case Operation::Delete: run_delete(); break;
        case Operation::Add: run_add(); break;
        case Operation::Number: run_number(); break;
        case Operation::Exchange: run_exchange(); break;
        }
    } catch (...) {
        undo_stream_.close();  // the pairs logged before the error are kept in full
        throw;
    }
    undo_stream_.close();

    if (session_.automated()) {
        // The program's top level ends the process once this handler has returned.
        if (session_.end_process)
            session_.end_process(1);
        return;
    }
    boxes_.done();
    controls_.reread_file_list();
}

void RenameEngine::arm()
{
    first_read = true;
    first_rename = true;
}

int RenameEngine::name_loop(const BuildName& build, const std::function<void()>& renamed)
{
    struct CloseReader {
        TextReader& reader;
        ~CloseReader() { reader.close(); }
    } close_reader{temp_reader_};

    std::string name;
    std::string new_name;
    for (;;) {
        const int read = read_temp_line(name);
        if (read == 0)
            return 0;
        if (read == 2)
            return 1;
        new_name.clear();
        const Step step = build(name, new_name);
        if (step == Step::Stop)
            return 0;
        if (step == Step::Skip)
            continue;
        const int result = rename_and_log(name, new_name);
        if (result == -2)
            return 0;
        if (result == 0 && renamed)
            renamed();
    }
}

int RenameEngine::number_field(std::string_view control) const { return to_int(controls_.text(control)); }

// ---------------------------------------------------------------------------------------
// Temp file

int RenameEngine::make_temp_file()
{
    if (!temp_writer_.open(files_.temp_file_path).ok()) {
        boxes_.error("Cannot create tempfile !");
        return 0;
    }
    const std::string pattern = controls_.text("suchmuster");
    if (utf8_length(pattern) > kNameBufferChars) {
        temp_writer_.close();
        boxes_.error("The filepattern is too long, it may have at most 259 characters !");
        return 0;
    }
    file_count_ = 0;
    search_directory(pattern, [this](std::string_view name) {
        temp_writer_.write_line(name);
        ++file_count_;
    });
    temp_writer_.close();
    return 1;
}

int RenameEngine::read_temp_line(std::string& name)
{
    if (first_read) {
        first_read = false;
        if (!temp_reader_.open(files_.temp_file_path).ok()) {
            boxes_.error("Cannot open tempfile !");
            return 0;
        }
    }
    if (temp_reader_.read_line(name) == ReadResult::Line)
        return 1;
    temp_reader_.close();
    delete_file(files_.temp_file_path);
    return 2;
}

int RenameEngine::sort_temp_file()
{
    std::vector<std::string> names;
    names.reserve(static_cast<std::size_t>(std::max(file_count_, 0)));
    first_read = true;
    std::string name;
    while (static_cast<int>(names.size()) < file_count_) {
        const int read = read_temp_line(name);
        if (read == 0)
            return 0;
        if (read == 2)
            break;  // changed from outside since it was made: sort the names it still held
        names.push_back(name);
    }
    temp_reader_.close();

    // Byte-wise, each byte unsigned, a name before every longer name it begins.
    std::sort(names.begin(), names.end());

    if (!temp_writer_.open(files_.temp_file_path).ok()) {
        boxes_.error("Cannot create tempfile !");
        return 0;
    }
    for (const std::string& sorted : names)
        temp_writer_.write_line(sorted);
    temp_writer_.close();
    return 1;
}

// ---------------------------------------------------------------------------------------
// Rename step

int RenameEngine::rename_and_log(const std::string& old_name, const std::string& new_name)
{
    if (first_rename) {
        first_rename = false;
        const std::string directory = controls_.directory();
        // A directory line broken in two would send the undo elsewhere: no undo file then.
        if (holds_line_break(directory) || !undo_stream_.open(files_.undo_file_path).ok()) {
            boxes_.error("Cannot open undofile !");
            return -2;
        }
        undo_stream_.write_line(directory);
    }
    if (!undo_stream_.is_open())
        return -2;  // never rename what cannot be logged

    // A name holding a line break could not be read back from the undo file.
    if (holds_line_break(new_name) || !move_file(old_name, new_name).ok()) {
        boxes_.error("Cannot rename " + old_name + ", perhaps the file is opened by another application !");
        return -1;
    }
    undo_stream_.write_line(old_name);
    undo_stream_.write_line(new_name);
    return 0;
}

// ---------------------------------------------------------------------------------------
// Transforms

int RenameEngine::run_exchange()
{
    if (controls_.text("text_exchange").empty()) {
        boxes_.error("There is nothing to exchange: enter the characters to exchange first !");
        return 0;
    }
    if (!make_temp_file())
        return 0;
    arm();
    return name_loop([this](const std::string& name, std::string& new_name) {
        const std::string search = controls_.text("text_exchange");
        const std::string with = controls_.text("with_exchange");
        exchange_text(name, search, with, new_name);
        return Step::Rename;
    });
}

int RenameEngine::run_delete()
{
    if (!make_temp_file())
        return 0;
    arm();
    return name_loop([this](const std::string& name, std::string& new_name) {
        const std::string_view stem = stem_of(name);
        const long long n = char_count(stem);
        long long s = number_field("position_delete");
        if (controls_.item_index("radio_delete_count") == 1)
            s = n - s + 1;
        if (s < 1 || s > n) {
            boxes_.error("The starting point of the action is not within the filename " + name);
            return Step::Skip;
        }
        long long c = number_field("anzahl_delete");
        if (controls_.item_index("radio_delete_direction") == 1) {
            if (s + c - 1 > n)
                c = n - s + 1;
        } else {
            long long first = s - c + 1;
            if (first < 1) {
                c = s;
                first = 1;
            }
            s = first;
        }
        c = std::max(c, 0LL);
        const std::size_t from = offset_of(stem, s - 1);
        const std::size_t to = offset_of(stem, s - 1 + c);
        new_name.assign(name, 0, from).append(name, to, std::string::npos);
        return Step::Rename;
    });
}

int RenameEngine::run_add()
{
    if (!make_temp_file())
        return 0;
    arm();
    return name_loop([this](const std::string& name, std::string& new_name) {
        const std::string_view stem = stem_of(name);
        const std::size_t at = insertion_offset(controls_, stem, number_field("position_add"), "radio_add");
        const std::string text = controls_.text("text_add");
        new_name.assign(name, 0, at).append(text).append(name, at, std::string::npos);
        return Step::Rename;
    });
}

int RenameEngine::run_number()
{
    if (!make_temp_file() || !sort_temp_file())
        return 0;
    arm();
    long long number = number_field("start_number");
    return name_loop(
        [this, &number](const std::string& name, std::string& new_name) {
            const std::string_view stem = stem_of(name);
            std::size_t at = insertion_offset(controls_, stem, number_field("position_number"), "radio_number");
            const int digits = number_field("digits_number");
            if (file_count_ > std::pow(10.0, digits) - 1) {
                boxes_.error("Not enough digits to number all files !");
                return Step::Stop;
            }
            const std::string text = number_text(number, digits);
            // Remove old numbers: the run of digits that holds the character behind the
            // insertion point; the number takes its place.
            std::size_t end = at;
            if (controls_.is_checked("replace_number") && at < name.size() && is_digit(name[at])) {
                while (at > 0 && is_digit(name[at - 1]))
                    --at;
                end = at;
                while (end < name.size() && is_digit(name[end]))
                    ++end;
            }
            new_name.assign(name, 0, at).append(text).append(name, end, std::string::npos);
            return Step::Rename;
        },
        [&number] { ++number; });
}

} // namespace nimbrel
