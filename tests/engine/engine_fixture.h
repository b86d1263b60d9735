#pragma once
// Shared set-up of the engine tests: a private folder whose subfolder "work" holds the
// working files, the window's fields, scripted boxes, a session that records the exit
// code, and the engine. Rename processes run in subfolders of the private folder.
#include "fake_controls.h"
#include "test_dir.h"

#include "engine/messages.h"
#include "engine/rename_engine.h"
#include "engine/session.h"
#include "engine/working_files.h"
#include "platform/message_box.h"

#include <dirent.h>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <vector>

namespace nimbrel::test {

// Number of file descriptors the test process holds open.
inline int open_descriptors()
{
    int count = 0;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (readdir(dir))
            ++count;
        closedir(dir);
    }
    return count;
}

class EngineFixture : public ::testing::Test {
protected:
    EngineFixture()
        : files(WorkingFiles::in_folder(dir.make_dir("work") + "/")), engine(controls, boxes, session, files)
    {
        dir.make_dir("rows");
        session.end_process = [this](int code) { exit_codes.push_back(code); };
    }

    // Makes a fresh folder holding `names` (each file's content is its own name, so a
    // renamed file can be traced back) and makes it the current directory. Returns its
    // path relative to the private folder.
    std::string fresh_folder(const std::vector<std::string>& names)
    {
        const std::string sub = "rows/" + std::to_string(++rows_);
        dir.make_dir(sub);
        for (const auto& name : names)
            dir.write(sub + "/" + name, name);
        dir.enter(sub);
        return sub;
    }

    // What the folder holds afterwards: each name with its content, the name it had.
    std::map<std::string, std::string> origins(const std::string& sub) const
    {
        std::map<std::string, std::string> result;
        for (const auto& name : dir.names(sub))
            result[name] = dir.read(sub + "/" + name);
        return result;
    }

    // Runs one Go sequence over a fresh folder of `names`; returns new name -> old name.
    std::map<std::string, std::string> go_over(Operation operation, const std::vector<std::string>& names)
    {
        boxes.shown.clear();
        const std::string sub = fresh_folder(names);
        engine.go(operation);
        return origins(sub);
    }

    // The done box after a process that did `counts` ("2 files renamed, 1 failed").
    static std::string done_box(const std::string& counts) { return std::string(kDoneText) + "\n" + counts; }

    std::vector<std::string> titles() const
    {
        std::vector<std::string> result;
        for (const auto& box : boxes.shown)
            result.push_back(box.title);
        return result;
    }

    bool exists(const std::string& path) const { return dir.exists(path); }
    std::string undo_bytes() const { return read_file(files.undo_file_path); }

    TestDir dir;
    FakeControls controls;
    ScriptedMessageBoxes boxes;
    Session session;
    WorkingFiles files;
    RenameEngine engine;
    std::vector<int> exit_codes;

private:
    int rows_ = 0;
};

} // namespace nimbrel::test
