// The compiler's front end: comments, #include, #define and conditionals, macro expansion,
// and the tokens of the script that remain.
#pragma once

#include "rc_compiler.h"

#include <cstdint>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace rc {

// Stops the compilation; compile_rc turns it into the Error it reports.
struct CompileError : std::runtime_error {
    CompileError(std::string file, int line, const std::string& message)
        : std::runtime_error(message), file(std::move(file)), line(line) {}
    std::string file;
    int line;
};

enum class TokenKind { Identifier, Number, String, Punctuator, End };

struct Token {
    TokenKind kind = TokenKind::End;
    std::string text;      // identifier or punctuator; for a string, its source spelling
    int64_t value = 0;     // number
    std::u16string string; // string contents, escapes done and code page 1252 decoded
    int file = 0;          // index into Preprocessed::files
    int line = 0;
};

struct Preprocessed {
    std::vector<Token> tokens; // ends with one End token
    std::vector<std::string> files;
};

Preprocessed preprocess(const std::string& path, const ReadFile& read_file);

// A token as error messages name it.
std::string describe(const Token& token);

// The constants a Windows resource script takes from the system headers: window, dialog
// and control styles, dialog box command ids, languages, font weights and character sets.
const std::map<std::string, int64_t>& builtin_constants();

// Code page 1252 byte to UTF-16; the five unassigned bytes map to the same code point.
char16_t cp1252_to_utf16(unsigned char byte);
// The byte that stands for c in code page 1252, or -1 when there is none.
int cp1252_from_utf16(char16_t c);

// How an expression treats an identifier that no macro defines: #if reads it as 0, the
// script proper refuses it.
enum class UnknownIdentifier { Zero, Error };

// Evaluates the C expression at tokens[pos], leaving pos after it. Only operators that
// bind tighter than min_precedence are taken, so a style term can stop before its '|'
// (precedence 4). Expressions end at any token that cannot continue them.
int64_t evaluate(const std::vector<Token>& tokens, size_t& pos, const std::vector<std::string>& files,
                 UnknownIdentifier unknown, int min_precedence = 0);

constexpr int k_precedence_bitwise_or = 4;

}
