/*
 * Each control's name is an inline constexpr string_view, so every file that includes the header
 * shares one definition and can pass or compare a name without building a string. The entries are
 * grouped by page (fields, spin buttons, radio groups, timers and buttons), then come the
 * captions, the pages, the window's own controls and menus, the preview and the keys. A value is
 * the object name the window gives its control, so changing one renames that control for
 * everything that finds it by name.
 */
#pragma once
// The object names of the window's controls, menu items and timers: the one table of them.
// The window names each control by it, the engine and the automation read and set fields by
// it, and the tests find controls by it. A typo is a compile error, not a lookup that fails
// at run time. The names the older program gave its controls live only here, as strings.
#include <string_view>

namespace nimbrel {

namespace control {
// The page fields. An edit field named here is read and set through Controls::text and set_text,
// and setting it runs the field's change handler just as typing would.
inline constexpr std::string_view search_pattern = "suchmuster";
inline constexpr std::string_view delete_position = "position_delete";
// A spin button is a control of its own beside the field it steps, and Controls::set_spin_position
// moves it. Most spin names are the field's name with "_regler" added.
inline constexpr std::string_view delete_position_spin = "position_delete_regler";
inline constexpr std::string_view delete_count = "anzahl_delete";
inline constexpr std::string_view delete_count_spin = "anzahl_delete_regler";
// Radio groups are read and set by the index of the selected item, through Controls::item_index
// and set_item_index.
inline constexpr std::string_view delete_counting = "radio_delete_count";
inline constexpr std::string_view delete_direction = "radio_delete_direction";
inline constexpr std::string_view add_text = "text_add";
inline constexpr std::string_view add_position = "position_add";
inline constexpr std::string_view add_position_spin = "position_add_regler";
inline constexpr std::string_view add_counting = "radio_add";
inline constexpr std::string_view number_digits = "digits_number";
inline constexpr std::string_view number_digits_spin = "digits_number_regler";
inline constexpr std::string_view number_position = "position_number";
inline constexpr std::string_view number_position_spin = "position_number_regler";
inline constexpr std::string_view number_counting = "radio_number";
inline constexpr std::string_view number_replace_old = "replace_number";
inline constexpr std::string_view number_start = "start_number";
// This one breaks the pattern: the start field is "start_number" but its spin is "start_regler",
// so look a spin's name up here rather than building it from the field's name.
inline constexpr std::string_view number_start_spin = "start_regler";
inline constexpr std::string_view exchange_text = "text_exchange";
inline constexpr std::string_view exchange_with = "with_exchange";
// There is one timer for each of the five pages, started by name through Controls::start_timer.
// Every timer name ends in "_timer", which that method expects.
inline constexpr std::string_view delete_timer = "delete_timer";
inline constexpr std::string_view add_timer = "add_timer";
inline constexpr std::string_view number_timer = "number_timer";
inline constexpr std::string_view exchange_timer = "exchange_timer";
inline constexpr std::string_view template_text = "template_text";
inline constexpr std::string_view template_timer = "template_timer";
inline constexpr std::string_view template_companions = "template_companions";
inline constexpr std::string_view template_subfolders = "template_subfolders";
inline constexpr std::string_view template_clocks = "template_clocks";
inline constexpr std::string_view template_order = "template_order";
inline constexpr std::string_view template_clocks_button = "template_clocks_button";
inline constexpr std::string_view go_delete = "ok_delete";
inline constexpr std::string_view go_add = "ok_add";
inline constexpr std::string_view go_number = "ok_number";
inline constexpr std::string_view go_exchange = "ok_exchange";
inline constexpr std::string_view go_template = "ok_template";
// The pages' labels: the captions that name the fields, and each page's two-line notice.
inline constexpr std::string_view delete_start_label = "Label2";
// The older pages' captions keep the older program's numbered names, and the numbers do not follow
// page order. For example, the delete page's start caption is "Label2" and its count caption is
// "Label1".
inline constexpr std::string_view delete_count_label = "Label1";
inline constexpr std::string_view delete_notice_first = "Label12";
inline constexpr std::string_view delete_notice_second = "Label13";
inline constexpr std::string_view add_text_label = "Label3";
inline constexpr std::string_view add_position_label = "Label4";
inline constexpr std::string_view add_notice_first = "Label14";
inline constexpr std::string_view add_notice_second = "Label15";
inline constexpr std::string_view number_digits_label = "Label7";
inline constexpr std::string_view number_digits_example = "Label9";
inline constexpr std::string_view number_position_label = "Label8";
inline constexpr std::string_view number_start_label = "Label10";
inline constexpr std::string_view number_notice_first = "Label16";
inline constexpr std::string_view number_notice_second = "Label17";
inline constexpr std::string_view exchange_text_label = "Label5";
inline constexpr std::string_view exchange_with_label = "Label6";
inline constexpr std::string_view exchange_notice_first = "Label18";
inline constexpr std::string_view exchange_notice_second = "Label19";
inline constexpr std::string_view template_text_label = "template_label";
inline constexpr std::string_view template_tokens_first = "template_tokens_1";
inline constexpr std::string_view template_tokens_second = "template_tokens_2";
inline constexpr std::string_view template_tokens_third = "template_tokens_3";
inline constexpr std::string_view template_tokens_fourth = "template_tokens_4";
inline constexpr std::string_view template_notice_first = "template_notice_1";
inline constexpr std::string_view template_notice_second = "template_notice_2";
// The pages.
inline constexpr std::string_view delete_page = "delete_page";
// Each page name pairs with one operation, so a page is found by its operation's name.
inline constexpr std::string_view add_page = "add_page";
inline constexpr std::string_view number_page = "number_page";
inline constexpr std::string_view exchange_page = "exchange_page";
inline constexpr std::string_view template_page = "template_page";
// The window's own controls, its menu and the About dialog.
inline constexpr std::string_view main_window = "hauptfenster";
// The window's own controls also keep the older program's names. Controls::directory and
// reread_file_list refer to the directory list and the file list as `verzeichnis` and `dateien`.
inline constexpr std::string_view drive_box = "laufwerk";
inline constexpr std::string_view pattern_label = "suchmuster_text";
inline constexpr std::string_view directory_list = "verzeichnis";
inline constexpr std::string_view file_list = "dateien";
inline constexpr std::string_view pages = "funktionsseiten";
inline constexpr std::string_view main_menu = "MainMenu1";
inline constexpr std::string_view extra_menu = "Extra1";
inline constexpr std::string_view undo_item = "Undo1";
inline constexpr std::string_view convert_item = "ConvertACDCdescription1";
inline constexpr std::string_view preview_item = "PreviewNewNames1";
inline constexpr std::string_view history_item = "History1";
inline constexpr std::string_view info_menu = "Info1";
inline constexpr std::string_view about_item = "AboutNimbrel1";
inline constexpr std::string_view about_dialog = "aboutfenster";
inline constexpr std::string_view about_button = "Button1";
// The preview of the new names.
inline constexpr std::string_view preview_window = "preview_window";
// The preview's own controls are its table of planned names, its count and its order, all found by
// these names.
inline constexpr std::string_view preview_table = "preview_table";
inline constexpr std::string_view preview_count = "preview_count";
inline constexpr std::string_view preview_order = "preview_order";
// The keys and the help of the page in front.
inline constexpr std::string_view go_key = "go_key";
inline constexpr std::string_view help_item = "help_item";
inline constexpr std::string_view help_window = "help_window";
inline constexpr std::string_view help_text = "help_text";
} // namespace control

} // namespace nimbrel
