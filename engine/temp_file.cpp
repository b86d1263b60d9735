#include "temp_file.h"

#include "messages.h"

#include "platform/dir_search.h"
#include "platform/file_ops.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

TempWrite TempFile::write(const RunStart& start)
{
    if (const Status opened = writer_.open(path_); !opened) {
        boxes_.error(failure_text(kCannotCreateTempFile, path_, opened));
        return TempWrite::Failed;
    }
    if (start.pattern_refused) {
        writer_.close();
        boxes_.error(start.pattern_refused);
        return TempWrite::Failed;
    }
    count_ = 0;
    inodes_.clear();
    types_.clear();
    left_out_ = search_directory_entries(start.pattern, [this](std::string_view name, const ListedEntry& entry) {
        writer_.write_line(name);
        inodes_.push_back(entry.inode);
        types_.push_back(entry.type);
        ++count_;
    });
    return close_written();
}

TempWrite TempFile::close_written()
{
    if (const Status written = writer_.close(); !written) {
        // A cut list of names must never be renamed from.
        delete_file(path_);
        boxes_.error(std::string(kCannotCreateTempFile) + "\n" + path_ + ": " + written.reason() + kNoFileRenamed);
        return TempWrite::Failed;
    }
    return TempWrite::Written;
}

TempRead TempFile::read(std::string& name)
{
    if (reopen_) {
        reopen_ = false;
        reader_.close();
        if (const Status opened = reader_.open(path_); !opened) {
            boxes_.error(failure_text(kCannotOpenTempFile, path_, opened));
            return TempRead::Failed;
        }
        read_ = 0;
    }
    switch (reader_.read_line(name)) {
    case ReadResult::Line:
        ++read_;
        return TempRead::Name;
    case ReadResult::End:
        break;
    case ReadResult::Failed:
        boxes_.error(std::string(kCannotOpenTempFile) + "\n" + path_ + ": " + reader_.status().reason());
        reader_.close();
        return TempRead::Failed;
    }
    reader_.close();
    delete_file(path_);
    return TempRead::End;
}

ListedEntry TempFile::last_listed() const
{
    if (read_ == 0 || read_ > inodes_.size())
        return {};
    return {inodes_[read_ - 1], types_[read_ - 1]};
}

TempWrite TempFile::sort(NameOrder order)
{
    struct Listed {
        std::string name;
        std::size_t index;  // in the order listed
    };
    std::vector<Listed> names;
    names.reserve(static_cast<std::size_t>(std::max(count_, 0)));
    rewind();
    std::string name;
    while (static_cast<int>(names.size()) < count_) {
        const TempRead read_back = read(name);
        if (read_back == TempRead::Failed)
            return TempWrite::Failed;
        if (read_back == TempRead::End)
            break;  // changed from outside since it was made: sort the names it still held
        names.push_back({name, names.size()});
    }
    reader_.close();

    put_in_order(order, names, [](const Listed& kept) -> const std::string& { return kept.name; });

    if (const Status opened = writer_.open(path_); !opened) {
        boxes_.error(failure_text(kCannotCreateTempFile, path_, opened));
        return TempWrite::Failed;
    }
    std::vector<std::uint64_t> inodes;
    std::vector<EntryType> types;
    inodes.reserve(names.size());
    types.reserve(names.size());
    for (const Listed& sorted : names) {
        writer_.write_line(sorted.name);
        inodes.push_back(sorted.index < inodes_.size() ? inodes_[sorted.index] : 0);
        types.push_back(sorted.index < types_.size() ? types_[sorted.index] : EntryType::Unknown);
    }
    inodes_.swap(inodes);
    types_.swap(types);
    return close_written();
}

} // namespace nimbrel
