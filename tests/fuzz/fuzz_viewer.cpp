// The viewer's loader and the viewer itself on an arbitrary document: the
// split gives lines of at most 76 visible bytes with no line-end, NUL or
// Ctrl-Z byte in them, the index the rule applied byte by byte gives,
// the same however the bytes arrive, and never more than the cap; lines
// read back from a file cut short are what is left of them; then the
// document is viewed with arbitrary keys, and nothing is drawn outside the
// viewer's window.
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "fuzz_support.h"
#include "menu/next_state.h"
#include "platform/display.h"
#include "screen/kbd.h"
#include "viewer/viewer.h"

namespace {

constexpr KeyCode kKeys[] = {KEY_DOWN, KEY_UP,   KEY_PGDN,  KEY_PGUP, KEY_CTRL_END, KEY_CTRL_HOME, KEY_END,
                             KEY_HOME, KEY_LEFT, KEY_RIGHT, KEY_F1,   KEY_F2,       KEY_ENTER,     'x'};

struct Line {
    size_t start, length;
    bool operator==(const Line&) const = default;
};

std::vector<Line> index_of(const ViewDocument& doc) {
    std::vector<Line> out;
    for (size_t i = 0; i < doc.lines(); ++i) out.push_back({doc.start(i), doc.length(i)});
    return out;
}

// The reading rule one byte at a time, for the fast splitter to agree with.
std::vector<Line> reference_index(const std::string& bytes) {
    std::vector<Line> out;
    size_t piece = 0, shown = 0, start = 0;
    bool hidden = false, skip_lf = false, ended = false;
    auto end_line = [&](size_t next) {
        out.push_back({start, shown});
        piece = shown = 0;
        hidden = false;
        start = next;
    };
    for (size_t at = 0; at < bytes.size() && !ended; ++at) {
        const auto b = static_cast<uint8_t>(bytes[at]);
        if (std::exchange(skip_lf, false) && b == '\n') {
            start = at + 1;
        } else if (b == '\r' || b == '\n') {
            skip_lf = b == '\r';
            end_line(at + 1);
        } else if (b == VIEW_EOF_MARK) {
            ended = true;
            if (piece > 0 || out.empty()) end_line(at + 1);
        } else {
            hidden = hidden || b == 0;
            if (!hidden) ++shown;
            if (++piece == VIEW_LINE_MAX) end_line(at + 1);
        }
    }
    if (!ended && (piece > 0 || out.empty())) end_line(bytes.size());
    return out;
}

// Lines of at most 76 visible bytes, each the bytes its index names, with
// no line-end, NUL or Ctrl-Z byte in them; each line begins at most 78
// bytes after the one before (so a window is a short read).
void check_document(const ViewDocument& doc, const std::string& bytes, size_t cap) {
    fz::require(doc.lines() >= 1 && doc.start(0) == 0);
    const std::vector<std::string> lines = doc.fetch(0, doc.lines());
    for (size_t i = 0; i < doc.lines(); ++i) {
        fz::require(i == 0 || (doc.start(i) > doc.start(i - 1) &&
                               doc.start(i) - doc.start(i - 1) <= VIEW_LINE_MAX + 2));
        fz::require(doc.length(i) <= VIEW_LINE_MAX && doc.start(i) + doc.length(i) <= bytes.size());
        fz::require(lines[i] == bytes.substr(doc.start(i), doc.length(i)));
        for (char c : lines[i]) fz::require(c != 0 && c != '\n' && c != '\r' && c != VIEW_EOF_MARK);
    }
    fz::require(doc.footprint() <= cap);
}

bool on_outer_frame(int row, int col) {
    return row == 0 || row == plat::kRows - 1 || col == 0 || col == plat::kCols - 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::scratch();
    fz::Reader in{data, size};
    const uint8_t cap_byte = in.byte();
    const size_t cap = cap_byte & 1 ? size_t{cap_byte} * 8 : size_t{1} << 20;
    const size_t piece = in.byte() % 97 + 1;
    std::vector<KeyCode> keys;
    for (uint8_t n = in.byte() % 64; n > 0 && !in.done(); --n)
        keys.push_back(kKeys[in.byte() % std::size(kKeys)]);
    const std::string bytes = in.rest();

    // Each way of loading counts its index and the source bytes it holds:
    // the bytes themselves from memory, the read buffer from a file, none
    // for the bare splitter. With the cap raised by those, all agree.
    ViewDocument whole;
    const ViewLoad loaded = view_load_bytes(bytes, whole, cap + bytes.size());
    ViewDocument pieces;
    ViewSplitter split(pieces, cap);
    bool fits = true;
    for (size_t at = 0; at < bytes.size() && fits; at += piece)
        fits = split.feed(std::string_view(bytes).substr(at, piece));
    fits = fits && split.finish();
    fz::require(fits == (loaded == ViewLoad::Ok));
    if (loaded != ViewLoad::Ok) return 0;
    check_document(whole, bytes, cap + bytes.size());
    const std::vector<Line> index = index_of(whole);
    fz::require(index == reference_index(bytes) && index_of(pieces) == index);

    // The same document read from a file; then the file cut short, when
    // every line reads back as what is left of it.
    const std::string path = fz::write_file("CUT.DOC", bytes);
    ViewDocument read;
    fz::require(view_load(view_open(path), read, cap + VIEW_READ_BUFFER) == ViewLoad::Ok &&
                index_of(read) == index);
    const size_t cut = bytes.size() * piece / 97;
    fz::require(::truncate(path.c_str(), static_cast<off_t>(cut)) == 0);
    const std::vector<std::string> left = read.fetch(0, read.lines());
    for (size_t i = 0; i < read.lines(); ++i) {
        const size_t end = std::clamp(cut, index[i].start, index[i].start + index[i].length);
        fz::require(left[i] == bytes.substr(index[i].start, end - index[i].start));
    }

    // The whole document viewed.
    fz::write_file("VADO.DOC", bytes);
    fz::Session session("\x1b");
    for (KeyCode k : keys) session.backend.type(k);
    const plat::CellBuffer before = plat::frame().cells;
    fz::require(view_quick_reference() == STATE_MENU);
    const plat::CellBuffer& after = plat::frame().cells;
    for (int row = 0; row < plat::kRows; ++row)
        for (int col = 0; col < plat::kCols; ++col)
            if (on_outer_frame(row, col))
                fz::require(after[row * plat::kCols + col] == before[row * plat::kCols + col]);
    return 0;
}
