// What a new name may be on the volume that is to hold it, and the |safe form of a text.
#include "engine/volume_rules.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace nimbrel {
namespace {

// name_max defaults to 255, the limit most cases use.
FileSystem volume(FileSystemKind kind, std::size_t name_max = 255) { return {kind, name_max}; }

// Repeats text count times to build names of a set length in bytes or characters.
std::string times(std::size_t count, const std::string& text)
{
    std::string made;
    for (std::size_t i = 0; i < count; ++i)
        made += text;
    return made;
}

TEST(VolumeRules, EachNameIsCheckedAgainstTheRulesOfItsVolumeWithTheReason)
{
    // Built with name_max 260, yet the FAT case below reports a limit of 255 UTF-16 units.
    const FileSystem fat = volume(FileSystemKind::Fat, 260);
    const FileSystem exfat = volume(FileSystemKind::Exfat);
    const FileSystem ntfs = volume(FileSystemKind::Ntfs);
    const FileSystem smb = volume(FileSystemKind::Smb);
    const FileSystem ext4 = volume(FileSystemKind::Other);
    struct Case {
        FileSystem volume;
        std::string name;
        NameFault fault;
        std::string reason;
    };
    // A bad-character case reports only the first bad character: "<>|*" names '<'. A reserved name
    // matches the part before the first dot with trailing blanks trimmed, in any case, and is
    // reported upper-case. Lengths on Windows volumes count UTF-16 units: 255 × "€" is 765 bytes
    // but 255 units and fits, while 128 emoji at 2 units each make 256. On ext4, 128 × "é" is 256
    // bytes.
    const std::vector<Case> cases = {
        {exfat, "a:b.jpg", NameFault::Character, "exFAT does not allow ':' in names"},
        {fat, "what?.txt", NameFault::Character, "FAT does not allow '?' in names"},
        {ntfs, "a\"b", NameFault::Character, "NTFS does not allow '\"' in names"},
        {smb, "a\\b", NameFault::Character, "SMB does not allow '\\' in names"},
        {fat, "tab\there", NameFault::Character, "FAT does not allow the control character 0x09 in names"},
        {fat, "<>|*", NameFault::Character, "FAT does not allow '<' in names"},
        {fat, "notes.", NameFault::EndsInDot, "a name may not end in a dot on FAT"},
        {exfat, "notes...", NameFault::EndsInDot, "a name may not end in a dot on exFAT"},
        {ntfs, "notes ", NameFault::EndsInBlank, "a name may not end in a blank on NTFS"},
        {fat, "CON", NameFault::Reserved, "CON is a reserved name on this volume"},
        {exfat, "con.txt", NameFault::Reserved, "CON is a reserved name on this volume"},
        {ntfs, "Lpt1 .tar.gz", NameFault::Reserved, "LPT1 is a reserved name on this volume"},
        {smb, "com9", NameFault::Reserved, "COM9 is a reserved name on this volume"},
        {fat, "\xff" "abc", NameFault::NotUtf8, "FAT cannot hold a name that is not UTF-8"},
        {exfat, times(300, "a"), NameFault::TooLong, "too long for exFAT: 300 of 255 UTF-16 units"},
        // Three bytes, one unit each: 765 bytes fit; a character beyond the plane, two units.
        {exfat, times(255, "\xe2\x82\xac"), NameFault::None, ""},
        {fat, times(128, "\xf0\x9f\x98\x80"), NameFault::TooLong, "too long for FAT: 256 of 255 UTF-16 units"},
        {ntfs, times(127, "\xf0\x9f\x98\x80"), NameFault::None, ""},
        // Names a Windows volume takes.
        {fat, "CONSOLE.txt", NameFault::None, ""},
        {fat, "COM10", NameFault::None, ""},
        {fat, "a.con", NameFault::None, ""},
        {exfat, ".hidden", NameFault::None, ""},
        {fat, "", NameFault::None, ""},  // no name at all is move_file's to refuse
        {ntfs, "Ça été.jpg", NameFault::None, ""},
        // A Linux volume: any byte, the length in bytes.
        {ext4, "a:b?c.<>|\"*\\ CON. ", NameFault::None, ""},
        {ext4, "\xff\xfe", NameFault::None, ""},
        {ext4, times(255, "a"), NameFault::None, ""},
        {ext4, times(128, "\xc3\xa9"), NameFault::TooLong, "too long for this volume: 256 of 255 bytes"},
        {volume(FileSystemKind::Other, 143), times(144, "a"), NameFault::TooLong,
         "too long for this volume: 144 of 143 bytes"},
    };
    for (const Case& c : cases) {
        // The trace shows only the first 40 bytes, since some names run to hundreds.
        SCOPED_TRACE(std::string(file_system_name(c.volume.kind)) + ": " + c.name.substr(0, 40));
        const NameFit fit = fit_on_volume(c.volume, c.name);
        EXPECT_EQ(fit.fault, c.fault);
        EXPECT_EQ(fit.reason, c.reason);
        // A NameFit is true exactly when it has no fault.
        EXPECT_EQ(static_cast<bool>(fit), c.fault == NameFault::None);
    }
}

// made_safe puts '_' in place of each forbidden or control character and each invalid byte. It
// strips trailing dots and blanks ("The End. . ." → "The End"). It adds '_' after a reserved base,
// before any extension ("aux.txt" → "aux_.txt", "nul " → "nul_"). A text that is all dots becomes
// empty.
TEST(VolumeRules, SafeMakesEveryPartATextTheVolumeTakes)
{
    const FileSystem fat = volume(FileSystemKind::Fat);
    struct Case {
        FileSystem volume;
        std::string text;
        std::string safe;
    };
    const std::vector<Case> cases = {
        {fat, "AC/DC: Live? \"Yes\"", "AC_DC_ Live_ _Yes_"},
        {fat, "a<b>c|d*e\\f", "a_b_c_d_e_f"},
        {fat, "line\tbreak\x01", "line_break_"},
        {fat, "The End. . .", "The End"},
        {fat, "dots...   ", "dots"},
        {fat, "CON", "CON_"},
        {fat, "aux.txt", "aux_.txt"},
        {fat, "nul ", "nul_"},
        {fat, "LPT9.", "LPT9_"},
        {fat, "Ça été", "Ça été"},
        {fat, "bad\xff" "byte", "bad_byte"},
        {fat, "", ""},
        {fat, "...", ""},
        {volume(FileSystemKind::Exfat), "12:30", "12_30"},
        {volume(FileSystemKind::Ntfs), "Who?", "Who_"},
        {volume(FileSystemKind::Smb), "a|b.", "a_b"},
        // A Linux volume refuses none of it.
        {volume(FileSystemKind::Other), "AC:DC? CON. ", "AC:DC? CON. "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(file_system_name(c.volume.kind)) + ": " + c.text);
        const std::string safe = made_safe(c.volume, c.text);
        EXPECT_EQ(safe, c.safe);
        // What |safe makes (as a whole name) the volume takes.
        if (!safe.empty()) {
            EXPECT_TRUE(fit_on_volume(c.volume, safe)) << fit_on_volume(c.volume, safe).reason;
        }
    }
}

TEST(VolumeRules, RefusalsAreToldOncePerReasonWithACount)
{
    // Refusals are grouped into one box per group, in order of first appearance. Each box names
    // the first file and counts the others.
    VolumeRefusals refusals;
    const FileSystem exfat = volume(FileSystemKind::Exfat);
    refusals.add("a", fit_on_volume(exfat, "a:1"));
    refusals.add("b", fit_on_volume(exfat, times(300, "b")));
    refusals.add("c", fit_on_volume(exfat, "c:1"));
    refusals.add("d", fit_on_volume(exfat, times(301, "d")));
    refusals.add("e", fit_on_volume(exfat, "e:1"));
    // b and d share a box although their counts differ (300 and 301), while f's '?' gets a box
    // apart from the ':' of a, c and e. One more file reads "1 more file", in the singular.
    refusals.add("f", fit_on_volume(exfat, "f?"));
    EXPECT_EQ(refusals.boxes(),
              (std::vector<std::string>{
                  "Cannot rename a, perhaps the file is opened by another application !\n"
                  "exFAT does not allow ':' in names (and 2 more files)",
                  "Cannot rename b, perhaps the file is opened by another application !\n"
                  "too long for exFAT: 300 of 255 UTF-16 units (and 1 more file)",
                  "Cannot rename f, perhaps the file is opened by another application !\n"
                  "exFAT does not allow '?' in names",
              }));
}

} // namespace
} // namespace nimbrel
