#pragma once
// Shared set-up of the undo and description tests: a private folder with the working
// files in its subfolder "work", the window's fields, scripted boxes and the commands.
#include "fake_controls.h"
#include "test_dir.h"

#include "engine/working_files.h"
#include "platform/message_box.h"
#include "undo/undo_commands.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace nimbrel::test {

class UndoFixture : public ::testing::Test {
protected:
    UndoFixture()
        : files(WorkingFiles::in_folder(dir.make_dir("work") + "/")),
          commands(controls, boxes, files)
    {
    }

    // The undo file as the rename step writes it: the directory line, then the pairs.
    void write_undo_file(const std::string& directory, const std::vector<std::string>& names) const
    {
        std::vector<std::string> lines{directory};
        lines.insert(lines.end(), names.begin(), names.end());
        write_file(files.undo_file_path, crlf_lines(lines));
    }

    // The done box after an undo that did `counts` ("2 files renamed back").
    static std::string undo_done(const std::string& counts) { return std::string(kDoneText) + "\n" + counts; }

    bool undo_file_exists() const { return dir.exists(files.undo_file_path); }
    bool acdc_file_exists() const { return dir.exists(files.acdc_undo_file_path); }

    std::vector<std::string> shown_texts() const { return boxes.texts(); }
    // Each box's first line: what the box says, without the counts below it.
    std::vector<std::string> shown_first_lines() const
    {
        std::vector<std::string> lines;
        for (const std::string& text : boxes.texts())
            lines.push_back(text.substr(0, text.find('\n')));
        return lines;
    }
    // The done box after a conversion that changed `count` lines.
    static std::string convert_done(const std::string& count)
    {
        return std::string(kDoneText) + "\n" + count + (count == "1" ? " description" : " descriptions") + " changed";
    }
    std::vector<std::string> shown_titles() const
    {
        std::vector<std::string> titles;
        for (const auto& box : boxes.shown)
            titles.push_back(box.title);
        return titles;
    }

    TestDir dir;
    FakeControls controls;
    ScriptedMessageBoxes boxes;
    WorkingFiles files;
    UndoCommands commands;
};

} // namespace nimbrel::test
