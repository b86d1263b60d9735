/*
 * Finds and loads the two media modules. read_runpath takes the RUNPATH (or RPATH) straight from
 * the program's own ELF file, and module_folders turns it into absolute folders with $ORIGIN
 * replaced. load_module then opens the first folder's copy of the module by its full path, finds
 * its entry point and asks it for the interface version this program speaks. media_module and
 * video_module each run load_module once and keep its result, success or failure, for the rest of
 * the process.
 */
#include "media_loader.h"

#include "file_ops.h"
#include "status.h"

#include <dlfcn.h>
#include <elf.h>
#include <fcntl.h>
#include <link.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <mutex>
#include <vector>

#if !defined(NIMBREL_MEDIA_MODULE_FILE) || !defined(NIMBREL_VIDEO_MODULE_FILE)
#error "NIMBREL_MEDIA_MODULE_FILE and NIMBREL_VIDEO_MODULE_FILE must name the media modules' files"
#endif

namespace nimbrel {

namespace {

constexpr const char* kProgram = "/proc/self/exe";

// Owns one file descriptor and closes it at the end of its scope; copying is deleted so that no
// two owners close the same descriptor.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor()
    {
        if (fd_ >= 0)
            ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return fd_; }

private:
    int fd_;
};

// A short read counts as a failure just like an error; pread leaves the file's position alone.
template <class T>
bool read_at(int fd, off_t offset, T* data, std::size_t count = 1)
{
    const std::size_t size = sizeof(T) * count;
    return ::pread(fd, data, size, offset) == static_cast<ssize_t>(size);
}

// The program's RUNPATH (or RPATH) as its file holds it, $ORIGIN not yet replaced; empty
// when it has none. The dynamic loader's own list cannot serve: it leaves out folders that
// do not exist and puts LD_LIBRARY_PATH, which may name the current directory, first.
Status read_runpath(std::string& runpath)
{
    runpath.clear();
    const Descriptor file(::open(kProgram, O_RDONLY | O_CLOEXEC));
    if (file.get() < 0)
        return Status::from_errno();
    const Status not_elf = Status::failure(ENOEXEC, std::string(kProgram) + " is no ELF file of this machine");
    ElfW(Ehdr) header{};
    // The header must carry the ELF magic, the class of this process's pointer width and program
    // header entries of exactly this build's size, or the tables read below would be misread.
    if (!read_at(file.get(), 0, &header) || std::memcmp(header.e_ident, ELFMAG, SELFMAG) != 0
        || header.e_ident[EI_CLASS] != (sizeof(void*) == 8 ? ELFCLASS64 : ELFCLASS32)
        || header.e_phentsize != sizeof(ElfW(Phdr)))
        return not_elf;
    std::vector<ElfW(Phdr)> segments(header.e_phnum);
    if (!read_at(file.get(), static_cast<off_t>(header.e_phoff), segments.data(), segments.size()))
        return not_elf;

    std::vector<ElfW(Dyn)> dynamic;
    for (const ElfW(Phdr)& segment : segments) {
        if (segment.p_type != PT_DYNAMIC)
            continue;
        dynamic.resize(segment.p_filesz / sizeof(ElfW(Dyn)));
        if (!read_at(file.get(), static_cast<off_t>(segment.p_offset), dynamic.data(), dynamic.size()))
            return not_elf;
    }
    ElfW(Addr) strings = 0;
    std::size_t strings_size = 0;
    std::size_t runpath_at = SIZE_MAX;
    std::size_t rpath_at = SIZE_MAX;
    // The scan stops at DT_NULL, the table's end. DT_STRTAB is an address in memory, not a file
    // offset; the other three tags give a size or offsets into that string table.
    for (const ElfW(Dyn)& entry : dynamic) {
        if (entry.d_tag == DT_NULL)
            break;
        if (entry.d_tag == DT_STRTAB)
            strings = entry.d_un.d_ptr;
        else if (entry.d_tag == DT_STRSZ)
            strings_size = entry.d_un.d_val;
        else if (entry.d_tag == DT_RUNPATH)
            runpath_at = entry.d_un.d_val;
        else if (entry.d_tag == DT_RPATH)
            rpath_at = entry.d_un.d_val;
    }
    // RUNPATH wins when both are present; with neither, the program names no folder, and an empty
    // runpath is a success.
    const std::size_t at = runpath_at != SIZE_MAX ? runpath_at : rpath_at;
    if (at == SIZE_MAX)
        return Status::success();
    if (at >= strings_size)
        return not_elf;
    // The string table's address in memory, as a place in the file.
    for (const ElfW(Phdr)& segment : segments) {
        // Only a loaded segment whose file part covers the whole string table can place it: a
        // table at address 0x4000 in a segment loaded at 0x3000 from file offset 0x2000 starts at
        // file offset 0x3000, and the entry lies `at` bytes further.
        if (segment.p_type != PT_LOAD || strings < segment.p_vaddr
            || strings + strings_size > segment.p_vaddr + segment.p_filesz)
            continue;
        // Reads from the entry to the table's end and keeps what comes before the first NUL, which
        // ends the entry.
        std::string text(strings_size - at, '\0');
        if (!read_at(file.get(), static_cast<off_t>(segment.p_offset + (strings - segment.p_vaddr) + at), text.data(),
                     text.size()))
            return not_elf;
        runpath = text.substr(0, text.find('\0'));
        return Status::success();
    }
    return not_elf;
}

// The folders of the RUNPATH, $ORIGIN replaced by the program's folder. A folder that is
// not a full path (it would be taken from the current directory), or names $ORIGIN when the
// program's folder cannot be read, is left out.
std::vector<std::string> module_folders(const std::string& runpath)
{
    const std::string origin = program_folder();
    std::vector<std::string> folders;
    std::size_t start = 0;
    // The `<=` also reads the folder after the last colon; an empty runpath yields one empty
    // folder, which the test below drops. "$ORIGIN/../lib:/opt/x" with the program in /usr/bin
    // gives /usr/bin/../lib and /opt/x.
    while (start <= runpath.size()) {
        std::size_t end = runpath.find(':', start);
        if (end == std::string::npos)
            end = runpath.size();
        std::string folder = runpath.substr(start, end - start);
        bool names_origin = false;
        for (const char* token : {"${ORIGIN}", "$ORIGIN"}) {
            const std::string name(token);
            for (std::size_t found; (found = folder.find(name)) != std::string::npos;) {
                folder.replace(found, name.size(), origin);
                names_origin = true;
            }
        }
        if (!folder.empty() && folder.front() == '/' && !(names_origin && origin.empty()))
            folders.push_back(std::move(folder));
        start = end + 1;
    }
    return folders;
}

MediaModule load_module(const char* file, const char* what)
{
    MediaModule module;
    const std::string lead = std::string("cannot load the ") + what + ": ";
    std::string runpath;
    if (const Status read = read_runpath(runpath); !read) {
        module.reason = lead + "cannot read " + kProgram + ": " + read.reason();
        return module;
    }
    const std::vector<std::string> folders = module_folders(runpath);
    for (const std::string& folder : folders) {
        const std::string path = folder + "/" + file;
        // Folders are tried in RUNPATH order and the first that holds the file wins, even if
        // loading it fails later.
        if (::access(path.c_str(), F_OK) == 0) {
            module.path = path;
            break;
        }
    }
    if (module.path.empty()) {
        module.reason = lead + file + " is missing";
        if (folders.empty())
            module.reason += " (the program names no folder for it)";
        else
            for (std::size_t i = 0; i < folders.size(); ++i)
                module.reason += (i == 0 ? " from " : ", ") + folders[i];
        return module;
    }
    // Never closed: its functions serve to the end of the process.
    void* handle = ::dlopen(module.path.c_str(), RTLD_NOW | RTLD_LOCAL);
    // Because the full path is given, dlopen does no search of its own. RTLD_NOW resolves every
    // symbol at once, so a library missing behind the module fails here with dlerror's text rather
    // than at a later call.
    if (!handle) {
        const char* error = ::dlerror();
        module.reason = lead + (error ? error : module.path);
        return module;
    }
    const auto entry = reinterpret_cast<nimbrel_media_entry>(::dlsym(handle, NIMBREL_MEDIA_ENTRY));
    if (!entry) {
        module.reason = lead + module.path + " has no " + NIMBREL_MEDIA_ENTRY;
        return module;
    }
    // The entry gives null for any version but its own, so a module built for another interface is
    // refused here instead of being called through a table of another layout.
    module.functions = entry(NIMBREL_MEDIA_INTERFACE);
    if (!module.functions)
        module.reason = lead + module.path + " does not speak version " + std::to_string(NIMBREL_MEDIA_INTERFACE)
                        + " of its interface";
    return module;
}

} // namespace

const MediaModule& media_module()
{
    // call_once makes concurrent first callers wait for the one load; a failed load is kept too,
    // so a missing module is never looked for again and each read gets the same reason.
    static std::once_flag once;
    static MediaModule module;
    std::call_once(once, [] { module = load_module(NIMBREL_MEDIA_MODULE_FILE, "media module"); });
    return module;
}

const MediaModule& video_module()
{
    static std::once_flag once;
    static MediaModule module;
    std::call_once(once, [] { module = load_module(NIMBREL_VIDEO_MODULE_FILE, "video module"); });
    return module;
}

} // namespace nimbrel
