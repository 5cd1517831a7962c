/* Floor programs for the terminal benchmarks. With "frame" it writes one
 * full 80x25 frame (alternate screen, 25 positioned rows of 80 cells, cursor
 * hidden) in one write; with "marker" it writes a single line. Then it
 * sleeps until a signal ends it, so an idle measurement sees no CPU. */
#include <signal.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

static void write_all(const char* p, size_t n) {
    while (n > 0) {
        ssize_t w = write(STDOUT_FILENO, p, n);
        if (w <= 0) return;
        p += w;
        n -= (size_t)w;
    }
}

int main(int argc, char** argv) {
    static char buf[4096];
    size_t n = 0;
    if (argc > 1 && strcmp(argv[1], "marker") == 0) {
        n = (size_t)snprintf(buf, sizeof buf, "ready\r\n");
    } else {
        n += (size_t)snprintf(buf + n, sizeof buf - n, "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J");
        for (int row = 1; row <= 25; ++row) {
            n += (size_t)snprintf(buf + n, sizeof buf - n, "\x1b[%d;1H", row);
            for (int col = 0; col < 80; ++col) buf[n++] = (char)('A' + (row + col) % 26);
        }
    }
    write_all(buf, n);
    for (;;) pause();
}
