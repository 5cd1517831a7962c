// Key decoder. Input is kept until it forms a whole key: a known sequence
// gives its key, an unknown CSI or SS3 sequence is dropped whole, ESC before
// a key is Alt+key, as is a key with the eighth bit set (8-bit Meta), and a
// lone ESC becomes the Esc key once the Esc delay has passed without more
// input.
#include "platform/term_keys.h"

#include "platform/cp437.h"

namespace plat {
namespace {

constexpr size_t kMaxSequence = 32;

bool in_range(char c, int lo, int hi) {
    const auto b = static_cast<uint8_t>(c);
    return b >= lo && b <= hi;
}

// Extent of the CSI (ESC [) or SS3 (ESC O) sequence at the start of s:
// its length when complete, 0 while it may still grow, or -n when its
// n-th byte cannot belong to it (the first n bytes are dropped).
long sequence_length(std::string_view s) {
    if (s[1] == '[' && s.size() > 2 && s[2] == '[') return s.size() >= 4 ? 4 : 0;  // Linux F1-F5
    size_t i = 2;
    while (i < s.size() && in_range(s[i], 0x30, 0x3F)) ++i;  // parameters
    if (s[1] == '[')
        while (i < s.size() && in_range(s[i], 0x20, 0x2F) && s[i] != '$') ++i;  // intermediates
    if (i >= s.size()) return i > kMaxSequence ? -static_cast<long>(i) : 0;
    if (in_range(s[i], 0x40, 0x7E) || s[i] == '$') return static_cast<long>(i + 1);  // final byte
    return -static_cast<long>(i);
}

// A terminal whose Meta sets the eighth bit (xterm unless told to send Esc)
// sends Alt+key as the key's byte + 0x80, as a byte outside UTF-8 and as
// that code point in UTF-8: Alt+d is e4, or c3 a4.
uint16_t meta_key(uint8_t byte) { return byte >= 0xA1 && byte <= 0xFE ? alt_key(ascii_key(byte & 0x7F)) : 0; }

}  // namespace

void KeyDecoder::feed(std::string_view bytes, uint64_t now_ms, std::deque<uint16_t>& out) {
    pending_.append(bytes);
    last_input_ms_ = now_ms;
    run(false, out);
}

void KeyDecoder::expire(uint64_t now_ms, std::deque<uint16_t>& out) {
    if (!pending_.empty() && now_ms >= last_input_ms_ + static_cast<uint64_t>(esc_delay_)) run(true, out);
}

int KeyDecoder::ms_until_expiry(uint64_t now_ms) const {
    if (pending_.empty()) return -1;
    const uint64_t deadline = last_input_ms_ + static_cast<uint64_t>(esc_delay_);
    return now_ms >= deadline ? 0 : static_cast<int>(deadline - now_ms);
}

// Pre: settled means no more bytes will complete what is pending. The
// bytes taken are dropped once at the end, so a long paste costs its length.
void KeyDecoder::run(bool settled, std::deque<uint16_t>& out) {
    size_t taken = 0;
    while (taken < pending_.size()) {
        const Result r = decode(std::string_view(pending_).substr(taken), settled);
        if (r.step == Step::NeedMore) break;
        if (r.step == Step::Key) out.push_back(r.key);
        taken += r.length;
    }
    pending_.erase(0, taken);
}

KeyDecoder::Result KeyDecoder::decode(std::string_view bytes, bool settled) const {
    const auto b = static_cast<uint8_t>(bytes[0]);
    if (b == 0x1B) return decode_escape(bytes, settled);
    if (b >= 0x80 && utf8_) return decode_utf8(bytes, settled);
    if (b >= 0x80) {
        const uint16_t meta = meta_key(b);
        return meta ? Result{Step::Key, 1, meta} : Result{Step::Skip, 1};
    }
    const uint16_t key = ascii_key(b);
    return key ? Result{Step::Key, 1, key} : Result{Step::Skip, 1};
}

KeyDecoder::Result KeyDecoder::decode_escape(std::string_view bytes, bool settled) const {
    if (bytes.size() == 1) return settled ? Result{Step::Key, 1, 0x011B} : Result{Step::NeedMore};

    // The shortest known sequence the bytes begin with; no longer one can
    // match once no sequence begins with the prefix.
    for (size_t n = 2; n <= bytes.size() && n <= kMaxSequence; ++n) {
        const std::string_view prefix = bytes.substr(0, n);
        const KeyTable::Entry* e = table_.lower_bound(prefix);
        if (!e || !e->first.starts_with(prefix)) break;
        if (e->first == prefix) return {Step::Key, n, e->second, true};
    }
    const KeyTable::Entry* next = table_.lower_bound(bytes);
    if (!settled && next && next->first.starts_with(bytes)) return {Step::NeedMore};

    const char second = bytes[1];
    if (second == '[' || second == 'O') {
        const long n = sequence_length(bytes);
        if (n != 0) return {Step::Skip, static_cast<size_t>(n > 0 ? n : -n), 0, true};
        if (!settled) return {Step::NeedMore};
        if (bytes.size() == 2) return {Step::Key, 2, alt_key(ascii_key(static_cast<uint8_t>(second)))};
        return {Step::Skip, bytes.size(), 0, true};
    }

    if (second == '\x1b') {
        // ESC before an escape sequence is Alt with that key; before
        // anything else the first ESC is an Esc key of its own.
        // Only the next key decides, and none is longer than kMaxSequence:
        // so a run of Esc bytes costs no recursion deeper than that.
        const Result inner = decode_escape(bytes.substr(1, kMaxSequence + 1), settled);
        if (inner.step == Step::NeedMore) return inner;
        if (!inner.sequence) return {Step::Key, 1, 0x011B};
        const uint16_t alt = inner.step == Step::Key ? alt_key(inner.key) : 0;
        // Not a sequence itself: an ESC before this one is an Esc key of its
        // own, so a run of Esc bytes ends in Esc keys and one Alt key.
        return {alt ? Step::Key : Step::Skip, 1 + inner.length, alt, false};
    }

    const Result inner = decode(bytes.substr(1), settled);
    if (inner.step == Step::NeedMore) return inner;
    const uint16_t alt = inner.step == Step::Key ? alt_key(inner.key) : 0;
    return {alt ? Step::Key : Step::Skip, 1 + inner.length, alt};
}

// A UTF-8 character becomes its CP437 byte (scan code 0), or nothing.
KeyDecoder::Result KeyDecoder::decode_utf8(std::string_view bytes, bool settled) const {
    const auto lead = static_cast<uint8_t>(bytes[0]);
    const size_t n = lead >= 0xF0 && lead <= 0xF4 ? 4 : lead >= 0xE0 && lead < 0xF0 ? 3 : lead >= 0xC2 && lead < 0xE0 ? 2 : 0;
    if (n == 0) return {Step::Skip, 1};
    char32_t cp = lead & (0x7F >> n);
    for (size_t i = 1; i < n; ++i) {
        if (i >= bytes.size()) return settled ? Result{Step::Skip, i} : Result{Step::NeedMore};
        const auto c = static_cast<uint8_t>(bytes[i]);
        if ((c & 0xC0) != 0x80) return {Step::Skip, i};
        cp = cp << 6 | (c & 0x3F);
    }
    if (cp < 0x100)
        if (const uint16_t meta = meta_key(static_cast<uint8_t>(cp))) return {Step::Key, n, meta};
    const auto byte = unicode_to_cp437(cp);
    return byte ? Result{Step::Key, n, *byte} : Result{Step::Skip, n};
}

}  // namespace plat
