// The design as written (syntax.h) into the plain declarations and
// equations the fitter takes (design.h): a set is one equation a member,
// a comparison with a number one product term, a LET name its expression,
// a truth table and a state machine their outputs' equations. Nothing here
// knows a device.
#pragma once

#include <array>
#include <bitset>
#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kesl/design.h"
#include "kesl/spelling_table.h"
#include "kesl/syntax.h"

namespace kesl {

// Source into design, with every error and warning in diagnostics;
// incomplete: the parser refused something already.
void elaborate(const Source& source, bool incomplete, Design& design, std::vector<Diagnostic>& diagnostics);

// A set's members as plain expressions, the first written (the most
// significant bit of a number) first.
using Bits = std::vector<Expr>;

// A name an equation assigns, and where it stands.
struct Target {
    std::string name;
    int line = 0;
    int column = 0;
};

// An expanded expression grows past this many nodes only by LET names,
// tables and state machines: they are refused there, so that a design
// cannot make the expansion run away.
constexpr size_t kMaxNodes = 200000;

// The names of a design and what they stand for: pins, sets declared in
// PINS, LET names and state names.
class Scope {
public:
    Scope(const Source& source, std::vector<Diagnostic>& diagnostics);

    // n's members as plain expressions; false on an error (reported, unless
    // it follows from one reported before).
    bool bits(const Node& n, Bits& out);
    // bits() of a statement's expression: a plain one (pins and constants
    // under NOT, AND, XOR and OR, as most are) built without member vectors.
    bool expression(const Node& n, Bits& out);
    // The names of a target: NAME, NAME[hi..lo] or a set of those.
    bool targets(const Node& n, std::vector<Target>& out);
    // Whether name was declared in PINS.
    bool is_pin(const std::string& name) const;

    void error(int line, int column, std::string message);
    void warning(int line, int column, std::string message);
    int errors() const { return errors_; }

    // A state name: its expression (the machine is in that state), or
    // refused when its block is in error.
    void declare_state(const std::string& name, const Expr& in_state, int line);
    void refuse_state(const std::string& name);
    // A LET name and its definition, evaluated where it is first used.
    void declare_let(const LetStmt& let);
    // Every LET evaluated, so that errors in one no equation uses are shown.
    void check_lets();
    // "NAME declared twice (first on line N)" when name is taken already.
    bool taken(const std::string& name, int line, int column);

    // Nodes counted against the expansion's limit (reset per statement).
    bool spend(size_t nodes, int line, int column);
    void reset_budget() { spent_ = 0; }

private:
    struct Let {
        const LetStmt* stmt = nullptr;
        enum class State { Unvisited, InProgress, Done, Failed } state = State::Unvisited;
        Bits bits;
        size_t nodes = 0;
    };

    bool name(std::string_view name, int line, int column, Bits& out);
    // Whether a name as written is a pin's (its spelling remembered).
    bool pin_spelling(std::string_view name);
    bool plain(const Node& n, Expr& e);
    bool range(const Node& n, std::vector<Target>& out);
    bool let_bits(const std::string& key, int line, int column, Bits& out);
    bool binary(const Node& n, Bits& out);
    bool combine(const Node& n, Bits& a, Bits& b);
    bool compare(const Node& n, Bits& out);
    std::vector<std::string> known_names() const;

    const Source& source_;
    std::vector<Diagnostic>& ds_;
    int errors_ = 0;
    std::map<std::string, std::string> pins_;  // upper-case name -> as declared
    // Names of pins as used, in any case; looked up by view.
    std::unordered_set<std::string, SpellingHash, std::equal_to<>> pin_spellings_;
    // Short pin spellings found before, packed (packed_spelling), a slot
    // each by a hash: most names in a long equation are found here.
    std::array<std::uint64_t, 64> short_pins_{};
    static std::uint64_t packed_spelling(std::string_view s);
    std::vector<const Node*> spines_;        // binary()'s walk
    std::map<std::string, int> first_line_;  // every name taken, where
    std::map<std::string, Let> lets_;
    std::vector<std::string> let_order_;
    std::vector<std::string> let_stack_;  // the LET names being evaluated
    std::map<std::string, Expr> states_;
    std::vector<std::string> state_names_;  // as written, for suggestions
    std::set<std::string> refused_;
    size_t spent_ = 0;
};

// Building blocks of plain expressions.
Expr const_expr(bool value, int line, int column);
Expr name_expr(std::string_view name, int line, int column);
Expr not_expr(Expr e);
// e becomes its NOT, in place.
void negate(Expr& e);
// The AND (OR) of terms as a balanced tree, so that a long one stays shallow;
// 1 (0) for none.
Expr and_of(std::vector<Expr> terms, int line, int column);
Expr or_of(std::vector<Expr> terms, int line, int column);
// The product term of `bits` taking value (bits[0] its most significant bit).
Expr equals(const Bits& bits, std::uint64_t value, int line, int column);
size_t node_count(const Expr& e);
// v in binary, `width` digits: "0b0101".
std::string binary_text(std::uint64_t v, int width);

// What a TABLE or STATES block adds to the design: its outputs' equations,
// their don't-cares, and the names it refuses.
struct Expansion {
    std::vector<Equation> equations;
    std::vector<Equation> dont_cares;
    std::vector<std::string> refused;
};

void expand_table(const TableStmt& table, Scope& scope, Expansion& out);
// The state names of a block, declared before any equation reads them.
void declare_states(const StatesStmt& states, Scope& scope);
void expand_states(const StatesStmt& states, Scope& scope, Expansion& out);
// Warnings for outputs whose = equation reaches itself through other = equations.
void warn_loops(const Design& design, Scope& scope);

// Which of a set of names (upper case) expressions read, in any spelling.
// Each spelling is looked up once: a long equation names the same few
// signals thousands of times. A walk stops once every name of the set is
// found. The expressions outlive the finder.
class NameFinder {
public:
    explicit NameFinder(const std::vector<std::string>& names);
    // Marks the names of the set that e reads.
    void add(const Expr& e);
    // Whether name (one of the set) was marked.
    bool found(const std::string& name) const;
    // The indices (in names) of the names marked since the last clear(), in
    // the order found.
    const std::vector<size_t>& marked() const { return marked_; }
    // Unmarks every name; the spellings looked up stay known.
    void clear();

private:
    // A spelling of a length or first letter that no name of the set has is
    // none of them: told without a look-up (an equation's inputs are seldom
    // the names asked about).
    bool may_be(std::string_view spelling) const {
        return (lengths_ >> (spelling.size() < 63 ? spelling.size() : 63) & 1) &&
               initials_.test(initial(spelling));
    }
    // The first byte, upper case.
    static unsigned char initial(std::string_view s) {
        const unsigned char c = s.empty() ? 0 : static_cast<unsigned char>(s[0]);
        return c >= 'a' && c <= 'z' ? static_cast<unsigned char>(c - 'a' + 'A') : c;
    }
    // Marks the name of the set spelling stands for, if any; whether it was
    // not marked before.
    bool read(std::string_view spelling);
    bool all_found() const { return marked_.size() == found_.size(); }

    std::uint64_t lengths_ = 0;  // bit n: a name of n bytes (63: 63 or more)
    std::bitset<256> initials_;  // the first bytes of the names
    std::map<std::string, size_t, std::less<>> index_;
    SpellingTable<size_t> spellings_;  // index_'s index, or kNone
    std::vector<bool> found_;
    std::vector<size_t> marked_;
    std::vector<const Expr*> stack_;  // the walk, without recursion
    static constexpr size_t kNone = SIZE_MAX;
};

}  // namespace kesl
