/* The least a rename of a whole directory can cost: read the directory, build the new
 * names exactly as the program does, and call renameat2(RENAME_NOREPLACE) once per
 * file. Nothing else: no temp file, no undo file, no window.
 *
 *   floor exchange SEARCH WITH    every SEARCH (a-z matching A-Z) in the name -> WITH
 *   floor number DIGITS START     names sorted byte-wise, DIGITS-digit running number
 *                                 put in front of each, counting renamed files only
 *
 * Works in the current directory; regular files only, hidden names left out. */
#define _GNU_SOURCE
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

static char** names;
static size_t count, capacity;

static void read_names(void)
{
    DIR* dir = opendir(".");
    if (!dir) {
        perror("opendir");
        exit(1);
    }
    struct dirent* entry;
    while ((entry = readdir(dir))) {
        if (entry->d_name[0] == '.' || entry->d_type != DT_REG)
            continue;
        if (count == capacity) {
            capacity = capacity ? capacity * 2 : 1024;
            names = realloc(names, capacity * sizeof *names);
        }
        names[count++] = strdup(entry->d_name);
    }
    closedir(dir);
}

static int fold(int c) { return c >= 'a' && c <= 'z' ? c - 0x20 : c; }

static int folded_match(const char* at, const char* search, size_t length)
{
    for (size_t i = 0; i < length; ++i)
        if (fold((unsigned char)at[i]) != fold((unsigned char)search[i]))
            return 0;
    return 1;
}

static int by_bytes(const void* a, const void* b) { return strcmp(*(char* const*)a, *(char* const*)b); }

int main(int argc, char** argv)
{
    if (argc != 4) {
        fprintf(stderr, "usage: floor exchange SEARCH WITH | floor number DIGITS START\n");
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
        qsort(names, count, sizeof *names, by_bytes);
        for (size_t i = 0; i < count; ++i) {
            snprintf(new_name, sizeof new_name, "%0*ld%s", digits, number, names[i]);
            if (renameat2(AT_FDCWD, names[i], AT_FDCWD, new_name, RENAME_NOREPLACE) == 0)
                ++number;
        }
    }
    return 0;
}
