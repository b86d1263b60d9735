/*
 * Maps the five order keys to their --order words and captions, turns choice-box items into orders
 * and back, compares names naturally, and computes the sequence in which files are listed. The
 * table of words is indexed by the key's enum value, so its rows must stay in FileOrderKey's
 * order. file_sequence sorts positions rather than names; the date and size orders first set aside
 * files without a value, sort the rest, and reverse only those.
 */
#include "engine/file_order.h"

#include <algorithm>
#include <numeric>

namespace nimbrel {

namespace {

struct OrderWord {
    FileOrderKey key;
    std::string_view word;
    std::string_view caption;
    std::string_view reversed_caption;
};

// Row k must describe FileOrderKey k: words_of indexes this array by the key cast to a number.
constexpr OrderWord kOrderWords[] = {
    {FileOrderKey::Name, "name", "by name", "by name, reversed"},
    {FileOrderKey::Natural, "natural", "by name, 2 before 10", "by name, 10 before 2"},
    {FileOrderKey::Taken, "taken", "by date taken", "by date taken, newest first"},
    {FileOrderKey::Modified, "modified", "by modified", "by modified, newest first"},
    {FileOrderKey::Size, "size", "by size", "by size, largest first"},
};

const OrderWord& words_of(FileOrderKey key) { return kOrderWords[static_cast<std::size_t>(key)]; }

bool is_digit(char c) { return c >= '0' && c <= '9'; }

} // namespace

FileOrder file_order_of_item(int item)
{
    if (item < 0 || item >= kFileOrderItems)
        return {};
    // Item 5 gives key 5 / 2 = 2 (Taken) and 5 % 2 = 1 (reversed), "by date taken, newest first";
    // item 10 or -1 falls to the default name order.
    return {static_cast<FileOrderKey>(item / 2), item % 2 == 1};
}

int file_order_item(FileOrder order) { return static_cast<int>(order.key) * 2 + (order.reversed ? 1 : 0); }

std::optional<FileOrder> read_file_order(std::string_view word)
{
    FileOrder order;
    // A lone "-" leaves an empty word that matches no row, and "--name" leaves "-name": both give
    // nothing.
    if (!word.empty() && word.front() == '-') {
        order.reversed = true;
        word.remove_prefix(1);
    }
    for (const OrderWord& known : kOrderWords)
        if (known.word == word) {
            order.key = known.key;
            return order;
        }
    return std::nullopt;
}

std::string file_order_word(FileOrder order)
{
    return (order.reversed ? "-" : "") + std::string(words_of(order.key).word);
}

std::string file_order_words()
{
    std::string words;
    for (const OrderWord& known : kOrderWords)
        words.append(words.empty() ? "" : "|").append(known.word);
    return words;
}

std::string file_order_caption(FileOrder order)
{
    const OrderWord& words = words_of(order.key);
    return std::string(order.reversed ? words.reversed_caption : words.caption);
}

int compare_natural(std::string_view a, std::string_view b)
{
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        if (is_digit(a[i]) && is_digit(b[j])) {
            // Two numbers: without their leading zeros, the longer is the larger; of two as
            // long, the first digit that differs decides. No number is ever converted, so
            // none is too long.
            std::size_t a_end = i, b_end = j;
            while (a_end < a.size() && is_digit(a[a_end]))
                ++a_end;
            while (b_end < b.size() && is_digit(b[b_end]))
                ++b_end;
            std::size_t a_first = i, b_first = j;
            // At least one digit stays, so "000" counts as the one-digit number 0. "007" against
            // "12": 1 digit against 2, so -1.
            while (a_first + 1 < a_end && a[a_first] == '0')
                ++a_first;
            while (b_first + 1 < b_end && b[b_first] == '0')
                ++b_first;
            const std::size_t a_digits = a_end - a_first, b_digits = b_end - b_first;
            if (a_digits != b_digits)
                return a_digits < b_digits ? -1 : 1;
            if (const int digits = a.substr(a_first, a_digits).compare(b.substr(b_first, b_digits)); digits != 0)
                return digits < 0 ? -1 : 1;
            i = a_end;
            j = b_end;
            continue;
        }
        // Compared unsigned, so bytes of 0x80 and above sort after every ASCII byte.
        const unsigned char x = static_cast<unsigned char>(a[i]), y = static_cast<unsigned char>(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name running out first, as "IMG" against "IMG_1", puts the shorter before.
    if (i < a.size() || j < b.size())
        return i < a.size() ? 1 : -1;
    // Equal as numbers and letters (IMG_02, IMG_2): their bytes keep them apart.
    const int bytes = a.compare(b);
    return bytes < 0 ? -1 : bytes > 0 ? 1 : 0;
}

std::vector<std::size_t> file_sequence(FileOrder order, const std::vector<std::string>& names,
                                       const std::vector<FileOrderValue>& values)
{
    std::vector<std::size_t> sequence(names.size());
    std::iota(sequence.begin(), sequence.end(), std::size_t{0});
    const auto by_bytes = [&names](std::size_t a, std::size_t b) {
        return std::string_view(names[a]) < std::string_view(names[b]);
    };
    switch (order.key) {
    case FileOrderKey::Name:
        std::stable_sort(sequence.begin(), sequence.end(), by_bytes);
        break;
    case FileOrderKey::Natural:
        std::stable_sort(sequence.begin(), sequence.end(),
                         [&names](std::size_t a, std::size_t b) { return compare_natural(names[a], names[b]) < 0; });
        break;
    case FileOrderKey::Taken:
    case FileOrderKey::Modified:
    case FileOrderKey::Size: {
        // A position with no element in `values` counts as having no value.
        const auto known = [&values](std::size_t i) { return i < values.size() && values[i].known; };
        // The stable partition keeps both groups in their input order, so the sorts below see the
        // same starting order every time.
        const auto without = std::stable_partition(sequence.begin(), sequence.end(), known);
        std::stable_sort(sequence.begin(), without, [&](std::size_t a, std::size_t b) {
            if (values[a].value != values[b].value)
                return values[a].value < values[b].value;
            return by_bytes(a, b);
        });
        std::stable_sort(without, sequence.end(), by_bytes);
        // Only the known part is reversed, so files without a value stay last in byte order; ties
        // between equal values come out in reversed byte order here.
        if (order.reversed)
            std::reverse(sequence.begin(), without);
        return sequence;
    }
    }
    // Name and Natural reverse the whole sequence, equal names included.
    if (order.reversed)
        std::reverse(sequence.begin(), sequence.end());
    return sequence;
}

} // namespace nimbrel
