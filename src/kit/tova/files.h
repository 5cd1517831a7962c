// TOVA's files: the design's files beside the vector file, found by the
// kit's spelling rule (base/spellings.h), and the parts of a path.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace tova {

// dir + the design's file NAME.EXT in the first of its spellings that is a
// regular file, "" when none is; tried, when given, gets every name tried.
// dir is the vector file's directory ("" or ending in '/'); ext may be
// "GAL.ABS" or "GAL.JED", the files KESL --gal writes.
std::string find_beside(const std::string& dir, const std::string& name, const std::string& ext,
                        std::vector<std::string>* tried = nullptr);

// The message for a design file that is not there: "no NAME.EXT beside it
// (tried A, B, ...): compile NAME.PLD with option OPTION first", with
// " and --gal" after the option for a GAL file.
std::string missing_text(const std::string& name, const std::string& ext,
                         const std::vector<std::string>& tried, char option, bool gal);

// The directory part of `path` with its '/', or "" for a bare name.
std::string dir_of(const std::string& path);
// The name without directory and without its last extension.
std::string stem_of(const std::string& path);

// Modification time in nanoseconds, or -1 when it cannot be read.
long long mtime_ns(const std::string& path);

// A file read a line at a time through a buffer of a few chunks: the
// memory is that of its longest line, whatever its length. Errors say what
// base::read_whole says ("cannot open: WHY", "cannot read: not a regular
// file", "cannot read: larger than N MB", "cannot read: WHY"). Also reads a
// text held in memory, for the parsers that take one.
class LineReader {
public:
    LineReader() = default;
    explicit LineReader(std::string_view text) : text_(text), memory_(true) {}
    LineReader(const LineReader&) = delete;
    LineReader& operator=(const LineReader&) = delete;
    ~LineReader();

    // Opens path, refusing a file larger than cap.
    base::Status open(const std::string& path, size_t cap);
    // The next line without its '\n' (valid until the next call); false at
    // the end or on an error (error() then says it). A byte-order mark at
    // the start of the file is left out.
    bool next(std::string_view& line);
    // Reads on to the end, to learn of an error after the point reached.
    void drain();
    // Back to the start of the same file (the one opened, even if its name
    // now names another), its errors forgotten.
    void rewind();
    const std::optional<base::Error>& error() const { return error_; }

private:
    bool fill();

    std::string_view text_;  // a text in memory
    bool memory_ = false;
    std::string path_;
    size_t cap_ = 0;
    int fd_ = -1;
    std::string buf_;
    size_t pos_ = 0;      // the next line starts here in buf_ (or text_)
    size_t scan_ = 0;     // buf_ holds no '\n' from pos_ to here
    uint64_t total_ = 0;  // bytes read from the file
    bool eof_ = false;
    bool first_ = true;
    std::optional<base::Error> error_;
};

// A scratch file: unnamed, in the output's directory, else in $TMPDIR or
// /tmp, so nothing of it stays however the program ends. Written through a
// buffer, then read back in chunks; where the bulk of a long run's output
// waits while the run goes on.
class Scratch {
public:
    Scratch() = default;
    Scratch(const Scratch&) = delete;
    Scratch& operator=(const Scratch&) = delete;
    ~Scratch();

    // Makes the file, trying dir first ("" for the current directory).
    base::Status create(const std::string& dir);
    bool is_open() const { return fd_ >= 0; }
    void write(std::string_view data);
    // What was written, every byte: f gets chunks in order and may stop
    // the reading by returning false. The Error says why the file could not
    // be written or read back.
    base::Status read_back(const std::function<bool(std::string_view)>& f);
    // n bytes from offset `at` into out (replacing what it held).
    base::Status read_at(uint64_t at, std::string& out, size_t n);
    uint64_t size() const { return written_ + buf_.size(); }

private:
    bool flush();

    int fd_ = -1;
    std::string buf_;
    uint64_t written_ = 0;
    int err_ = 0;  // errno of a failed write
};

}  // namespace tova
