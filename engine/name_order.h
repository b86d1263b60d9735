#pragma once
// The order in which a rename process takes the names its pattern matches.
#include <algorithm>
#include <string_view>
#include <vector>

namespace nimbrel {

enum class NameOrder {
    Listed,  // as the directory search returns them
    Sorted,  // byte by byte, each byte unsigned, a name before every longer name it begins
};

// Puts `items` in the order of a process whose names are in `order`; `name_of` gives an
// item's name. The one sort of the run, the temp file and the plan.
template <class Item, class NameOf>
void put_in_order(NameOrder order, std::vector<Item>& items, NameOf name_of)
{
    if (order != NameOrder::Sorted)
        return;
    // std::string_view compares bytes as unsigned, a name before every longer name it begins.
    std::sort(items.begin(), items.end(), [&name_of](const Item& a, const Item& b) {
        return std::string_view(name_of(a)) < std::string_view(name_of(b));
    });
}

} // namespace nimbrel
