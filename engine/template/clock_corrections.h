#pragma once
// Camera clocks set wrong: for each camera model an offset added to the date taken of its
// photos and videos, so that two cameras' files fall into one order. Kept between runs in
// the user's settings folder, one correction a line, in the form a terminal run gives them:
// "MODEL=±[D ]H:MM[:SS]" ("Canon EOS 80D=+1:00:00", "Pixel 7=-0:00:30").
#include "platform/status.h"

#include <string>
#include <string_view>
#include <vector>

namespace nimbrel {

struct ClockCorrection {
    std::string model;     // as the file names it (EXIF Model), matched exactly
    long long seconds = 0;  // added to the date taken
    const char* note = "";  // "+1:00:00 for Canon EOS 80D", for the preview; lives to the end
};

class ClockCorrections {
public:
    // One correction, "MODEL=±[D ]H:MM[:SS]" (the model is what stands before the last '=';
    // blanks around the '=' are no part of it, and it holds no ';' or line break); false
    // with `error` saying what is wrong.
    [[nodiscard]] static bool parse_one(std::string_view text, ClockCorrection& made, std::string& error);
    // Corrections one a line or separated by ';' (empty ones left out); false with `error`
    // naming the bad one.
    [[nodiscard]] static bool parse(std::string_view text, ClockCorrections& made, std::string& error);
    // "+1:00:00", "-0:00:30", "+2 0:15:00".
    static std::string offset_text(long long seconds);

    // Adds `correction`, in place of the one for its model if there is one.
    void set(const ClockCorrection& correction);
    const ClockCorrection* find(std::string_view model) const;
    bool empty() const { return list_.empty(); }
    const std::vector<ClockCorrection>& list() const { return list_; }
    // One correction a line, as parse reads them (and the settings file keeps them).
    std::string text() const;
    // All on one line, "; " between them, as the Template page shows them.
    std::string line() const;

private:
    std::vector<ClockCorrection> list_;
};

// The file in the user's settings folder that keeps them.
inline constexpr const char* kClockCorrectionsFile = "camera-clocks";

// The corrections kept between runs; none when none were ever saved. A file that cannot be
// read or holds a bad line fails with its reason (and its path).
[[nodiscard]] Status load_clock_corrections(ClockCorrections& corrections);
[[nodiscard]] Status save_clock_corrections(const ClockCorrections& corrections);

} // namespace nimbrel
