// The simulation input file (NAME.SI): which design, the columns of the
// vectors, optional register preloads, and the vectors themselves.
//
//   DESIGN name                    (or NAME.JED: a fuse map, its pins P1..Pn)
//   DEVICE name                    (the part of a NAME.JED map)
//   ORDER in1 in2 ... | out1 out2 ...
//   PRELOAD reg=value ...          (before VECTORS, or between vectors)
//   VECTORS
//   C 0 1 | 0 1 Z                  (one vector a line)
//   END
//
// Keywords and names are case-insensitive; ';' starts a comment. Inputs
// take 0, 1, C (a clock pulse) and X (not driven); outputs 0, 1, Z
// (disabled) and X (not checked). Values are read one character each, so
// blanks between them are optional; a '|' in a vector, if written, must
// stand where ORDER has it.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"
#include "base/text.h"

namespace tova {

struct Name {
    std::string text;  // as written
    int line = 0;
};

struct Preset {
    Name reg;
    bool value = false;
};

struct Vector {
    int line = 0;
    std::string in;               // one of "01CX" a column, upper case
    std::string out;              // one of "01ZX" a column, upper case
    std::vector<Preset> preload;  // applied just before this vector
};

struct VectorFile {
    Name design;  // a name, or NAME.JED
    Name device;  // DEVICE, "" when absent
    int order_line = 0;
    std::vector<Name> inputs;
    std::vector<Name> outputs;
    std::vector<Vector> vectors;
};

// Pre: `file` is the name messages give (the path as the user typed it).
base::Result<VectorFile> parse_vectors(std::string_view text, const std::string& file);

// A vector file read a vector at a time: the memory it takes is that of a
// line, however many vectors the file holds. Its errors are those of
// parse_vectors, found as the reading reaches them.
class VectorReader {
public:
    // The file at path (named so in messages), read from disk.
    explicit VectorReader(const std::string& path);
    // A text in memory, named file in messages.
    VectorReader(std::string_view text, const std::string& file);
    VectorReader(const VectorReader&) = delete;
    VectorReader& operator=(const VectorReader&) = delete;
    ~VectorReader();

    // Reads everything before the vectors: file() then holds it, its
    // `vectors` empty.
    base::Status head();
    const VectorFile& file() const;
    // After head(): the next vector into v and true, or false when the file
    // has ended whole (END, nothing after it).
    base::Result<bool> next(Vector& v);

    // head() and every vector read, none kept: the file's first fault, as
    // parse_vectors gives it (a read error wins, as it comes first there).
    base::Status check();
    // The vectors check() read.
    size_t count() const { return count_; }
    // Back to the start of the file read (the same file, even when its name
    // was given to another meanwhile), for head() and next() again.
    void rewind();

private:
    class Parser;
    std::unique_ptr<Parser> p_;
    bool memory_ = false;
    bool opened_ = false;
    size_t count_ = 0;
};

// Upper case, for names compared without regard to case.
using base::upper;

}  // namespace tova
