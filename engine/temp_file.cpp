/*
 * Keeps the names a rename pattern takes from a directory snapshot in a text file at path_, one
 * name a line, and beside it in memory the snapshot entry of each line, in the same order. write
 * lists them. sort reads them back through read, reorders names and entries together and rewrites
 * the file. read hands the names out one at a time after rewind and deletes the file when it
 * reaches the end. Each failure shows its box through boxes_ before Failed is returned.
 */
#include "temp_file.h"

#include "directory_snapshot.h"
#include "messages.h"

#include "platform/file_ops.h"

#include <algorithm>
#include <vector>

namespace nimbrel {

TempWrite TempFile::write(const RunStart& start, const DirectorySnapshot& directory)
{
    if (const Status opened = writer_.open(path_); !opened) {
        boxes_.error(failure_text(kCannotCreateTempFile, path_, opened));
        return TempWrite::Failed;
    }
    if (start.pattern_refused) {
        (void)writer_.close();  // an empty list: nothing to lose
        boxes_.error(start.pattern_refused);
        return TempWrite::Failed;
    }
    count_ = 0;
    entries_ = directory.taken_entries(start.pattern, NameOrder::Listed);
    for (const std::uint32_t entry : entries_) {
        writer_.write_line(directory.name(entry));
        ++count_;
    }
    left_out_ = directory.left_out(start.pattern);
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
    // Set by rewind: any open stream is dropped and the file is opened again from its first line,
    // with read_ back at 0 so last_entry counts from there.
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

std::uint32_t TempFile::last_entry() const
{
    // read_ counts lines from 1, so after three reads the entry is entries_[2]; before any read,
    // or past the list, there is none.
    if (read_ == 0 || read_ > entries_.size())
        return kNoEntry;
    return entries_[read_ - 1];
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
    // Stops after count_ names, so read never reaches its End case, which would delete the file;
    // only a file shortened from outside gets there.
    while (static_cast<int>(names.size()) < count_) {
        const TempRead read_back = read(name);
        if (read_back == TempRead::Failed)
            return TempWrite::Failed;
        if (read_back == TempRead::End)
            break;  // changed from outside since it was made: sort the names it still held
        // The listed position travels with the name so its entry can follow it through the sort.
        names.push_back({name, names.size()});
    }
    reader_.close();

    put_in_order(order, names, [](const Listed& kept) -> const std::string& { return kept.name; });

    if (const Status opened = writer_.open(path_); !opened) {
        boxes_.error(failure_text(kCannotCreateTempFile, path_, opened));
        return TempWrite::Failed;
    }
    std::vector<std::uint32_t> entries;
    entries.reserve(names.size());
    for (const Listed& sorted : names) {
        writer_.write_line(sorted.name);
        entries.push_back(sorted.index < entries_.size() ? entries_[sorted.index] : kNoEntry);
    }
    entries_.swap(entries);
    return close_written();
}

} // namespace nimbrel
