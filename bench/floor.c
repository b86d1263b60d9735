/* The least a rename of a whole directory can cost: read the directory, build the new
 * names exactly as the program does, and call renameat2(RENAME_NOREPLACE) once per
 * file. Nothing else: no temp file, no undo file, no window.
 *
 *   floor exchange SEARCH WITH    every SEARCH (a-z matching A-Z) in the name -> WITH
 *   floor number DIGITS START [PREFIX]
 *                                 names sorted byte-wise, DIGITS-digit running number
 *                                 put in front of each, counting renamed files only; with
 *                                 PREFIX only the names that begin with it (a-z matching
 *                                 A-Z), as the pattern PREFIX* takes them
 *   floor unnumber DIGITS         the renames of `number` back: a name that begins with
 *                                 DIGITS digits loses them
 *   floor dated                   the Template page's work by date taken: names sorted
 *                                 byte-wise, the first 64 KiB of each file read, its first
 *                                 "YYYY:MM:DD HH:MM:SS" made YYYYMMDD_HHMMSS (-1, -2... for
 *                                 the same second as the files before it) with the
 *                                 extension in lower case
 *   floor folders                 the Template page's work sorting photos by month: the
 *                                 files of the folders of the current directory (one level
 *                                 down), the first 64 KiB of each read, its first
 *                                 "YYYY:MM:DD HH:MM:SS" made the folders YYYY and YYYY/MM
 *                                 where they are missing, one renameat2 per file to
 *                                 YYYY/MM/ under its own name
 *   floor undo UNDO_FILE          the renames of an undo file back, last pair first, in the
 *                                 directory of its first line: the file read, one
 *                                 renameat2(RENAME_NOREPLACE) per pair; an undo file of a
 *                                 run across folders ("nimbrel undo 2") also removes the
 *                                 folders it made, last first
 *
 * Works in the current directory; regular files only, hidden names left out. */
#define _GNU_SOURCE
#include <ctype.h>
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static char** names;
static size_t count, capacity;

static void add_name(char* name)
{
    if (count == capacity) {
        capacity = capacity ? capacity * 2 : 1024;
        names = realloc(names, capacity * sizeof *names);
    }
    names[count++] = name;
}

/* Each regular file of `folder`, hidden ones left out, as PREFIX followed by its name. */
static void read_files_of(const char* folder, const char* prefix)
{
    DIR* dir = opendir(folder);
    if (!dir) {
        perror(folder);
        exit(1);
    }
    struct dirent* entry;
    while ((entry = readdir(dir))) {
        if (entry->d_name[0] == '.' || entry->d_type != DT_REG)
            continue;
        char* path = malloc(strlen(prefix) + strlen(entry->d_name) + 1);
        strcpy(path, prefix);
        strcat(path, entry->d_name);
        add_name(path);
    }
    closedir(dir);
}

static void read_names(void) { read_files_of(".", ""); }

static int fold(int c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

static int folded_match(const char* at, const char* search, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (fold((unsigned char)at[i]) != fold((unsigned char)search[i]))
            return 0;
    return 1;
}

static int by_bytes(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

/* The undo file: a directory line, then pairs of lines (old name, new name), each ended
 * by CR LF; zero bytes after them end it. */
static int undo(const char* path)
{
    const int fd = open(path, O_RDONLY);
    if (fd < 0) {
        perror(path);
        return 1;
    }
    size_t size = 0, room = 1 << 20;
    char* bytes = malloc(room);
    for (;;) {
        if (size == room)
            bytes = realloc(bytes, room *= 2);
        const ssize_t n = read(fd, bytes + size, room - size);
        if (n <= 0)
            break;
        size += (size_t)n;
    }
    close(fd);
    const size_t end = strnlen(bytes, size);
    char** lines = NULL;
    size_t line_count = 0, line_room = 0;
    for (size_t at = 0; at < end;) {
        char* line_end = memmem(bytes + at, end - at, "\r\n", 2);
        if (!line_end)
            break;
        *line_end = 0;
        if (line_count == line_room) {
            line_room = line_room ? line_room * 2 : 1024;
            lines = realloc(lines, line_room * sizeof *lines);
        }
        lines[line_count++] = bytes + at;
        at = (size_t)(line_end - bytes) + 2;
    }
    /* Across folders: the form's line, the directory, then records of two lines. */
    const size_t first = line_count > 0 && strcmp(lines[0], "nimbrel undo 2") == 0 ? 1 : 0;
    if (line_count < first + 3 || chdir(lines[first]) != 0) {
        fprintf(stderr, "%s: no pairs, or no directory to enter\n", path);
        return 1;
    }
    for (size_t pair = (line_count - 1 - first) / 2; pair > 0; --pair) {
        const char* old_name = lines[first + 2 * pair - 1];
        const char* new_name = lines[first + 2 * pair];
        if (strcmp(old_name, "/mkdir") == 0)
            rmdir(new_name);
        else
            renameat2(AT_FDCWD, new_name, AT_FDCWD, old_name, RENAME_NOREPLACE);
    }
    return 0;
}

/* The first EXIF-like date in `bytes`, as YYYYMMDD_HHMMSS into `out`; 0 when none. */
static int date_in(const unsigned char* bytes, size_t size, char out[16])
{
    for (size_t at = 0; at + 19 <= size; ++at) {
        const unsigned char* d = bytes + at;
        if (d[4] != ':' || d[7] != ':' || d[10] != ' ' || d[13] != ':' || d[16] != ':')
            continue;
        const int digits[] = {0, 1, 2, 3, 5, 6, 8, 9, 11, 12, 14, 15, 17, 18};
        int ok = 1;
        for (size_t k = 0; k < sizeof digits / sizeof digits[0] && ok; ++k)
            ok = isdigit(d[digits[k]]);
        if (!ok)
            continue;
        memcpy(out, d, 4);
        memcpy(out + 4, d + 5, 2);
        memcpy(out + 6, d + 8, 2);
        out[8] = '_';
        memcpy(out + 9, d + 11, 2);
        memcpy(out + 11, d + 14, 2);
        memcpy(out + 13, d + 17, 2);
        out[15] = 0;
        return 1;
    }
    return 0;
}

/* The date in the first 64 KiB of the file `path`, as date_in gives it; 0 when none. */
static int date_of_file(const char* path, char out[16])
{
    enum { kRead = 1 << 16 };
    static unsigned char bytes[kRead];
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return 0;
    const ssize_t got = read(fd, bytes, kRead);
    close(fd);
    return got > 0 && date_in(bytes, (size_t)got, out);
}

static int dated(void)
{
    qsort(names, count, sizeof *names, by_bytes);
    char base[16], last[16] = "";
    char new_name[4096];
    long burst = 0;
    for (size_t i = 0; i < count; ++i) {
        if (!date_of_file(names[i], base))
            continue;
        burst = strcmp(base, last) == 0 ? burst + 1 : 0;
        memcpy(last, base, sizeof base);
        const char* dot = strrchr(names[i], '.');
        char extension[64] = "";
        for (size_t k = 0; dot && dot[k] && k + 1 < sizeof extension; ++k)
            extension[k] = (char)tolower((unsigned char)dot[k]);
        if (burst)
            snprintf(new_name, sizeof new_name, "%s-%ld%s", base, burst, extension);
        else
            snprintf(new_name, sizeof new_name, "%s%s", base, extension);
        renameat2(AT_FDCWD, names[i], AT_FDCWD, new_name, RENAME_NOREPLACE);
    }
    return 0;
}

/* The files one level down: "FOLDER/NAME" for each regular file of each folder. */
static void read_folders(void)
{
    DIR* dir = opendir(".");
    if (!dir) {
        perror("opendir");
        exit(1);
    }
    struct dirent* entry;
    char prefix[512];
    while ((entry = readdir(dir))) {
        if (entry->d_name[0] == '.' || entry->d_type != DT_DIR)
            continue;
        snprintf(prefix, sizeof prefix, "%s/", entry->d_name);
        read_files_of(entry->d_name, prefix);
    }
    closedir(dir);
}

static int folders(void)
{
    qsort(names, count, sizeof *names, by_bytes);
    static char made[4096][8]; /* "YYYY/MM" made so far */
    size_t made_count = 0;
    char base[16], new_name[4096];
    for (size_t i = 0; i < count; ++i) {
        if (!date_of_file(names[i], base))
            continue;
        char month[8];
        memcpy(month, base, 4);
        month[4] = '/';
        memcpy(month + 5, base + 4, 2);
        month[7] = 0;
        size_t m = 0;
        while (m < made_count && strcmp(made[m], month) != 0)
            ++m;
        if (m == made_count && made_count < sizeof made / sizeof made[0]) {
            char year[5];
            memcpy(year, month, 4);
            year[4] = 0;
            mkdir(year, 0777);
            mkdir(month, 0777);
            memcpy(made[made_count++], month, sizeof month);
        }
        snprintf(new_name, sizeof new_name, "%s/%s", month, strrchr(names[i], '/') + 1);
        renameat2(AT_FDCWD, names[i], AT_FDCWD, new_name, RENAME_NOREPLACE);
    }
    return 0;
}

int main(int argc, char** argv)
{
    if (argc == 3 && strcmp(argv[1], "undo") == 0)
        return undo(argv[2]);
    if (argc == 2 && strcmp(argv[1], "folders") == 0) {
        read_folders();
        return folders();
    }
    if (argc == 2 && strcmp(argv[1], "dated") == 0) {
        read_names();
        return dated();
    }
    if (argc == 3 && strcmp(argv[1], "unnumber") == 0) {
        const size_t digits = (size_t)atoi(argv[2]);
        read_names();
        for (size_t i = 0; i < count; ++i) {
            size_t d = 0;
            while (d < digits && isdigit((unsigned char)names[i][d]))
                ++d;
            if (d == digits && names[i][d])
                renameat2(AT_FDCWD, names[i], AT_FDCWD, names[i] + digits, RENAME_NOREPLACE);
        }
        return 0;
    }
    if (argc != 4 && !(argc == 5 && strcmp(argv[1], "number") == 0)) {
        fprintf(stderr, "usage: floor exchange SEARCH WITH | floor number DIGITS START [PREFIX] | floor unnumber DIGITS |"
                        " floor dated | floor folders | floor undo UNDO_FILE\n");
        return 2;
    }
    read_names();
    char new_name[4096];
    if (strcmp(argv[1], "exchange") == 0) {
        const char* search = argv[2];
        const char* with = argv[3];
        const size_t search_length = strlen(search), with_length = strlen(with);
        for (size_t i = 0; i < count; ++i) {
            const char* name = names[i];
            const size_t length = strlen(name);
            size_t out = 0;
            for (size_t p = 0; p < length;) {
                if (length - p >= search_length && folded_match(name + p, search, search_length)) {
                    memcpy(new_name + out, with, with_length);
                    out += with_length;
                    p += search_length;
                } else {
                    new_name[out++] = name[p++];
                }
            }
            new_name[out] = 0;
            renameat2(AT_FDCWD, name, AT_FDCWD, new_name, RENAME_NOREPLACE);
        }
    } else {
        const int digits = atoi(argv[2]);
        long number = atol(argv[3]);
        if (argc == 5) {
            const char* prefix = argv[4];
            const size_t prefix_length = strlen(prefix);
            size_t kept = 0;
            for (size_t i = 0; i < count; ++i)
                if (strlen(names[i]) >= prefix_length && folded_match(names[i], prefix, prefix_length))
                    names[kept++] = names[i];
            count = kept;
        }
        qsort(names, count, sizeof *names, by_bytes);
        for (size_t i = 0; i < count; ++i) {
            snprintf(new_name, sizeof new_name, "%0*ld%s", digits, number, names[i]);
            if (renameat2(AT_FDCWD, names[i], AT_FDCWD, new_name, RENAME_NOREPLACE) == 0)
                ++number;
        }
    }
    return 0;
}
