#pragma once
// Presets: the fields of a page saved under a name and applied again. A preset is an
// argument string without its DIRECTORY ("e,*.jpg,IMG,Holiday"), read as the argument
// string is read, after the options that set what the string cannot carry (the Template
// page's order: "--order=-taken t,*.jpg,{taken}{c}.{ext}"); they are kept in the user's
// settings folder, one a line (see doc/formats.md).
#include "command_line.h"

#include "engine/controls.h"
#include "engine/operations.h"
#include "platform/status.h"

#include <string>
#include <vector>

namespace nimbrel {

struct Preset {
    std::string name;
    std::string text;  // the options and the argument string without its DIRECTORY
};

// A preset's text in its parts: its options' values and its argument string.
struct PresetParts {
    std::string order;   // --order's word; empty where the preset gives none
    std::string string;  // the argument string without its DIRECTORY
};
PresetParts split_preset(const std::string& text);
// The text of a preset of `string` with the order `order` (a word of --order; none where
// empty or the first order, so that such presets read as they always did).
std::string preset_text(const std::string& string, const std::string& order);

inline constexpr const char* kPresetsFile = "presets";

// Why `name` cannot name a preset, or `text` be one; empty when they can.
std::string preset_refusal(const std::string& name, const std::string& text);

// The argument string of the preset `text` for `directory`; empty when the directory's path
// holds a comma, which the argument string cannot carry.
std::string preset_arguments(const std::string& text, const std::string& directory);

// The argument string of the saved preset `name` for `directory`, in `arguments`. Returns
// why there is none (no such preset, the presets cannot be read, a comma in the path);
// empty when there is.
// With `order`, the order the preset gives (empty where it gives none).
std::string preset_argument_string(const std::string& name, const std::string& directory, std::string& arguments,
                                   std::string* order = nullptr);

// The operation the preset `text` is for; null when it is none.
const OperationDefinition* preset_operation(const std::string& text);

struct PresetsRead {
    std::vector<Preset> presets;  // in the order saved
    std::string path;             // of the file, for messages
    Status status;                // why they cannot be read (no file: none, and success)
};
[[nodiscard]] PresetsRead read_presets();

// Saves `preset` (checked with preset_refusal before), in place of one of the same name.
// The folder is made where missing; the file is replaced atomically.
[[nodiscard]] Status save_preset(const Preset& preset);

// The preset of that name; null when there is none.
const Preset* find_preset(const std::vector<Preset>& presets, const std::string& name);

// The preset of the page of `operation` as `controls` hold it, the pattern included.
std::string page_preset(const Controls& controls, Operation operation);

// Sets the pattern and the fields of the preset's page from `text`, every choice and check
// box included (the Template page's order too: the first one where the preset names none);
// the directory stays. Nothing is set when `text` is no preset.
void apply_preset(Controls& controls, const std::string& text, const CalendarDate& today);

} // namespace nimbrel
