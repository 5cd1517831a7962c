// The system's own formatter: %c %d %u %o %x %s with '-', '0', width,
// precision ('*' too) and the 'l'/'h' size letters. The precision cuts
// numbers as it cuts texts; an unknown conversion prints itself.
#include "screen/fmt.h"

#include <algorithm>

namespace {

// Expands a printf-style format and a list of typed arguments into a string, treating integers as
// 16 bits unless 'l' is given. fmt_format parses each conversion into a Conversion, number_text or
// the switch makes its bare text, and emit cuts and pads that text onto the output. One ArgReader
// lasts the whole call, so '*' counts and converted values come from the same list in format
// order. fmt_number makes the digits.
constexpr char kDigits[] = "0123456789abcdef";
constexpr int kMaxCount = 32767;        // a width or precision is a 16-bit int
constexpr size_t kMaxOutput = 0x10000;  // far beyond any screen line

struct ArgReader {
    std::span<const FmtArg> args;
    size_t next = 0;
    const FmtArg* take() { return next < args.size() ? &args[next++] : nullptr; }
    // A text argument is used up and counts as 0. A number is cut to signed 16 bits, so 40000
    // becomes -25536.
    int take_int() {
        const FmtArg* a = take();
        return (a && a->kind != FmtArg::Kind::Text) ? static_cast<int16_t>(a->num) : 0;
    }
};

struct Conversion {
    bool left = false;
    char pad = ' ';
    int width = 0;
    int precision = 10000;
    bool is_long = false;
};

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Reads a run of digits or '*' at pos; advances pos.
int read_count(std::string_view f, size_t& pos, ArgReader& args) {
    if (pos < f.size() && f[pos] == '*') {
        ++pos;
        return args.take_int();
    }
    // Clamping after each digit keeps the sum at or below 327679, so no digit run overflows.
    // Without digits the count is 0: "%.s" cuts its text to nothing.
    int n = 0;
    while (pos < f.size() && is_digit(f[pos])) n = std::min(n * 10 + (f[pos++] - '0'), kMaxCount);
    return n;
}

// The text of one numeric conversion; a missing or text argument prints nothing.
std::string number_text(char conv, const Conversion& flags, const FmtArg* arg) {
    if (!arg || arg->kind == FmtArg::Kind::Text) return {};
    const int size = flags.is_long ? 4 : 2;
    uint32_t value = static_cast<uint32_t>(arg->num);
    // 'd' is sign extended here and then goes on as size 4: 0xFFFF becomes 0xFFFFFFFF and prints
    // as -1, while 'u' prints 65535.
    if (!flags.is_long) value = (conv == 'd') ? static_cast<uint32_t>(static_cast<int16_t>(value)) : (value & 0xFFFF);
    const int base = conv == 'd' ? -10 : conv == 'o' ? 8 : conv == 'x' ? 16 : 10;
    return fmt_number(value, base, flags.is_long || conv == 'd' ? 4 : size);
}

void emit(std::string& out, std::string text, const Conversion& flags) {
    // The leading characters are kept, so "%.2d" of 1234 gives 12. A negative '*' precision counts
    // as 0.
    const int len = std::min<int>(static_cast<int>(text.size()), std::max(flags.precision, 0));
    text.resize(static_cast<size_t>(len));
    if (flags.left) {
        out += text;
        if (flags.width > len) out.append(static_cast<size_t>(flags.width - len), ' ');
        return;
    }
    size_t start = 0;
    // The sign must precede the zeros: -5 in "%04d" gives -005.
    if (flags.pad == '0' && !text.empty() && text[0] == '-') {
        out += '-';
        start = 1;
    }
    if (flags.width > len) out.append(static_cast<size_t>(flags.width - len), flags.pad);
    out.append(text, start);
}

}  // namespace

std::string fmt_number(uint32_t value, int base, int size) {
    bool negative = false;
    if (size == 2) value &= 0xFFFF;
    if (base < 0) {
        base = -base;
        int32_t signed_value = size == 2 ? static_cast<int16_t>(value) : static_cast<int32_t>(value);
        if (signed_value < 0) {
            negative = true;
            // Unsigned subtraction also covers the lowest value, 0x80000000, whose signed negation
            // would overflow.
            value = 0u - static_cast<uint32_t>(signed_value);
        }
    }
    // Filled from the end backwards. 32 bits need 11 digits in base 8; a much smaller base would
    // not fit.
    char scratch[16];
    char* p = scratch + sizeof scratch;
    do {
        *--p = kDigits[value % static_cast<uint32_t>(base)];
        value /= static_cast<uint32_t>(base);
    } while (value != 0);
    if (negative) *--p = '-';
    return std::string(p, scratch + sizeof scratch);
}

std::string fmt_format(std::string_view f, std::span<const FmtArg> list) {
    std::string out;
    ArgReader args{list};
    size_t pos = 0;
    while (pos < f.size() && f[pos] != '\0' && out.size() < kMaxOutput) {
        char c = f[pos++];
        if (c != '%') {
            out += c;
            continue;
        }
        if (pos >= f.size()) break;  // a '%' that ends the format
        Conversion flags;
        if (f[pos] == '-') { flags.left = true; ++pos; }
        if (pos < f.size() && f[pos] == '0') { flags.pad = '0'; ++pos; }
        flags.width = read_count(f, pos, args);
        if (pos < f.size() && f[pos] == '.') {
            ++pos;
            flags.precision = read_count(f, pos, args);
        }
        if (pos < f.size() && (f[pos] == 'l' || f[pos] == 'h')) flags.is_long = f[pos++] == 'l';
        if (pos >= f.size() || f[pos] == '\0') break;
        char conv = f[pos++];
        std::string text;
        switch (conv) {
        case 'd': case 'u': case 'o': case 'x':
            text = number_text(conv, flags, args.take());
            break;
        case 's': {
            const FmtArg* a = args.take();
            if (a && a->kind == FmtArg::Kind::Text) text = a->text;
            break;
        }
        case 'c': {
            const FmtArg* a = args.take();
            if (a && a->kind != FmtArg::Kind::Text && (a->num & 0xFF) != 0) text = std::string(1, static_cast<char>(a->num & 0xFF));
            break;
        }
        default:
            // No argument is taken, so "%%" gives a plain percent sign.
            text = std::string(1, conv);
            break;
        }
        emit(out, std::move(text), flags);
    }
    // The loop tests the length only between steps, and one wide conversion can overshoot the cap.
    if (out.size() > kMaxOutput) out.resize(kMaxOutput);
    return out;
}
