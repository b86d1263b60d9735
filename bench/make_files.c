/* Fills an empty directory with N empty files named as a camera names them
 * (IMG_00001.JPG ...), about one in ten with other names (notes_00001.txt ...). */
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    if (argc != 3) {
        fprintf(stderr, "usage: make_files DIR N\n");
        return 2;
    }
    const long n = atol(argv[2]);
    if (chdir(argv[1]) != 0) {
        perror(argv[1]);
        return 1;
    }
    const long others = n / 10;
    const long photos = n - others;
    int width = 5;
    for (long m = 100000; m <= n; m *= 10)
        ++width;
    static const char* const other_kinds[] = {"notes_%0*ld.txt", "track_%0*ld.mp3", "report_%0*ld"};
    char name[64];
    for (long i = 1; i <= n; ++i) {
        const int length = i <= photos ? snprintf(name, sizeof name, "IMG_%0*ld.JPG", width, i)
                                       : snprintf(name, sizeof name, other_kinds[(i - photos - 1) % 3], width, i - photos);
        if (length < 0 || length >= (int)sizeof name)
            return 1;
        const int fd = open(name, O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0) {
            perror(name);
            return 1;
        }
        close(fd);
    }
    return 0;
}
