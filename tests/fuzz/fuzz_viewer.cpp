// The viewer's loader and the viewer itself on an arbitrary document: the
// split gives lines of at most 76 visible bytes with no line-end, NUL or
// Ctrl-Z byte in them, the same lines however the bytes arrive, and never
// more than the cap; then the document is viewed with arbitrary keys, and
// nothing is drawn outside the viewer's window.
#include <fcntl.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "fuzz_support.h"
#include "platform/display.h"
#include "screen/kbd.h"
#include "shell/settings.h"
#include "viewer/viewer.h"

namespace {

constexpr KeyCode kKeys[] = {KEY_DOWN,  KEY_UP,   KEY_PGDN,      KEY_PGUP,     KEY_CTRL_END, KEY_CTRL_HOME,
                             KEY_END,   KEY_HOME, KEY_LEFT,      KEY_RIGHT,    KEY_F1,       KEY_F2,
                             KEY_ENTER, 'x'};

void check_document(const ViewDocument& doc, size_t cap) {
    fz::require(doc.lines() >= 1 && doc.starts.front() == 0 && doc.starts.back() == doc.text.size());
    for (size_t i = 0; i < doc.lines(); ++i) {
        fz::require(doc.starts[i] <= doc.starts[i + 1]);
        const std::string_view line = doc.line(i);
        fz::require(line.size() <= VIEW_LINE_MAX);
        for (char c : line) fz::require(c != 0 && c != '\n' && c != '\r' && c != VIEW_EOF_MARK);
    }
    fz::require(doc.footprint() <= cap);
}

bool same(const ViewDocument& a, const ViewDocument& b) { return a.text == b.text && a.starts == b.starts; }

bool on_outer_frame(int row, int col) { return row == 0 || row == plat::kRows - 1 || col == 0 || col == plat::kCols - 1; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::scratch();
    fz::Reader in{data, size};
    const uint8_t cap_byte = in.byte();
    const size_t cap = cap_byte & 1 ? size_t{cap_byte} * 8 : size_t{1} << 20;
    const size_t piece = in.byte() % 97 + 1;
    std::vector<KeyCode> keys;
    for (uint8_t n = in.byte() % 64; n > 0 && !in.done(); --n) keys.push_back(kKeys[in.byte() % std::size(kKeys)]);
    const std::string bytes = in.rest();

    ViewDocument whole;
    const ViewLoad loaded = view_load_bytes(bytes, whole, cap);
    ViewDocument pieces;
    ViewSplitter split(pieces, cap);
    bool fits = true;
    for (size_t at = 0; at < bytes.size() && fits; at += piece)
        fits = split.feed(std::string_view(bytes).substr(at, piece));
    fits = fits && split.finish();
    fz::require(fits == (loaded == ViewLoad::Ok));
    if (loaded != ViewLoad::Ok) return 0;
    check_document(whole, cap);
    fz::require(same(whole, pieces));

    // The same document read from a file, then viewed.
    fz::write_file("VADO.DOC", bytes);
    const int fd = view_open(fz::scratch() + "/VADO.DOC");
    fz::require(fd >= 0);
    ViewDocument read;
    fz::require(view_load(fd, read, cap) == ViewLoad::Ok && same(read, whole));
    ::close(fd);

    fz::Session session("\x1b");
    for (KeyCode k : keys) session.backend.type(k);
    const plat::CellBuffer before = plat::frame().cells;
    fz::require(view_quick_reference() == STATE_MENU);
    const plat::CellBuffer& after = plat::frame().cells;
    for (int row = 0; row < plat::kRows; ++row)
        for (int col = 0; col < plat::kCols; ++col)
            if (on_outer_frame(row, col)) fz::require(after[row * plat::kCols + col] == before[row * plat::kCols + col]);
    return 0;
}
