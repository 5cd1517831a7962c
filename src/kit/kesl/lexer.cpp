// The design language's lexer: one pass over the text, a character class
// table for the common characters.
#include "kesl/lexer.h"

#include <algorithm>
#include <array>

#include "base/text.h"
#include "pld/abs_file.h"

namespace kesl {

namespace {

// What a byte can begin, in the C locale's classes (the program never sets
// another).
enum class Class : unsigned char { Other, Space, Newline, Comment, NameStart, Digit, Underscore };

constexpr std::array<Class, 256> make_classes() {
    std::array<Class, 256> c{};
    for (int b = '\t'; b <= '\r'; ++b) c[b] = Class::Space;
    c[' '] = Class::Space;
    c['\n'] = Class::Newline;
    c[';'] = Class::Comment;
    for (int b = 'a'; b <= 'z'; ++b) c[b] = Class::NameStart;
    for (int b = 'A'; b <= 'Z'; ++b) c[b] = Class::NameStart;
    for (int b = '0'; b <= '9'; ++b) c[b] = Class::Digit;
    c['_'] = Class::Underscore;
    return c;
}
constexpr std::array<Class, 256> kClass = make_classes();

Class class_of(char c) { return kClass[static_cast<unsigned char>(c)]; }
bool is_space(char c) { return class_of(c) == Class::Space; }
bool is_digit(char c) { return class_of(c) == Class::Digit; }
bool is_name_char(char c) {
    const Class k = class_of(c);
    return k == Class::NameStart || k == Class::Digit || k == Class::Underscore;
}
bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string_view trim(std::string_view s) {
    while (!s.empty() && is_space(s.front())) s.remove_prefix(1);
    while (!s.empty() && is_space(s.back())) s.remove_suffix(1);
    return s;
}

// The operators of one character.
Tok symbol_kind(char c) {
    switch (c) {
        case '=':
            return Tok::Assign;
        case '!':
            return Tok::Not;
        case '&':
            return Tok::And;
        case '^':
            return Tok::Xor;
        case '#':
        case '|':
            return Tok::Or;
        case '(':
            return Tok::LParen;
        case ')':
            return Tok::RParen;
        case '.':
            return Tok::Dot;
        case '[':
            return Tok::LBracket;
        case ']':
            return Tok::RBracket;
        case ',':
            return Tok::Comma;
        case '-':
            return Tok::Minus;
        default:
            return Tok::End;  // starts no token
    }
}

// The operators of two characters: c then next; Tok::End for none. None
// ends in a space, ';' or a line break, so the pair never crosses a line
// or a comment.
Tok pair_kind(char c, char next) {
    switch (c) {
        case ':':
            return next == '=' ? Tok::RegAssign : Tok::End;
        case '.':
            return next == '.' ? Tok::DotDot : Tok::End;
        case '=':
            return next == '=' ? Tok::Equal : next == '>' ? Tok::RegArrow : Tok::End;
        case '!':
            return next == '=' ? Tok::NotEqual : Tok::End;
        case '-':
            return next == '>' ? Tok::Arrow : Tok::End;
        default:
            return Tok::End;
    }
}

// Whether c can be the second character of an operator of two.
bool ends_pair(char c) { return c == '=' || c == '.' || c == '>'; }

// What another notation's operator is written as here.
const char* hint_for(char c) {
    switch (c) {
        case '+':
            return " (OR is # or |)";
        case '*':
            return " (AND is &)";
        case '/':
        case '~':
            return " (NOT is !)";
        default:
            return "";
    }
}

// The tokens of the text, appended to out; pos_ is the index of the next
// character. Lines are split at '\n'; a fault is reported, stands as a
// Tok::Error and the line goes on after it.
class Lexer {
public:
    Lexer(std::string_view text, std::vector<Token>& out, std::vector<Diagnostic>& errors)
        : text_(text), out_(out), errors_(errors) {}

    void run() {
        while (pos_ < text_.size()) {
            quick();
            if (pos_ == text_.size()) break;
            switch (class_of(text_[pos_])) {
                case Class::Space:
                    ++pos_;
                    break;
                case Class::Newline:
                    new_line(pos_ + 1);
                    break;
                case Class::Comment:  // to the end of the line
                    pos_ = std::min(text_.find('\n', pos_), text_.size());
                    break;
                case Class::NameStart:
                    name();
                    break;
                case Class::Digit:
                    number();
                    break;
                default:
                    symbol();
                    break;
            }
        }
        // The last line: a final '\n' begins none.
        const bool closed = !text_.empty() && text_.back() == '\n';
        add({Tok::End, "", closed ? line_ - 1 : line_, 0});
        out_.resize(count_);
    }

private:
    // The common run of a line: spaces, names but the first of the line
    // (which may be TITLE or REVISION) and operators of one character, read
    // with the place in locals, which stay in registers (the members would
    // be read again after each token stored). Stops at anything else, or
    // when the room is full, for run() to take.
    void quick() {
        const std::string_view text = text_;
        const size_t line_begin = line_begin_;
        const int line = line_;
        size_t pos = pos_;
        size_t count = count_;
        bool first = first_on_line_;
        Token* out = out_.data();
        const size_t room = out_.size();
        while (pos < text.size() && count < room) {
            const char c = text[pos];
            const Class k = class_of(c);
            if (k == Class::Space) {
                ++pos;
                continue;
            }
            size_t length = 1;
            Tok kind = Tok::Name;
            if (k == Class::NameStart) {
                if (first) break;  // TITLE or REVISION take the rest of the line
                while (pos + length < text.size() && is_name_char(text[pos + length])) ++length;
                if (length > pld::kMaxNameLength) break;
            } else {
                kind = symbol_kind(c);
                if (kind == Tok::End) break;
                if (pos + 1 < text.size() && ends_pair(text[pos + 1]) &&
                    pair_kind(c, text[pos + 1]) != Tok::End)
                    break;
            }
            out[count++] = {kind, text.substr(pos, length), line, static_cast<int>(pos - line_begin) + 1};
            first = false;
            pos += length;
        }
        pos_ = pos;
        count_ = count;
        first_on_line_ = first;
    }

    void new_line(size_t begin) {
        ++line_;
        line_begin_ = begin;
        pos_ = begin;
        first_on_line_ = true;
    }

    // Where the text of the line from `from` ends: at its comment or its '\n'.
    size_t line_end(size_t from) const {
        size_t end = from;
        while (end < text_.size() && text_[end] != '\n' && text_[end] != ';') ++end;
        return end;
    }

    int column() const { return static_cast<int>(pos_ - line_begin_) + 1; }

    // A token, written in place into room made ahead (a few stores, not a
    // call a token); the room grows by half when it runs out.
    void add(const Token& t) {
        if (count_ == out_.size()) out_.resize(out_.size() + out_.size() / 2 + 16);
        out_[count_++] = t;
        first_on_line_ = false;
    }

    // A token of `length` characters at pos_, which moves past it.
    void push(Tok kind, size_t length) {
        add({kind, std::string_view(text_.data() + pos_, length), line_, column()});
        pos_ += length;
    }

    // The next `length` characters are refused with message.
    void fail(size_t length, std::string message) {
        errors_.push_back({"", line_, column(), std::move(message)});
        push(Tok::Error, length);
    }

    size_t run_of_name_chars(size_t from) const {
        size_t end = from;
        while (end < text_.size() && is_name_char(text_[end])) ++end;
        return end;
    }

    // A name; TITLE and REVISION first on a line take the rest of it as text.
    void name() {
        const size_t end = run_of_name_chars(pos_);
        const std::string_view text = text_.substr(pos_, end - pos_);
        if (text.size() > pld::kMaxNameLength)
            return fail(end - pos_, "name " + std::string(text) + " is longer than " +
                                        std::to_string(pld::kMaxNameLength) + " characters");
        const bool text_follows =
            first_on_line_ && (base::same_name(text, "TITLE") || base::same_name(text, "REVISION"));
        push(Tok::Name, end - pos_);
        if (text_follows) {
            const size_t rest_end = line_end(end);
            add({Tok::Text, trim(text_.substr(end, rest_end - end)), line_, column()});
            pos_ = rest_end;
        }
    }

    // Decimal digits, or 0x / 0b and the digits of that base.
    void number() {
        const size_t end = run_of_name_chars(pos_);
        const std::string_view text = text_.substr(pos_, end - pos_);
        const char second = text.size() >= 2 && text[0] == '0' ? text[1] : '\0';
        const char base = second == 'X' ? 'x' : second == 'B' ? 'b' : second;
        if (base == 'x' || base == 'b') {
            const std::string_view digits = text.substr(2);
            bool ok = !digits.empty();
            for (char d : digits) ok = ok && (base == 'x' ? is_hex_digit(d) : d == '0' || d == '1');
            if (!ok)
                return fail(end - pos_, "syntax error: " + std::string(text) + " is not a number: " +
                                            (base == 'x' ? "0x takes hexadecimal digits (0-9, A-F)"
                                                         : "0b takes binary digits (0 and 1)"));
        } else {
            for (char d : text)
                if (!is_digit(d)) return fail(end - pos_, "syntax error: a name must begin with a letter");
        }
        push(Tok::Number, end - pos_);
    }

    void symbol() {
        const char c = text_[pos_];
        if (pos_ + 1 < text_.size())
            if (const Tok pair = pair_kind(c, text_[pos_ + 1]); pair != Tok::End) return push(pair, 2);
        if (const Tok kind = symbol_kind(c); kind != Tok::End) return push(kind, 1);
        if (c >= ' ' && c <= '~')
            return fail(1, "syntax error: unexpected character '" + std::string(1, c) + "'" + hint_for(c));
        // A byte outside printable ASCII, with the rest of its UTF-8 sequence.
        size_t length = 1;
        while (pos_ + length < text_.size() &&
               (static_cast<unsigned char>(text_[pos_ + length]) & 0xc0) == 0x80)
            ++length;
        fail(length, "syntax error: unexpected byte");
    }

    std::string_view text_;
    std::vector<Token>& out_;
    std::vector<Diagnostic>& errors_;
    size_t pos_ = 0;
    size_t line_begin_ = 0;      // index of the first character of the line
    int line_ = 1;               // its number
    bool first_on_line_ = true;  // no token of this line yet
    size_t count_ = 0;           // tokens written into out_
};

}  // namespace

bool lex(std::string_view text, std::vector<Token>& tokens, std::vector<Diagnostic>& errors) {
    // Ordinary text has about a token every two characters (an operator or
    // a short name, and a space): the room seldom grows.
    tokens.clear();
    tokens.resize(text.size() / 2 + 1);
    const size_t errors_before = errors.size();
    Lexer(text, tokens, errors).run();
    return errors.size() == errors_before;
}

}  // namespace kesl
