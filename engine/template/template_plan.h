#pragma once
// The Template page's whole plan, made before the first rename: the values read, every
// file's new name (or why it gets none), the counters, and the safe order of the renames.
// The preview, the dry run and the real run all take it from here.
#include "engine/template/name_template.h"
#include "engine/file_order.h"
#include "engine/names_by_hand.h"
#include "engine/new_name_check.h"
#include "engine/safe_order.h"
#include "engine/template/clock_corrections.h"
#include "engine/template/template_reads.h"

#include "platform/progress.h"

#include <ctime>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

struct TemplatePlanInput {
    std::string directory;
    std::vector<std::string> names;       // the run's files, in the order of their names' bytes
    std::vector<std::string_view> others;  // the directory's other names
    NameLimits limits;                     // what the volume takes
    // The volume's limits for a new name (a path across folders); null: `limits` for all.
    std::function<const NameLimits&(std::string_view path)> limits_of;
    // Adds the names in a folder the run sends files to that `others` does not hold (a
    // folder the directory's reading did not go into); null: none.
    std::function<void(std::string_view folder, std::vector<std::string>& names)> folder_names;
    std::tm today{};
    KeptValues* kept = nullptr;            // values read for earlier plans (the preview's)
    const ClockCorrections* clocks = nullptr;  // camera clocks' corrections of the date taken
    // A RAW and its JPEG, an image and its sidecar, that share a stem keep sharing one.
    bool companions = false;
    FileOrder order;                       // the order {n} and {c} follow
    const NamesByHand* by_hand = nullptr;  // names typed in place of the planned ones
};

struct TemplatePlan {
    // The order the plan follows: sequence[k] is the input name that comes k-th. Empty
    // where it is the input's own; `names` and the order's entries count in it.
    std::vector<std::size_t> sequence;
    // One per name, in the plan's order. A name no file can have (check_new_name) is kept as made, for the
    // run to refuse as on every page; the order takes such a file as one that keeps its name.
    PlannedNames names;
    SafeOrder order;
    // The files as their reads noted them (TemplateReads::stamps), in the input's order.
    std::vector<ContentStamp> stamps;
    bool stopped = false;             // the reading was stopped: no names, no order
    // Why the plan cannot be made (a file missing from a list of names edited as a whole).
    std::string refusal;
};

// What `order` reads of the files (TemplateNeed bits).
unsigned file_order_needs(FileOrder order);

// The names of `input` in `input.order`, read from the files where the order asks for a
// date or a size (with `input.kept` and `input.clocks` as a plan reads them); what --edit
// lists. Empty with `stopped` set when `progress` stopped the reading.
std::vector<std::string> names_in_file_order(const TemplatePlanInput& input, Progress* progress, bool& stopped);

// The reasons why files got no name, each told once: the first file's reason, and how many
// more files failed for the same reason ("IMG_0001.JPG has no date taken (and 41 more
// files)"), in the order they first occur.
std::vector<std::string> failures_told_once(const TemplatePlan& plan, const std::vector<std::string>& names);

// The plan's note at a file the Template page renames: for a file of a cycle that goes
// through a temporary name (`temporary`, empty for the others) the way it takes ("a swap,
// through the temporary name .nimbrel-swap-1", "a cycle of 5 files, ..."), then where its
// values came from ("date taken: EXIF DateTimeOriginal", "tags: artist, title",
// "modification time (no date taken)"). Empty when there is nothing to tell.
std::string template_note(const ValueSources& sources, std::string_view temporary, std::size_t cycle_files);

// What a file is to the files that travel with it, by its extension (any case).
enum class CompanionKind {
    None,     // travels alone
    Raw,      // CR2, CR3, NEF, NRW, ARW, DNG, ORF, RW2, RAF, PEF, SRW
    Image,    // JPG, JPEG, HEIC, HEIF, AVIF, TIF, TIFF, PNG
    Video,    // MOV, MP4 (a live photo's motion)
    Sidecar,  // XMP
};
CompanionKind companion_kind(std::string_view name);

TemplatePlan plan_template(const NameTemplate& made, const TemplatePlanInput& input, Progress* progress = nullptr,
                           unsigned threads = 0);

} // namespace nimbrel
