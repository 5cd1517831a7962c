// Overlay loading: the header checks with their fatal errors, then the code
// and data images are read and the overlay is entered in the sandbox.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "files/dir.h"
#include "overlay/overlay.h"
#include "platform/process.h"
#include "screen/fmt.h"

namespace {

constexpr size_t kHeaderSize = 14;

[[noreturn]] void fatal(int code, const std::string& path) {
    plat::exit_program(100, fmt("Error %d loading overlay: %s", code, path));
}

// Reads exactly n bytes unless the file ends first.
size_t read_full(int fd, std::string& out, size_t n) {
    out.resize(n);
    size_t done = 0;
    while (done < n) {
        const ssize_t got = ::read(fd, out.data() + done, n - done);
        if (got <= 0) break;
        done += static_cast<size_t>(got);
    }
    out.resize(done);
    return done;
}

unsigned word_at(const std::string& h, size_t offset) {
    return static_cast<unsigned char>(h[offset]) | static_cast<unsigned char>(h[offset + 1]) << 8;
}

// The overlay file's real name: the path with ".ovr", the last component
// matched without regard to case.
std::string overlay_file(const std::string& path) {
    const std::string file = path + ".ovr";
    std::string found;
    return dir_find(file, found, 0x01, 0) ? dir_found_path : file;
}

// The overlay file's descriptor, closed on every way out: a fatal error
// may come back as an exception (tests, fuzzing) instead of ending the
// program.
class OverlayFd {
public:
    explicit OverlayFd(int fd) : fd_(fd) {}
    ~OverlayFd() { close(); }
    OverlayFd(const OverlayFd&) = delete;
    OverlayFd& operator=(const OverlayFd&) = delete;
    int get() const { return fd_; }
    void close() {
        if (fd_ >= 0) ::close(fd_);
        fd_ = -1;
    }
private:
    int fd_;
};

}  // namespace

int ovl_run(const std::string& path) {
    OverlayFd file(::open(overlay_file(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
    const int fd = file.get();
    struct stat st{};
    if (fd < 0 || ::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) fatal(10, path);
    std::string header, code, data;
    if (read_full(fd, header, kHeaderSize) < kHeaderSize) fatal(20, path);
    if (word_at(header, 0) != OVL_MAGIC) fatal(30, path);
    const unsigned code_address = word_at(header, 2), code_size = word_at(header, 4);
    const unsigned data_address = word_at(header, 6), data_size = word_at(header, 8);
    const unsigned bss_size = word_at(header, 10);
    // Added without wrapping: a huge size can never pass the limit.
    if (uint32_t{data_address} + data_size + bss_size > ovl_data_limit) fatal(40, path);
    if (code_address < OVL_CODE_BASE || data_address < OVL_DATA_BASE) fatal(60, path);
    if (read_full(fd, code, code_size) < code_size) fatal(50, path);
    if (read_full(fd, data, data_size) < data_size) fatal(50, path);
    file.close();
    return ovl_enter(code, data, path);
}
