// The last rename process's way back while a new one has changed no name: set aside at the
// first rename step, put back when the process ends without a changed name, dropped at the
// first one; and what a process killed between those steps leaves, settled by the next one.
#include "engine_fixture.h"

#include "child_process.h"
#include "control_name.h"
#include "platform/stop_signals.h"

#include <csignal>
#include <stdexcept>
#include <sys/resource.h>
#include <sys/wait.h>

namespace nimbrel::test {
namespace {

// The working files as they lie in the private folder: name -> bytes.
using Folder = std::map<std::string, std::string>;

const std::string kUndo = kUndoFileName;
const std::string kRecord = kDirectoryRecordName;
const std::string kCopy = kAcdcUndoFileName;
std::string aside(const std::string& name) { return WorkingFiles::set_aside_path(name); }

// The last process's files, and a new process's own.
const std::string kLastUndo = "/photos\r\nIMG_1.jpg\r\nHol_1.jpg\r\n";
const std::string kLastRecord = "2049 1835012\r\n/photos\r\n";
const std::string kLastCopy = "IMG_1.jpg first\r\n";
const std::string kOwnUnchanged = "/photos\r\nHol_1.jpg\r\nHol_1.jpg\r\n";
const std::string kOwnChanged = "/photos\r\nHol_1.jpg\r\nHol_1.jpg\r\nHol_2.jpg\r\nSum_2.jpg\r\n";
const std::string kOwnRecord = "2049 1835013\r\n/photos\r\n";
const Folder kLastWayBack = {{kUndo, kLastUndo}, {kRecord, kLastRecord}, {kCopy, kLastCopy}};

class SetAside : public EngineFixture {
protected:
    std::string work() const { return dir / "work"; }
    void lay_out(const Folder& folder)
    {
        for (const auto& [name, bytes] : folder)
            write_file(work() + "/" + name, bytes);
    }
    // The undo files and whatever is aside of them (the temp file and the lock apart).
    Folder working_files() const
    {
        Folder folder;
        for (const std::string& name : {kUndo, kRecord, kCopy})
            for (const std::string& stored : {name, aside(name)})
                if (exists("work/" + stored))
                    folder[stored] = read_file(work() + "/" + stored);
        return folder;
    }
};

// Every state a process killed between two steps of its own can leave, and what the next
// one that takes the lock finds after settling it.
TEST_F(SetAside, WhatAKilledProcessLeftIsSettled)
{
    struct Case {
        const char* moment;
        Folder left;
        Folder settled;
    };
    const std::vector<Case> cases = {
        {"before anything moved", kLastWayBack, kLastWayBack},
        {"after the record moved aside",
         {{kUndo, kLastUndo}, {aside(kRecord), kLastRecord}, {kCopy, kLastCopy}},
         kLastWayBack},
        {"after the record and the copy moved aside",
         {{kUndo, kLastUndo}, {aside(kRecord), kLastRecord}, {aside(kCopy), kLastCopy}},
         kLastWayBack},
        {"after the undo file moved aside",
         {{aside(kUndo), kLastUndo}, {aside(kRecord), kLastRecord}, {aside(kCopy), kLastCopy}},
         kLastWayBack},
        {"with its own undo file of unchanged names",
         {{kUndo, kOwnUnchanged}, {kRecord, kOwnRecord}, {aside(kUndo), kLastUndo}, {aside(kRecord), kLastRecord},
          {aside(kCopy), kLastCopy}},
         kLastWayBack},
        {"after a last process that had neither record nor copy",
         {{kUndo, kOwnUnchanged}, {kRecord, kOwnRecord}, {aside(kUndo), kLastUndo}},
         {{kUndo, kLastUndo}}},
        {"with a changed name recorded",
         {{kUndo, kOwnChanged}, {kRecord, kOwnRecord}, {aside(kUndo), kLastUndo}, {aside(kRecord), kLastRecord},
          {aside(kCopy), kLastCopy}},
         {{kUndo, kOwnChanged}, {kRecord, kOwnRecord}}},
        {"while it dropped the files aside",
         {{kUndo, kOwnChanged}, {kRecord, kOwnRecord}, {aside(kUndo), kLastUndo}},
         {{kUndo, kOwnChanged}, {kRecord, kOwnRecord}}},
        {"while it put them back, its own record gone",
         {{kUndo, kOwnUnchanged}, {aside(kUndo), kLastUndo}},
         {{kUndo, kLastUndo}}},
        {"while it put them back, its own undo file gone",
         {{aside(kUndo), kLastUndo}, {aside(kRecord), kLastRecord}, {aside(kCopy), kLastCopy}, {kRecord, kOwnRecord}},
         kLastWayBack},
        {"while it put them back, the undo file back",
         {{kUndo, kLastUndo}, {kRecord, kOwnRecord}, {aside(kRecord), kLastRecord}, {aside(kCopy), kLastCopy}},
         kLastWayBack},
        {"with nothing aside", {{kUndo, kOwnChanged}, {kRecord, kOwnRecord}}, {{kUndo, kOwnChanged}, {kRecord, kOwnRecord}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.moment);
        for (const auto& [name, bytes] : working_files())
            ASSERT_TRUE(delete_file(work() + "/" + name)) << name;
        lay_out(c.left);
        files.settle_set_aside_files();
        EXPECT_EQ(working_files(), c.settled);
        files.settle_set_aside_files();
        EXPECT_EQ(working_files(), c.settled) << "settled twice";
    }
}

class StopAfter : public Progress {
public:
    explicit StopAfter(std::size_t names) : names_(names) {}
    bool keep_going(std::size_t done, std::size_t) override { return done < names_; }

private:
    std::size_t names_;
};

// A process that changes no name, however it ends, leaves the last process's way back
// byte for byte and nothing aside; without a last process its own undo file stays, as it
// always did, with the pairs of the names it kept.
TEST_F(SetAside, AProcessThatChangesNoNameKeepsTheLastWayBack)
{
    struct Case {
        const char* what;
        const char* exchange;
        const char* with;
        std::vector<std::string> names;
        std::size_t stop_after = 0;  // names; 0: never stopped
        bool box_throws = false;     // the first box ends the Go sequence with an exception
    };
    const std::vector<Case> cases = {
        {"only unchanged names", "q", "z", {"a", "b"}},
        {"every new name taken", "a", "b", {"a1", "b1"}},
        {"every new name refused", "a", "x/y", {"a1", "a2"}},
        {"stopped", "q", "z", {"a", "b", "c"}, 1},
        {"an exception", "a", "b", {"a1", "b1"}, 0, true},
    };
    for (const bool last : {true, false}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.what) + (last ? ", after a process" : ", the first process"));
            files.delete_undo_files();
            if (last)
                lay_out(kLastWayBack);
            value_of(controls.texts, control::exchange_text) = c.exchange;
            value_of(controls.texts, control::exchange_with) = c.with;
            boxes.on_show = [&](const ScriptedMessageBoxes::Shown&) {
                if (c.box_throws)
                    throw std::runtime_error("no box");
            };
            StopAfter stop(c.stop_after);
            engine.watch(c.stop_after > 0 ? &stop : nullptr);

            boxes.shown.clear();
            const std::string sub = fresh_folder(c.names);
            try {
                engine.go(Operation::Exchange);
                EXPECT_FALSE(c.box_throws) << "no exception";
            } catch (const std::runtime_error&) {
                EXPECT_TRUE(c.box_throws);
            }
            engine.watch(nullptr);
            boxes.on_show = nullptr;

            for (const auto& [name, origin] : origins(sub))
                EXPECT_EQ(name, origin) << "renamed";
            if (last) {
                EXPECT_EQ(working_files(), kLastWayBack);
                continue;
            }
            // The process's own undo file: the directory line and a pair for each name kept.
            const std::vector<std::string> lines = lines_of_crlf(undo_bytes());
            ASSERT_FALSE(lines.empty());
            EXPECT_EQ(lines[0], dir / sub);
            EXPECT_EQ(lines.size(), 1 + 2 * engine.last_run().counts.unchanged);
            for (std::size_t i = 1; i + 1 < lines.size(); i += 2)
                EXPECT_EQ(lines[i], lines[i + 1]);
            EXPECT_TRUE(exists(files.directory_record_path));
            EXPECT_FALSE(exists(aside(files.undo_file_path)));
        }
    }
    EXPECT_FALSE(engine.running());
}

// The first name that changes gives the last way back up: the process's undo file keeps
// the pairs of the names before it that stayed, the copy of the descriptions goes.
TEST_F(SetAside, TheFirstChangedNameGivesTheLastWayBackUp)
{
    lay_out(kLastWayBack);
    value_of(controls.texts, control::exchange_text) = "q";
    value_of(controls.texts, control::exchange_with) = "y";
    const std::string sub = fresh_folder({"x1", "x2", "x3"});
    int reads = 0;
    std::vector<std::string> listed;
    controls.on_text_read = [&](std::string_view control) {
        // Read once by the start checks, then once for each name: the last name changes.
        if (control == control::exchange_text && ++reads == 4)
            value_of(controls.texts, control::exchange_text) = "x";
    };
    session.renamed = [&](const std::string& old_name, const std::string&) { listed.push_back(old_name); };
    engine.go(Operation::Exchange);

    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(undo_bytes(), crlf_lines({dir / sub, listed[0], listed[0], listed[1], listed[1], listed[2],
                                        "y" + listed[2].substr(1)}));
    const Folder left = working_files();
    EXPECT_EQ(left.count(kCopy), 0u);
    for (const std::string& name : {kUndo, kRecord, kCopy})
        EXPECT_EQ(left.count(aside(name)), 0u) << name;
    EXPECT_EQ(boxes.texts(), std::vector<std::string>{done_box("1 file renamed, 2 unchanged")});
}

// A stop signal before a name changed: the last way back stays, and the line told says no
// file was renamed, since the undo would give back the last process's names. Without a last
// process the line is the one it always was.
TEST_F(SetAside, AStopSignalBeforeAChangedNameKeepsTheLastWayBack)
{
    for (const bool last : {true, false}) {
        SCOPED_TRACE(last ? "after a process" : "the first process");
        files.delete_undo_files();
        if (last)
            lay_out(kLastWayBack);
        value_of(controls.texts, control::exchange_text) = "q";
        value_of(controls.texts, control::exchange_with) = "z";
        const std::string told = dir / "told";
        const std::string sub = fresh_folder({"a", "b", "c"});

        ChildProcess run([&](const std::function<void()>&) {
            install_stop_signals();
            int reads = 0;
            controls.on_text_read = [&](std::string_view control) {
                if (control == control::exchange_text && ++reads == 3)  // the second name's
                    std::raise(SIGTERM);
            };
            session.tell = [&](const std::string& text) { write_file(told, text); };
            int code = 0;
            session.end_process = [&](int exit_code) { code = exit_code; };
            engine.go(Operation::Exchange);
            return code;
        });
        const int status = run.wait();
        ASSERT_TRUE(WIFEXITED(status)) << status;
        EXPECT_EQ(WEXITSTATUS(status), 128 + SIGTERM);

        EXPECT_EQ(origins(sub), (std::map<std::string, std::string>{{"a", "a"}, {"b", "b"}, {"c", "c"}}));
        if (last) {
            EXPECT_EQ(read_file(told), "stopped by SIGTERM after 2 of 3 files; no file was renamed");
            EXPECT_EQ(working_files(), kLastWayBack);
        } else {
            EXPECT_EQ(read_file(told),
                      "stopped by SIGTERM after 2 of 3 files; \"Undo last rename process\" gives them back");
            EXPECT_EQ(lines_of_crlf(undo_bytes()).size(), 5u);
        }
    }
}

// The undo file cannot be made once the last one is aside (the file size limit reached at
// the first name): nothing is renamed, and the last way back is where it was.
TEST_F(SetAside, AnUndoFileThatCannotBeMadeLeavesTheLastWayBack)
{
    lay_out(kLastWayBack);
    value_of(controls.texts, control::exchange_text) = "a";
    value_of(controls.texts, control::exchange_with) = "b";
    const std::string sub = fresh_folder({"a1", "a2"});
    const std::string told = dir / "told";

    ChildProcess run([&](const std::function<void()>&) {
        std::signal(SIGXFSZ, SIG_IGN);
        int reads = 0;
        controls.on_text_read = [&](std::string_view control) {
            if (control == control::exchange_text && ++reads == 2) {  // the first name's, the temp file written
                const rlimit limit{1, RLIM_INFINITY};
                setrlimit(RLIMIT_FSIZE, &limit);
            }
        };
        engine.go(Operation::Exchange);
        const rlimit none{RLIM_INFINITY, RLIM_INFINITY};
        setrlimit(RLIMIT_FSIZE, &none);
        write_file(told, boxes.texts().empty() ? std::string() : boxes.texts()[0]);
        return 0;
    });
    const int status = run.wait();
    ASSERT_TRUE(WIFEXITED(status)) << status;

    EXPECT_EQ(origins(sub), (std::map<std::string, std::string>{{"a1", "a1"}, {"a2", "a2"}}));
    EXPECT_EQ(working_files(), kLastWayBack);
    const std::string box = read_file(told);
    EXPECT_EQ(box.substr(0, box.find('\n')), "Cannot open undofile !");
}

} // namespace
} // namespace nimbrel::test
