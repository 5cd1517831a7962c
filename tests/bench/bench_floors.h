// Floor programs for the in-process benchmarks: the least work that does
// the same job as zidez (read a directory and sort it; load a text file and
// know where each line starts), and the slow ways the same job is often
// done, so zidez's figures can be read against both in one run.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zb {

// readdir into a vector of names, then std::sort. Returns the count.
size_t floor_readdir_sort(const std::string& dir);
// readdir into a linked list of heap records, sorted by exchanging the
// contents of every out-of-order pair (quadratic). Returns the count.
size_t floor_exchange_sort_list(const std::string& dir);

// The offsets at which the lines of a text file start (LF ends a line).
// mmap the file and scan it for line ends.
size_t floor_mmap_offsets(const std::string& path);
// read() the whole file into one buffer and scan it.
size_t floor_read_offsets(const std::string& path);
// One look at every byte: pread in 1 MB blocks into one buffer, memchr for
// a byte the file does not hold. Returns the bytes read.
size_t floor_scan_blocks(const std::string& path);
// std::getline into a vector of strings.
size_t floor_getline_vector(const std::string& path);
// getc, one heap record per line in a linked list.
size_t floor_getc_records(const std::string& path);

}  // namespace zb
