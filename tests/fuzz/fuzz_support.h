// Fuzzing support: a clean program state on a headless display whose
// keyboard answers every wait with keys from a fixed cycle, a reader that
// splits fuzz input, and a scratch directory to run in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/headless.h"

namespace fz {

// Resets every subsystem, attaches a headless display and draws the
// working screen. Keys typed into `backend` come first; after them every
// wait for a key is answered with `answers` in turn.
class Session {
public:
    explicit Session(std::string answers = "c\r");
    ~Session();
    plat::HeadlessBackend backend;

private:
    std::string answers_;
    size_t next_ = 0;
};

// Splits fuzz input into pieces at a separator byte.
struct Reader {
    const uint8_t* data;
    size_t size;
    size_t pos = 0;
    std::string piece(char sep = '\n');
    uint8_t byte() { return pos < size ? data[pos++] : 0; }
    std::string rest() {
        std::string out(reinterpret_cast<const char*>(data + pos), size - pos);
        pos = size;
        return out;
    }
    bool done() const { return pos >= size; }
};

// A private directory made once per process and made the current one,
// with PATH pointing at a directory that does not exist and no editor in
// the environment, so only the files a target writes are found. Returns
// its path (no trailing '/').
const std::string& scratch();

// Writes bytes to a file of the scratch directory; returns its path.
std::string write_file(const std::string& name, const std::string& bytes);

// Every name in the scratch directory with its size and modification
// time, to see that a run changed nothing on disk.
std::string scratch_listing();

// Stops the run when the condition fails: a finding for libFuzzer.
inline void require(bool condition) {
    if (!condition) __builtin_trap();
}

}  // namespace fz
