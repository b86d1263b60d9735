#pragma once
// The values a template needs, read from every file of a run before the first rename:
// photo dates and audio tags on worker threads (reads are not serialised as renames
// are), the modification time with them. The caller's Progress is told from the calling
// thread how many files are read, and may stop the reading.
#include "name_template.h"

#include "platform/media_values.h"
#include "platform/progress.h"

#include <cstddef>
#include <ctime>
#include <string>
#include <vector>

namespace nimbrel {

// What one file holds, as far as the template asked for it.
struct FileValues {
    PhotoDate taken;
    AudioTags tags;
    std::tm modified{};  // local time
};

struct TemplateReads {
    std::vector<FileValues> files;  // one per name, in the names' order
    bool stopped = false;           // Progress said stop; `files` is then incomplete
};

// Reads what `needs` (TemplateNeed bits) names for each of `names` in `directory`, with up
// to `threads` workers (0: one per processor, at most 8).
TemplateReads read_template_values(const std::string& directory, const std::vector<std::string>& names,
                                   unsigned needs, Progress* progress = nullptr, unsigned threads = 0);

// The values of file `index` for the template; `names[index]` must outlive them.
TemplateValues template_values(const TemplateReads& reads, const std::vector<std::string>& names, std::size_t index,
                               long long number, const std::tm& today);

} // namespace nimbrel
