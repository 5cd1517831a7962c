// Recursive-descent parser of the design language, with recovery: a
// statement in error is reported and skipped, and parsing goes on.
#include "kesl/parser.h"

#include <algorithm>
#include <cctype>
#include <climits>

#include "base/text.h"
#include "kesl/elaborate.h"
#include "kesl/lexer.h"
#include "kesl/messages.h"
#include "pld/abs_file.h"

namespace kesl {

namespace {

using base::upper;

// Nesting deeper than this is refused, so that input cannot exhaust the stack.
constexpr int kMaxDepth = 200;
// So is an equation of more operators than this (its tree is walked
// recursively later).
constexpr int kMaxOperators = 4000;
// A target's brackets are looked through at most this many tokens ahead.
constexpr size_t kMaxLookahead = size_t{4} * kMaxSetWidth;

const char* const kReserved[] = {"TITLE", "REVISION", "DEVICE", "PINS", "EQUATIONS", "END"};

const char* describe(Tok t) {
    switch (t) {
        case Tok::Name:
            return "a name";
        case Tok::Number:
            return "a number";
        case Tok::Text:
            return "text";
        case Tok::End:
            return "the end of the file";
        default:
            return "a token";
    }
}

std::string set_text(const std::string& name, int hi, int lo) {
    std::string s = name + "[";
    s += std::to_string(hi) + ".." + std::to_string(lo) + "]";
    return s;
}

bool is_reserved(std::string_view name) {
    return std::any_of(std::begin(kReserved), std::end(kReserved),
                       [&](const char* k) { return base::same_name(name, k); });
}

// What a statement in error stops at: the end of the section or of the
// file, or the first line that begins something.
// What a statement left: done, failed where it stopped, failed and skipped
// to its end already, or the END of the section met.
enum class Step { Ok, Failed, Skipped, SectionEnd };
// Where the header ends.
enum class Section { Pins, Equations, End };

class Parser {
public:
    Parser(std::vector<Token> tokens, Source& s, std::vector<Diagnostic>& d)
        : t_(std::move(tokens)), src_(s), ds_(d) {}

    void run() {
        const Section after_header = header();
        if (after_header == Section::End) return;
        if (after_header == Section::Equations) next();  // EQUATIONS, without PINS
        if (after_header == Section::Pins && !pins()) return;
        equations();
        if (peek().kind != Tok::End) fail(peek(), "text after END");
    }

private:
    // --- tokens ---------------------------------------------------------

    // The tokens end with Tok::End, which next() never passes: p_ is always
    // a token's.
    const Token& peek() const { return t_[p_]; }
    const Token& peek(size_t ahead) const { return at(p_ + ahead); }
    const Token& at(size_t i) const { return t_[std::min(i, t_.size() - 1)]; }
    const Token& next() { return t_[p_ < t_.size() - 1 ? p_++ : p_]; }
    // The length first: most names are no keyword, and that test is inline.
    static bool is_keyword(const Token& t, std::string_view k) {
        return t.kind == Tok::Name && t.text.size() == k.size() && base::same_name(t.text, k);
    }
    bool at_keyword(std::string_view k) const { return is_keyword(peek(), k); }
    bool keyword(std::string_view k) {
        if (!at_keyword(k)) return false;
        next();
        return true;
    }
    // Whether token i is the first of its line.
    bool line_start(size_t i) const { return i == 0 || at(i).line != at(i - 1).line; }
    bool at_end() const { return peek().kind == Tok::End; }

    // --- messages -------------------------------------------------------

    // A syntax error at t: "syntax error: WHAT, found 'T'". A token the
    // lexer refused has had its message.
    bool fail(const Token& t, const std::string& what, const std::string& tail = "") {
        if (t.kind == Tok::Error) return false;
        const std::string found = t.kind == Tok::End ? describe(t.kind) : "'" + std::string(t.text) + "'";
        ds_.push_back({"", t.line, t.column, "syntax error: " + what + ", found " + found + tail});
        return false;
    }
    bool error(int line, int column, std::string message) {
        ds_.push_back({"", line, column, std::move(message)});
        return false;
    }
    // A limit of the language met at the next token: the limit and its number.
    bool limit(const std::string& what) { return error(peek().line, peek().column, what); }

    // Skips what is left of a statement in error that began at token
    // `begin`: up to the first later line that begins a statement (or, in
    // PINS, any line), a section or the end.
    void recover(size_t begin, bool in_pins) {
        if (p_ == begin) next();
        while (!at_end()) {
            if (line_start(p_) && p_ != begin) {
                if (in_pins || statement_start(p_) || !meant_keyword(p_).empty() || at_keyword("END") ||
                    at_keyword("EQUATIONS") || at_keyword("PINS"))
                    return;
            }
            next();
        }
    }

    // --- what begins where ----------------------------------------------

    // The token after the brackets that begin at i ("[" ... "]" on one
    // line), or npos when they do not close there.
    size_t after_brackets(size_t i) const {
        const int line = at(i).line;
        for (size_t k = i + 1; k < i + kMaxLookahead && at(k).kind != Tok::End && at(k).line == line; ++k)
            if (at(k).kind == Tok::RBracket) return k + 1;
        return std::string::npos;
    }

    // Whether a token of this kind can follow the first name of a
    // statement: a keyword's name or set, a target's index or assignment,
    // a transition's arrow.
    static bool may_follow_first_name(Tok after) {
        return after == Tok::Name || after == Tok::LBracket || after == Tok::Assign ||
               after == Tok::RegAssign || after == Tok::Dot || after == Tok::Arrow;
    }

    // Whether token i begins a statement: a target and its assignment, a
    // state's transition, or LET, TABLE or STATES before a name or set.
    bool statement_start(size_t i) const {
        const Token& t = at(i);
        if (t.kind == Tok::Name) {
            const Tok after = at(i + 1).kind;
            if (after == Tok::Name || after == Tok::LBracket)
                for (const char* k : {"LET", "TABLE", "STATES"})
                    if (is_keyword(t, k) && (after == Tok::Name || *k != 'L')) return true;
            if (after == Tok::Assign || after == Tok::RegAssign || after == Tok::Dot || after == Tok::Arrow)
                return true;
            if (after != Tok::LBracket) return false;
            i = after_brackets(i + 1);
        } else if (t.kind == Tok::LBracket) {
            i = after_brackets(i);
        } else {
            return false;
        }
        if (i == std::string::npos) return false;
        const Tok k = at(i).kind;
        return k == Tok::Assign || k == Tok::RegAssign || k == Tok::Dot;
    }

    // Whether the token i is alone on its line.
    bool alone(size_t i) const { return at(i + 1).kind == Tok::End || at(i + 1).line != at(i).line; }
    bool alone_on_line() const { return alone(p_); }

    // The keyword of EQUATIONS a misspelt name at token i stands for: LET,
    // TABLE or STATES before a name or a set, END alone on its line; ""
    // when it is none.
    std::string meant_keyword(size_t i) const {
        const Token& t = at(i);
        if (t.kind != Tok::Name || statement_start(i) || is_reserved(t.text)) return {};
        const std::string k = nearest_name(t.text, {"END", "LET", "TABLE", "STATES"});
        if (k == "END") return alone(i) ? k : "";
        const Tok after = at(i + 1).kind;
        const bool before_set = (after == Tok::Name || after == Tok::LBracket) && at(i + 1).line == t.line;
        return before_set ? k : "";
    }

    // A misspelt keyword among `keywords` at the next token: reported with
    // the keyword meant, which is returned ("" when it is none of them).
    std::string misspelt(const std::vector<std::string>& keywords, bool report = true) {
        if (peek().kind != Tok::Name) return {};
        std::string k = nearest_name(peek().text, keywords);
        if (!k.empty() && report)
            error(peek().line, peek().column,
                  "syntax error: unknown keyword " + std::string(peek().text) +
                      did_you_mean(peek().text, keywords));
        return k;
    }

    // --- header and PINS ------------------------------------------------

    // The header lines, up to PINS (or what stands for it).
    Section header() {
        bool complained = false;
        for (;;) {
            if (keyword("TITLE")) {
                if (peek().kind == Tok::Text) src_.title = next().text;
            } else if (keyword("REVISION")) {
                if (peek().kind == Tok::Text) src_.revision = next().text;
            } else if (at_keyword("DEVICE")) {
                next();
                if (peek().kind != Tok::Name) {
                    fail(peek(), "expected a device name after DEVICE");
                    complained = true;
                    recover(p_ - 1, true);
                    continue;
                }
                src_.device = upper(peek().text);
                src_.device_line = peek().line;
                src_.device_column = peek().column;
                next();
            } else if (keyword("PINS")) {
                return Section::Pins;
            } else if (at_end() || at_keyword("EQUATIONS")) {
                if (!complained) fail(peek(), "expected PINS");
                return at_end() ? Section::End : Section::Equations;
            } else if (alone_on_line() && misspelt({"PINS"}, false) == "PINS") {
                misspelt({"TITLE", "REVISION", "DEVICE", "PINS"});
                next();
                return Section::Pins;
            } else if (!complained) {
                std::string tail;
                if (peek().kind == Tok::Name)
                    tail = did_you_mean(peek().text, {"TITLE", "REVISION", "DEVICE", "PINS"});
                fail(peek(), "expected PINS", tail);
                complained = true;
                // A line that reads as a pin: the PINS line is missing.
                if (peek().kind == Tok::Not || (peek().kind == Tok::Name && (peek(1).kind == Tok::Assign ||
                                                                             peek(1).kind == Tok::LBracket)))
                    return Section::Pins;
                recover(p_, true);
            } else {
                recover(p_, true);
            }
        }
    }

    // The declarations; true when EQUATIONS (or what stands for it) follows.
    bool pins() {
        for (;;) {
            if (keyword("EQUATIONS")) return true;
            if (at_end() || (at_keyword("END") && peek(1).kind != Tok::Assign)) {
                fail(peek(), "expected EQUATIONS");
                if (!at_end()) next();
                return false;
            }
            if (alone_on_line() && !misspelt({"EQUATIONS"}).empty()) {
                next();
                return true;
            }
            const size_t begin = p_;
            if (!pin()) recover(begin, true);
        }
    }

    // Refuses the names of a pin line in error: what uses them is not
    // reported again.
    void refuse(const std::vector<std::string>& names) {
        for (const std::string& n : names) src_.refused.insert(upper(n));
    }

    // NUMBER as an index or a pin number, at most kMaxIndex.
    bool small_number(int& out, const char* what) {
        if (peek().kind != Tok::Number) return fail(peek(), std::string("expected ") + what);
        std::uint64_t v = 0;
        const bool fits = number_value(peek().text, v) && v <= kMaxIndex;
        out = fits ? static_cast<int>(v) : kMaxIndex;
        next();
        return true;
    }

    // "[" NUMBER [ ".." NUMBER ] "]", after a name.
    bool index(int& hi, int& lo) {
        next();  // [
        if (!small_number(hi, "an index")) return false;
        lo = hi;
        if (peek().kind == Tok::DotDot) {
            next();
            if (!small_number(lo, "an index after '..'")) return false;
        }
        if (peek().kind != Tok::RBracket) return fail(peek(), "expected ']'");
        next();
        if (std::abs(hi - lo) + 1 > kMaxSetWidth)
            return limit("a set of " + std::to_string(std::abs(hi - lo) + 1) + " members: the limit is " +
                         std::to_string(kMaxSetWidth));
        return true;
    }

    // The pins of a declaration, runs of numbers separated by ',': count
    // is how many are given, pins the first `wanted` of them.
    bool pin_numbers(std::vector<int>& pins, size_t& count, size_t wanted) {
        for (;;) {
            int first = 0, last = 0;
            if (!small_number(first, "a pin number")) return false;
            last = first;
            if (peek().kind == Tok::DotDot) {
                next();
                if (!small_number(last, "a pin number after '..'")) return false;
            }
            count += static_cast<size_t>(std::abs(last - first)) + 1;
            for (int p = first; pins.size() < wanted; p += first <= last ? 1 : -1) {
                pins.push_back(p);
                if (p == last) break;
            }
            if (peek().kind != Tok::Comma) return true;
            next();
        }
    }

    bool pin() {
        const Token& first = peek();
        bool active_low = false;
        if (peek().kind == Tok::Not) {
            active_low = true;
            next();
        }
        if (peek().kind == Tok::Error) {
            if (!peek().text.empty() && std::isalpha(static_cast<unsigned char>(peek().text[0])))
                refuse({std::string(peek().text)});
            return false;
        }
        if (peek().kind != Tok::Name) return fail(peek(), "expected a pin name");
        if (is_reserved(peek().text)) return fail(peek(), "a keyword cannot be a name");
        const Token& name_token = next();
        const std::string name(name_token.text);
        bool is_set = false;
        int hi = 0, lo = 0;
        std::vector<std::string> names = {name};
        if (peek().kind == Tok::LBracket) {
            is_set = true;
            if (!index(hi, lo)) return refuse(names), false;
            names = member_names(name, hi, lo);
            for (const std::string& n : names)
                if (n.size() > pld::kMaxNameLength)
                    return refuse(names),
                           error(name_token.line, name_token.column,
                                 "name " + n + " of " + set_text(name, hi, lo) + " is longer than " +
                                     std::to_string(pld::kMaxNameLength) + " characters");
        }
        const std::string shown =
            is_set ? name + "[" + std::to_string(hi) + ".." + std::to_string(lo) + "]" : name;
        if (peek().kind != Tok::Assign) return refuse(names), fail(peek(), "expected '=' after " + shown);
        next();
        const Token& pins_token = peek();
        std::vector<int> pins;
        size_t count = 0;
        if (!pin_numbers(pins, count, names.size())) return refuse(names), false;
        if (count != names.size()) {
            refuse(names);
            if (!is_set)
                return error(pins_token.line, pins_token.column,
                             name + " is one pin, " + std::to_string(count) +
                                 " are given (a set is declared as " + name + "[HI..LO])");
            return error(pins_token.line, pins_token.column,
                         shown + " has " + std::to_string(names.size()) + " members, " +
                             std::to_string(count) + (count == 1 ? " pin is given" : " pins are given"));
        }
        for (size_t k = 0; k < names.size(); ++k)
            src_.pins.push_back({names[k], pins[k], active_low, first.line, first.column});
        if (is_set) src_.sets[upper(name)] = {name, hi, lo, first.line};
        return true;
    }

    // --- EQUATIONS ------------------------------------------------------

    void equations() {
        for (;;) {
            if (at_end()) {
                fail(peek(), "expected END");
                return;
            }
            if (keyword("END")) return;
            const size_t begin = p_;
            const Step s = statement();
            if (s == Step::SectionEnd) return;
            if (s == Step::Failed) recover(begin, false);
        }
    }

    Step step(bool ok) const { return ok ? Step::Ok : Step::Failed; }

    Step statement() {
        const Token& t = peek();
        const Tok after = peek(1).kind;
        // LET, TABLE, STATES or END misspelt: reported, and read as meant.
        if (const std::string k = meant_keyword(p_); !k.empty()) {
            misspelt({"END", "LET", "TABLE", "STATES"});
            if (k != "END") return keyword_statement(k);
            next();
            return Step::SectionEnd;
        }
        if (t.kind == Tok::Name && statement_start(p_) && (after == Tok::Name || after == Tok::LBracket)) {
            for (const char* k : {"LET", "TABLE", "STATES"})
                if (is_keyword(t, k)) return keyword_statement(k);
        }
        return step(equation());
    }

    Step keyword_statement(const std::string& k) {
        next();
        if (k == "LET") return step(let());
        if (k == "TABLE") return table();
        return states();
    }

    // target := NAME [ index ] | "[" NAME [ index ] { "," NAME [ index ] } "]"
    bool target(Node& out) {
        out.line = peek().line;
        out.column = peek().column;
        if (peek().kind == Tok::LBracket) {
            next();
            out.kind = Node::Kind::Set;
            std::vector<Node> members;
            for (;;) {
                Node member;
                if (peek().kind != Tok::Name) return fail(peek(), "expected a name in the set");
                if (!named(member)) return false;
                members.push_back(member);
                if (members.size() > static_cast<size_t>(kMaxSetWidth))
                    return limit("a set of more than " + std::to_string(kMaxSetWidth) + " members");
                if (peek().kind == Tok::RBracket) break;
                if (peek().kind != Tok::Comma) return fail(peek(), "expected ',' or ']'");
                next();
            }
            next();
            out.args = keep(members);
            return true;
        }
        if (peek().kind != Tok::Name) return fail(peek(), "expected an equation");
        return named(out);
    }

    // NAME [ index ]
    bool named(Node& out) {
        out.line = peek().line;
        out.column = peek().column;
        out.kind = Node::Kind::Name;
        out.name = next().text;
        if (peek().kind != Tok::LBracket) return true;
        out.kind = Node::Kind::Range;
        int hi = 0, lo = 0;
        const bool ok = index(hi, lo);
        out.hi = static_cast<std::int16_t>(hi);  // indexes are at most kMaxIndex
        out.lo = static_cast<std::int16_t>(lo);
        return ok;
    }

    static std::string target_text(const Node& n) {
        if (n.kind == Node::Kind::Name) return std::string(n.name);
        if (n.kind == Node::Kind::Range)
            return std::string(n.name) + "[" + std::to_string(n.hi) +
                   (n.hi == n.lo ? "" : ".." + std::to_string(n.lo)) + "]";
        std::string s = "[";
        for (const Node& m : n.args) s += (s.size() > 1 ? ", " : "") + target_text(m);
        return s + "]";
    }

    // The names of a target, refused when its statement is in error.
    void refuse_target(const Node& n) {
        if (n.kind == Node::Kind::Name) refuse({std::string(n.name)});
        if (n.kind == Node::Kind::Range) refuse(member_names(n.name, n.hi, n.lo));
        for (const Node& m : n.args) refuse_target(m);
    }

    bool equation() {
        EquationStmt eq;
        eq.line = peek().line;
        eq.column = peek().column;
        if (!target(eq.target)) return false;
        if (!assignment(eq)) return refuse_target(eq.target), false;
        src_.statements.emplace_back(std::move(eq));
        return true;
    }

    // What follows an equation's target: the assignment and the expression.
    bool assignment(EquationStmt& eq) {
        const std::string name = target_text(eq.target);
        if (peek().kind == Tok::Dot) {
            next();
            if (at_keyword("OE"))
                eq.assign = Assign::Enable;
            else if (at_keyword("DC"))
                eq.assign = Assign::DontCare;
            else
                return fail(peek(), "expected OE or DC after '.'");
            const std::string suffix = "." + upper(next().text);
            if (peek().kind != Tok::Assign) return fail(peek(), "expected '=' after " + name + suffix);
        } else if (peek().kind == Tok::Assign) {
            eq.assign = Assign::Comb;
        } else if (peek().kind == Tok::RegAssign) {
            eq.assign = Assign::Reg;
        } else {
            return fail(peek(), "expected '=', ':=' or '.OE' after " + name);
        }
        next();
        return top_expr(eq.expr);
    }

    // LET NAME = expr
    bool let() {
        LetStmt let;
        let.line = peek().line;
        let.column = peek().column;
        if (peek().kind != Tok::Name) return fail(peek(), "expected a name after LET");
        if (is_reserved(peek().text)) return fail(peek(), "a keyword cannot be a name");
        let.name = next().text;
        if (peek().kind != Tok::Assign) return fail(peek(), "expected '=' after LET " + let.name);
        next();
        if (!top_expr(let.expr)) return false;
        src_.statements.emplace_back(std::move(let));
        return true;
    }

    // An expression that ends its statement: what follows begins another
    // one, or ends the section or the block.
    bool top_expr(Node& out) {
        operators_ = 0;
        if (!expr(out, 0)) return false;
        if (at_end() || at_keyword("END") || statement_start(p_)) return true;
        if (line_start(p_) && !meant_keyword(p_).empty()) return true;  // reported where it stands
        return fail(peek(), "expected an operator or a new equation");
    }

    // --- TABLE ----------------------------------------------------------

    // A block whose first line is in error: skipped to its END, so that
    // its rows are not read as statements nor its END as the design's.
    Step skip_block(const Node* outputs) {
        if (outputs) refuse_target(*outputs);
        while (!at_end() && !(line_start(p_) && at_keyword("END"))) next();
        keyword("END");
        return Step::Skipped;
    }

    Step table() {
        TableStmt tab;
        tab.line = peek().line;
        tab.column = peek().column;
        operators_ = 0;
        // A lone input is a name: NAME -> would read as a transition.
        if (!(peek().kind == Tok::Name ? named(tab.in) : primary(tab.in, 0))) return skip_block(nullptr);
        if (peek().kind != Tok::Arrow && peek().kind != Tok::RegArrow)
            return fail(peek(),
                        "expected '->' (combinational outputs) or '=>' (registered) after the inputs"),
                   skip_block(nullptr);
        tab.registered = next().kind == Tok::RegArrow;
        if (!target(tab.out)) return skip_block(nullptr);
        if (!end_of_line()) return skip_block(&tab.out);
        // The rows, one a line; a row in error is reported and skipped.
        for (;;) {
            if (at_end())
                return refuse_target(tab.out),
                       fail(peek(), "expected END of the TABLE on line " + std::to_string(tab.line)),
                       Step::Skipped;
            if (keyword("END")) break;
            const size_t begin = p_;
            TableRow row;
            if (!table_row(row, tab.registered)) {
                tab.broken = true;
                while (!at_end() && (!line_start(p_) || p_ == begin)) next();
                continue;
            }
            tab.rows.push_back(std::move(row));
        }
        src_.statements.emplace_back(std::move(tab));
        return Step::Ok;
    }

    bool end_of_line() {
        if (at_end() || line_start(p_)) return true;
        return fail(peek(), "expected the end of the line");
    }

    // Bits and numbers as the lexer split them (01-1 is "01", "-", "1"):
    // the tokens that touch, joined.
    bool table_value(TableValue& v) {
        const Token& first = peek();
        if (first.kind != Tok::Number && first.kind != Tok::Minus)
            return fail(first, "expected bits (0, 1, -) or a number (0x.., 0b..)");
        v = {std::string(first.text), first.line, first.column};
        next();
        while ((peek().kind == Tok::Number || peek().kind == Tok::Minus) && peek().line == first.line &&
               peek().column == at(p_ - 1).column + static_cast<int>(at(p_ - 1).text.size()) &&
               v.text.size() <= static_cast<size_t>(kMaxSetWidth)) {
            v.text += next().text;
        }
        return true;
    }

    bool table_row(TableRow& row, bool registered) {
        if (!table_value(row.in)) return false;
        const Tok arrow = registered ? Tok::RegArrow : Tok::Arrow;
        if (peek().kind != arrow)
            return fail(peek(), registered ? "expected '=>' (the table is registered)" : "expected '->'");
        next();
        if (!table_value(row.out)) return false;
        return end_of_line();
    }

    // --- STATES ---------------------------------------------------------

    Step states() {
        StatesStmt st;
        st.line = peek().line;
        st.column = peek().column;
        if (!target(st.bits)) return skip_block(nullptr);
        if (!end_of_line()) return skip_block(&st.bits);
        const size_t errors = ds_.size();
        for (;;) {
            if (at_end())
                return refuse_target(st.bits),
                       fail(peek(), "expected END of the STATES on line " + std::to_string(st.line)),
                       Step::Skipped;
            if (keyword("END")) break;
            const size_t begin = p_;
            if (peek().kind != Tok::Name) {
                fail(peek(), "expected a state");
            } else if (is_reserved(peek().text)) {
                fail(peek(), "a keyword cannot be a name");
            } else {
                const Token& name = next();
                if (state_line(st, name)) continue;
                refuse({std::string(name.text)});
            }
            recover(begin, false);
        }
        st.broken = ds_.size() > errors;
        src_.statements.emplace_back(std::move(st));
        return Step::Ok;
    }

    // After a state's name: "=" NUMBER, or "->" NAME [ IF expr ].
    bool state_line(StatesStmt& st, const Token& name) {
        if (peek().kind == Tok::Assign) {
            next();
            if (peek().kind != Tok::Number)
                return fail(peek(), "expected the code of state " + std::string(name.text));
            StateDef d{std::string(name.text), std::string(peek().text), 0, name.line, name.column,
                       peek().column};
            if (!number_value(peek().text, d.value))
                return limit("number " + std::string(peek().text) + " has more than 64 bits");
            next();
            st.states.push_back(std::move(d));
            return end_of_line();
        }
        if (peek().kind != Tok::Arrow)
            return fail(peek(), "expected '=' (a state's code) or '->' (a transition) after " +
                                    std::string(name.text));
        next();
        if (peek().kind != Tok::Name)
            return fail(peek(), "expected the state " + std::string(name.text) + " goes to");
        Transition tr;
        tr.from = name.text;
        tr.line = name.line;
        tr.column = name.column;
        tr.to_column = peek().column;
        tr.to = next().text;
        if (keyword("IF")) {
            tr.conditional = true;
            if (!top_expr(tr.condition)) return false;
        } else if (!at_end() && !at_keyword("END") && !statement_start(p_)) {
            return fail(peek(), "expected IF or the next state line");
        }
        st.transitions.push_back(std::move(tr));
        return true;
    }

    // --- expressions ----------------------------------------------------

    // A set's members, put in the pool as its operands.
    std::span<const Node> keep(const std::vector<Node>& members) {
        const std::span<Node> run = src_.nodes.take(members.size());
        std::copy(members.begin(), members.end(), run.begin());
        return run;
    }

    // How tightly a binary operator binds (& before ^ before #); 0 for a
    // token that is none.
    static int precedence(Tok t) {
        switch (t) {
            case Tok::And:
                return 3;
            case Tok::Xor:
                return 2;
            case Tok::Or:
                return 1;
            default:
                return 0;
        }
    }
    static Node::Kind binary_kind(Tok t) {
        return t == Tok::And ? Node::Kind::And : t == Tok::Xor ? Node::Kind::Xor : Node::Kind::Or;
    }

    // expr, by precedence climbing: the operands joined by operators that
    // bind at least as tightly as min_precedence, each level's run to the
    // left (a & b & c is (a & b) & c). One call an operand, not one a level.
    bool expr(Node& out, int depth, int min_precedence = 1) {
        if (!unary(out, depth)) return false;
        for (;;) {
            const int precedence_of_op = precedence(peek().kind);
            if (precedence_of_op < min_precedence) return true;  // 0: no operator
            if (++operators_ > kMaxOperators)
                return limit("equation too long: more than " + std::to_string(kMaxOperators) +
                             " operators, the limit of one equation");
            Node e;
            e.kind = binary_kind(peek().kind);
            e.line = peek().line;
            e.column = peek().column;
            next();
            const std::span<Node> two = src_.nodes.take(2);
            two[0] = out;
            if (!expr(two[1], depth, precedence_of_op + 1)) return false;
            e.args = two;
            out = e;
        }
    }

    bool too_deep(int depth) { return depth > kMaxDepth && nested_too_deeply(); }
    bool nested_too_deeply() {
        limit("expression nested too deeply: more than " + std::to_string(kMaxDepth) +
              " levels of '(', '[' and '!', the limit of one equation");
        return true;
    }

    // unary := "!" unary | compare; each "!" a level deeper.
    bool unary(Node& out, int depth) {
        Node* operand = &out;
        for (; peek().kind == Tok::Not; ++depth) {
            if (too_deep(depth)) return false;
            operand->kind = Node::Kind::Not;
            operand->line = peek().line;
            operand->column = peek().column;
            next();
            const std::span<Node> one = src_.nodes.take(1);
            operand->args = one;
            operand = &one[0];
        }
        if (too_deep(depth)) return false;
        return compare(*operand, depth);
    }

    bool compare(Node& out, int depth) {
        if (!primary(out, depth)) return false;
        if (peek().kind != Tok::Equal && peek().kind != Tok::NotEqual) return true;
        Node e;
        e.kind = peek().kind == Tok::Equal ? Node::Kind::Equal : Node::Kind::NotEqual;
        e.line = peek().line;
        e.column = peek().column;
        const std::string op(next().text);
        if (peek().kind != Tok::Number) return fail(peek(), "expected a number after '" + op + "'");
        e.name = peek().text;
        std::uint64_t value = 0;
        if (!number_value(e.name, value))
            return limit("number " + std::string(e.name) + " has more than 64 bits");
        next();
        const std::span<Node> one = src_.nodes.take(1);
        one[0] = out;
        e.args = one;
        out = e;
        return true;
    }

    // Whether the next token ends the statement: an operand is missing there.
    bool statement_ends() const { return at_end() || at_keyword("END") || statement_start(p_); }

    bool primary(Node& out, int depth) {
        if (too_deep(depth)) return false;
        const Token& t = peek();
        out.line = t.line;
        out.column = t.column;
        switch (t.kind) {
            case Tok::LParen: {
                const Token& open = next();
                if (!expr(out, depth + 1)) return false;
                if (peek().kind == Tok::RParen) {
                    next();
                    return true;
                }
                if (statement_ends()) return error(open.line, open.column, "syntax error: '(' is not closed");
                return fail(peek(), "expected ')'");
            }
            case Tok::LBracket: {
                const Token& open = next();
                out.kind = Node::Kind::Set;
                std::vector<Node> members;
                for (;;) {
                    Node member;
                    if (!expr(member, depth + 1)) return false;
                    members.push_back(member);
                    if (++operators_ > kMaxOperators)
                        return limit("equation too long: more than " + std::to_string(kMaxOperators) +
                                     " operators, the limit of one equation");
                    if (peek().kind == Tok::RBracket) break;
                    if (peek().kind == Tok::Comma) {
                        next();
                        continue;
                    }
                    if (statement_ends())
                        return error(open.line, open.column, "syntax error: '[' is not closed");
                    return fail(peek(), "expected ',' or ']'");
                }
                next();
                out.args = keep(members);
                return true;
            }
            case Tok::Number:
                if (t.text != "0" && t.text != "1")
                    return fail(t, "expected 0 or 1", " (a number stands after == or !=)");
                out.kind = Node::Kind::Const;
                out.value = t.text == "1";
                next();
                return true;
            case Tok::Name:
                // A name before an operator, ')' or ',' is an operand: only
                // END or a name that can begin a statement needs the test.
                if ((may_follow_first_name(peek(1).kind) || at_keyword("END")) && statement_ends())
                    return fail(t, "expected an operand");
                return named(out);
            default:
                return fail(t, "expected an operand");
        }
    }

    std::vector<Token> t_;
    size_t p_ = 0;
    int operators_ = 0;
    Source& src_;
    std::vector<Diagnostic>& ds_;
};

bool by_line(const Diagnostic& a, const Diagnostic& b) { return a.line < b.line; }
// By line and column; a message without a column (at the end of the
// file) after those with one.
bool by_place(const Diagnostic& a, const Diagnostic& b) {
    if (a.line != b.line) return a.line < b.line;
    return (a.column > 0 ? a.column : INT_MAX) < (b.column > 0 ? b.column : INT_MAX);
}

}  // namespace

void NodePool::grow(size_t n) {
    size_ = std::max(kChunk, n);
    chunks_.push_back(std::make_unique<Node[]>(size_));
    last_ = chunks_.back().get();
    used_ = 0;
}

bool number_value(std::string_view text, std::uint64_t& value) {
    unsigned base = 10;
    size_t i = 0;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) base = 16, i = 2;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'b' || text[1] == 'B')) base = 2, i = 2;
    value = 0;
    for (; i < text.size(); ++i) {
        const char c = static_cast<char>(std::tolower(static_cast<unsigned char>(text[i])));
        const unsigned d = c >= 'a' ? static_cast<unsigned>(c - 'a' + 10) : static_cast<unsigned>(c - '0');
        if (value > (UINT64_MAX - d) / base) return false;
        value = value * base + d;
    }
    return true;
}

std::vector<std::string> member_names(std::string_view name, int hi, int lo) {
    std::vector<std::string> names;
    for (int i = hi;; i += hi <= lo ? 1 : -1) {
        names.push_back(std::string(name) + std::to_string(i));
        if (i == lo) break;
    }
    return names;
}

bool parse_source(std::string_view text, Source& source, std::vector<Diagnostic>& diagnostics) {
    std::vector<Token> tokens;
    const size_t before = diagnostics.size();
    lex(text, tokens, diagnostics);
    source = Source{};
    Parser(std::move(tokens), source, diagnostics).run();
    std::stable_sort(diagnostics.begin() + static_cast<long>(before), diagnostics.end(), by_place);
    return diagnostics.size() == before;
}

bool parse_design(std::string_view text, Design& design, std::vector<Diagnostic>& diagnostics) {
    Source source;
    const size_t before = diagnostics.size();
    const bool parsed = parse_source(text, source, diagnostics);
    elaborate(source, !parsed, design, diagnostics);
    std::stable_sort(diagnostics.begin() + static_cast<long>(before), diagnostics.end(), by_line);
    return std::none_of(diagnostics.begin() + static_cast<long>(before), diagnostics.end(),
                        [](const Diagnostic& d) { return !d.warning; });
}

bool parse_design(std::string_view text, Design& design, Diagnostic& error) {
    std::vector<Diagnostic> ds;
    if (parse_design(text, design, ds)) return true;
    error = *std::find_if(ds.begin(), ds.end(), [](const Diagnostic& d) { return !d.warning; });
    return false;
}

}  // namespace kesl
