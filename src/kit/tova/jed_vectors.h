// Test vectors for a JEDEC file: the V fields a device programmer applies
// to the chip it has burnt, one character a pin (0 1 drive, C a clock
// pulse, H L Z expected, X don't care, N power, P preload), made from the
// vector file as the simulation ran it and put into NAME.JED through the
// kit's JEDEC reader and writer.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "base/file_set.h"
#include "base/result.h"
#include "pld/jedec.h"
#include "tova/design.h"
#include "tova/files.h"
#include "tova/vector_run.h"
#include "tova/vectors.h"

namespace tova {

// The vectors of `vf` in the chip's terms, each one character a pin: a
// preload vector (P on the clock pin, every register's level as the
// simulation held it) before any vector that presets registers, and before
// the first when the design has registers, so the chip goes where the
// simulation went. Pre: `sim` is `vf` simulated on `d` (every name is a
// signal of d).
std::vector<std::string> jedec_vectors(const Design& d, const VectorFile& vf, const Simulation& sim);

// NAME.JED's text `jed` (named `file` in errors) with its vectors replaced
// by `vectors`: every other field kept as the file had it, the checksums
// recomputed. Fails when `jed` does not read as a JEDEC file (either
// checksum wrong, a field out of range), or when its fuses and security
// fuse are not exactly those of `d`, the design read from `abs`, that the
// vectors were simulated on.
base::Result<std::string> jedec_set_vectors(const std::string& jed, const std::string& file, const Design& d,
                                            const std::string& abs, const std::vector<std::string>& vectors);

// The chip's vectors of a vector file one vector at a time, as
// jedec_vectors() makes them. Pre: head's names are signals of d.
class JedecLines {
public:
    JedecLines(const Design& d, const VectorFile& head);
    // Appends v's lines, as simulated in r, to out, each of pins()
    // characters: the preload first when r carries the registers.
    void add(std::string& out, const Vector& v, const VectorResult& r) const;
    // How many lines add() appends for r.
    static size_t lines(const VectorResult& r) { return r.registers.empty() ? 1 : 2; }
    size_t pins() const { return blank_.size(); }

private:
    std::string blank_;  // X on every pin, N on the power pins
    int clock_pin_ = 0;
    struct Column {
        int pin;
        bool active_low;
    };
    std::vector<Column> in_, out_;
};

// A JEDEC file read in chunks, for files with any number of V fields: its
// V fields counted and not kept (read again from the file when needed),
// and, when it takes new vectors, written into a FileSet with the vectors
// from a scratch file. What it reads and writes is byte for byte what
// pld::jedec_read and jedec_set_vectors() give; only the memory differs.
class JedecFile {
public:
    // Reads the file at path and checks it as pld::jedec_read does (the
    // errors those of base::read_whole and pld::jedec_read).
    static base::Result<std::unique_ptr<JedecFile>> read(const std::string& path);
    JedecFile(const JedecFile&) = delete;
    JedecFile& operator=(const JedecFile&) = delete;
    ~JedecFile();

    // The file's values, its `vectors` left empty.
    const pld::Jedec& jedec() const { return jed_; }
    // How many V fields it has.
    size_t vectors() const { return old_vectors_; }
    // Each V field's test characters in order, as pld::jedec_read gives
    // them, read again from the file; f returning false stops.
    base::Status each_vector(const std::function<bool(std::string_view)>& f) const;

    // Refuses a map that is not d's (read from abs), as jedec_set_vectors()
    // does.
    base::Status check_map(const Design& d, const std::string& abs) const;
    // Refuses `count` vectors of `width` characters where the file would be
    // larger than the kit reads.
    base::Status check_size(size_t count, size_t width) const;
    // Writes the file, with the `count` vectors of `width` characters held
    // one after another in `vectors`, as file n of `set`.
    base::Status write(base::FileSet& set, size_t n, Scratch& vectors, size_t count, size_t width) const;

private:
    struct Scan;
    JedecFile() = default;
    // Whether the file's own V fields are `vectors`, read again from disk.
    base::Result<bool> same_vectors(Scratch& vectors, size_t count, size_t width) const;

    std::string path_;
    int fd_ = -1;
    uint64_t size_ = 0;       // the file's bytes
    uint64_t etx_at_ = 0;     // where its ETX stands
    unsigned sum_ = 0;        // the byte sum from STX to ETX
    size_t old_vectors_ = 0;  // its V fields
    pld::Jedec jed_;          // the file read without the text of its V fields
};

}  // namespace tova
