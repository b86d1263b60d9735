/* Fills an empty directory with N clips as a phone names them (VID_00001.MP4 ...), each a
 * minimal MP4: a file type box and a movie box holding only its header (mvhd), whose
 * creation time is the recording time in UTC; from 2026-07-01 08:00:00 UTC the clips go
 * on one a minute. */
#include <fcntl.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static size_t be32(unsigned char* out, size_t at, uint32_t v)
{
    out[at] = (unsigned char)(v >> 24);
    out[at + 1] = (unsigned char)(v >> 16);
    out[at + 2] = (unsigned char)(v >> 8);
    out[at + 3] = (unsigned char)v;
    return at + 4;
}

/* The clip's bytes into `out`; its size. */
static size_t clip(unsigned char* out, uint32_t created)
{
    size_t at = be32(out, 0, 20);
    memcpy(out + at, "ftypisom", 8);
    at = be32(out, at + 8, 0x200);
    memcpy(out + at, "isom", 4);
    at = be32(out, at + 4, 8 + 108);
    memcpy(out + at, "moov", 4);
    at = be32(out, at + 4, 108);
    memcpy(out + at, "mvhd", 4);
    at = be32(out, at + 4, 0);  /* version 0, no flags */
    at = be32(out, at, created);
    at = be32(out, at, created);
    at = be32(out, at, 1000);  /* timescale */
    at = be32(out, at, 5000);  /* duration: 5 s */
    at = be32(out, at, 0x00010000);
    out[at++] = 1;  /* volume 1.0 */
    out[at++] = 0;
    memset(out + at, 0, 10);
    at += 10;
    const uint32_t matrix[9] = {0x10000, 0, 0, 0, 0x10000, 0, 0, 0, 0x40000000};
    for (int i = 0; i < 9; ++i)
        at = be32(out, at, matrix[i]);
    memset(out + at, 0, 24);
    at += 24;
    return be32(out, at, 2);
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_clips DIR N\n");
        return 2;
    }
    const long n = atol(argv[2]);
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 1;
    }
    /* 2026-07-01 08:00:00 UTC in seconds since 1904-01-01. */
    const uint32_t first = 1782892800u + 2082844800u;
    unsigned char bytes[256];
    char name[64];
    for (long i = 1; i <= n; ++i) {
        const size_t size = clip(bytes, first + (uint32_t)(60 * (i - 1)));
        snprintf(name, sizeof name, "VID_%05ld.MP4", i);
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, bytes, size) != (ssize_t)size) {
            perror(name);
            return 1;
        }
        close(fd);
    }
    return 0;
}
