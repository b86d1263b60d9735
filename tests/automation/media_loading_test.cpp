// The photo and audio libraries are loaded by the real program only for a run that reads a
// date taken or a tag, and then from the build tree's media module; the regular expression
// library only for a run whose template has an s/// filter, ICU only for one with |nfc, |nfd
// or |ascii: the dynamic loader's own account of what it loads (LD_DEBUG=files) tells.
#include "terminal_fixture.h"

#include "media_files.h"

#include <gtest/gtest.h>
#include <unicode/uvernum.h>

#include <set>
#include <string>
#include <vector>

#if !defined(NIMBREL_MEDIA_MODULE) || !defined(NIMBREL_VIDEO_MODULE)
#error "NIMBREL_MEDIA_MODULE and NIMBREL_VIDEO_MODULE must name the media modules the build makes"
#endif

namespace nimbrel::test {
namespace {

// The files the dynamic loader reports loading ("file=NAME [0];  needed by ..."), in its
// lines among the program's own stderr.
std::set<std::string> loaded_files(const std::string& err)
{
    // For each stderr line holding "file=", keeps the text after those 5 characters up to " [", or
    // to the end of the line; "file=libc.so.6 [0];  needed by ..." gives "libc.so.6".
    std::set<std::string> files;
    for (const std::string& line : lines_of(err)) {
        const std::size_t at = line.find("file=");
        if (at == std::string::npos)
            continue;
        const std::size_t end = line.find(" [", at);
        files.insert(line.substr(at + 5, end == std::string::npos ? std::string::npos : end - at - 5));
    }
    return files;
}

bool holds(const std::set<std::string>& files, const std::string& part)
{
    // A substring match, so "libtag" finds any versioned file name of that library.
    for (const std::string& file : files)
        if (file.find(part) != std::string::npos)
            return true;
    return false;
}

TEST_F(Terminal, TheMediaLibrariesAreLoadedOnlyForARunThatReadsADateTakenOrATag)
{
    struct Case {
        const char* what;
        std::vector<std::string> arguments;  // "DIR" stands for the photos' folder
        bool loads;        // the media module and its libraries
        bool loads_regex;  // the regular expression library
        std::set<std::string> after;
        // Off unless given, so only the cases that list it expect ICU to load.
        bool loads_unicode = false;  // ICU
    };
    // The names written before each case; runs that only report, the version and the dry runs,
    // must leave them as they are.
    const std::set<std::string> untouched = {"IMG_0001.jpg", "song.mp3"};
    const std::vector<Case> cases = {
        {"the version", {"--version"}, false, false, untouched},
        {"an Exchange", {"e,DIR,*.*,IMG,Holiday"}, false, false, {"Holiday_0001.jpg", "song.mp3"}},
        {"a template of names and numbers", {"t,DIR,*.*,{name}_{n:3}.{ext}"}, false, false,
         {"IMG_0001_001.jpg", "song_002.mp3"}},
        {"a template with a regular expression", {"t,DIR,*.*,{name|s/^IMG/Holiday/}.{ext}"}, false, true,
         {"Holiday_0001.jpg", "song.mp3"}},
        {"a dry run of a regular expression", {"--dry-run", "t,DIR,*.*,{name|upper|s/(.)/$1-/}.{ext}"}, false, true,
         untouched},
        {"a template of the date taken", {"t,DIR,*.*,{taken:%Y%m%d}{c}.{ext}"}, true, false,
         {"20260701.jpg", "song.mp3"}},
        {"a dry run of the date taken", {"--dry-run", "t,DIR,*.*,{taken:%Y%m%d}{c}.{ext}"}, true, false, untouched},
        {"a template of a tag", {"t,DIR,*.*,{artist|name}.{ext}"}, true, false, {"IMG_0001.jpg", "Kraut.mp3"}},
        {"a tag through a regular expression", {"t,DIR,*.*,{artist|name|s/[aeiou]//g}.{ext}"}, true, true,
         {"IMG_0001.jpg", "Krt.mp3"}},
        {"a template of names made safe for the volume", {"t,DIR,*.*,{name|safe}_x.{ext}"}, false, false,
         {"IMG_0001_x.jpg", "song_x.mp3"}},
        {"a template of Unicode filters", {"t,DIR,*.*,{name|nfd|ascii|nfc}.{ext}"}, false, false,
         {"IMG_0001.jpg", "song.mp3"}, true},
        {"a dry run of a Unicode filter", {"--dry-run", "t,DIR,*.*,{name|ascii}.{ext}"}, false, false, untouched, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Earlier cases renamed the files, so the folder is emptied and the same two files are
        // written again.
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        write_photo(photos + "/IMG_0001.jpg", PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}});
        write_audio(photos + "/song.mp3", AudioKind::Mp3, {{"ARTIST", "Kraut"}});
        ProgramCall started = call({});
        for (std::string argument : c.arguments) {
            // Only the first "DIR" in each argument is replaced with the photos folder's path.
            if (const std::size_t at = argument.find("DIR"); at != std::string::npos)
                argument.replace(at, 3, photos);
            started.arguments.push_back(argument);
        }
        // Makes the dynamic loader write each file it loads to stderr, where loaded_files reads
        // it.
        started.environment["LD_DEBUG"] = "files";
        const ProgramResult result = run_program(started);
        ASSERT_TRUE(result.finished) << result.err;
        const std::set<std::string> files = loaded_files(result.err);
        // Without this, a run where the loader reported nothing would pass every "not loaded"
        // expectation.
        ASSERT_TRUE(holds(files, "libc.so")) << "the loader said nothing of its work:\n" << result.err;
        // The media module is matched by its exact path, and its libraries by part of their names.
        EXPECT_EQ(files.count(NIMBREL_MEDIA_MODULE) == 1, c.loads) << result.err;
        EXPECT_EQ(holds(files, "libexiv2"), c.loads) << result.err;
        EXPECT_EQ(holds(files, "libtag"), c.loads) << result.err;
        EXPECT_EQ(holds(files, "libpcre2-8.so"), c.loads_regex) << result.err;
        EXPECT_EQ(holds(files, "libicuuc.so"), c.loads_unicode) << result.err;
        EXPECT_EQ(holds(files, "libicui18n.so"), c.loads_unicode) << result.err;
        // Fails if a file named like the media module was loaded from anywhere other than the
        // build tree's exact path.
        EXPECT_FALSE(holds(files, "nimbrel-media.so") && files.count(NIMBREL_MEDIA_MODULE) == 0) << result.err;
        const std::vector<std::string> names = dir.names("photos");
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.after);
    }
}

// The video library comes with the first video read, not with photos or songs.
TEST_F(Terminal, TheVideoLibrariesAreLoadedOnlyForARunThatReadsAVideo)
{
    struct Case {
        const char* what;
        std::vector<std::string> files;
        bool loads_video;
        bool loads_photo;
    };
    const std::vector<Case> cases = {
        {"photos and songs", {"IMG_0001.jpg", "song.mp3"}, false, true},
        {"a clip beside a photo", {"IMG_0001.jpg", "clip.mp4"}, true, true},
        {"clips alone", {"clip.mp4", "clip.MOV"}, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        // The photo gets a date taken and the song an artist; every other name gets the bytes of a
        // clip.
        for (const std::string& name : c.files) {
            if (name == "IMG_0001.jpg")
                write_photo(photos + "/" + name, PhotoKind::Jpeg, {{"Exif.Photo.DateTimeOriginal", "2026:07:01 10:00:00"}});
            else if (name == "song.mp3")
                write_audio(photos + "/" + name, AudioKind::Mp3, {{"ARTIST", "Kraut"}});
            else
                write_file(photos + "/" + name, clip_bytes(Clip{}));
        }
        // The same dry run for every case, so the only difference is which kinds of files the
        // folder holds.
        ProgramCall started = call({"--dry-run", "t," + photos + ",*.*,{taken|modified}.{ext}"});
        started.environment["LD_DEBUG"] = "files";
        const ProgramResult result = run_program(started);
        ASSERT_TRUE(result.finished) << result.err;
        const std::set<std::string> files = loaded_files(result.err);
        ASSERT_TRUE(holds(files, "libc.so")) << result.err;
        EXPECT_EQ(files.count(NIMBREL_VIDEO_MODULE) == 1, c.loads_video) << result.err;
        EXPECT_EQ(holds(files, "libavformat"), c.loads_video) << result.err;
        // With clips alone, the photo library must not load even though the template reads the
        // date taken.
        EXPECT_EQ(holds(files, "libexiv2"), c.loads_photo) << result.err;
    }
}

// A library the loader cannot load (an empty file found first under its name): a template
// with a regular expression, or with a Unicode filter, is refused with the loader's reason and
// renames nothing; one without runs as ever.
TEST_F(Terminal, ATemplateWithARegularExpressionIsRefusedWithTheReasonWhenItsLibraryCannotBeLoaded)
{
    // Empty files named like the regular expression and ICU libraries; with LD_LIBRARY_PATH
    // pointing here, the loader finds them first and cannot load them. The ICU major version from
    // its header gives the name suffix.
    const std::string libraries = dir.make_dir("libraries");
    dir.write("libraries/libpcre2-8.so.0", "");
    dir.write("libraries/libicuuc.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM), "");
    struct Case {
        const char* what;
        std::string text;
        bool refused;
        std::set<std::string> after;
        // Defaults for the regular expression case; the Unicode case overrides both.
        std::string library = "regular expression";
        std::string file = "libpcre2-8.so.0";
    };
    const std::vector<Case> cases = {
        {"a regular expression", "{name|s/^img/Holiday/}.{ext}", true, {"img_0001.jpg", "img_0002.jpg"}},
        {"no regular expression", "{name|upper}.{ext}", false, {"IMG_0001.jpg", "IMG_0002.jpg"}},
        {"a Unicode filter", "{name|upper|nfc}.{ext}", true, {"img_0001.jpg", "img_0002.jpg"}, "Unicode",
         "libicuuc.so." + std::to_string(U_ICU_VERSION_MAJOR_NUM)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (const std::string& name : dir.names("photos"))
            unlink((photos + "/" + name).c_str());
        // Lowercase names, so a run that renames nothing can be told apart from the "upper"
        // template's result.
        files({"img_0001.jpg", "img_0002.jpg"});
        ProgramCall started = call({"t," + photos + ",*.*," + c.text});
        started.environment["LD_LIBRARY_PATH"] = libraries;
        const ProgramResult result = run_program(started);
        ASSERT_TRUE(result.finished) << result.err;
        // A refusal must be an orderly exit, not a death by signal.
        EXPECT_EQ(result.signal, 0) << result.err;
        // The message must give the kind of library and the full path of the file the loader
        // tried.
        EXPECT_EQ(result.err.find("cannot load the " + c.library + " library: " + libraries + "/" + c.file)
                      != std::string::npos,
                  c.refused)
            << result.err;
        const std::vector<std::string> names = dir.names("photos");
        EXPECT_EQ(std::set<std::string>(names.begin(), names.end()), c.after);
    }
}

} // namespace
} // namespace nimbrel::test
