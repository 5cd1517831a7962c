// The floor of the viewer's search (one look at every byte), and the slow
// ways the other jobs of the in-process benchmarks are often done (read a
// directory and sort it; know where each line of a text file starts), so
// zidez's figures can be read against them as well as against the floors
// of floor_work.h in one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zb {

// readdir into a linked list of heap records, sorted by exchanging the
// contents of every out-of-order pair (quadratic). Returns the count.
size_t floor_exchange_sort_list(const std::string& dir);

// One look at every byte: pread in 1 MB blocks into one buffer, memchr for
// a byte the file does not hold. Returns the bytes read.
size_t floor_scan_blocks(const std::string& path);

// The slow ways of knowing where the lines of a text file start (the fast
// ones are in floor_work.h):
// std::getline into a vector of strings.
size_t floor_getline_vector(const std::string& path);
// getc, one heap record per line in a linked list.
size_t floor_getc_records(const std::string& path);

}  // namespace zb
