// Floor program of the terminal benchmarks of the browser and the viewer.
// On every key it does the floor's work (floor_work.h) and writes one
// frame of what zidez's first page shows, in one write:
//   floor_key dir PATH EXT [sort]   names with extension EXT ("*": all),
//                                   sorted when asked, the first 40 on 20
//                                   rows of two
//   floor_key doc PATH              the first 23 lines of the document
// Keys are read in raw mode; what a key built is released after its frame
// is out, as the terminal time ends at the frame's last byte.
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "floor_work.h"

namespace {

void write_all(const std::string& s) {
    const char* p = s.data();
    size_t n = s.size();
    while (n > 0) {
        const ssize_t w = ::write(STDOUT_FILENO, p, n);
        if (w <= 0) return;
        p += w;
        n -= static_cast<size_t>(w);
    }
}

void put(std::string& out, int row, int col, std::string_view text, size_t width) {
    char at[32];
    std::snprintf(at, sizeof at, "\x1b[%d;%dH", row, col);
    out += at;
    out.append(text.substr(0, width));
}

std::string frame_start() { return "\x1b[?1049h\x1b[?25l\x1b[H\x1b[2J"; }

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: floor_key dir PATH EXT [sort] | doc PATH\n");
        return 2;
    }
    const std::string mode = argv[1];
    const char* path = argv[2];
    termios saved{};
    if (::tcgetattr(STDIN_FILENO, &saved) == 0) {
        termios raw = saved;
        ::cfmakeraw(&raw);
        ::tcsetattr(STDIN_FILENO, TCSANOW, &raw);
    }
    write_all(frame_start() + "floor ready");
    char key[64];
    while (::read(STDIN_FILENO, key, sizeof key) > 0) {
        std::string out = frame_start();
        if (mode == "dir") {
            auto names = std::make_unique<floorwork::Names>();
            const std::string ext = argc > 3 ? argv[3] : "*";
            floorwork::read_dir(path, ext, ext == "*", *names);
            if (argc > 4 && std::strcmp(argv[4], "sort") == 0) floorwork::sort_names(*names);
            for (size_t i = 0; i < names->size() && i < 40; ++i)
                put(out, 3 + static_cast<int>(i / 2), 3 + 15 * static_cast<int>(i % 2),
                    names->name(names->notes[i]), 12);
            put(out, 25, 1, "floor page", 80);
            write_all(out);
        } else {
            auto lines = std::make_unique<floorwork::Lines>();
            floorwork::map_lines(path, *lines);
            for (size_t i = 0; i < lines->starts.size() && i < 23; ++i)
                put(out, 2 + static_cast<int>(i), 2, lines->line(i), 78);
            put(out, 25, 1, "floor page", 80);
            write_all(out);
        }
    }
    ::tcsetattr(STDIN_FILENO, TCSANOW, &saved);
    return 0;
}
