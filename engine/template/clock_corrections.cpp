/*
 * Parses, prints, keeps and loads camera clock offsets for each camera model. parse splits text at
 * line breaks and ';' and hands each piece to parse_one, which turns "MODEL=±[D ]H:MM[:SS]" into a
 * signed count of seconds and an interned preview note. set keeps one correction per model.
 * offset_text and text print the same form back, so save_clock_corrections writes what
 * load_clock_corrections can parse again.
 */
#include "engine/template/clock_corrections.h"

#include "platform/user_folders.h"
#include "platform/whole_file.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <set>

namespace nimbrel {

namespace {

// A correction's words for the preview live as long as the process: plans and their notes
// may outlive the list they came from, and a user has few corrections.
const char* kept_note(std::string text)
{
    // Function statics are built on the first call and shared by every thread, hence the lock.
    // Nodes of a std::set never move, so each returned c_str stays valid, and equal notes share
    // one string.
    static std::mutex mutex;
    static std::set<std::string> notes;
    const std::lock_guard<std::mutex> lock(mutex);
    return notes.insert(std::move(text)).first->c_str();
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
        text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
        text.remove_suffix(1);
    return text;
}

// Digits only, at most `most` of them, into `value`.
bool number(std::string_view text, std::size_t most, long long& value)
{
    // `most` keeps the value small: four digits give at most 9999 and two give 99, and no sign or
    // blank is taken.
    if (text.empty() || text.size() > most)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

constexpr long long kLongestCorrectionDays = 3660;  // ten years: a clock that was never set

} // namespace

bool ClockCorrections::parse_one(std::string_view text, ClockCorrection& made, std::string& error)
{
    const std::string shape = ": MODEL=±[D ]H:MM[:SS], as Canon EOS 80D=+1:00:00";
    // The last '=' splits, so a model may itself hold '=': "A=B=+1:00" gives model "A=B" and
    // offset "+1:00".
    const std::size_t equals = text.rfind('=');
    if (equals == std::string_view::npos) {
        error = "\"" + std::string(text) + "\" is no clock correction" + shape;
        return false;
    }
    const std::string_view model = trimmed(text.substr(0, equals));
    std::string_view offset = trimmed(text.substr(equals + 1));
    // A ';' or line break in a model would split it when text() or line() is parsed back.
    if (model.empty() || model.find_first_of(";\n") != std::string_view::npos) {
        error = "\"" + std::string(text) + "\" names no camera model" + shape;
        return false;
    }
    const auto bad = [&] {
        error = "\"" + std::string(offset) + "\" is no offset for " + std::string(model) + shape;
        return false;
    };
    if (offset.empty() || (offset[0] != '+' && offset[0] != '-'))
        return bad();
    const int sign = offset[0] == '-' ? -1 : 1;
    offset.remove_prefix(1);
    long long days = 0, hours = 0, minutes = 0, seconds = 0;
    if (const std::size_t blank = offset.find(' '); blank != std::string_view::npos) {
        if (!number(offset.substr(0, blank), 4, days) || days > kLongestCorrectionDays)
            return bad();
        offset = trimmed(offset.substr(blank + 1));
    }
    const std::size_t first = offset.find(':');
    // Hours take one or two digits up to 23. Minutes below must be exactly two digits, and so must
    // seconds when a second ':' follows.
    if (first == std::string_view::npos || !number(offset.substr(0, first), 2, hours) || hours > 23)
        return bad();
    const std::string_view rest = offset.substr(first + 1);
    const std::size_t second = rest.find(':');
    if (rest.substr(0, second).size() != 2 || !number(rest.substr(0, second), 2, minutes) || minutes > 59)
        return bad();
    if (second != std::string_view::npos &&
        (rest.substr(second + 1).size() != 2 || !number(rest.substr(second + 1), 2, seconds) || seconds > 59))
        return bad();
    made.model.assign(model);
    // Worked: "+2 0:15:00" gives ((2*24+0)*60+15)*60+0 = 173700 seconds; a leading '-' makes it
    // negative.
    made.seconds = sign * (((days * 24 + hours) * 60 + minutes) * 60 + seconds);
    made.note = kept_note(offset_text(made.seconds) + " for " + made.model);
    return true;
}

bool ClockCorrections::parse(std::string_view text, ClockCorrections& made, std::string& error)
{
    ClockCorrections parsed;
    std::size_t start = 0;
    // line counts every piece, empty ones too, so in "A=+1:00;;B=x" the bad one is called
    // correction 3.
    for (int line = 1; start < text.size(); ++line) {
        const std::size_t end = std::min(text.find_first_of("\n;", start), text.size());
        const std::string_view one = trimmed(text.substr(start, end - start));
        start = end + 1;
        if (one.empty())
            continue;
        ClockCorrection correction;
        if (!parse_one(one, correction, error)) {
            error = "correction " + std::to_string(line) + ": " + error;
            return false;
        }
        parsed.set(correction);
    }
    // made changes only when every piece parsed; on an error it keeps what it held.
    made = std::move(parsed);
    return true;
}

std::string ClockCorrections::offset_text(long long seconds)
{
    const char sign = seconds < 0 ? '-' : '+';
    // The magnitude is split into days and a remainder: -90061 gives 1 day and 3661 seconds,
    // printed "-1 1:01:01".
    unsigned long long rest = static_cast<unsigned long long>(seconds < 0 ? -seconds : seconds);
    const unsigned long long days = rest / 86400;
    rest %= 86400;
    char text[48];
    const unsigned long long hours = rest / 3600, minutes = rest / 60 % 60, secs = rest % 60;
    // Days show only when there is at least one. Hours are never padded; minutes and seconds
    // always take two digits.
    if (days > 0)
        std::snprintf(text, sizeof text, "%c%llu %llu:%02llu:%02llu", sign, days, hours, minutes, secs);
    else
        std::snprintf(text, sizeof text, "%c%llu:%02llu:%02llu", sign, hours, minutes, secs);
    return text;
}

void ClockCorrections::set(const ClockCorrection& correction)
{
    // Models match byte for byte, case included; a later correction for the same model replaces
    // the earlier one in its place.
    for (ClockCorrection& kept : list_) {
        if (kept.model == correction.model) {
            kept = correction;
            return;
        }
    }
    list_.push_back(correction);
}

const ClockCorrection* ClockCorrections::find(std::string_view model) const
{
    for (const ClockCorrection& kept : list_)
        if (kept.model == model)
            return &kept;
    return nullptr;
}

std::string ClockCorrections::line() const
{
    std::string line;
    for (const ClockCorrection& kept : list_)
        line += (line.empty() ? "" : "; ") + kept.model + "=" + offset_text(kept.seconds);
    return line;
}

std::string ClockCorrections::text() const
{
    std::string text;
    for (const ClockCorrection& kept : list_)
        text += kept.model + "=" + offset_text(kept.seconds) + "\n";
    return text;
}

Status load_clock_corrections(ClockCorrections& corrections)
{
    corrections = ClockCorrections();
    // false: the settings folder is not created just to look, and with no folder there is nothing
    // saved.
    const UserFolderPath folder = user_folder(UserFolder::Config, false);
    if (folder.path.empty())
        return {};
    const std::string path = folder.path + kClockCorrectionsFile;
    std::string bytes;
    const Status read = read_file_bytes(path, bytes, Links::Follow);
    // A missing file means none were ever saved: an empty list and no error.
    if (read.error == ENOENT)
        return {};
    if (!read.ok())
        return Status::failure(read.error, path + ": " + read.reason());
    std::string error;
    // On a bad line corrections stays empty, because parse leaves it untouched after the reset
    // above.
    if (!ClockCorrections::parse(bytes, corrections, error))
        return Status::failure(EINVAL, path + ", " + error);
    return {};
}

Status save_clock_corrections(const ClockCorrections& corrections)
{
    const UserFolderPath folder = user_folder(UserFolder::Config, true);
    if (!folder.status.ok())
        return folder.status;
    if (folder.path.empty())
        return Status::failure(ENOENT, "no home folder to keep the camera clocks in");
    const SaveResult saved = save_file_atomically(folder.path + kClockCorrectionsFile, corrections.text(), Links::Follow);
    return saved.status;
}

} // namespace nimbrel
