/*
 * Keeps NameTable as an open-addressing hash table with linear probing. Names are appended to one
 * byte string, spans_ gives each id its start and size, and slots_ maps a hash to id + 1. insert
 * looks the name up first and grows only before adding a new one. grow rebuilds the slots from
 * spans_ and leaves ids and bytes untouched.
 */
#include "name_table.h"

#include <functional>

namespace nimbrel {

namespace {

std::uint64_t hash_of(std::string_view name) { return std::hash<std::string_view>{}(name); }

// The smallest power of two, at least 16, that is at least twice the names: 20 names give 16, then
// 32, then 64. slot_of masks with size - 1, so the size must stay a power of two.
std::size_t slots_for(std::size_t names)
{
    std::size_t slots = 16;
    while (slots < names * 2)  // at most half full
        slots *= 2;
    return slots;
}

} // namespace

NameTable::NameTable(std::size_t expected) : slots_(slots_for(expected), 0)
{
    spans_.reserve(expected);
}

std::size_t NameTable::slot_of(std::string_view name, std::uint64_t hash) const
{
    const std::size_t mask = slots_.size() - 1;
    const std::uint64_t tag = hash >> 32;
    // The loop ends because insert keeps the table at most half full, so probing always reaches an
    // empty slot.
    for (std::size_t slot = static_cast<std::size_t>(hash) & mask;; slot = (slot + 1) & mask) {
        const std::uint64_t held = slots_[slot];
        if (held == 0)
            return slot;
        if ((held >> 32) == tag && this->name(static_cast<std::uint32_t>(held) - 1) == name)
            return slot;
    }
}

std::uint32_t NameTable::find(std::string_view name) const
{
    const std::uint64_t held = slots_[slot_of(name, hash_of(name))];
    return held == 0 ? kNone : static_cast<std::uint32_t>(held) - 1;
}

std::pair<std::uint32_t, bool> NameTable::insert(std::string_view name)
{
    const std::uint64_t hash = hash_of(name);
    std::size_t slot = slot_of(name, hash);
    if (slots_[slot] != 0)
        return {static_cast<std::uint32_t>(slots_[slot]) - 1, false};
    if ((spans_.size() + 1) * 2 > slots_.size()) {
        grow();
        // The mask changed with the size, so the slot found before growing no longer applies.
        slot = slot_of(name, hash);
    }
    const auto id = static_cast<std::uint32_t>(spans_.size());
    spans_.emplace_back(bytes_.size(), static_cast<std::uint32_t>(name.size()));
    bytes_ += name;
    slots_[slot] = ((hash >> 32) << 32) | (std::uint64_t{id} + 1);
    return {id, true};
}

void NameTable::grow()
{
    std::vector<std::uint64_t> old(slots_.size() * 2, 0);
    old.swap(slots_);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t id = 0; id < spans_.size(); ++id) {
        const std::uint64_t hash = hash_of(name(id));
        std::size_t slot = static_cast<std::size_t>(hash) & mask;
        while (slots_[slot] != 0)
            slot = (slot + 1) & mask;
        slots_[slot] = ((hash >> 32) << 32) | (std::uint64_t{id} + 1);
    }
}

} // namespace nimbrel
