/*
 * Describes every page of the window as data: for each operation a page function places its
 * labels, its two-line extension notice, its fields with their tab positions, and the Go button,
 * which sits at one place on all pages. The field helpers all start from edit_at and fill in more
 * members, so fields a helper does not set keep FieldLayout's defaults. page_layouts builds the
 * table once, on first use, in the order of the table of operations, and page_layout and
 * field_layout read it from there. field_layout searches the window's fields before the pages'
 * fields and throws std::logic_error for a field that has none.
 */
#include "page_layout.h"

#include "engine/file_order.h"
#include "engine/operations.h"

#include <stdexcept>
#include <string>

namespace nimbrel {

namespace {

// Item 0 counts from the left, item 1 from the right; all three pages' counting groups share these
// two captions.
constexpr std::array<std::string_view, 2> kCountingSides{"from the left", "from the right"};
// The same place on every page, so Go does not move when the page changes.
constexpr Place kGoPlace{232, 176, 89, 33};

// The red notice of a page that keeps the extension, its second line 16 pixels below the first.
std::array<LabelLayout, 2> keeps_extension_notice(int x, int y, std::string_view first, std::string_view second)
{
    // The second line is 16 pixels below the first: for the Delete page at y 176, the lines stand
    // at 176 and 192.
    return {LabelLayout{first, "This function does't change or count", x, y},
            LabelLayout{second, "the filename extension (.jpg, .bmp ...) !", x, y + 16}};
}

std::array<LabelLayout, 2> changes_extension_notice(int x, int y, std::string_view first, std::string_view second)
{
    return {LabelLayout{first, "This function can change the file-", x, y},
            LabelLayout{second, "name extension (.jpg, .bmp ...) !", x, y + 16}};
}

// A field of a page: an edit field, one with its spin button, a radio group, a check box.
FieldLayout edit_at(std::string_view field, Place place, int tab)
{
    // Only field, place and tab are set; spin_tab stays -1, the caption empty and the item lists
    // empty unless a helper below fills them.
    FieldLayout layout;
    layout.field = field;
    layout.place = place;
    layout.tab = tab;
    return layout;
}

// A choice box: its name for screen readers and its tooltip, and its items.
FieldLayout box_at(std::string_view field, Place place, int tab, std::string_view caption,
                   std::vector<std::string_view> choices)
{
    // The choices are moved in, so their order is the box's index order.
    FieldLayout layout = edit_at(field, place, tab);
    layout.caption = caption;
    layout.choices = std::move(choices);
    return layout;
}

// The order's items, as the choice box's index reads them (engine/file_order.h).
std::vector<std::string_view> file_order_captions()
{
    // Built once, on the first call; the views returned below point into these strings, which live
    // to the end of the program, so a layout may keep them. Item i gets the caption of
    // file_order_of_item(i), so the box's index maps back to an order through that same function.
    static const std::vector<std::string> captions = [] {
        std::vector<std::string> made;
        for (int item = 0; item < kFileOrderItems; ++item)
            made.push_back(file_order_caption(file_order_of_item(item)));
        return made;
    }();
    // Each std::string becomes a string_view into the static vector above.
    return {captions.begin(), captions.end()};
}

// An edit field with its spin button beside it, each with its own tab stop: on the Delete page the
// position field spans x 8 to 33, where its spin button starts.
FieldLayout spun_at(std::string_view field, Place place, int tab, Place spin_place, int spin_tab)
{
    FieldLayout layout = edit_at(field, place, tab);
    layout.spin_place = spin_place;
    layout.spin_tab = spin_tab;
    return layout;
}

// A radio group always has exactly two items.
FieldLayout choice_at(std::string_view field, Place place, int tab, std::string_view caption,
                      std::array<std::string_view, 2> items)
{
    FieldLayout layout = edit_at(field, place, tab);
    layout.caption = caption;
    layout.items = items;
    return layout;
}

FieldLayout check_at(std::string_view field, Place place, int tab, std::string_view caption)
{
    FieldLayout layout = edit_at(field, place, tab);
    layout.caption = caption;
    return layout;
}

// The fields are listed in screen order, but tab order comes from the explicit numbers: position
// 0, its spin 1, count 2, its spin 3, counting side 4, direction 5, then Go 6.
PageLayout delete_page()
{
    using namespace control;
    PageLayout page;
    page.operation = Operation::Delete;
    // The fifth value of each label names the field it labels, so screen readers announce the
    // field by this caption.
    page.labels = {{delete_start_label, "Start with character number:", 8, 12, delete_position},
                   {delete_count_label, "Number of characters to remove:", 185, 12, delete_count}};
    page.notice = keeps_extension_notice(8, 176, delete_notice_first, delete_notice_second);
    page.fields = {
        spun_at(delete_position, {8, 32, 25, 21}, 0, {33, 32, 15, 21}, 1),
        choice_at(delete_counting, {8, 72, 105, 65}, 4, "Start counting", kCountingSides),
        spun_at(delete_count, {184, 32, 25, 21}, 2, {209, 32, 15, 21}, 3),
        choice_at(delete_direction, {184, 72, 145, 65}, 5, "Delete from first character",
                  {"to the left side", "to the right side"}),
    };
    page.go_place = kGoPlace;
    page.go_tab = 6;
    return page;
}

PageLayout add_page()
{
    using namespace control;
    PageLayout page;
    page.operation = Operation::Add;
    page.labels = {{add_text_label, "Charakters to add:", 8, 24, add_text},
                   {add_position_label, "Add after character:", 8, 80, add_position}};
    // The notice stands at x 160, right of the fields, where the Delete page has it at the bottom.
    page.notice = keeps_extension_notice(160, 104, add_notice_first, add_notice_second);
    page.fields = {
        edit_at(add_text, {8, 44, 121, 21}, 0),
        spun_at(add_position, {8, 100, 25, 21}, 1, {33, 100, 15, 21}, 2),
        choice_at(add_counting, {8, 144, 113, 65}, 3, "Start counting", kCountingSides),
    };
    page.go_place = kGoPlace;
    page.go_tab = 4;
    return page;
}

PageLayout number_page()
{
    using namespace control;
    PageLayout page;
    page.operation = Operation::Number;
    // The digits example label names no field: it is a plain caption.
    page.labels = {{number_digits_label, "Digits", 16, 8, number_digits},
                   {number_digits_example, "1, 01, 001...", 72, 36},
                   {number_position_label, "Add after character:", 16, 80, number_position},
                   {number_start_label, "Number to start with", 192, 68, number_start}};
    page.notice = keeps_extension_notice(160, 136, number_notice_first, number_notice_second);
    // Go is tab 6, so it comes after the check box (5) and before the start number and its spin
    // button (7 and 8).
    page.fields = {
        spun_at(number_digits, {16, 32, 33, 21}, 0, {49, 32, 15, 21}, 1),
        spun_at(number_position, {16, 100, 25, 21}, 2, {41, 100, 15, 21}, 3),
        choice_at(number_counting, {16, 144, 113, 65}, 4, "Start counting", kCountingSides),
        check_at(number_replace_old, {192, 32, 121, 17}, 5, "Remove old numbers"),
        spun_at(number_start, {192, 88, 33, 21}, 7, {225, 88, 15, 21}, 8),
    };
    page.go_place = kGoPlace;
    page.go_tab = 6;
    return page;
}

PageLayout exchange_page()
{
    using namespace control;
    PageLayout page;
    page.operation = Operation::Exchange;
    page.labels = {{exchange_text_label, "Exchange:", 8, 8, exchange_text},
                   {exchange_with_label, "With:", 8, 72, exchange_with}};
    // Exchange can touch the extension, so this page gets the other notice text.
    page.notice = changes_extension_notice(160, 104, exchange_notice_first, exchange_notice_second);
    page.fields = {
        edit_at(exchange_text, {8, 32, 113, 21}, 0),
        edit_at(exchange_with, {8, 96, 113, 21}, 1),
    };
    page.go_place = kGoPlace;
    page.go_tab = 2;
    return page;
}

PageLayout template_page()
{
    using namespace control;
    PageLayout page;
    page.operation = Operation::Template;
    page.labels = {{template_text_label, "New name made by the template:", 8, 8, template_text}};
    const std::array<std::string_view, kTemplateTokenLines> token_lines{template_tokens_first, template_tokens_second,
                                                      template_tokens_third, template_tokens_fourth};
    for (std::size_t line = 0; line < token_lines.size(); ++line)
        page.labels.push_back({token_lines[line], template_token_line_text(line), 8, 64 + 16 * static_cast<int>(line),
                               {}, &template_token_lines().at(line), template_text});
    page.notice = changes_extension_notice(8, 144, template_notice_first, template_notice_second);
    // Go is tab 1, right after the template text (0); the other fields follow it from 2 to 5.
    page.fields = {
        edit_at(template_text, {8, 32, 313, 21}, 0),
        check_at(template_companions, {8, 188, 216, 17}, 2, "Keep RAW, JPEG and .xmp together"),
        edit_at(template_clocks, {8, 212, 216, 21}, 3),
        box_at(template_order, {168, 146, 153, 22}, 4, "Order of {n} and {c}", file_order_captions()),
        // Beside the label, where the page had room: nothing else moves.
        check_at(template_subfolders, {196, 6, 125, 17}, 5, "Include subfolders"),
    };
    page.go_place = kGoPlace;
    page.go_tab = 1;
    return page;
}

// The window's own fields.
const std::vector<FieldLayout>& window_fields()
{
    // The window's one field outside the pages: its tab number counts in the window's order, not a
    // page's.
    static const std::vector<FieldLayout> layouts = {edit_at(control::search_pattern, {248, 8, 121, 21}, 2)};
    return layouts;
}

} // namespace

const std::vector<PageLayout>& page_layouts()
{
    // Built on the first call: one page per entry of operations(), in that order, so
    // page_layouts()[i] belongs to the operation at index i of that table.
    static const std::vector<PageLayout> layouts = [] {
        std::vector<PageLayout> made;
        for (const OperationDefinition& operation : operations()) {
            switch (operation.operation) {
            case Operation::Delete: made.push_back(delete_page()); break;
            case Operation::Add: made.push_back(add_page()); break;
            case Operation::Number: made.push_back(number_page()); break;
            case Operation::Exchange: made.push_back(exchange_page()); break;
            case Operation::Template: made.push_back(template_page()); break;
            }
        }
        return made;
    }();
    return layouts;
}

const PageLayout& page_layout(Operation operation)
{
    // Relies on page_index giving the operation's index in the table of operations, which is also
    // its index here; .at throws std::out_of_range past the end.
    return page_layouts().at(static_cast<std::size_t>(page_index(operation)));
}

const FieldLayout& field_layout(std::string_view field)
{
    // The window's fields are searched first, so a page field with the same name would never be
    // found. Each search is linear over every page.
    for (const FieldLayout& layout : window_fields())
        if (layout.field == field)
            return layout;
    for (const PageLayout& page : page_layouts())
        for (const FieldLayout& layout : page.fields)
            if (layout.field == field)
                return layout;
    // Reached only for a name no layout carries.
    throw std::logic_error("no layout for the field '" + std::string(field) + "'");
}

} // namespace nimbrel
