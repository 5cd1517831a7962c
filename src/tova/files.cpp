// POSIX file access for TOVA (see files.h).
#include "tova/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

#include "tova/vectors.h"

namespace tova {

Outcome<std::string> read_file(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) return Diag{path, 0, std::string("cannot read: ") + std::strerror(errno)};
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        return Diag{path, 0, "cannot read: not a regular file"};
    }
    if (static_cast<unsigned long long>(st.st_size) > kMaxInput) {
        ::close(fd);
        return Diag{path, 0, "cannot read: larger than " + std::to_string(kMaxInput >> 20) + " MB"};
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            return Diag{path, 0, std::string("cannot read: ") + std::strerror(e)};
        }
        if (n == 0) break;
        text.append(buf, static_cast<size_t>(n));
        if (text.size() > kMaxInput) {
            ::close(fd);
            return Diag{path, 0, "cannot read: larger than " + std::to_string(kMaxInput >> 20) + " MB"};
        }
    }
    ::close(fd);
    return text;
}

Outcome<bool> write_file(const std::string& path, const std::string& text) {
    std::string tmp = dir_of(path) + ".tova-XXXXXX";
    const int fd = ::mkstemp(tmp.data());
    if (fd < 0) return Diag{path, 0, std::string("cannot write: ") + std::strerror(errno)};
    size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            const int e = errno;
            ::close(fd);
            ::unlink(tmp.c_str());
            return Diag{path, 0, std::string("cannot write: ") + std::strerror(e)};
        }
        done += static_cast<size_t>(n);
    }
    // mkstemp makes the file 0600; give it what a new file normally gets.
    const mode_t mask = ::umask(0);
    ::umask(mask);
    ::fchmod(fd, 0666 & ~mask);
    if (::close(fd) != 0 || ::rename(tmp.c_str(), path.c_str()) != 0) {
        const int e = errno;
        ::unlink(tmp.c_str());
        return Diag{path, 0, std::string("cannot write: ") + std::strerror(e)};
    }
    return true;
}

std::string find_spelling(const std::string& dir, const std::string& stem, const std::string& ext) {
    std::string lower_stem = stem, lower_ext = ext;
    for (char& c : lower_stem) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    for (char& c : lower_ext) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string tries[] = {stem + "." + ext, upper(stem) + "." + upper(ext),
                                 lower_stem + "." + lower_ext};
    for (const std::string& t : tries) {
        struct stat st {};
        if (::stat((dir + t).c_str(), &st) == 0) return dir + t;
    }
    return "";
}

std::string dir_of(const std::string& path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? "" : path.substr(0, slash + 1);
}

std::string stem_of(const std::string& path) {
    std::string name = path.substr(path.rfind('/') == std::string::npos ? 0 : path.rfind('/') + 1);
    const size_t dot = name.rfind('.');
    return dot == std::string::npos || dot == 0 ? name : name.substr(0, dot);
}

long long mtime_ns(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return -1;
    return static_cast<long long>(st.st_mtim.tv_sec) * 1000000000LL + st.st_mtim.tv_nsec;
}

}  // namespace tova
