#pragma once
// The Template page's list of tokens and filters: the one place the window names them. The
// page shows some of them as four lines of links (each with its tooltip, a click inserts
// it), and its help lists them all with an example each. The examples are made by the
// template language itself from sample files, so what the window says is what a rename
// process makes.
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

// The sample files an example is made from: a photo, two photos taken in the same second
// (for what numbers and counters do), a song, a song on a camera card's FAT volume (for what
// |safe does there), or a song whose name was copied from another system in decomposed form.
enum class TemplateSample { Photo, Burst, Song, SongOnCard, CopiedSong };

// The page's lines of tokens, and the mark of a token only the help lists.
inline constexpr std::size_t kTemplateTokenLines = 4;
inline constexpr int kHelpOnly = -1;

struct TemplateToken {
    std::string_view shown;   // as the page shows it: "{n:3}", "|lower"
    std::string_view meaning; // what it gives
    std::string_view example; // a whole template that uses it
    TemplateSample sample = TemplateSample::Photo;
    int page_line = kHelpOnly; // the page's line (0 to kTemplateTokenLines - 1) that shows it
    bool joined = false;       // on its line right after the token before, without a blank
};

// Every token and filter the window names, in the help's order.
const std::vector<TemplateToken>& template_tokens();

// One of the page's lines: its tokens in the list's order.
struct TemplateTokenLine {
    std::vector<TemplateToken> tokens;
};
const std::vector<TemplateTokenLine>& template_token_lines();
// The line as the page shows it: its tokens separated by blanks but where joined.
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
