// Key recorder for the real-terminal tests: takes the terminal in the modes
// zidez sets (raw tty, alternate screen, keypad transmit, Meta sends Esc),
// then writes one line per burst of input to the file named on the command
// line: the bytes in hex, a tab, and the BIOS keys zidez's decoder makes of
// them. A burst ends after 150 ms without input. Ctrl-D alone ends the
// recording (so does a minute without input); then the modes are put back
// and the bursts of the next five seconds are written as "after" lines, to
// show what the terminal sends once zidez has left.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <deque>
#include <string>

#include "platform/term_keys.h"
#include "platform/term_setup.h"
#include "platform/terminal.h"

namespace {

uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<uint64_t>(ts.tv_sec) * 1000 + static_cast<uint64_t>(ts.tv_nsec / 1000000);
}

void put(int fd, const std::string& bytes) {
    for (size_t at = 0; at < bytes.size();) {
        const ssize_t n = ::write(fd, bytes.data() + at, bytes.size() - at);
        if (n <= 0) return;
        at += static_cast<size_t>(n);
    }
}

// Reads one burst; empty after the idle limit.
std::string read_burst(int fd) {
    std::string burst;
    for (;;) {
        pollfd p{fd, POLLIN, 0};
        const int ready = ::poll(&p, 1, burst.empty() ? 60000 : 150);
        if (ready <= 0) return burst;
        char buf[256];
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n <= 0) return burst;
        burst.append(buf, static_cast<size_t>(n));
    }
}

std::string hex_of(const std::string& bytes) {
    std::string out;
    char hex[4];
    for (unsigned char c : bytes) {
        std::snprintf(hex, sizeof hex, "%02x", c);
        out += hex;
    }
    return out;
}

std::string line_for(const std::string& burst, plat::KeyDecoder& decoder, int esc_delay) {
    std::string line = hex_of(burst);
    char hex[8];
    std::deque<uint16_t> keys;
    const uint64_t t = now_ms();
    decoder.feed(burst, t, keys);
    decoder.expire(t + static_cast<uint64_t>(esc_delay), keys);
    line += '\t';
    for (size_t i = 0; i < keys.size(); ++i) {
        std::snprintf(hex, sizeof hex, "%s%04x", i ? " " : "", keys[i]);
        line += hex;
    }
    return line + "\n";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT\n", argv[0]);
        return 2;
    }
    const int tty = ::open("/dev/tty", O_RDWR | O_NOCTTY);
    std::string error;
    const auto setup = tty >= 0 ? plat::read_term_setup(tty, error) : std::nullopt;
    if (!setup) {
        std::fprintf(stderr, "keyrec: %s\n", tty < 0 ? "no terminal" : error.c_str());
        return 1;
    }
    FILE* out = std::fopen(argv[1], "w");
    if (!out) return 1;
    termios saved{};
    tcgetattr(tty, &saved);
    const termios raw = plat::raw_modes(saved);
    tcsetattr(tty, TCSADRAIN, &raw);
    put(tty, plat::enter_modes(*setup) + "recording keys\r\n");
    std::fputs("ready\n", out);
    std::fflush(out);

    plat::KeyDecoder decoder(plat::make_key_table(setup->keys), setup->esc_delay, setup->caps.utf8);
    for (;;) {
        const std::string burst = read_burst(tty);
        if (burst.empty() || burst == "\x04") break;
        std::fputs(line_for(burst, decoder, setup->esc_delay).c_str(), out);
        std::fflush(out);
    }
    put(tty, plat::leave_modes(*setup));
    put(tty, "modes put back\r\n");
    std::fputs("left\n", out);
    std::fflush(out);
    for (uint64_t end = now_ms() + 5000; now_ms() < end;) {
        pollfd p{tty, POLLIN, 0};
        if (::poll(&p, 1, 200) <= 0) continue;
        const std::string burst = read_burst(tty);
        std::fputs(("after\t" + hex_of(burst) + "\n").c_str(), out);
        std::fflush(out);
    }
    tcsetattr(tty, TCSADRAIN, &saved);
    std::fclose(out);
    return 0;
}
