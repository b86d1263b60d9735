#pragma once
// The real program run from a terminal on a folder of files that hold their own names, with
// its own TMPDIR and no display.
#include "program.h"
#include "test_dir.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <unistd.h>
#include <vector>

namespace nimbrel::test {

// Where a run looks for its working files, and the undo file's lines there.
inline std::string undo_file(const std::string& tmp) { return tmp + "/nimbrel-" + std::to_string(getuid()) + "/rename_undo.tmp"; }

class Terminal : public ::testing::Test {
protected:
    Terminal() : tmp(dir.make_dir("tmp")), photos(dir.make_dir("photos")) {}

    // Files holding their own names, so a renamed one can be traced.
    void files(const std::vector<std::string>& names) const
    {
        for (const std::string& name : names)
            dir.write("photos/" + name, name);
    }

    // What the folder holds afterwards: name -> the name it had.
    std::map<std::string, std::string> origins() const
    {
        std::map<std::string, std::string> result;
        for (const std::string& name : dir.names("photos"))
            result[name] = dir.read("photos/" + name);
        return result;
    }

    // The program started in the test's folder with these arguments, no display.
    ProgramCall call(std::vector<std::string> arguments) const
    {
        ProgramCall call;
        call.arguments = std::move(arguments);
        call.directory = dir.path();
        call.environment = without_display(tmp);
        call.timeout_ms = 30000;
        return call;
    }

    ProgramResult run(std::vector<std::string> arguments, bool invisible_platform = false) const
    {
        ProgramCall started = call(std::move(arguments));
        if (invisible_platform)
            started.environment["QT_QPA_PLATFORM"] = "offscreen";
        return run_program(started);
    }

    TestDir dir;
    std::string tmp;
    std::string photos;
};

} // namespace nimbrel::test
