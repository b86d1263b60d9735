/*
 * Gives each test a private folder under a build-tree root fixed at compile time, and points this
 * process's TMPDIR, runtime, config and state folders into that root. TestDir makes a unique
 * folder with mkdtemp and resolves relative names against it. When it is destroyed it returns to
 * the directory it was created in, then deletes its tree. TmpdirScope and FileSizeLimit save
 * TMPDIR or the soft file-size limit and restore it in their destructors. The remaining helpers
 * join and split CR LF and LF lines and read or write whole files as raw bytes.
 */
#include "test_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>
#include <stdexcept>
#include <utility>
#include <csignal>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#ifndef NIMBREL_TEST_ROOT
#error "NIMBREL_TEST_ROOT must name the test area of the build tree"
#endif

namespace nimbrel::test {

namespace {

// lstat rather than stat, so a symbolic link is unlinked and never followed into the folder it
// points to. Contents are removed before their folder, and every failure is ignored.
void remove_tree(const std::string& path)
{
    struct stat st;
    if (lstat(path.c_str(), &st) != 0)
        return;
    if (S_ISDIR(st.st_mode)) {
        if (DIR* dir = opendir(path.c_str())) {
            while (dirent* entry = readdir(dir)) {
                std::string name = entry->d_name;
                if (name != "." && name != "..")
                    remove_tree(path + "/" + name);
            }
            closedir(dir);
        }
        rmdir(path.c_str());
    } else {
        unlink(path.c_str());
    }
}

std::string cwd()
{
    char buffer[4096];
    // Falls back to "/" when getcwd fails, for example for a path longer than 4096 bytes.
    return getcwd(buffer, sizeof buffer) ? std::string(buffer) : std::string("/");
}

} // namespace

std::string test_root()
{
    std::string root = NIMBREL_TEST_ROOT;
    // The error for an existing folder is ignored, so every call may repeat it; only the last path
    // component is created.
    mkdir(root.c_str(), 0700);
    return root;
}

void use_test_area()
{
    const std::string root = test_root();
    setenv("TMPDIR", root.c_str(), 1);
    const std::string runtime = root + "/xdg-runtime";
    mkdir(runtime.c_str(), 0700);
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    // The user's settings and state: never the real ones. A test that sets folders of its own
    // in the test area (presets, a theme's settings) keeps them, also in a test binary it starts.
    for (const auto& [variable, folder] : {std::pair<const char*, const char*>{"XDG_CONFIG_HOME", "/xdg-config"},
                                           {"XDG_STATE_HOME", "/xdg-state"}}) {
        const char* value = std::getenv(variable);
        // A value already under root + "/" is kept. Example with root "/b/t": "/b/t/t.ab12/config"
        // stays, while "/home/u/.config" and "/b/tx" are replaced with "/b/t/xdg-config". The
        // trailing slash is what keeps "/b/tx" from matching.
        if (value && std::string(value).rfind(root + "/", 0) == 0)
            continue;
        const std::string path = root + folder;
        mkdir(path.c_str(), 0700);
        setenv(variable, path.c_str(), 1);
    }
}

// The current directory is recorded before anything else so the destructor can return to it.
TestDir::TestDir() : previous_cwd_(cwd())
{
    std::string pattern = test_root() + "/t.XXXXXX";
    // mkdtemp rewrites the XXXXXX in place, so it needs a writable NUL-terminated copy of the
    // pattern.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data()))
        throw std::runtime_error("mkdtemp failed: " + std::string(std::strerror(errno)));
    path_ = buffer.data();
}

TestDir::~TestDir()
{
    // Leaving the folder first keeps the process from standing in a directory that remove_tree is
    // about to delete.
    if (chdir(previous_cwd_.c_str()) != 0) {
        // the previous folder may have gone; the root always exists
        (void)!chdir(test_root().c_str());
    }
    remove_tree(path_);
}

std::string TestDir::make_dir(const std::string& name) const
{
    // A name starting with '/' is used as is, and any other name is joined to path_. An existing
    // folder or a failed mkdir is not reported, and the path is returned either way.
    std::string p = name.size() && name[0] == '/' ? name : path_ + "/" + name;
    mkdir(p.c_str(), 0755);
    return p;
}

void TestDir::write(const std::string& name, const std::string& bytes) const
{
    write_file(name.size() && name[0] == '/' ? name : path_ + "/" + name, bytes);
}

std::string TestDir::read(const std::string& name) const
{
    return read_file(name.size() && name[0] == '/' ? name : path_ + "/" + name);
}

bool TestDir::exists(const std::string& name) const
{
    struct stat st;
    // lstat, so a dangling symbolic link still counts as existing.
    return lstat((name.size() && name[0] == '/' ? name : path_ + "/" + name).c_str(), &st) == 0;
}

std::vector<std::string> TestDir::names(const std::string& sub) const
{
    return names_in(sub.empty() ? path_ : path_ + "/" + sub);
}

void TestDir::enter(const std::string& sub) const
{
    std::string p = sub.empty() ? path_ : path_ + "/" + sub;
    // Changes the whole process's current directory, which the destructor later restores.
    if (chdir(p.c_str()) != 0)
        throw std::runtime_error("cannot enter " + p);
}

TmpdirScope::TmpdirScope()
{
    // old_ stays empty when TMPDIR is unset, and the destructor then sets TMPDIR to an empty value
    // instead of removing it.
    if (const char* old = std::getenv("TMPDIR"))
        old_ = old;
}

// Delegates first, so the old value is recorded before set() overwrites it.
TmpdirScope::TmpdirScope(const std::string& value) : TmpdirScope() { set(value); }

TmpdirScope::~TmpdirScope() { setenv("TMPDIR", old_.c_str(), 1); }

void TmpdirScope::set(const std::string& value) { setenv("TMPDIR", value.c_str(), 1); }

FileSizeLimit::FileSizeLimit(unsigned long bytes)
{
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    previous_current_ = limit.rlim_cur;
    limit.rlim_cur = bytes;
    // Ignored before the limit drops, so a write past the limit returns EFBIG instead of ending
    // the test process; the destructor leaves SIGXFSZ ignored.
    std::signal(SIGXFSZ, SIG_IGN);
    // Fails, and throws, when bytes exceeds the hard limit.
    if (setrlimit(RLIMIT_FSIZE, &limit) != 0)
        throw std::runtime_error("cannot limit the file size: " + std::string(std::strerror(errno)));
}

// Restores only the soft limit saved by the constructor.
FileSizeLimit::~FileSizeLimit()
{
    struct rlimit limit;
    getrlimit(RLIMIT_FSIZE, &limit);
    limit.rlim_cur = previous_current_;
    setrlimit(RLIMIT_FSIZE, &limit);
}

// Example: {"a", ""} gives "a\r\n\r\n", and an empty vector gives "".
std::string crlf_lines(const std::vector<std::string>& lines)
{
    std::string bytes;
    for (const auto& line : lines)
        bytes += line + "\r\n";
    return bytes;
}

// Example: "a\nb" and "a\nb\n" both give {"a", "b"}, because the loop stops once start reaches the
// end. "\n" gives {""}, "" gives none, and a CR stays inside its line.
std::vector<std::string> lines_of(const std::string& text)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < text.size()) {
        const std::size_t end = text.find('\n', start);
        lines.push_back(text.substr(start, end - start));
        if (end == std::string::npos)
            break;
        start = end + 1;
    }
    return lines;
}

std::vector<std::string> lines_of_crlf(const std::string& bytes)
{
    std::vector<std::string> lines;
    std::size_t start = 0;
    // Example: "a\r\nb" gives {"a", "b"} with one failure for "b". "a\nb\r\n" gives {"a\nb"} with
    // one failure for the stray LF.
    while (start < bytes.size()) {
        const std::size_t end = bytes.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "last line without CR LF: " << bytes.substr(start);
            lines.push_back(bytes.substr(start));
            break;
        }
        const std::string line = bytes.substr(start, end - start);
        EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line break in " << line;
        lines.push_back(line);
        start = end + 2;
    }
    return lines;
}

std::vector<std::string> names_in(const std::string& folder)
{
    std::vector<std::string> result;
    // A folder that cannot be opened gives an empty list without an error. Sorting is by byte
    // value, so "B" comes before "a".
    if (DIR* dir = opendir(folder.c_str())) {
        while (dirent* entry = readdir(dir)) {
            std::string name = entry->d_name;
            if (name != "." && name != "..")
                result.push_back(name);
        }
        closedir(dir);
    }
    std::sort(result.begin(), result.end());
    return result;
}

std::string read_file(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    if (!in)
        throw std::runtime_error("cannot open " + path);
    std::ostringstream out;
    // An empty file gives "".
    out << in.rdbuf();
    return out.str();
}

void write_file(const std::string& path, const std::string& bytes)
{
    // Only a failed open throws; a failed write after it goes unreported.
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out)
        throw std::runtime_error("cannot write " + path);
    out << bytes;
}

} // namespace nimbrel::test
