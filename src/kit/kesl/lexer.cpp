// The design language's lexer, a line at a time.
#include "kesl/lexer.h"

#include "base/text.h"
#include "pld/abs_file.h"

namespace kesl {

namespace {

// The C locale's classes (the program never sets another), without a call
// a character.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }
bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_name_start(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_name_char(char c) { return is_name_start(c) || is_digit(c) || c == '_'; }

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

// The operators of two characters: c then next; Tok::End for none.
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

bool is_hex_digit(char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// The tokens of one line (comment already cut), appended to out; pos is the
// index of the next character. A fault is reported, stands as a Tok::Error
// and the line goes on after it.
class LineLexer {
public:
    LineLexer(std::string_view line, int number, std::vector<Token>& out, std::vector<Diagnostic>& errors)
        : line_(line), number_(number), out_(out), errors_(errors) {}

    void run() {
        while (pos_ < line_.size() && !rest_taken_) {
            const char c = line_[pos_];
            if (is_space(c))
                ++pos_;
            else if (is_name_start(c))
                name();
            else if (is_digit(c))
                number();
            else
                symbol();
        }
    }

private:
    int column() const { return static_cast<int>(pos_) + 1; }

    // The next `length` characters are refused with message.
    void fail(size_t length, std::string message) {
        errors_.push_back({"", number_, column(), std::move(message)});
        out_.push_back({Tok::Error, line_.substr(pos_, length), number_, column()});
        pos_ += length;
    }

    size_t run_of_name_chars(size_t from) const {
        size_t end = from;
        while (end < line_.size() && is_name_char(line_[end])) ++end;
        return end;
    }

    // A name; TITLE and REVISION at the start of a line take the rest as text.
    void name() {
        const size_t end = run_of_name_chars(pos_);
        Token t{Tok::Name, line_.substr(pos_, end - pos_), number_, column()};
        if (t.text.size() > pld::kMaxNameLength)
            return fail(end - pos_, "name " + std::string(t.text) + " is longer than " +
                                        std::to_string(pld::kMaxNameLength) + " characters");
        const bool first_on_line = out_.empty() || out_.back().line != number_;
        const bool text_follows =
            first_on_line && (base::same_name(t.text, "TITLE") || base::same_name(t.text, "REVISION"));
        out_.push_back(std::move(t));
        pos_ = end;
        if (text_follows) {
            out_.push_back({Tok::Text, trim(line_.substr(end)), number_, static_cast<int>(end) + 1});
            rest_taken_ = true;
        }
    }

    // Decimal digits, or 0x / 0b and the digits of that base.
    void number() {
        const size_t end = run_of_name_chars(pos_);
        const std::string_view text = line_.substr(pos_, end - pos_);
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
        out_.push_back({Tok::Number, text, number_, column()});
        pos_ = end;
    }

    void symbol() {
        const char c = line_[pos_];
        if (pos_ + 1 < line_.size())
            if (const Tok pair = pair_kind(c, line_[pos_ + 1]); pair != Tok::End) {
                out_.push_back({pair, line_.substr(pos_, 2), number_, column()});
                pos_ += 2;
                return;
            }
        const Tok kind = symbol_kind(c);
        if (kind != Tok::End) {
            out_.push_back({kind, line_.substr(pos_, 1), number_, column()});
            ++pos_;
            return;
        }
        if (c >= ' ' && c <= '~')
            return fail(1, "syntax error: unexpected character '" + std::string(1, c) + "'" + hint_for(c));
        // A byte outside printable ASCII, with the rest of its UTF-8 sequence.
        size_t length = 1;
        while (pos_ + length < line_.size() &&
               (static_cast<unsigned char>(line_[pos_ + length]) & 0xc0) == 0x80)
            ++length;
        fail(length, "syntax error: unexpected byte");
    }

    std::string_view line_;
    int number_;
    std::vector<Token>& out_;
    std::vector<Diagnostic>& errors_;
    size_t pos_ = 0;
    bool rest_taken_ = false;  // a TITLE or REVISION took the rest of the line
};

}  // namespace

bool lex(std::string_view text, std::vector<Token>& tokens, std::vector<Diagnostic>& errors) {
    tokens.clear();
    tokens.reserve(text.size() / 3 + 1);  // about as many as an equation has: fewer copies as it grows
    const size_t errors_before = errors.size();
    size_t pos = 0;
    int number = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string_view::npos) end = text.size();
        std::string_view line = text.substr(pos, end - pos);
        ++number;
        const size_t semi = line.find(';');
        if (semi != std::string_view::npos) line = line.substr(0, semi);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        LineLexer(line, number, tokens, errors).run();
        pos = end + 1;
    }
    tokens.push_back({Tok::End, "", number > 0 ? number : 1, 0});
    return errors.size() == errors_before;
}

}  // namespace kesl
