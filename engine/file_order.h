#pragma once
// The order `{n}` and `{c}` follow on the Template page, and in which the preview lists its
// files: by name (bytes), naturally (IMG_2 before IMG_10), by date taken, by modification
// time or by size, each also reversed. The choice box and --order=WORD both name it.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

enum class FileOrderKey { Name, Natural, Taken, Modified, Size };

struct FileOrder {
    FileOrderKey key = FileOrderKey::Name;
    bool reversed = false;

    bool operator==(const FileOrder& other) const { return key == other.key && reversed == other.reversed; }
    bool operator!=(const FileOrder& other) const { return !(*this == other); }
};

// The choice box's items: each key in turn, then the same reversed (item = 2 * key + reversed).
inline constexpr int kFileOrderItems = 10;
FileOrder file_order_of_item(int item);  // an item out of range: the name order
int file_order_item(FileOrder order);

// "name", "-taken" (reversed with a leading '-'); nothing for any other word.
std::optional<FileOrder> read_file_order(std::string_view word);
std::string file_order_word(FileOrder order);
// The words --order takes, for its help and its refusal: "name|natural|taken|modified|size".
std::string file_order_words();
// What the choice box and the preview call it: "by date taken, newest first".
std::string file_order_caption(FileOrder order);

// Names compared naturally: runs of digits as the numbers they write (IMG_2 before IMG_10,
// leading zeros aside), every other byte as an unsigned byte; names equal so (IMG_02, IMG_2)
// then by their bytes. Negative, 0 or positive, as strcmp.
int compare_natural(std::string_view a, std::string_view b);

// A file's value for a date or size order: none where the file has no date (or its size
// could not be read). Dates as seconds, sizes in bytes.
struct FileOrderValue {
    bool known = false;
    std::int64_t value = 0;
};

// The positions of `names` in `order`: sequence[k] is the name that comes k-th. `values`
// holds each name's value for the date and size orders (ignored for the others). Ties
// between values go by the names' bytes; files without a value come last, in the order of
// their names' bytes, also when the order is reversed.
std::vector<std::size_t> file_sequence(FileOrder order, const std::vector<std::string>& names,
                                       const std::vector<FileOrderValue>& values);

} // namespace nimbrel
