#pragma once
// The manual page's list of operations, made from the table of operations at build time:
// its template (doc/nimbrel.1.in) names the places where the operations stand.
#include <string>
#include <string_view>

namespace nimbrel {

// `page` with each place filled:
//   @OPERATION_USAGE@    the usage line of every operation, one a line;
//   @OPERATION_LETTERS@  their letters in bold: "d, a, n or e,";
//   @OPERATION_PAGES@    each letter and its page: "d is Delete Characters, ... and e Exchange Characters".
std::string fill_manual_page(std::string_view page);

} // namespace nimbrel
