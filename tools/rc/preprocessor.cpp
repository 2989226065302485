/*
 * Turns a resource script and the files it includes into one flat list of tokens that closes with
 * an End token, and evaluates the integer expressions found in such lists. Each file has its
 * comments stripped and is cut into lines; a line is then either obeyed as a directive or lexed,
 * macro-expanded and appended to the result. Included files take the same path by recursion and
 * share the macro table, so a definition holds from where it is read onwards, across files. #if
 * conditions use the evaluator that evaluate() offers to callers, and errors leave as CompileError
 * with file and line.
 */
#include "preprocessor.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>

namespace rc {

namespace {

// The script itself is at depth 0. A file that includes itself without a guard is stopped by this
// limit too.
constexpr int k_max_include_depth = 32;
// Parentheses, unary operators and conditionals nest by recursion; a script's expressions
// need a handful, and a stack must never be what runs out.
constexpr int k_max_expression_depth = 256;
// Macros that use macros expand by recursion too.
constexpr size_t k_max_macro_depth = 256;
// A chain of macros that each use the next twice grows exponentially, even when the last
// of them is empty; the cap on the steps one line's expansion may take turns such a script
// into an error instead of an exhausted machine.
constexpr size_t k_max_expansion_steps = 100000;

// The casts here and below are required: char may be signed, and passing a negative value such as
// byte 0xE9 to the ctype functions is undefined.
bool is_identifier_start(char c) { return std::isalpha(static_cast<unsigned char>(c)) || c == '_'; }
bool is_identifier_char(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
// No '\n' here, because text is split into lines before a Lexer sees it.
bool is_space(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\f' || c == '\v'; }

std::string lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// The system headers a script may include; what it needs from them is built in.
bool is_system_header(const std::string& name)
{
    static const char* const k_names[] = {
        "windows.h", "winres.h", "winresrc.h", "winuser.h", "winuser.rh", "afxres.h", "commctrl.h",
    };
    // The whole name is compared, without regard to case: "Windows.H" matches, "sdk/windows.h"
    // does not.
    const std::string key = lower(name);
    return std::any_of(std::begin(k_names), std::end(k_names), [&](const char* n) { return key == n; });
}

// Comments become one space each; the newlines inside block comments stay, so every token
// keeps its line. Strings are copied as they are, since "//" may be part of one.
std::string strip_comments(const std::string& text, const std::string& file)
{
    std::string out;
    out.reserve(text.size());
    size_t i = 0;
    int line = 1;
    while (i < text.size()) {
        const char c = text[i];
        const char next = i + 1 < text.size() ? text[i + 1] : '\0';
        if (c == '"') {
            out += c;
            ++i;
            // An unclosed string ends at the newline, so one missing quote cannot hide the
            // comments of later lines. Lexer reports it if the line is lexed.
            while (i < text.size() && text[i] != '\n') {
                const char d = text[i];
                // The backslash and the character after it are copied together, so that \" does
                // not end the string and a following // is not taken for a comment.
                if (d == '\\' && i + 1 < text.size() && text[i + 1] != '\n') {
                    out += text.substr(i, 2);
                    i += 2;
                    continue;
                }
                out += d;
                ++i;
                if (d == '"') {
                    if (i < text.size() && text[i] == '"') { // "" is a quote inside the string
                        out += '"';
                        ++i;
                        continue;
                    }
                    break;
                }
            }
        } else if (c == '/' && next == '/') {
            // The newline is left for the last branch, which copies and counts it.
            while (i < text.size() && text[i] != '\n')
                ++i;
            out += ' ';
        } else if (c == '/' && next == '*') {
            // Kept for the error message, since an unclosed comment is noticed only at the end of
            // the text, far from where it began.
            const int start = line;
            i += 2;
            for (;;) {
                if (i + 1 >= text.size())
                    throw CompileError(file, start, "comment is not closed");
                if (text[i] == '*' && text[i + 1] == '/')
                    break;
                if (text[i] == '\n') {
                    out += '\n';
                    ++line;
                }
                ++i;
            }
            i += 2;
            out += ' ';
        } else {
            if (c == '\n')
                ++line;
            out += c;
            ++i;
        }
    }
    return out;
}

// Splits one logical line into tokens. The line number never changes during a run, so a directive
// joined from several lines has all its tokens on the first of them.
class Lexer {
public:
    Lexer(const std::string& text, int file, int line, const std::string& file_name)
        : m_text(text), m_file(file), m_line(line), m_file_name(file_name) {}

    std::vector<Token> run()
    {
        std::vector<Token> tokens;
        while (m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            if (is_space(c)) {
                ++m_pos;
                continue;
            }
            Token token;
            token.file = m_file;
            token.line = m_line;
            const size_t start = m_pos;
            // Tested before identifiers, or the L of L"text" would become a token of its own. L
            // followed by anything else is an ordinary identifier.
            if (c == 'L' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                ++m_pos;
                string(token, true);
            } else if (is_identifier_start(c)) {
                while (m_pos < m_text.size() && is_identifier_char(m_text[m_pos]))
                    ++m_pos;
                token.kind = TokenKind::Identifier;
            } else if (std::isdigit(static_cast<unsigned char>(c))) {
                number(token);
            } else if (c == '"') {
                string(token, false);
            } else {
                punctuator(token);
            }
            // The text is the source spelling, with prefix, quotes and suffixes, while value and
            // string hold the decoded content. A string token's text thus starts with a quote or
            // L, and cannot be mistaken for a punctuator when only texts are compared.
            token.text = m_text.substr(start, m_pos - start);
            tokens.push_back(std::move(token));
        }
        return tokens;
    }

private:
    [[noreturn]] void fail(const std::string& message) { throw CompileError(m_file_name, m_line, message); }

    // Reads an unsigned decimal or 0x number; a minus sign is a separate token for Evaluator to
    // apply. Only the 0x prefix changes the base, so 010 is ten.
    void number(Token& token)
    {
        token.kind = TokenKind::Number;
        const size_t start = m_pos;
        int base = 10;
        if (m_text[m_pos] == '0' && m_pos + 1 < m_text.size() && (m_text[m_pos + 1] == 'x' || m_text[m_pos + 1] == 'X')) {
            base = 16;
            m_pos += 2;
        }
        uint64_t value = 0;
        size_t digits = 0;
        for (; m_pos < m_text.size(); ++m_pos, ++digits) {
            const char c = m_text[m_pos];
            int digit;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            else
                break;
            // Tested before multiplying, so the value never passes INT64_MAX, 9223372036854775807.
            // With 922337203685477580 read so far, a digit 7 still fits, since (max - 7) / 10 is
            // that same number; a digit 8 lowers the limit by one and fails.
            if (value > (static_cast<uint64_t>(INT64_MAX) - digit) / base)
                fail("number is too large");
            value = value * base + digit;
        }
        if (digits == 0)
            fail("hexadecimal number without digits");
        // Suffixes are skipped and have no effect on the value. The NUL test is needed because
        // strchr also finds the terminator of its own string.
        while (m_pos < m_text.size() && std::strchr("uUlL", m_text[m_pos]) && m_text[m_pos] != '\0')
            ++m_pos;
        // Catches names glued to a number, such as 12abc, which would otherwise split into two
        // tokens.
        if (m_pos < m_text.size() && is_identifier_char(m_text[m_pos])) {
            size_t end = m_pos;
            while (end < m_text.size() && is_identifier_char(m_text[end]))
                ++end;
            fail("malformed number '" + m_text.substr(start, end - start) + "'");
        }
        token.value = static_cast<int64_t>(value);
    }

    void string(Token& token, bool wide)
    {
        token.kind = TokenKind::String;
        ++m_pos; // the opening quote
        for (;;) {
            if (m_pos >= m_text.size())
                fail("string is not closed on its line");
            const unsigned char c = static_cast<unsigned char>(m_text[m_pos]);
            if (c == '"') {
                if (m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '"') {
                    token.string.push_back(u'"');
                    m_pos += 2;
                    continue;
                }
                ++m_pos;
                return;
            }
            if (c != '\\') {
                // Unescaped bytes pass through the code page in wide strings too, as the whole
                // script is read as 1252; the L prefix changes only how escapes are read.
                token.string.push_back(cp1252_to_utf16(c));
                ++m_pos;
                continue;
            }
            if (m_pos + 1 >= m_text.size())
                fail("string is not closed on its line");
            const char escape = m_text[m_pos + 1];
            m_pos += 2;
            unsigned value;
            switch (escape) {
            case 'n': value = 0x0A; break;
            case 't': value = 0x09; break;
            case 'r': value = 0x0D; break;
            case 'a': value = 0x08; break; // right-aligns the rest of a menu item's text
            case '\\': value = '\\'; break;
            case '"': value = '"'; break;
            case 'x': case 'X': value = escaped_number(16, wide ? 4 : 2); break;
            default:
                if (escape >= '0' && escape <= '7') {
                    // The octal digit has already been skipped as the escape character, so step
                    // back and let escaped_number count it: \12 gives 10, not 2.
                    --m_pos;
                    value = escaped_number(8, wide ? 6 : 3);
                    break;
                }
                fail(std::string("unknown escape sequence '\\") + escape + "'");
            }
            if (value == 0)
                fail("strings cannot hold a NUL character");
            if (wide)
                token.string.push_back(static_cast<char16_t>(value));
            else
                token.string.push_back(cp1252_to_utf16(static_cast<unsigned char>(value)));
        }
    }

    // Reads at most max_digits digits from m_pos and leaves the rest as text. "\x41B" in a narrow
    // string is therefore 0x41 followed by the letter B, while in a wide string it is the single
    // unit 0x041B.
    unsigned escaped_number(int base, int max_digits)
    {
        unsigned value = 0;
        int digits = 0;
        while (digits < max_digits && m_pos < m_text.size()) {
            const char c = m_text[m_pos];
            int digit;
            if (c >= '0' && c <= (base == 8 ? '7' : '9'))
                digit = c - '0';
            else if (base == 16 && std::isxdigit(static_cast<unsigned char>(c)))
                digit = std::tolower(static_cast<unsigned char>(c)) - 'a' + 10;
            else
                break;
            value = value * base + digit;
            ++digits;
            ++m_pos;
        }
        if (digits == 0)
            fail("escape sequence without digits");
        return value & 0xFFFF;
    }

    void punctuator(Token& token)
    {
        static const char* const k_double[] = { "<<", ">>", "<=", ">=", "==", "!=", "&&", "||" };
        token.kind = TokenKind::Punctuator;
        // Pairs are tried first, or << would come out as two < tokens. On the last character
        // compare() sees a shorter piece, which matches no pair.
        for (const char* p : k_double) {
            if (m_text.compare(m_pos, 2, p) == 0) {
                m_pos += 2;
                return;
            }
        }
        const char c = m_text[m_pos];
        if (std::strchr(",|&+-~(){}*/%^!<>?:", c) && c != '\0') {
            ++m_pos;
            return;
        }
        // Printable characters are quoted as they are; other bytes are shown in hex, since an
        // accented letter might not survive on the user's console.
        const unsigned char byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F)
            fail(std::string("unexpected character '") + c + "'");
        char hex[8];
        std::snprintf(hex, sizeof hex, "0x%02X", byte);
        fail(std::string("unexpected byte ") + hex + " outside a string");
    }

    // This and m_file_name are references, so both strings must outlive run(). The tokens hold
    // copies and do not depend on them.
    const std::string& m_text;
    size_t m_pos = 0;
    int m_file;
    int m_line;
    const std::string& m_file_name;
};

// Evaluates while it parses, without a tree, by precedence climbing. The position belongs to the
// caller and is left on the first token that is not part of the expression. Macros must be
// expanded beforehand, as identifiers have no values here.
class Evaluator {
public:
    Evaluator(const std::vector<Token>& tokens, size_t& pos, const std::vector<std::string>& files,
              UnknownIdentifier unknown)
        : m_tokens(tokens), m_pos(pos), m_files(files), m_unknown(unknown) {}

    // Takes operators that bind tighter than min_precedence. The right operand is parsed with the
    // operator's own precedence, which makes equal ones group to the left: in 10 - 4 - 3 the inner
    // call returns 4 at the second minus, lhs becomes 6, and the loop then subtracts 3. In 2 + 3 *
    // 4 the inner call for + does take the *, giving 14.
    int64_t parse(int min_precedence)
    {
        Nesting nesting(*this);
        int64_t lhs = unary();
        for (;;) {
            const Token& op = peek();
            const int precedence = binary_precedence(op);
            if (precedence <= min_precedence)
                return lhs;
            ++m_pos;
            // ":" has no precedence, so it ends the first branch. The second is parsed from 0 and
            // takes in any further "?", which groups chains to the right: 1 ? 2 : 0 ? 3 : 4 is 2.
            if (op.text == "?") {
                const int64_t a = parse(0);
                expect(":");
                const int64_t b = parse(0);
                lhs = lhs ? a : b;
                continue;
            }
            lhs = apply(op, lhs, parse(precedence));
        }
    }

private:
    // One level of the recursion of parse() and unary(), refused past the limit.
    struct Nesting {
        // Counts open calls, not operators, so a long flat sum stays shallow. A pair of
        // parentheses costs two levels, one for unary() and one for parse(); a unary operator
        // costs one.
        explicit Nesting(Evaluator& evaluator) : m_evaluator(evaluator)
        {
            if (++m_evaluator.m_depth > k_max_expression_depth)
                m_evaluator.fail(m_evaluator.peek(), "expression nested too deeply");
        }
        ~Nesting() { --m_evaluator.m_depth; }
        Nesting(const Nesting&) = delete;
        Nesting& operator=(const Nesting&) = delete;
        Evaluator& m_evaluator;
    };

    const Token& peek() const { return m_pos < m_tokens.size() ? m_tokens[m_pos] : m_end; }

    [[noreturn]] void fail(const Token& at, const std::string& message) const
    {
        // The end of the list has no place in the source, so the error is put at the last token
        // before it.
        const Token& where = at.kind == TokenKind::End && !m_tokens.empty() ? m_tokens.back() : at;
        throw CompileError(m_files.at(where.file), where.line, message);
    }

    void expect(const char* text)
    {
        const Token& token = peek();
        if (token.kind != TokenKind::Punctuator || token.text != text)
            fail(token, std::string("expected '") + text + "' but found " + describe(token));
        ++m_pos;
    }

    // Returns 0 for whatever is not a binary operator. Since min_precedence is 0 or more, commas,
    // closing brackets and words all end an expression this way.
    static int binary_precedence(const Token& token)
    {
        if (token.kind != TokenKind::Punctuator)
            return 0;
        static const std::pair<const char*, int> k_table[] = {
            { "?", 1 }, { "||", 2 }, { "&&", 3 }, { "|", 4 }, { "^", 5 }, { "&", 6 },
            { "==", 7 }, { "!=", 7 }, { "<", 8 }, { ">", 8 }, { "<=", 8 }, { ">=", 8 },
            { "<<", 9 }, { ">>", 9 }, { "+", 10 }, { "-", 10 }, { "*", 11 }, { "/", 11 }, { "%", 11 },
        };
        for (const auto& [text, precedence] : k_table)
            if (token.text == text)
                return precedence;
        return 0;
    }

    // Wrapping arithmetic through uint64_t: scripts may overflow, the compiler must not.
    int64_t apply(const Token& op, int64_t a, int64_t b) const
    {
        const uint64_t ua = static_cast<uint64_t>(a), ub = static_cast<uint64_t>(b);
        const std::string& o = op.text;
        if (o == "||") return a || b;
        if (o == "&&") return a && b;
        if (o == "|") return static_cast<int64_t>(ua | ub);
        if (o == "^") return static_cast<int64_t>(ua ^ ub);
        if (o == "&") return static_cast<int64_t>(ua & ub);
        if (o == "==") return a == b;
        if (o == "!=") return a != b;
        if (o == "<") return a < b;
        if (o == ">") return a > b;
        if (o == "<=") return a <= b;
        if (o == ">=") return a >= b;
        if (o == "+") return static_cast<int64_t>(ua + ub);
        if (o == "-") return static_cast<int64_t>(ua - ub);
        if (o == "*") return static_cast<int64_t>(ua * ub);
        // The range is checked because shifting a 64-bit value by 64 or more is undefined. Left
        // shifts work on the unsigned copy and drop the high bits; right shifts work on the signed
        // value, so -8 >> 1 is -4.
        if (o == "<<" || o == ">>") {
            if (b < 0 || b > 63)
                fail(op, "shift count out of range");
            return o == "<<" ? static_cast<int64_t>(ua << b) : a >> b;
        }
        // Only / and % get this far, so an operator added to the table needs its own line above.
        if (b == 0)
            fail(op, "division by zero");
        // The one quotient that does not fit in int64_t, and a processor trap on x86. It wraps to
        // INT64_MIN, in keeping with the other operators, and the remainder is 0.
        if (a == INT64_MIN && b == -1)
            return o == "/" ? a : 0;
        return o == "/" ? a / b : a % b;
    }

    int64_t unary()
    {
        Nesting nesting(*this);
        const Token& token = peek();
        if (token.kind == TokenKind::Punctuator) {
            if (token.text == "(") {
                ++m_pos;
                const int64_t value = parse(0);
                expect(")");
                return value;
            }
            if (token.text == "-" || token.text == "+" || token.text == "~" || token.text == "!") {
                ++m_pos;
                // Recursing into unary() and not parse() makes the sign bind tighter than any
                // binary operator: -2 + 3 is 1, not -5. Negation in unsigned arithmetic has no
                // overflow.
                const uint64_t value = static_cast<uint64_t>(unary());
                if (token.text == "-") return static_cast<int64_t>(0 - value);
                if (token.text == "~") return static_cast<int64_t>(~value);
                if (token.text == "!") return value == 0;
                return static_cast<int64_t>(value);
            }
        }
        if (token.kind == TokenKind::Number) {
            ++m_pos;
            return token.value;
        }
        if (token.kind == TokenKind::Identifier) {
            // In #if, a name that is still an identifier after expansion counts as 0, as in C. In
            // the other mode it is an error that names it.
            if (m_unknown == UnknownIdentifier::Zero) {
                ++m_pos;
                return 0;
            }
            fail(token, "unknown identifier '" + token.text + "'");
        }
        fail(token, "expected a number but found " + describe(token));
    }

    const std::vector<Token>& m_tokens;
    size_t& m_pos;
    const std::vector<std::string>& m_files;
    UnknownIdentifier m_unknown;
    Token m_end;
    int m_depth = 0;
};

// Holds the state that files share: macros, open conditionals and the growing result. It serves
// for one run only, since run() moves the result out.
class Preprocessor {
public:
    explicit Preprocessor(const ReadFile& read_file) : m_read_file(read_file)
    {
        // The constants become ordinary macros, which a script may test, redefine or undefine like
        // its own.
        for (const auto& [name, value] : builtin_constants()) {
            Macro macro;
            // Number tokens are not negative, so -1 becomes the four tokens ( - 1 ). The
            // parentheses keep it a separate operand: after a 2 with no comma between, a bare - 1
            // would be read as a subtraction. The tokens need no position here, as expand() sets
            // it on each use.
            if (value < 0)
                macro.body = { punctuator("("), punctuator("-"), number(-value), punctuator(")") };
            else
                macro.body = { number(value) };
            m_macros[name] = std::move(macro);
        }
    }

    Preprocessed run(const std::string& path)
    {
        std::string text;
        if (!m_read_file(path, text))
            throw CompileError(path, 0, "cannot open the file");
        const int lines = process_file(path, text, 0);
        Token end;
        end.kind = TokenKind::End;
        end.file = 0;
        // An empty script has 0 lines, but its End token still needs a line that exists.
        end.line = std::max(lines, 1);
        m_result.tokens.push_back(end);
        return std::move(m_result);
    }

private:
    // A function-like macro keeps only its flag and no body. Defining one is allowed, because C
    // headers do; using one is an error.
    struct Macro {
        std::vector<Token> body;
        bool function_like = false;
    };

    // One open #if. taken outlives active: after a chosen #if branch, #elif clears active while
    // taken stays set and keeps #else from being compiled.
    struct Conditional {
        int file, line;
        bool parent_active; // the section around this one is compiled
        bool taken;         // some branch so far was chosen
        bool active;        // the current branch is compiled
        bool seen_else;
    };

    static Token punctuator(const char* text)
    {
        Token token;
        token.kind = TokenKind::Punctuator;
        token.text = text;
        return token;
    }

    static Token number(int64_t value)
    {
        Token token;
        token.kind = TokenKind::Number;
        token.value = value;
        token.text = std::to_string(value);
        return token;
    }

    // The innermost entry is enough, as an active branch requires parent_active, which was worked
    // out from the entry around it.
    bool active() const { return m_conditionals.empty() || m_conditionals.back().active; }

    // Returns the number of lines, so the end of the script can be placed on its last one.
    int process_file(const std::string& path, const std::string& text, int depth)
    {
        // This index is what tokens carry as their file. A file included twice gets two entries.
        const int file = static_cast<int>(m_result.files.size());
        m_result.files.push_back(path);
        // As with the Windows resource compiler, a C header contributes only its directives.
        const std::string extension = lower(path.substr(path.find_last_of('.') == std::string::npos ? path.size() : path.find_last_of('.')));
        const bool directives_only = extension == ".h" || extension == ".hpp" || extension == ".c";
        // Conditionals below this mark belong to the including file. An #else or #endif here
        // cannot touch them, and those opened here must be closed before the file ends.
        const size_t conditional_base = m_conditionals.size();

        // Done on the whole text before it is split, because a block comment may span lines and
        // even hide directives.
        const std::string stripped = strip_comments(text, path);
        std::vector<std::string> lines;
        size_t start = 0;
        for (;;) {
            const size_t end = stripped.find('\n', start);
            lines.push_back(stripped.substr(start, end == std::string::npos ? std::string::npos : end - start));
            if (end == std::string::npos)
                break;
            start = end + 1;
        }
        // A final newline leaves an empty piece after it, which is not a line of the script.
        if (!lines.empty() && lines.back().empty())
            lines.pop_back();

        for (size_t i = 0; i < lines.size(); ++i) {
            const int line_number = static_cast<int>(i) + 1;
            std::string line = lines[i];
            const size_t first = line.find_first_not_of(" \t\r\f\v");
            if (first != std::string::npos && line[first] == '#') {
                std::string directive = line.substr(first + 1);
                auto continues = [](const std::string& l) {
                    const size_t last = l.find_last_not_of(" \t\r");
                    return last != std::string::npos && l[last] == '\\';
                };
                // Only directives continue over a backslash. The joint becomes a space, so a token
                // cannot span two lines. line_number was taken before i moves on, so errors name
                // the directive's first line.
                while (continues(directive) && i + 1 < lines.size()) {
                    directive.erase(directive.find_last_of('\\'));
                    directive += ' ' + lines[++i];
                }
                handle_directive(directive, file, line_number, depth, conditional_base);
                continue;
            }
            // Directives are handled before this test, as #else and #endif must be seen in skipped
            // sections too. Skipped lines are never lexed and may hold characters that Lexer would
            // refuse.
            if (!active() || directives_only)
                continue;
            Lexer lexer(line, file, line_number, path);
            emit(lexer.run(), m_result.tokens);
        }

        if (m_conditionals.size() > conditional_base) {
            const Conditional& open = m_conditionals.back();
            throw CompileError(m_result.files[open.file], open.line, "#if without #endif");
        }
        return static_cast<int>(lines.size());
    }

    void emit(const std::vector<Token>& tokens, std::vector<Token>& out)
    {
        std::vector<std::string> expanding;
        // The budget starts afresh for each line or condition, so a long script does not use it
        // up.
        size_t budget = k_max_expansion_steps;
        for (const Token& token : tokens)
            expand(token, token, expanding, out, budget);
    }

    // Every token of an expansion takes the place of the identifier it came from, so errors
    // point at the line that used the macro.
    void expand(const Token& token, const Token& origin, std::vector<std::string>& expanding,
                std::vector<Token>& out, size_t& budget)
    {
        // Each call costs a step, even for a macro with an empty body, which adds no tokens and
        // would escape a limit on output size.
        if (budget-- == 0)
            throw CompileError(m_result.files[origin.file], origin.line, "macro expansion is too large");
        if (token.kind == TokenKind::Identifier) {
            auto it = m_macros.find(token.text);
            // A name already being expanded is passed through as a plain identifier, as in C. With
            // #define A A, a use of A gives the token A instead of endless recursion.
            if (it != m_macros.end()
                && std::find(expanding.begin(), expanding.end(), token.text) == expanding.end()) {
                if (it->second.function_like)
                    throw CompileError(m_result.files[origin.file], origin.line,
                                       "function-like macro '" + token.text + "' is not supported");
                if (expanding.size() >= k_max_macro_depth)
                    throw CompileError(m_result.files[origin.file], origin.line, "macros nested too deeply");
                expanding.push_back(token.text);
                // The table does not change during an expansion, so the body can be read in place.
                const std::vector<Token>& body = it->second.body;
                for (const Token& inner : body)
                    expand(inner, origin, expanding, out, budget);
                expanding.pop_back();
                return;
            }
        }
        Token placed = token;
        placed.file = origin.file;
        placed.line = origin.line;
        out.push_back(std::move(placed));
    }

    void handle_directive(const std::string& text, int file, int line, int depth, size_t conditional_base)
    {
        const std::string& path = m_result.files[file];
        auto fail = [&](const std::string& message) { throw CompileError(path, line, message); };

        size_t pos = text.find_first_not_of(" \t\r\f\v");
        if (pos == std::string::npos)
            return; // A lone '#' is the null directive.
        size_t name_end = pos;
        while (name_end < text.size() && is_identifier_char(text[name_end]))
            ++name_end;
        const std::string name = text.substr(pos, name_end - pos);
        const std::string rest = text.substr(name_end);
        // Lexed only when called, so directives in skipped sections, and the free text of #error,
        // are never split into tokens.
        auto tokens = [&]() { return Lexer(rest, file, line, path).run(); };
        auto single_name = [&]() {
            std::vector<Token> t = tokens();
            if (t.size() != 1 || t[0].kind != TokenKind::Identifier)
                fail("#" + name + " needs one name");
            return t[0].text;
        };
        const bool own_conditional = m_conditionals.size() > conditional_base;

        if (name == "if" || name == "ifdef" || name == "ifndef") {
            const bool parent = active();
            bool condition = false;
            // Inside a skipped section the condition is not evaluated, since it may not even be
            // valid there. The entry is still pushed, so that the matching #endif has something to
            // close.
            if (parent) {
                if (name == "if")
                    condition = evaluate_condition(tokens(), file, line);
                else
                    condition = m_macros.count(single_name()) != 0;
                if (name == "ifndef")
                    condition = !condition;
            }
            m_conditionals.push_back({ file, line, parent, condition, parent && condition, false });
            return;
        }
        if (name == "elif") {
            if (!own_conditional)
                fail("#elif without #if");
            Conditional& c = m_conditionals.back();
            if (c.seen_else)
                fail("#elif after #else");
            // Once a branch is taken, later #elif conditions are not evaluated, so errors in them
            // go unreported.
            if (c.parent_active && !c.taken) {
                c.active = evaluate_condition(tokens(), file, line);
                c.taken = c.active;
            } else {
                c.active = false;
            }
            return;
        }
        if (name == "else") {
            if (!own_conditional)
                fail("#else without #if");
            Conditional& c = m_conditionals.back();
            if (c.seen_else)
                fail("#else after #else");
            c.seen_else = true;
            c.active = c.parent_active && !c.taken;
            c.taken = true;
            return;
        }
        if (name == "endif") {
            if (!own_conditional)
                fail("#endif without #if");
            m_conditionals.pop_back();
            return;
        }
        // The conditionals above must run even in skipped sections, to keep the nesting right;
        // everything below must not. Unknown directives are ignored there as well.
        if (!active())
            return;

        if (name == "include") {
            include(rest, file, line, depth);
        } else if (name == "define") {
            size_t p = rest.find_first_not_of(" \t\r\f\v");
            if (p == std::string::npos || !is_identifier_start(rest[p]))
                fail("#define needs a name");
            size_t e = p;
            while (e < rest.size() && is_identifier_char(rest[e]))
                ++e;
            Macro macro;
            // The parenthesis must touch the name: #define A(x) is function-like, while #define A
            // (1) has the body ( 1 ).
            if (e < rest.size() && rest[e] == '(')
                macro.function_like = true;
            else
                macro.body = Lexer(rest.substr(e), file, line, path).run();
            // The body is stored unexpanded, so macros named in it take the value they have at the
            // point of use. A second definition replaces the first without a message.
            m_macros[rest.substr(p, e - p)] = std::move(macro);
        } else if (name == "undef") {
            m_macros.erase(single_name());
        } else if (name == "pragma") {
            pragma(tokens(), fail);
        } else if (name == "error") {
            const size_t p = rest.find_first_not_of(" \t");
            fail("#error" + (p == std::string::npos ? std::string() : " " + rest.substr(p)));
        } else {
            fail("unknown directive #" + name);
        }
    }

    bool evaluate_condition(const std::vector<Token>& raw, int file, int line)
    {
        std::vector<Token> resolved;
        for (size_t i = 0; i < raw.size(); ++i) {
            // Resolved before expansion, or the name would be replaced first: defined(IDOK) would
            // turn into defined(1) and fail.
            if (raw[i].kind == TokenKind::Identifier && raw[i].text == "defined") {
                const bool parenthesised = i + 1 < raw.size() && raw[i + 1].text == "(";
                const size_t at = i + (parenthesised ? 2 : 1);
                if (at >= raw.size() || raw[at].kind != TokenKind::Identifier
                    || (parenthesised && (at + 1 >= raw.size() || raw[at + 1].text != ")")))
                    throw CompileError(m_result.files[file], line, "'defined' needs a name");
                Token value = number(m_macros.count(raw[at].text) ? 1 : 0);
                value.file = file;
                value.line = line;
                resolved.push_back(value);
                // Leaves i on the last token used, the name or the closing parenthesis; the loop
                // then steps past it.
                i = at + (parenthesised ? 1 : 0);
                continue;
            }
            resolved.push_back(raw[i]);
        }
        std::vector<Token> expanded;
        emit(resolved, expanded);
        if (expanded.empty())
            throw CompileError(m_result.files[file], line, "#if needs an expression");
        size_t pos = 0;
        const int64_t value = evaluate(expanded, pos, m_result.files, UnknownIdentifier::Zero);
        // evaluate() stops quietly at a token it cannot use, so leftovers as in #if 1 2 have to be
        // caught here.
        if (pos != expanded.size())
            throw CompileError(m_result.files[file], line, "unexpected " + describe(expanded[pos]) + " in #if");
        return value != 0;
    }

    template <typename Fail>
    void pragma(const std::vector<Token>& t, Fail fail)
    {
        if (t.empty() || t[0].text != "code_page")
            return; // Other pragmas say nothing about resources.
        if (t.size() != 4 || t[1].text != "(" || t[3].text != ")")
            fail("#pragma code_page needs one code page in parentheses");
        if (t[2].kind == TokenKind::Identifier && lower(t[2].text) == "default")
            return;
        if (t[2].kind != TokenKind::Number || t[2].value != 1252)
            fail("code page " + t[2].text + " is not supported; scripts are read as code page 1252");
    }

    void include(const std::string& rest, int file, int line, int depth)
    {
        const std::string& path = m_result.files[file];
        auto fail = [&](const std::string& message) { throw CompileError(path, line, message); };

        const size_t open = rest.find_first_not_of(" \t\r\f\v");
        if (open == std::string::npos || (rest[open] != '"' && rest[open] != '<'))
            fail("#include needs \"file\" or <file>");
        const char closing = rest[open] == '"' ? '"' : '>';
        const size_t close = rest.find(closing, open + 1);
        if (close == std::string::npos || close == open + 1)
            fail("#include needs \"file\" or <file>");
        if (rest.find_first_not_of(" \t\r\f\v", close + 1) != std::string::npos)
            fail("unexpected text after #include");
        std::string name = rest.substr(open + 1, close - open - 1);

        if (closing == '>') {
            if (!is_system_header(name))
                fail("cannot open include file <" + name + ">; only the constants of the Windows headers are built in");
            // The angle form never reads a file; the constants are in the macro table already.
            return;
        }
        std::replace(name.begin(), name.end(), '\\', '/');
        std::string target = name;
        const size_t slash = path.find_last_of('/');
        // Relative names start from the folder of the including file, not the working directory:
        // "icons\a.rc" in res/app.rc becomes res/icons/a.rc.
        if (name[0] != '/' && slash != std::string::npos)
            target = path.substr(0, slash + 1) + name;
        if (depth + 1 > k_max_include_depth)
            fail("#include nested too deeply");
        std::string text;
        // A quoted system header is looked for on disk first, so a script's own copy wins; only if
        // there is none do the built-in constants stand in for it.
        if (!m_read_file(target, text)) {
            if (is_system_header(name))
                return;
            fail("cannot open include file '" + name + "'");
        }
        // Must stay the last step: it appends to m_result.files, which may move the string that
        // path refers to.
        process_file(target, text, depth + 1);
    }

    const ReadFile& m_read_file;
    std::map<std::string, Macro> m_macros;
    std::vector<Conditional> m_conditionals;
    Preprocessed m_result;
};

}

std::string describe(const Token& token)
{
    switch (token.kind) {
    case TokenKind::End: return "the end of the file";
    case TokenKind::String: return "string " + token.text;
    default: return "'" + token.text + "'";
    }
}

// Starts at pos and leaves it after the expression, so a caller can read several in a row, each
// with the full nesting limit. A min_precedence above 0 makes loose operators end the expression:
// with 4, a | is left for the caller while + is still applied.
int64_t evaluate(const std::vector<Token>& tokens, size_t& pos, const std::vector<std::string>& files,
                 UnknownIdentifier unknown, int min_precedence)
{
    Evaluator evaluator(tokens, pos, files, unknown);
    return evaluator.parse(min_precedence);
}

Preprocessed preprocess(const std::string& path, const ReadFile& read_file)
{
    Preprocessor preprocessor(read_file);
    return preprocessor.run(path);
}

}
