// The real program on a FAT or exFAT volume mounted through FUSE: the dry run gives each name
// the volume refuses with its reason, and the run never asks the system to rename a file to
// such a name (strace lists every rename and link call), tells the reason once with a count,
// and renames the names that fit.
#include "terminal_fixture.h"

#include "fuse_volume.h"

#include <algorithm>
#include <sys/stat.h>

namespace nimbrel::test {
namespace {

class VolumeNames : public ::testing::TestWithParam<VolumeKind> {
protected:
    void SetUp() override
    {
        if (!volume.unavailable().empty())
            GTEST_SKIP() << volume.unavailable();
        ASSERT_TRUE(volume.mounted()) << volume.failure();
        if (access("/usr/bin/strace", X_OK) != 0)
            GTEST_SKIP() << "no strace (scripts/install-deps.sh --test installs it)";
        folder = volume / "DCIM";
        ASSERT_EQ(mkdir(folder.c_str(), 0755), 0);
        for (const char* name : {"IMG_0001.JPG", "IMG_0002.JPG", "notes.txt"})
            write_file(folder + "/" + name, name);
    }

    void TearDown() override
    {
        if (volume.mounted()) {
            EXPECT_EQ(volume.unmount_and_check(), "") << "the volume is damaged";
        }
    }

    ProgramResult run(std::vector<std::string> arguments, const std::string& trace = {}) const
    {
        ProgramCall call;
        call.arguments = std::move(arguments);
        call.directory = dir.path();
        call.environment = without_display(tmp);
        call.timeout_ms = 30000;
        if (!trace.empty()) {
            call.arguments.insert(call.arguments.begin(),
                                  {"-f", "-qq", "-o", trace, "-e", "trace=rename,renameat,renameat2,link,linkat",
                                   NIMBREL_BINARY});
            call.program = "/usr/bin/strace";
        }
        return run_program(call);
    }

    std::map<std::string, std::string> origins() const
    {
        std::map<std::string, std::string> result;
        for (const std::string& name : names_in(folder))
            result[name] = read_file(folder + "/" + name);
        return result;
    }

    TestDir dir;
    std::string tmp = dir.make_dir("tmp");
    FuseVolume volume{GetParam()};
    std::string folder;
};

std::string kind_name(const ::testing::TestParamInfo<VolumeKind>& info) { return volume_kind_name(info.param); }

INSTANTIATE_TEST_SUITE_P(Volumes, VolumeNames, ::testing::Values(VolumeKind::Fat, VolumeKind::Exfat), kind_name);

TEST_P(VolumeNames, AcrossFoldersEveryPartKeepsTheVolumesRulesAndTheUndoRemovesTheFoldersMade)
{
    const std::string kind = GetParam() == VolumeKind::Fat ? "FAT" : "exFAT";
    const std::map<std::string, std::string> before = origins();
    const std::vector<std::string> top = names_in(volume.path());  // DCIM, and the FAT label's entry
    // A folder's name the card refuses is never made.
    const ProgramResult refused = run({"t," + volume.path() + ",**/*.JPG,{name|s/_/:/}/{name}.{ext}"});
    ASSERT_TRUE(refused.finished) << refused.err;
    EXPECT_NE(refused.err.find(kind + " does not allow ':' in names"), std::string::npos) << refused.err;
    EXPECT_EQ(origins(), before);
    EXPECT_EQ(names_in(volume.path()), top);

    // The card's files sorted into folders made on it, and back.
    const ProgramResult sorted = run({"t," + volume.path() + ",*/*.*,sorted/{folder}/{name|lower}.{ext}"});
    ASSERT_TRUE(sorted.finished) << sorted.err;
    EXPECT_EQ(sorted.err, "");
    EXPECT_EQ(read_file(volume / "sorted/DCIM/img_0001.JPG"), "IMG_0001.JPG");
    EXPECT_EQ(names_in(folder), std::vector<std::string>{});
    const ProgramResult undone = run({"--undo"});
    EXPECT_EQ(undone.exit_code, 0) << undone.err;
    EXPECT_EQ(origins(), before);
    EXPECT_EQ(names_in(volume.path()), top);
}

TEST_P(VolumeNames, TheDryRunTellsWhyAndTheRunNeverTriesANameTheVolumeRefuses)
{
    const std::string kind = GetParam() == VolumeKind::Fat ? "FAT" : "exFAT";
    // The photos get a colon; the notes a name that fits.
    const std::string arguments = "t," + folder + ",*.*,{name|s/_/:/|s/^notes$/memo/}.{ext}";

    const ProgramResult dry = run({"--dry-run", arguments});
    ASSERT_TRUE(dry.finished) << dry.err;
    EXPECT_EQ(dry.exit_code, 1);
    const std::vector<std::string> listed = lines_of(dry.out);
    for (const char* photo : {"IMG_0001", "IMG_0002"})
        EXPECT_NE(std::find(listed.begin(), listed.end(),
                            std::string(photo) + ".JPG -> " + std::string(photo).replace(3, 1, ":") +
                                ".JPG (fails: " + kind + " does not allow ':' in names)"),
                  listed.end())
            << dry.out;
    EXPECT_NE(dry.out.find("notes.txt -> memo.txt"), std::string::npos) << dry.out;

    const std::string trace = dir / "renames.trace";
    const ProgramResult real = run({"--batch", arguments}, trace);
    ASSERT_TRUE(real.finished) << real.err;
    EXPECT_EQ(real.exit_code, 1) << real.err;
    EXPECT_EQ(origins(), (std::map<std::string, std::string>{
                             {"IMG_0001.JPG", "IMG_0001.JPG"}, {"IMG_0002.JPG", "IMG_0002.JPG"}, {"memo.txt", "notes.txt"}}));
    EXPECT_NE(real.err.find(kind + " does not allow ':' in names (and 1 more file)"), std::string::npos) << real.err;
    // The notes were renamed through the system; no call named a photo's refused name.
    const std::string calls = read_file(trace);
    EXPECT_NE(calls.find("\"memo.txt\""), std::string::npos) << calls;
    EXPECT_EQ(calls.find("IMG:"), std::string::npos) << calls;
}

} // namespace
} // namespace nimbrel::test
