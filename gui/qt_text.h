#pragma once
// A text of the program's tables (UTF-8) as Qt takes it.
#include <QString>
#include <string_view>

namespace nimbrel {

inline QString qt_text(std::string_view text)
{
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

} // namespace nimbrel
