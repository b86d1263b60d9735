#pragma once
// The Template page's list of tokens and filters: the one place the window names them. The
// page shows them as lines of links (each with its tooltip, a click inserts it), and its
// help lists them with an example each. The examples are made by the template language
// itself from sample files, so what the window says is what a rename process makes.
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The sample files an example is made from: a photo, two photos taken in the same second
// (for what numbers and counters do), or a song.
enum class TemplateSample { Photo, Burst, Song };

struct TemplateToken {
    std::string_view shown;   // as the page shows it: "{n:3}", "|lower"
    std::string_view meaning; // what it gives
    std::string_view example; // a whole template that uses it
    TemplateSample sample = TemplateSample::Photo;
};

// One line of the page's list: a lead text ("filters: ") and its tokens.
struct TemplateTokenLine {
    std::string_view lead;
    std::vector<TemplateToken> tokens;
};

const std::vector<TemplateTokenLine>& template_token_lines();
// The line as the page shows it: its lead, then its tokens separated by blanks.
std::string_view template_token_line_text(std::size_t line);

// A token's example made: each sample file's name and the new name the example gives it,
// or the template's error.
struct TemplateExample {
    struct Renamed {
        std::string old_name;
        std::string new_name; // empty when the file gets none; `reason` says why
        std::string reason;
    };
    std::string error;
    std::vector<Renamed> files;
};
TemplateExample make_template_example(const TemplateToken& token);

} // namespace nimbrel
