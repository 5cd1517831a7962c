// Quick-reference viewer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

extern std::string view_path;
// Largest document loaded (a setting; "Memory allocation error" past it).
extern size_t view_size_cap;

void viewer_reset();
int view_quick_reference();

// The document held compactly: the visible text of every line back to back,
// and the offset at which each line begins, with one more offset for the
// end, so a line costs four bytes beyond its text.
struct ViewDocument {
    std::string text;
    std::vector<uint32_t> starts{0};
    size_t lines() const { return starts.size() - 1; }
    std::string_view line(size_t i) const {
        return std::string_view(text).substr(starts[i], starts[i + 1] - starts[i]);
    }
    // Bytes the document holds, as measured against the cap.
    size_t footprint() const { return text.size() + starts.size() * sizeof(uint32_t); }
};

inline constexpr size_t VIEW_LINE_MAX = 76;
inline constexpr uint8_t VIEW_EOF_MARK = 26;  // Ctrl-Z

// Splits a byte stream into lines, fed in pieces of any size. A line ends
// at CR LF, LF or CR (only the LF of a pair is dropped) or after 76 bytes;
// Ctrl-Z ends the document; a NUL ends the visible text of its line. A piece
// that the end of the document closes is kept only when it holds a byte, or
// when it is the document's first (an empty document is one empty line).
class ViewSplitter {
public:
    ViewSplitter(ViewDocument& doc, size_t cap) : doc_(doc), cap_(cap) {}
    // False once the document is larger than the cap.
    bool feed(std::string_view bytes);
    bool finish();

private:
    bool end_line();
    ViewDocument& doc_;
    size_t cap_;
    size_t piece_ = 0;       // bytes taken into the current piece
    bool hidden_ = false;    // a NUL was met in the current piece
    bool skip_lf_ = false;   // the byte before was a CR
    bool ended_ = false;     // Ctrl-Z seen
    bool first_ = true;      // no piece finished yet
    bool full_ = false;
};

enum class ViewLoad { Ok, CannotOpen, NoMemory };

// Opens path for reading when it is a regular file (never a FIFO or a
// device, which could block); -1 otherwise.
int view_open(const std::string& path);
// Reads the open document whole into doc and closes nothing.
ViewLoad view_load(int fd, ViewDocument& doc, size_t cap);
// Splits bytes held in memory (tests).
ViewLoad view_load_bytes(std::string_view bytes, ViewDocument& doc, size_t cap);

// Finds the quick-reference document: the current directory, the PATH
// entries, then the kit directories. Returns the path found, or the last
// candidate of the current directory and PATH search.
std::string view_find_document();
