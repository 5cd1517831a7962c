// The key decoder on arbitrary terminal input arriving in arbitrary reads
// and at arbitrary times. A read may be repeated many times over, as a
// paste or a held key delivers it, so long runs are reached. Whatever the
// bytes, once the Esc delay has passed nothing is left pending, and the
// keys do not depend on how the same bytes were split into reads.
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/term_keys.h"

namespace {

constexpr int kEscDelay = 50;

struct Read {
    std::string bytes;
    uint64_t at;
};

std::deque<uint16_t> decode(const plat::KeyTable& table, bool utf8, const std::vector<Read>& reads, bool expire) {
    plat::KeyDecoder decoder(table, kEscDelay, utf8);
    std::deque<uint16_t> keys;
    for (const Read& r : reads) {
        if (expire) decoder.expire(r.at, keys);
        decoder.feed(r.bytes, r.at, keys);
    }
    const uint64_t end = reads.empty() ? 0 : reads.back().at;
    decoder.expire(end + kEscDelay, keys);
    fz::require(decoder.ms_until_expiry(end + kEscDelay) == -1);
    return keys;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const plat::KeyTable table = plat::make_key_table();
    fz::Reader in{data, size};
    const bool utf8 = in.byte() & 1;
    std::vector<Read> reads;
    uint64_t now = 1000;
    size_t total = 0;
    while (!in.done() && total < (size_t{1} << 20)) {
        now += in.byte();  // 0 to 255 ms after the read before
        const unsigned repeat = in.byte() % 16 == 0 ? 1u << (in.byte() % 17) : 1u;
        const std::string piece = in.piece('\xff');
        if (piece.empty()) continue;
        for (unsigned i = 0; i < repeat && total < (size_t{1} << 20); ++i, ++now) {
            reads.push_back({piece, now});
            total += piece.size();
        }
    }
    const std::deque<uint16_t> timed = decode(table, utf8, reads, true);
    (void)timed;

    // Without expiry between reads the split does not matter: the same
    // bytes in one read give the same keys.
    std::string all;
    for (const Read& r : reads) all += r.bytes;
    const std::deque<uint16_t> split = decode(table, utf8, reads, false);
    const std::deque<uint16_t> joined = decode(table, utf8, {{all, now}}, false);
    fz::require(split == joined);
    return 0;
}
