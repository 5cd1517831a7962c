// DOS file services over POSIX. A search lists one directory through
// opendir/readdir and filters it with DOS wildcards; "." and ".." come first
// (and not at all in the root), other dot-files are hidden, directories are
// returned only when asked for, and anything that is neither a regular file
// nor a directory (FIFO, device, socket, dangling link, link loop) is never
// reported as a file. The directory part of a pattern is matched component
// by component without regard to case, an exact match first.
#include "platform/dosfs.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <utility>
#include <vector>

namespace plat {

bool PathRules::is_rooted(std::string_view path) const {
    if (!path.empty() && path.front() == sep()) return true;
    return style == PathStyle::Dos && path.size() >= 2 && path[1] == ':';
}

bool PathRules::ends_in_sep(std::string_view path) const {
    if (path.empty()) return false;
    return path.back() == sep() || (style == PathStyle::Dos && path.back() == ':');
}

const PathRules& posix_rules() {
    static const PathRules rules{PathStyle::Posix};
    return rules;
}

const PathRules& dos_rules() {
    static const PathRules rules{PathStyle::Dos};
    return rules;
}

namespace {

char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (lower(a[i]) != lower(b[i])) return false;
    return true;
}

// One field (name or extension): '*' takes any run, '?' one character; a
// pattern left over with only wildcards matches the end of the field, as a
// DOS '?' matches the blank padding of a short name.
bool match_field(std::string_view pat, std::string_view text) {
    size_t p = 0, t = 0, star_p = std::string_view::npos, star_t = 0;
    while (t < text.size()) {
        if (p < pat.size() && pat[p] == '*') {
            star_p = p++;
            star_t = t;
        } else if (p < pat.size() && (pat[p] == '?' || lower(pat[p]) == lower(text[t]))) {
            ++p;
            ++t;
        } else if (star_p != std::string_view::npos) {
            p = star_p + 1;
            t = ++star_t;
        } else {
            return false;
        }
    }
    while (p < pat.size() && (pat[p] == '*' || pat[p] == '?')) ++p;
    return p == pat.size();
}

// Name and extension of a name: split at its last '.'; "." and ".." have
// no extension.
std::pair<std::string_view, std::string_view> split_ext(std::string_view name) {
    if (name == "." || name == "..") return {name, {}};
    size_t dot = name.rfind('.');
    if (dot == std::string_view::npos) return {name, {}};
    return {name.substr(0, dot), name.substr(dot + 1)};
}

bool is_root(int dirfd) {
    struct stat here{}, root{};
    if (fstat(dirfd, &here) != 0 || stat("/", &root) != 0) return false;
    return here.st_dev == root.st_dev && here.st_ino == root.st_ino;
}

bool is_directory(const std::string& path) {
    struct stat st{};
    return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The on-disk form of a directory path whose components may differ in case.
std::string resolve_dir_case(const std::string& dir) {
    if (dir.empty() || is_directory(dir)) return dir;
    std::string done = dir.front() == '/' ? "/" : "";
    size_t pos = done.size();
    while (pos < dir.size()) {
        size_t slash = dir.find('/', pos);
        if (slash == std::string::npos) slash = dir.size();
        std::string comp = dir.substr(pos, slash - pos);
        pos = slash + 1;
        if (comp.empty()) continue;
        std::string exact = done + comp;
        if (comp != "." && comp != ".." && !is_directory(exact)) {
            if (DIR* d = opendir(done.empty() ? "." : done.c_str())) {
                while (dirent* e = readdir(d)) {
                    if (same_ignoring_case(e->d_name, comp) && is_directory(done + e->d_name)) {
                        exact = done + e->d_name;
                        break;
                    }
                }
                closedir(d);
            }
        }
        done = exact + "/";
    }
    return done;
}

}  // namespace

bool dos_match(std::string_view mask, std::string_view name) {
    auto [mask_name, mask_ext] = split_ext(mask);
    auto [base, ext] = split_ext(name);
    // A mask without an extension ("*", "PLD", "NAME.") fits only names
    // without one; "*.*" fits every name.
    return match_field(mask_name, base) && match_field(mask_ext, ext);
}

struct FindSearch::State {
    DIR* dir = nullptr;
    std::string mask;
    int attributes = 0;
    std::string on_disk;               // the directory part as spelt on disk
    std::vector<std::string> leading;  // "." and "..", returned first
    size_t leading_next = 0;
    ~State() {
        if (dir) closedir(dir);
    }
    bool accept(const char* name, FoundEntry& out);
};

bool FindSearch::State::accept(const char* name, FoundEntry& out) {
    if (!dos_match(mask, name)) return false;
    struct stat st{};
    int fd = dirfd(dir);
    if (fstatat(fd, name, &st, 0) != 0) return false;
    uint8_t attr = 0;
    if (S_ISDIR(st.st_mode)) {
        if (!(attributes & kAttrDirectory)) return false;
        attr = kAttrDirectory;
    } else if (S_ISREG(st.st_mode)) {
        if (faccessat(fd, name, W_OK, AT_EACCESS) != 0) attr = kAttrReadOnly;
    } else {
        if (!(attributes & kAttrSystem)) return false;
        attr = kAttrSystem;
    }
    out.name = name;
    out.dir = on_disk;
    out.attr = attr;
    out.size = st.st_size > 0xFFFFFFFF ? 0xFFFFFFFFu : static_cast<uint32_t>(st.st_size);
    return true;
}

FindSearch::FindSearch() = default;
FindSearch::~FindSearch() = default;

bool FindSearch::first(const std::string& pattern, int attributes, FoundEntry& out) {
    state_.reset();
    size_t slash = pattern.rfind('/');
    std::string dir = slash == std::string::npos ? "" : pattern.substr(0, slash + 1);
    auto st = std::make_unique<State>();
    st->mask = slash == std::string::npos ? pattern : pattern.substr(slash + 1);
    st->attributes = attributes;
    st->on_disk = resolve_dir_case(dir);
    st->dir = opendir(st->on_disk.empty() ? "." : st->on_disk.c_str());
    if (!st->dir) return false;
    if (!is_root(dirfd(st->dir))) st->leading = {".", ".."};
    state_ = std::move(st);
    return next(out);
}

bool FindSearch::next(FoundEntry& out) {
    if (!state_) return false;
    State& st = *state_;
    while (st.leading_next < st.leading.size()) {
        if (st.accept(st.leading[st.leading_next++].c_str(), out)) return true;
    }
    while (dirent* e = readdir(st.dir)) {
        const char* name = e->d_name;
        if (name[0] == '.') continue;  // hidden, or "." and ".." (given first)
        if (st.accept(name, out)) return true;
    }
    state_.reset();
    return false;
}

std::string current_dir() {
    std::vector<char> buf(PATH_MAX);
    while (!getcwd(buf.data(), buf.size())) {
        if (errno != ERANGE) return "";
        buf.resize(buf.size() * 2);
    }
    std::string dir = buf.data();
    if (dir.empty() || dir.back() != '/') dir += '/';
    return dir;
}

}  // namespace plat
