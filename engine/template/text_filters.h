#pragma once
// The template's filters of Unicode text: |nfc and |nfd (the composed and decomposed forms;
// names copied from other systems come decomposed), |ascii (Latin letters without accents,
// "Ça été" -> "Ca ete"). Through ICU, loaded by the first template that holds one.
#include <string>
#include <string_view>

namespace nimbrel {

enum class TextFilter { Nfc, Nfd, Ascii };

// Why a template with these filters cannot work (ICU cannot be loaded); empty when it can.
std::string text_filters_unavailable();

// `text` filtered. Bytes that are no UTF-8 stay as they are for |nfc and |nfd, and become
// '_' for |ascii, as does every character left without an ASCII form. False with `failure`
// set when ICU fails.
bool apply_text_filter(TextFilter filter, std::string_view text, std::string& out, std::string& failure);

} // namespace nimbrel
