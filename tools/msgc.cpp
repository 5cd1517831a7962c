// msgc: compiles the readable message source into zidez's message file.
//
//   msgc SOURCE OUTPUT
//
// The source format is described in msg_compile.h; a fault is reported as
// "SOURCE:LINE: reason" and nothing is written.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>

#include "msg_compile.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fputs("usage: msgc SOURCE OUTPUT\n", stderr);
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "msgc: cannot read %s\n", argv[1]);
        return 1;
    }
    const std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string out, error;
    if (!msg_compile(source, argv[1], out, error)) {
        std::fprintf(stderr, "msgc: %s\n", error.c_str());
        return 1;
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file.write(out.data(), static_cast<std::streamsize>(out.size()));
    if (!file.flush()) {
        std::fprintf(stderr, "msgc: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}
