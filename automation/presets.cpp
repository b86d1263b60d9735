/*
 * Keeps named presets in one text file in the user's config folder, one per line, with a name and
 * its text split at the first tab; each text is an argument string without its DIRECTORY,
 * optionally led by --order= options. split_preset and split_letter take a text apart, and
 * preset_operation and preset_arguments rebuild a full argument string by putting a directory, or
 * "/" for a check, into the second field. read_presets reads the whole file and save_preset
 * rewrites it whole, while page_preset and apply_preset carry a preset from and to a page's
 * controls.
 */
#include "presets.h"

#include "engine/file_order.h"
#include "platform/ascii.h"
#include "platform/user_folders.h"
#include "platform/utf8.h"
#include "platform/whole_file.h"

#include <cerrno>

namespace nimbrel {

namespace {

// A name and its preset on a line, a tab between them.
constexpr char kBetween = '\t';
// Counted in UTF-8 characters by preset_refusal, not in bytes, so a name of 64 two-byte letters is
// still taken.
constexpr std::size_t kMaxNameChars = 64;
// A preset may lead with this option once or more, each one followed by a single blank.
constexpr std::string_view kOrderOption = "--order=";

// The letter's field and the rest: "e" and "*.jpg,IMG,Holiday".
bool split_letter(const std::string& text, std::string& letter, std::string& rest)
{
    // Only the first comma splits: "e,*.jpg,IMG,Holiday" gives the letter "e" and the rest
    // "*.jpg,IMG,Holiday", with the rest keeping its own commas; a text without a comma is no
    // preset.
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos)
        return false;
    letter = text.substr(0, comma);
    rest = text.substr(comma + 1);
    return true;
}

// The letter of a choice's other item, as the usage line names both ("COUNT l|r").
char other_letter(const OperationDefinition& operation, const FieldDefinition& row)
{
    // The usage line's words, split as an argument string is split, so each word names one field.
    std::vector<std::string> names;
    split_arguments(std::string(operation.usage), names);
    // Field 3 is the first word the usage line names; an argument below 3 wraps round to a huge
    // index, fails the bound below and gives '-'.
    const std::size_t at = static_cast<std::size_t>(row.argument) - 3;
    if (at < names.size()) {
        const std::string& name = names[at];
        const std::size_t bar = name.rfind('|');
        // Needs a letter on each side of the bar and one more character before that letter: in
        // "COUNT l|r" the bar at 7 has 'l' before and 'r' after, so a row of letter 'l' gets 'r'
        // and one of 'r' gets 'l'.
        if (bar != std::string::npos && bar >= 2 && bar + 1 < name.size()) {
            const char before = name[bar - 1];
            const char after = name[bar + 1];
            if (before == row.letter || after == row.letter)
                return before == row.letter ? after : before;
        }
    }
    // No usage word names this row's letter beside a bar.
    return '-';
}

std::string presets_path(bool make, Status& status)
{
    // With make false a missing folder is not made, so reading never creates it; save_preset asks
    // with make true.
    const UserFolderPath folder = user_folder(UserFolder::Config, make);
    status = folder.status;
    // An empty folder path gives an empty file path, and `status` carries the reason.
    return folder.path.empty() ? std::string() : folder.path + kPresetsFile;
}

} // namespace

PresetParts split_preset(const std::string& text)
{
    PresetParts parts;
    std::size_t at = 0;
    // Options stand before the argument string, whose first field is a letter.
    while (text.compare(at, kOrderOption.size(), kOrderOption) == 0) {
        // An option with no blank after it runs to the text's end, which leaves the argument
        // string empty.
        const std::size_t end = std::min(text.find(' ', at), text.size());
        // Each --order= overwrites the one before, so the last one wins: "--order=-taken
        // t,*.jpg,{taken}{c}.{ext}" gives the order "-taken" and the string
        // "t,*.jpg,{taken}{c}.{ext}".
        parts.order = text.substr(at + kOrderOption.size(), end - at - kOrderOption.size());
        // Clamped so that `at` never passes the text's size, which keeps compare and substr within
        // range.
        at = std::min(end + 1, text.size());
    }
    parts.string = text.substr(at);
    return parts;
}

std::string preset_text(const std::string& string, const std::string& order)
{
    // The first order, as read_file_order gives it, writes no option, so such a preset stays a
    // plain argument string; a word read_file_order cannot read is still written, and
    // preset_operation then refuses it.
    if (order.empty() || read_file_order(order) == FileOrder())
        return string;
    return std::string(kOrderOption) + order + " " + string;
}

const OperationDefinition* preset_operation(const std::string& whole)
{
    const PresetParts parts = split_preset(whole);
    // An order word that does not read makes the whole text no preset.
    if (!parts.order.empty() && !read_file_order(parts.order))
        return nullptr;
    const std::string& text = parts.string;
    std::string letter, rest;
    if (!split_letter(text, letter, rest))
        return nullptr;
    // Puts "/" in the DIRECTORY field so read_argument_string sees every field; only the operation
    // it finds is kept.
    return read_argument_string(letter + ",/," + rest, local_today()).operation;
}

std::string preset_arguments(const std::string& whole, const std::string& directory)
{
    const std::string text = split_preset(whole).string;
    std::string letter, rest;
    // A comma in the directory would shift every later field, so such a directory gives no
    // argument string, and so does a text without a letter field.
    if (directory.find(',') != std::string::npos || !split_letter(text, letter, rest))
        return {};
    // "e,*.jpg,IMG,Holiday" in "/photos" gives "e,/photos,*.jpg,IMG,Holiday"; any --order option
    // stays out of it.
    return letter + "," + directory + "," + rest;
}

std::string preset_argument_string(const std::string& name, const std::string& directory, std::string& arguments,
                                   std::string* order)
{
    const PresetsRead read = read_presets();
    // A missing file is no failure: read_presets reports it as an empty list with success, and the
    // name is then not found.
    if (!read.status)
        return "cannot read the presets " + read.path + ": " + read.status.reason();
    const Preset* preset = find_preset(read.presets, name);
    if (!preset)
        return "there is no preset \"" + name + "\"" + (read.path.empty() ? std::string() : " in " + read.path);
    arguments = preset_arguments(preset->text, directory);
    if (arguments.empty())
        return "the directory " + directory + " holds a comma, which the argument string cannot carry";
    if (order)
        *order = split_preset(preset->text).order;
    return {};
}

std::string preset_refusal(const std::string& name, const std::string& text)
{
    if (name.empty())
        return "a preset needs a name";
    if (utf8_length(name) > kMaxNameChars)
        return "a preset's name may have at most " + std::to_string(kMaxNameChars) + " characters";
    // Bytes below 0x20 include the tab, so no name can hold the tab that separates it from its
    // text in the file; UTF-8 bytes above 0x7f pass.
    for (const char c : name)
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            return "a preset's name cannot hold a control character";
    if (text.find_first_of("\n\r") != std::string::npos)
        return "a preset cannot hold a line break";
    // The text must read as an argument string without its DIRECTORY, order word included.
    if (!preset_operation(text))
        return "\"" + text + "\" is not an argument string without its DIRECTORY: LETTER,SEARCHPATTERN,...";
    return {};
}

PresetsRead read_presets()
{
    PresetsRead read;
    read.path = presets_path(false, read.status);
    if (!read.status)
        return read;
    std::string bytes;
    // ENOENT leaves an empty list with a successful status; any other error is returned in the
    // status.
    if (const Status status = read_file_bytes(read.path, bytes, Links::Follow); !status) {
        if (status.error != ENOENT)
            read.status = status;
        return read;
    }
    std::size_t start = 0;
    // Each line runs to '\n', and the last one may lack it; the split is at the first tab, so a
    // text may hold further tabs.
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string::npos)
            end = bytes.size();
        const std::string line = bytes.substr(start, end - start);
        start = end + 1;
        const std::size_t between = line.find(kBetween);
        if (between == std::string::npos || between == 0)
            continue;  // no preset: a line another program or a hand left
        read.presets.push_back({line.substr(0, between), line.substr(between + 1)});
    }
    return read;
}

Status save_preset(const Preset& preset)
{
    // The whole file is read and written back, so the presets already there keep their order.
    PresetsRead read = read_presets();
    if (!read.status)
        return read.status;
    Status made;
    // Made only after the read, since reading never creates the folder.
    const std::string path = presets_path(true, made);
    if (!made)
        return made;
    std::string bytes;
    bool replaced = false;
    // The first preset of the same name is replaced in its place and any later one of that name is
    // dropped: for x, y, x and a new x, the file becomes new x, y.
    for (const Preset& kept : read.presets) {
        const bool same = kept.name == preset.name;
        const Preset& written = same ? preset : kept;
        if (same && replaced)
            continue;
        replaced = replaced || same;
        bytes += written.name + kBetween + written.text + '\n';
    }
    // A name not yet in the file goes at the end.
    if (!replaced)
        bytes += preset.name + kBetween + preset.text + '\n';
    return save_file_atomically(path, bytes, Links::Follow).status;
}

const Preset* find_preset(const std::vector<Preset>& presets, const std::string& name)
{
    // The first preset of that name wins, matching save_preset, which keeps only the first.
    for (const Preset& preset : presets)
        if (preset.name == name)
            return &preset;
    return nullptr;
}

std::string page_preset(const Controls& controls, Operation operation)
{
    const OperationDefinition& definition = operation_definition(operation);
    // One string per field, indexed by each row's argument; index 1, the DIRECTORY, is never
    // filled and never joined, and field_count must be at least 3 for fields 0 and 2.
    std::vector<std::string> fields(static_cast<std::size_t>(definition.field_count));
    fields[0] = std::string(1, definition.letter);
    fields[2] = controls.text(control::search_pattern);
    for (const FieldDefinition* row : argument_fields(operation)) {
        std::string& value = fields[static_cast<std::size_t>(row->argument)];
        switch (row->use) {
        case ArgumentUse::Choice:
            // A choice gives the row's letter when its selected item is the letter's item, else
            // the usage line's other letter ('-' where none is named).
            value = std::string(1, controls.item_index(row->name) == row->letter_item ? row->letter
                                                                                     : other_letter(definition, *row));
            break;
        case ArgumentUse::Check:
            // Checked gives the row's letter, unchecked the other one.
            value = std::string(1, controls.is_checked(row->name) ? row->letter : other_letter(definition, *row));
            break;
        case ArgumentUse::Numeric:
        case ArgumentUse::Text:
        case ArgumentUse::Rest:
        case ArgumentUse::DatedText:
            value = controls.text(row->name);
            break;
        case ArgumentUse::None:
            break;
        }
    }
    std::string text = fields[0];
    // Joins field 0 and fields 2 on with commas, as in "e,*.jpg,IMG,Holiday".
    for (std::size_t i = 2; i < fields.size(); ++i)
        text += "," + fields[i];
    if (operation == Operation::Template)
        return preset_text(text, file_order_word(file_order_of_item(controls.item_index(control::template_order))));
    return text;
}

void apply_preset(Controls& controls, const std::string& whole, const CalendarDate& today)
{
    const PresetParts parts = split_preset(whole);
    // No order named means the first one; an order that does not read gives nullopt, and then
    // nothing is set.
    const std::optional<FileOrder> order = parts.order.empty() ? FileOrder() : read_file_order(parts.order);
    std::string letter, rest;
    if (!order || !split_letter(parts.string, letter, rest))
        return;
    // The same "/" as in preset_operation fills the DIRECTORY field; the date comes from the
    // caller.
    const ArgumentString read = read_argument_string(letter + ",/," + rest, today);
    if (!read.operation)
        return;
    fill_page(controls, read, true);
    if (read.operation->operation == Operation::Template)
        controls.set_item_index(control::template_order, file_order_item(*order));
}

} // namespace nimbrel
