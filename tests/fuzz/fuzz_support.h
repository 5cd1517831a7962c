// Fuzzing support: a clean program state on a headless display whose
// keyboard answers every wait with keys from a fixed cycle.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/headless.h"

namespace fz {

// Resets every subsystem, attaches a headless display and draws the
// working screen. Every wait for a key is answered with `answers` in turn.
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
    bool done() const { return pos >= size; }
};

}  // namespace fz
