// The message compiler's core: line parsing, the checks that keep every
// record loadable and every format safe for the formatter, and the record
// encoding.
#include "msg_compile.h"

#include <algorithm>
#include <cstdlib>
#include <optional>
#include <set>

#include "screen/fmt_conv.h"

namespace {

// Turns the message source into the binary message file in one pass, line by line. A line without
// inner blanks opens a record, and text_line encodes the lines after it into that record's block;
// finish appends the record to the output once the next number or the end of the source is
// reached. Helpers report errors by throwing Fault, which msg_compile catches and turns into its
// error text, so they need no error returns. Record carries the block and the running argument
// count between lines.
constexpr size_t kBlockMax = 255;
constexpr size_t kFileMax = 0xFFFF;
constexpr int kLineConversions = 4;
constexpr int kRecordConversions = 6;

// Line numbers start at 1, which leaves 0 free to mean the line being read.
struct Fault {
    std::string reason;
    size_t line = 0;  // when not the line being read
};

// Returns a view into the caller's text. A carriage return is dropped at the end only, so sources
// with CRLF line ends read the same.
std::string_view trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
    return s;
}

// The next blank-separated field of s, taken off s.
std::string_view field(std::string_view& s) {
    // When s is used up the field comes back empty, which number and the alignment test both
    // refuse.
    s = trim(s);
    size_t end = 0;
    while (end < s.size() && s[end] != ' ' && s[end] != '\t') ++end;
    std::string_view f = s.substr(0, end);
    s.remove_prefix(end);
    return f;
}

// Base 0 accepts decimal, 0x hex and, with a leading 0, octal: 010 is 8. The text is copied
// because strtol needs a terminating zero. Empty text needs its own test, since strtol would read
// it as 0; overflow saturates and then fails the range test.
long number(std::string_view text, long lo, long hi, const char* what) {
    const std::string s(text);
    char* end = nullptr;
    const long v = std::strtol(s.c_str(), &end, 0);
    if (s.empty() || *end || v < lo || v > hi)
        throw Fault{std::string(what) + " must be a number from " + std::to_string(lo) + " to " +
                    std::to_string(hi)};
    return v;
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The text between double quotes, with its escapes resolved.
std::string quoted(std::string_view s) {
    s = trim(s);
    // The size test keeps a single quote character from serving as both the opening and the
    // closing one.
    if (s.size() < 2 || s.front() != '"' || s.back() != '"') throw Fault{"the text must be in double quotes"};
    s = s.substr(1, s.size() - 2);
    std::string text;
    for (size_t i = 0; i < s.size(); ++i) {
        const char c = s[i];
        if (c == '"') throw Fault{"a double quote inside the text must be written \\\""};
        if (c != '\\') {
            text += c;
            continue;
        }
        // Reached by "abc\" too: its last quote has already been taken off as the closing one.
        if (++i >= s.size()) throw Fault{"the text ends in a lone backslash"};
        if (s[i] == '"' || s[i] == '\\') {
            text += s[i];
        } else if (s[i] == 'x' && i + 2 < s.size() && hex_digit(s[i + 1]) >= 0 && hex_digit(s[i + 2]) >= 0) {
            // Exactly two digits are read, so \x41B is 'A' (4 * 16 + 1 = 65) followed by a plain
            // B.
            const int v = hex_digit(s[i + 1]) * 16 + hex_digit(s[i + 2]);
            // A zero byte ends each encoded line, so one inside the text would cut it short.
            if (v == 0) throw Fault{"a text cannot hold a NUL byte"};
            text += static_cast<char>(v);
            i += 2;
        } else {
            throw Fault{"unknown escape \\" + std::string(1, s[i]) + " (use \\\" \\\\ or \\xHH)"};
        }
    }
    return text;
}

// Counts the arguments of a format, refusing any conversion the formatter
// would not fill from an argument (only a bare %% prints a '%').
int conversions(const std::string& f) {
    // The search resumes at the end of the parsed conversion, so the second sign of %% is not
    // taken for a new one.
    for (size_t i = f.find('%'); i != std::string::npos; i = f.find('%', i)) {
        const FmtConv c = fmt_parse_conv(f, i);
        if (c.kind != FmtConv::Kind::Value && c.kind != FmtConv::Kind::Percent)
            throw Fault{"'%' must start one of %c %d %u %o %x %s, or be written %%"};
        i = c.end;
    }
    return fmt_count_args(f);
}

// One text line of a record: its encoded bytes and its conversion count.
std::string text_line(std::string_view rest, int& used) {
    // Each field call moves rest forward, so these reads must keep the source order; what remains
    // at the end is the quoted text, inner blanks included.
    const long row = number(field(rest), 1, 10, "the row");
    const std::string_view align = field(rest);
    if (align != "C" && align != "L" && align != "R") throw Fault{"the alignment must be C, L or R"};
    const long style = number(field(rest), 0, 255, "the style");
    const std::string text = quoted(rest);
    // Runs on the resolved text, so a percent sign written as \x25 is checked as well.
    const int n = conversions(text);
    if (n > kLineConversions) throw Fault{"a line can take at most four arguments"};
    // The count carries over from the record's earlier lines: four arguments and then three make
    // seven and are refused.
    if ((used += n) > kRecordConversions) throw Fault{"a message can take at most six arguments"};
    std::string line;
    // Row 10 becomes ':', the character after '9', so the row stays one byte.
    line += static_cast<char>('0' + row);
    line += align[0];
    line += static_cast<char>(style);
    line += text;
    line += '\0';
    return line;
}

// source_line is kept because a missing text block is noticed only later, when another line is
// being read.
struct Record {
    long number;
    size_t source_line;
    std::string block;
    int used = 0;
};

// Number 1027 (0x0403) is written as bytes 03 04. The block length fits its single byte because
// msg_compile has already limited it to kBlockMax.
void finish(const Record& r, std::string& out) {
    if (r.block.empty())
        throw Fault{"message " + std::to_string(r.number) + " has no text lines", r.source_line};
    out += static_cast<char>(r.number & 0xFF);
    out += static_cast<char>(r.number >> 8);
    out += static_cast<char>(r.block.size());
    out += r.block;
}

}  // namespace

// On failure out may already hold the records finished so far, so use it only after a true result.
bool msg_compile(std::string_view source, const std::string& source_name, std::string& out,
                 std::string& error) {
    out.clear();
    std::set<long> numbers;
    std::optional<Record> record;  // the record being read
    size_t line_no = 0;
    try {
        size_t pos = 0;
        while (pos < source.size()) {
            // Without a final newline, find gives npos and min turns it into the end of the
            // source, so the last line is still read.
            const size_t nl = std::min(source.find('\n', pos), source.size());
            const std::string_view line = trim(source.substr(pos, nl - pos));
            pos = nl + 1;
            ++line_no;
            if (line.empty() || line.front() == '#') continue;
            if (line.find_first_of(" \t") == std::string_view::npos) {
                if (record) finish(*record, out);
                record = Record{number(line, 0, 0xFFFF, "a message number"), line_no, {}};
                // Values are compared, not spellings: 16 and 0x10 count as the same message.
                if (!numbers.insert(record->number).second)
                    throw Fault{"message " + std::to_string(record->number) + " is defined twice"};
                continue;
            }
            if (!record) throw Fault{"a text line must follow a message number"};
            record->block += text_line(line, record->used);
            // Tested after each line, so the fault names the line that went over. A line costs its
            // text plus four bytes.
            if (record->block.size() > kBlockMax)
                throw Fault{"the text of a message can hold at most 255 bytes"};
        }
        if (record) finish(*record, out);
        if (out.size() > kFileMax) throw Fault{"the message file would exceed 65535 bytes"};
    } catch (const Fault& f) {
        error = source_name + ":" + std::to_string(f.line ? f.line : line_no) + ": " + f.reason;
        return false;
    }
    return true;
}
