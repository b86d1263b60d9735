#pragma once
// The short help of each page (F1): what the page does with its fields, the window's keys,
// and for the Template page its tokens and filters with an example each.
#include "template_tokens.h"

#include "engine/fields.h"

#include <QString>

namespace nimbrel {

struct PageHelp {
    QString title;
    QString html;
};

PageHelp page_help(Operation operation);

// A token's tooltip: what it gives, and its example made from the sample files.
QString token_tip(const TemplateToken& token);

} // namespace nimbrel
