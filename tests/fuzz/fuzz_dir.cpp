// DOS wildcard matching and dir_resolve_path on arbitrary masks, names and
// paths, in both path styles; and a directory search with an arbitrary
// mask over a scratch directory of awkward names.
//   dos_match: case never matters, "*.*" fits every name, a name fits
//   itself as a mask, and the search returns only what the mask fits.
//   dir_resolve_path: the existence test sees one candidate; a refused
//   candidate leaves the path alone, an accepted one becomes the path
//   with one separator at its end; a rooted name is its own candidate.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "files/dir.h"
#include "fuzz_support.h"
#include "platform/dosfs.h"

namespace {

std::string flip_case(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        else if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return s;
}

void check_match(const std::string& mask, const std::string& name) {
    const bool m = plat::dos_match(mask, name);
    fz::require(m == plat::dos_match(flip_case(mask), name));
    fz::require(m == plat::dos_match(mask, flip_case(name)));
    fz::require(plat::dos_match("*.*", name));
    fz::require(plat::dos_match(name, name));
}

void check_resolve(plat::PathStyle style, const std::string& name, const std::string& start, bool accept) {
    dir_set_path_style(style);
    const plat::PathRules& rules = dir_rules();
    std::string path = start;
    int calls = 0;
    std::string seen;
    const int r = dir_resolve_path(name, path, [&](const std::string& candidate) {
        ++calls;
        seen = candidate;
        return accept;
    });
    fz::require(calls == 1 && r == (accept ? 1 : 0));
    if (rules.is_rooted(name)) fz::require(seen == name);
    if (!accept) {
        fz::require(path == start);
    } else {
        fz::require(!path.empty() && rules.is_sep(path.back()));
        fz::require(path == seen || path == seen + rules.sep());
    }
    dir_set_path_style(plat::PathStyle::Posix);
}

// Names that a directory may hold: control bytes, invalid UTF-8, many
// dots, wildcard characters, a FIFO and a link loop.
void make_tree() {
    static bool made = false;
    if (made) return;
    made = true;
    const std::string dir = fz::scratch() + "/tree";
    ::mkdir(dir.c_str(), 0755);
    const char* names[] = {"PLAIN.PLD",      "lower.pld", "a.b.c", "noext",     "x*y?.z", "\x1b[2J.PLD",
                           "bad\xff\xfe.si", ".hidden",   "...",   "trailing.", "sub.dir"};
    for (const char* n : names) ::close(::open((dir + "/" + n).c_str(), O_CREAT | O_WRONLY, 0644));
    ::mkdir((dir + "/SUBDIR").c_str(), 0755);
    ::mkfifo((dir + "/fifo.pld").c_str(), 0644);
    ::symlink("loop.pld", (dir + "/loop.pld").c_str());
}

void check_search(const std::string& mask, int attributes) {
    make_tree();
    plat::FindSearch search;
    plat::FoundEntry found;
    int count = 0;
    for (bool more = search.first(fz::scratch() + "/tree/" + mask, attributes, found); more && count < 64;
         more = search.next(found), ++count) {
        fz::require(plat::dos_match(mask, found.name));
        fz::require(found.name == "." || found.name == ".." || found.name[0] != '.');
        fz::require(found.name != "fifo.pld" || (attributes & plat::kAttrSystem));
        fz::require(found.name != "loop.pld");
        if (found.attr & plat::kAttrDirectory) fz::require(attributes & plat::kAttrDirectory);
    }
    fz::require(count < 64);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fz::scratch();
    fz::Reader in{data, size};
    const uint8_t flags = in.byte();
    const std::string mask = in.piece('\0');
    const std::string name = in.piece('\0');
    const std::string path = in.piece('\0');
    check_match(mask, name);
    check_resolve(flags & 1 ? plat::PathStyle::Dos : plat::PathStyle::Posix, name, path, flags & 2);
    if (mask.find('/') == std::string::npos) check_search(mask, flags >> 2 & 0x17);
    (void)dir_path_tail(path, flags % 40);
    return 0;
}
