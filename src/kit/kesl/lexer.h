// The design language's tokens. Keywords and names are case-insensitive;
// ';' starts a comment to the end of the line; TITLE and REVISION take the
// rest of their line as text.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "kesl/design.h"

namespace kesl {

enum class Tok {
    Name,       // a letter, then letters, digits or '_'
    Number,     // decimal digits, 0x and hexadecimal digits, or 0b and binary digits
    Text,       // the rest of a TITLE or REVISION line
    Assign,     // =
    RegAssign,  // :=
    Not,        // !
    And,        // &
    Xor,        // ^
    Or,         // # or |
    LParen,
    RParen,
    Dot,
    DotDot,    // ..
    LBracket,  // [
    RBracket,  // ]
    Comma,
    Equal,     // ==
    NotEqual,  // !=
    Arrow,     // ->
    RegArrow,  // =>
    Minus,     // - : a don't care in the bits of a table row
    Error,     // text the lexer refused, with its message already given
    End,       // end of the file
};

// Plain data, so that room for many is made at once (zeroed) by the lexer.
struct Token {
    Tok kind;
    std::string_view text;  // as written: a view of the text lexed
    int line;
    int column;
};

// The tokens of text, ending with Tok::End; they view text. A character that starts no
// token, a bad number or a name too long is an error at its line and
// column, and a Tok::Error in its place; false when there was any.
bool lex(std::string_view text, std::vector<Token>& tokens, std::vector<Diagnostic>& errors);

}  // namespace kesl
