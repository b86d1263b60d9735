#pragma once
// How the window shows the pages: where each control stands at the window's first size, what
// its caption says, and each page's tab order. The tables of fields and operations (engine/)
// say what the controls are; this says how they look.
#include "template_tokens.h"

#include "engine/fields.h"

#include <array>
#include <string_view>
#include <vector>

namespace nimbrel {

// Left, top, width, height in pixels within the window's client area or the page.
struct Place {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
};

// A caption of a page that is no field. A label beside a field names it for screen readers.
struct LabelLayout {
    std::string_view name;
    std::string_view caption;
    int x = 0;
    int y = 0;
    std::string_view names = {};  // the field it names; empty: none
    // A line of the Template page's tokens: each token is a link that inserts it into the
    // field `inserts_into`. Null: a plain caption.
    const TemplateTokenLine* tokens = nullptr;
    std::string_view inserts_into = {};
};

struct FieldLayout {
    std::string_view field;
    Place place;
    int tab = -1;  // place in the tab order of its page (of the window for the window's fields)
    Place spin_place;
    int spin_tab = -1;
    // Radio groups: the group's title and its two items; the check box: its caption; a
    // choice box: its name for screen readers, and its items.
    std::string_view caption;
    std::array<std::string_view, 2> items{};
    std::vector<std::string_view> choices;
};

struct PageLayout {
    Operation operation = Operation::Delete;
    std::vector<LabelLayout> labels;
    // Two lines, green where the operation may change the extension, red otherwise.
    std::array<LabelLayout, 2> notice;
    std::vector<FieldLayout> fields;
    std::string_view go_caption = "Go !";
    Place go_place;
    int go_tab = 0;
};

// One for each operation, in the order of the table of operations.
const std::vector<PageLayout>& page_layouts();
const PageLayout& page_layout(Operation operation);
// The layout of a field of a page, or of the window (the pattern); a field without one is a
// programming error (std::logic_error).
const FieldLayout& field_layout(std::string_view field);

} // namespace nimbrel
