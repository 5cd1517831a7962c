// A design as written: expressions with their sets and numbers, and the
// statements of EQUATIONS (equations, LET names, truth tables and state
// machines), before elaborate() turns them into the plain pin declarations
// and equations of design.h that the fitter takes. Names in expressions and
// targets view the text that was parsed.
#pragma once

#include <algorithm>
#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "kesl/design.h"

namespace kesl {

// A set has at most this many members (a cube holds one bit a member).
constexpr int kMaxSetWidth = 64;
// Indexes of a set, and pin numbers, are at most this.
constexpr int kMaxIndex = 9999;

// A node of an expression or a target. Its text views the design's text and
// its operands lie in the Source's pool (NodePool): a node is a small value,
// copied freely, valid while both are.
struct Node {
    enum class Kind : std::uint8_t { Const, Name, Range, Set, Not, And, Xor, Or, Equal, NotEqual };
    Kind kind = Kind::Const;
    bool value = false;           // Const
    std::int16_t hi = 0, lo = 0;  // Range: NAME[hi..lo]; NAME[i] has hi == lo (at most kMaxIndex)
    int line = 0;
    int column = 0;
    std::string_view name;       // Name, Range: the name as written; Equal, NotEqual: the number
    std::span<const Node> args;  // Set: its members; Not, Equal, NotEqual: one; And, Xor, Or: two
};
static_assert(kMaxIndex <= INT16_MAX, "an index fits a node's hi and lo");

// Where the nodes' operands are kept: runs of adjacent nodes in chunks that
// never move, so that an operand stays where it was put while the tree
// grows. Freed as a whole with its Source.
class NodePool {
public:
    // n default nodes, adjacent.
    std::span<Node> take(size_t n) {
        if (used_ + n > size_) grow(n);
        const std::span<Node> run(last_ + used_, n);
        used_ += n;
        return run;
    }

private:
    // A new chunk with room for n nodes at least; the rest of the last
    // chunk stays unused. Out of line, so that take() is small enough to
    // go inline.
    void grow(size_t n);

    static constexpr size_t kChunk = 1024;
    std::vector<std::unique_ptr<Node[]>> chunks_;
    Node* last_ = nullptr;  // the last chunk
    size_t size_ = 0;       // its nodes
    size_t used_ = 0;       // and those given out
};

enum class Assign { Comb, Reg, Enable, DontCare };  // = , := , .OE = , .DC =

// TARGET = expr and the others; the target is a Name, a Range or a Set of
// those.
struct EquationStmt {
    Node target;
    Assign assign = Assign::Comb;
    Node expr;
    int line = 0;
    int column = 0;
};

// LET NAME = expr
struct LetStmt {
    std::string name;
    Node expr;
    int line = 0;
    int column = 0;
};

// A value of a table row as written: bits such as 01-1, or 0x.. / 0b...
struct TableValue {
    std::string text;
    int line = 0;
    int column = 0;
};

struct TableRow {
    TableValue in, out;
};

// TABLE in -> out (or => for registered outputs), its rows, END.
struct TableStmt {
    Node in;   // a set of expressions
    Node out;  // a set of names
    bool registered = false;
    std::vector<TableRow> rows;
    bool broken = false;  // a row had a syntax error
    int line = 0;
    int column = 0;
};

// NAME = code, in a STATES block.
struct StateDef {
    std::string name;
    std::string code;  // as written
    std::uint64_t value = 0;
    int line = 0;
    int column = 0;
    int code_column = 0;
};

// FROM -> TO [IF condition]
struct Transition {
    std::string from, to;
    bool conditional = false;
    Node condition;
    int line = 0;
    int column = 0;  // of FROM
    int to_column = 0;
};

// STATES bits, its states and transitions, END.
struct StatesStmt {
    Node bits;  // a set of names: the registered outputs that hold the state
    std::vector<StateDef> states;
    std::vector<Transition> transitions;
    bool broken = false;  // a line had a syntax error: the block is left out
    int line = 0;
    int column = 0;
};

using Statement = std::variant<EquationStmt, LetStmt, TableStmt, StatesStmt>;

// A set declared in PINS, NAME[hi..lo].
struct PinSet {
    std::string name;
    int hi = 0, lo = 0;
    int line = 0;
};

struct Source {
    std::string title;
    std::string revision;
    std::string device;
    int device_line = 0;
    int device_column = 0;
    std::vector<PinDecl> pins;           // a set's members one by one
    std::map<std::string, PinSet> sets;  // by upper-case name
    std::set<std::string> refused;       // upper-case names of pin lines in error
    std::vector<Statement> statements;   // in the order written
    NodePool nodes;                      // the operands of the statements' nodes
};

// The value of a number token (decimal, 0x.., 0b..); false when it needs
// more than 64 bits.
bool number_value(std::string_view text, std::uint64_t& value);

// The member names of NAME[hi..lo], in that order: NAMEhi first.
std::vector<std::string> member_names(std::string_view name, int hi, int lo);

}  // namespace kesl
