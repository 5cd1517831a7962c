// A parsed design file: its header lines, its pin declarations and its
// equations, each with the line (and column) it was written on, 1-based.
// Sets, numbers, LET names, tables and state machines are expanded into
// these plain equations (syntax.h holds the design as written).
#pragma once

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace kesl {

struct Expr {
    enum class Op { Const, Name, Not, And, Xor, Or };
    Op op = Op::Const;
    bool value = false;      // Const
    std::string name;        // Name
    std::vector<Expr> args;  // Not: one; And, Xor, Or: two
    int line = 0;
    int column = 0;
};

struct PinDecl {
    std::string name;
    int pin = 0;
    bool active_low = false;  // declared !NAME: the signal is true when the pin is low
    int line = 0;
    int column = 0;
};

enum class EqKind { Comb, Reg, Enable };  // NAME = , NAME := , NAME.OE =

struct Equation {
    std::string name;
    EqKind kind = EqKind::Comb;
    Expr expr;
    int line = 0;
    int column = 0;
};

struct Design {
    std::string title;
    std::string revision;
    std::string device;  // from the DEVICE line, upper case; empty when none
    int device_line = 0;
    int device_column = 0;
    std::vector<PinDecl> pins;
    std::vector<Equation> equations;
    // NAME.DC = expr, one a name (kind Comb): where NAME's value does not
    // matter; minimisation levels 2 to 4 may use them, 0 and 1 take them as 0.
    std::vector<Equation> dont_cares;
    // Upper-case names whose declaration or equation was refused with an
    // error: what follows from that is not reported again.
    std::set<std::string> refused;
    bool incomplete = false;  // something was refused: warnings about use are left out
};

// A hash of a name's spelling for the compiler's look-ups of names by
// view: its first eight bytes and its length (names are short).
struct SpellingHash {
    using is_transparent = void;
    std::size_t operator()(std::string_view s) const {
        std::uint64_t h = s.size();
        for (std::size_t i = 0; i < s.size() && i < 8; ++i) h = h << 8 | static_cast<unsigned char>(s[i]);
        return static_cast<std::size_t>((h ^ std::uint64_t{s.size()} << 56) * 0x9E3779B97F4A7C15ull >> 17);
    }
};

// A message about a place in the design file (line 0: about no line); its
// file is the design's, filled in when the message is shown.
using Diagnostic = base::Error;

// "FILE:LINE[:COL]: [warning: ]message", d's file taken as file.
std::string diagnostic_text(const std::string& file, const Diagnostic& d);

}  // namespace kesl
