/* Fills an empty directory with N photos as a camera names them (IMG_00001.JPG ...), each
 * a 1x1 JPEG with an EXIF DateTimeOriginal; from the first file's 2026-07-01 10:00:00 the
 * dates go on one second a photo, except that photos 1, 2 and 3 of every ten share a
 * second (a burst, as the counter {c} of a template keeps apart). With STEP, the photos
 * outside a burst lie STEP seconds apart (months apart for a few, as on a card of years). */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <unistd.h>

static size_t put(unsigned char* out, size_t at, const void* bytes, size_t size)
{
    memcpy(out + at, bytes, size);
    return at + size;
}

/* The photo's bytes into `out`; its size. */
static size_t photo(unsigned char* out, const char date[20])
{
    static const unsigned char soi[] = {0xFF, 0xD8};
    static const unsigned char app1_head[] = {0xFF, 0xE1, 0x00, 72, 'E', 'x', 'i', 'f', 0, 0};
    /* Little-endian TIFF: IFD0 with the Exif IFD pointer, the Exif IFD with
     * DateTimeOriginal (ASCII, 20 bytes at offset 44). */
    static const unsigned char tiff[] = {
        'I', 'I', 0x2A, 0x00, 0x08, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x69, 0x87, 0x04, 0x00, 0x01, 0x00, 0x00, 0x00, 26, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
        0x01, 0x00, 0x03, 0x90, 0x02, 0x00, 20, 0x00, 0x00, 0x00, 44, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
    };
    static const unsigned char sof_dht_sos[] = {
        0xFF, 0xC0, 0x00, 0x0B, 0x08, 0x00, 0x01, 0x00, 0x01, 0x01, 0x01, 0x11, 0x00,
        0xFF, 0xC4, 0x00, 0x14, 0x00, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
        0xFF, 0xC4, 0x00, 0x14, 0x10, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0x00,
        0xFF, 0xDA, 0x00, 0x08, 0x01, 0x01, 0x00, 0x00, 0x3F, 0x00,
        0x3F, /* DC difference 0, end of block, padding */
        0xFF, 0xD9,
    };
    unsigned char dqt[5 + 64] = {0xFF, 0xDB, 0x00, 0x43, 0x00};
    memset(dqt + 5, 1, 64);
    size_t at = put(out, 0, soi, sizeof soi);
    at = put(out, at, app1_head, sizeof app1_head);
    at = put(out, at, tiff, sizeof tiff);
    at = put(out, at, date, 20);
    at = put(out, at, dqt, sizeof dqt);
    return put(out, at, sof_dht_sos, sizeof sof_dht_sos);
}

int main(int argc, char** argv)
{
    if (argc != 3 && argc != 4) {
        fprintf(stderr, "usage: make_photos DIR N [STEP]\n");
        return 2;
    }
    const long step = argc == 4 ? atol(argv[3]) : 1;
    const long n = atol(argv[2]);
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 1;
    }
    int width = 5;
    for (long m = 100000; m <= n; m *= 10)
        ++width;
    struct tm start = {0};
    start.tm_year = 2026 - 1900;
    start.tm_mon = 6;
    start.tm_mday = 1;
    start.tm_hour = 10;
    const time_t first = timegm(&start);
    time_t second = first;
    unsigned char bytes[256];
    char name[64];
    for (long i = 1; i <= n; ++i) {
        if (i % 10 != 2 && i % 10 != 3)
            second += step;
        struct tm when;
        gmtime_r(&second, &when);
        char date[21];
        strftime(date, sizeof date, "%Y:%m:%d %H:%M:%S", &when);
        const size_t size = photo(bytes, date);
        const int length = snprintf(name, sizeof name, "IMG_%0*ld.JPG", width, i);
        if (length < 0 || length >= (int)sizeof name)
            return 1;
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || write(fd, bytes, size) != (ssize_t)size) {
            perror(name);
            return 1;
        }
        close(fd);
    }
    return 0;
}
