// The key decoder on arbitrary terminal input arriving in arbitrary reads
// and at arbitrary times. A read may be repeated many times over, as a
// paste or a held key delivers it, so long runs are reached. Whatever the
// bytes, once the Esc delay has passed nothing is left pending, and every
// mouse key names a cell of the 80x25 screen, wherever the screen lies.
#include <deque>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/display.h"
#include "platform/term_keys.h"

namespace {

constexpr int kEscDelay = 50;

struct Read {
    std::string bytes;
    uint64_t at;
};

void decode(const plat::KeyTable& table, bool utf8, int top, int left, const std::vector<Read>& reads,
            bool expire) {
    plat::KeyDecoder decoder(table, kEscDelay, utf8);
    decoder.set_origin(top, left);
    std::deque<uint16_t> keys;
    for (const Read& r : reads) {
        if (expire) decoder.expire(r.at, keys);
        decoder.feed(r.bytes, r.at, keys);
    }
    const uint64_t end = reads.empty() ? 0 : reads.back().at;
    decoder.expire(end + kEscDelay, keys);
    fz::require(decoder.ms_until_expiry(end + kEscDelay) == -1);
    for (uint16_t key : keys) {
        if (!plat::is_mouse_key(key)) continue;
        const plat::MouseEvent m = plat::mouse_event(key);
        fz::require(m.row >= 0 && m.row < plat::kRows && m.col >= 0 && m.col < plat::kCols);
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const plat::KeyTable table = plat::make_key_table();
    fz::Reader in{data, size};
    const uint8_t mode = in.byte();
    const bool utf8 = mode & 1;
    const int top = (mode >> 1 & 7) - 1, left = mode >> 4;  // 80x24 to larger terminals
    std::vector<Read> reads;
    uint64_t now = 1000;
    size_t total = 0;
    // Up to 8 KiB in all: long pastes and held keys (a run of Esc bytes
    // once cost the square of its length), while each run stays quick.
    constexpr size_t kMaxTotal = 1 << 13;
    while (!in.done() && total < kMaxTotal) {
        now += in.byte();  // 0 to 255 ms after the read before
        const unsigned repeat = in.byte() % 16 == 0 ? 1u << (in.byte() % 17) : 1u;
        const std::string piece = in.piece('\xff');
        if (piece.empty()) continue;
        for (unsigned i = 0; i < repeat && total < kMaxTotal; ++i, ++now) {
            reads.push_back({piece, now});
            total += piece.size();
        }
    }
    decode(table, utf8, top, left, reads, true);
    return 0;
}
