#pragma once
// A private folder for one test under the build tree's test area, never the user's
// temporary folder. The test's current directory is restored when it ends.
#include <string>
#include <vector>

namespace nimbrel::test {

// Root of all test folders (TMPDIR of the test processes points here too).
std::string test_root();
// Points TMPDIR (and XDG_RUNTIME_DIR) of this process into the test area.
void use_test_area();

class TestDir {
public:
    TestDir();
    ~TestDir();
    TestDir(const TestDir&) = delete;
    TestDir& operator=(const TestDir&) = delete;

    const std::string& path() const { return path_; }  // no trailing '/'
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

    // Makes a subfolder and returns its path.
    std::string make_dir(const std::string& name) const;
    // Writes a file with the given bytes (relative names are inside this folder).
    void write(const std::string& name, const std::string& bytes = "") const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Names in the folder (hidden ones too), sorted.
    std::vector<std::string> names(const std::string& sub = "") const;
    // chdir into the folder (or a subfolder).
    void enter(const std::string& sub = "") const;

private:
    std::string path_;
    std::string previous_cwd_;
};

// TMPDIR set to another folder while it lives (set again to `value` by set()), and back to
// what it was afterwards.
class TmpdirScope {
public:
    TmpdirScope();
    explicit TmpdirScope(const std::string& value);
    ~TmpdirScope();
    TmpdirScope(const TmpdirScope&) = delete;
    TmpdirScope& operator=(const TmpdirScope&) = delete;
    void set(const std::string& value);

private:
    std::string old_;
};

// A full disk in miniature while it lives: no file may grow beyond `bytes`, and a write
// that would fails with EFBIG (SIGXFSZ is ignored). The test runs as root, so permission
// bits could not make a write fail.
class FileSizeLimit {
public:
    explicit FileSizeLimit(unsigned long bytes);
    ~FileSizeLimit();
    FileSizeLimit(const FileSizeLimit&) = delete;
    FileSizeLimit& operator=(const FileSizeLimit&) = delete;

private:
    unsigned long previous_current_;
};

// Lines joined as a text stream stores them: each followed by CR LF.
std::string crlf_lines(const std::vector<std::string>& lines);

// The lines of a working file; a line that does not end in CR LF, or holds a stray CR or
// LF, is reported as a test failure (and still returned).
std::vector<std::string> lines_of_crlf(const std::string& bytes);

// The lines of a program's output (LF), the last one also without its LF.
std::vector<std::string> lines_of(const std::string& text);

// Names in a folder (hidden ones too), sorted.
std::vector<std::string> names_in(const std::string& folder);

// Reads a whole file's bytes; throws when it cannot be opened.
std::string read_file(const std::string& path);
void write_file(const std::string& path, const std::string& bytes);

} // namespace nimbrel::test
