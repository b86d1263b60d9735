#pragma once
// Distinct names in one flat table, each with a number (its id, in the order added). Made
// for the rename plan, which looks up every new name of a directory of 100 000 files: a
// lookup costs one or two cache misses where a node-based map costs four, and adding a
// name allocates nothing but the table's growth.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace nimbrel {

class NameTable {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;

    // Room for `expected` names before the table grows.
    explicit NameTable(std::size_t expected = 0);

    std::size_t size() const { return spans_.size(); }
    std::string_view name(std::uint32_t id) const { return {bytes_.data() + spans_[id].first, spans_[id].second}; }
    // The id of `name`, or kNone.
    std::uint32_t find(std::string_view name) const;
    // The id of `name`, and whether it was added now.
    std::pair<std::uint32_t, bool> insert(std::string_view name);

private:
    // The slot that holds `name`, or the empty slot where it belongs.
    std::size_t slot_of(std::string_view name, std::uint64_t hash) const;
    void grow();

    std::string bytes_;  // the names back to back
    std::vector<std::pair<std::size_t, std::uint32_t>> spans_;  // start and size of each name
    // Per slot: the upper half of the name's hash, and its id + 1; 0 when empty. Compared
    // by hash first, a slot rarely needs a look at the name.
    std::vector<std::uint64_t> slots_;
};

} // namespace nimbrel
