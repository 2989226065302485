// wsprintfA and wvsprintfA: the conversions USER documents (%c %C %d %i %u %x %X %s %S %p,
// sizes h, l and I64, flags '-', '0' and '#', width and precision), no floating point, and
// at most 1024 characters written, the terminating NUL included.
#include "runtime/rt.h"

#include <windows.h>

#include <cstdarg>
#include <cstdint>
#include <cstring>

namespace {

// Both entry points pass a non-null buffer and format to format(), which walks the format text
// once, copies plain characters and turns each % sequence into a Conversion. Text conversions then
// go through put_padded and numeric ones through put_number, and both write to one Output, which
// alone touches the caller's buffer. Output silently drops what lies past the limit, so parsing
// and argument reading go on to the end of the format even when the buffer is full. The value
// returned is the count of characters kept, without the NUL, so at most 1023.
constexpr int k_limit = 1024;

// Knows only the fixed limit, not the buffer's real size: the caller must supply room for the
// whole result, or 1024 bytes. finish() must come last, as nothing terminates the text before it.
class Output {
public:
    explicit Output(char* buffer) : m_buffer(buffer) {}
    void put(char c)
    {
        // Stops at 1023 characters, which leaves index 1023 free for the NUL that finish() writes.
        if (m_length < k_limit - 1)
            m_buffer[m_length++] = c;
    }
    void put(const char* text, int length)
    {
        for (int i = 0; i < length; ++i)
            put(text[i]);
    }
    void pad(char c, int count)
    {
        for (int i = 0; i < count; ++i)
            put(c);
    }
    int finish()
    {
        m_buffer[m_length] = '\0';
        return m_length;
    }

private:
    char* m_buffer;
    int m_length = 0;
};

struct Conversion {
    bool left = false;
    bool zero = false;
    bool alternate = false;
    int width = 0;
    // -1 means no precision was given, which differs from 0: "%.0d" prints nothing for 0, while
    // "%d" prints "0".
    int precision = -1;
    enum class Size { Default, Short, Long, Long64 } size = Size::Default;
};

// A character without a cp1252 equivalent becomes '?', so each wide unit still yields exactly one
// byte.
char narrow(char32_t c)
{
    int byte = rt::cp1252_from_unicode(c);
    return byte < 0 ? '?' : static_cast<char>(byte);
}

// Pads with spaces only; the '0' flag has no effect on text and characters.
void put_padded(Output& out, const Conversion& conversion, const char* text, int length)
{
    int fill = conversion.width > length ? conversion.width - length : 0;
    if (!conversion.left)
        out.pad(' ', fill);
    out.put(text, length);
    if (conversion.left)
        out.pad(' ', fill);
}

void put_number(Output& out, const Conversion& conversion, uint64_t magnitude, bool negative, unsigned base, bool upper)
{
    // Room for the longest case, the 20 decimal digits of a 64-bit value. Digits are stored lowest
    // first and written out backwards below.
    char digits[24];
    int count = 0;
    const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
    do {
        digits[count++] = set[magnitude % base];
        magnitude /= base;
    } while (magnitude);
    // Taken before count may drop to 0, because the prefix test below needs it too: "%#x" of 0
    // gets no "0x".
    bool zero_value = count == 1 && digits[0] == '0';
    if (conversion.precision == 0 && zero_value)
        count = 0; // precision 0 prints nothing for 0, as in C
    const char* prefix = negative ? "-" : "";
    if (conversion.alternate && base == 16 && !zero_value)
        prefix = upper ? "0X" : "0x";
    int prefix_length = static_cast<int>(std::strlen(prefix));
    int precision_zeros = conversion.precision > count ? conversion.precision - count : 0;
    int body = prefix_length + precision_zeros + count;
    int fill = conversion.width > body ? conversion.width - body : 0;
    // A precision or '-' switches zero filling off. "%06d" of -42 gives "-00042", but "%8.5d" has
    // body 1 + 3 + 2 = 6 and fill 2, so it gives two spaces and "-00042".
    bool zero_fill = conversion.zero && !conversion.left && conversion.precision < 0;
    if (!conversion.left && !zero_fill)
        out.pad(' ', fill);
    // The prefix goes after space padding but before zeros, so the sign or "0x" stays in front of
    // the number.
    out.put(prefix, prefix_length);
    if (zero_fill)
        out.pad('0', fill);
    out.pad('0', precision_zeros);
    while (count)
        out.put(digits[--count]);
    if (conversion.left)
        out.pad(' ', fill);
}

int format(char* buffer, const char* format, va_list args)
{
    Output out(buffer);
    for (const char* p = format; *p; ++p) {
        if (*p != '%') {
            out.put(*p);
            continue;
        }
        ++p;
        Conversion conversion;
        // Flags come in any order and may repeat. In "%08x" the 0 is taken here, and only the 8 is
        // left for the width.
        for (;; ++p) {
            if (*p == '-')
                conversion.left = true;
            else if (*p == '0')
                conversion.zero = true;
            else if (*p == '#')
                conversion.alternate = true;
            else
                break;
        }
        // Digits past the cap are read but ignored, so the width stays at or below 99999 and
        // cannot overflow.
        for (; *p >= '0' && *p <= '9'; ++p)
            conversion.width = conversion.width < 10000 ? conversion.width * 10 + (*p - '0') : conversion.width;
        if (*p == '.') {
            conversion.precision = 0;
            for (++p; *p >= '0' && *p <= '9'; ++p)
                conversion.precision = conversion.precision < 10000 ? conversion.precision * 10 + (*p - '0') : conversion.precision;
        }
        if (*p == 'h') {
            conversion.size = Conversion::Size::Short;
            ++p;
        } else if (*p == 'l') {
            conversion.size = Conversion::Size::Long;
            ++p;
        } else if (p[0] == 'I' && p[1] == '6' && p[2] == '4') {
            conversion.size = Conversion::Size::Long64;
            p += 3;
        }
        char type = *p;
        // A format ending inside a conversion leaves the outer loop here; going on would step p
        // past the NUL.
        if (!type)
            break;
        // In the ANSI call, lower-case c and s are narrow and upper-case wide; h and l force either.
        bool wide = (type == 'C' || type == 'S') ? conversion.size != Conversion::Size::Short : conversion.size == Conversion::Size::Long;
        switch (type) {
        case 'c':
        case 'C': {
            int value = va_arg(args, int);
            // The cast to char16_t keeps only the low 16 bits of the promoted argument before it
            // is converted.
            char c = wide ? narrow(static_cast<char16_t>(value)) : static_cast<char>(value);
            put_padded(out, conversion, &c, 1);
            break;
        }
        case 's':
        case 'S': {
            char text[k_limit];
            int length = 0;
            // Never above 1023, so text cannot overflow; a larger precision could not show more
            // anyway.
            int most = conversion.precision >= 0 && conversion.precision < k_limit ? conversion.precision : k_limit - 1;
            if (wide) {
                const WCHAR* s = va_arg(args, const WCHAR*);
                if (!s)
                    s = u"(null)";
                // The length is tested before the character is read, so with a precision such as
                // "%.3s" the string needs no NUL within its first three characters.
                while (length < most && s[length]) {
                    text[length] = narrow(s[length]);
                    ++length;
                }
            } else {
                const char* s = va_arg(args, const char*);
                if (!s)
                    s = "(null)";
                while (length < most && s[length]) {
                    text[length] = s[length];
                    ++length;
                }
            }
            put_padded(out, conversion, text, length);
            break;
        }
        case 'd':
        case 'i': {
            int64_t value;
            if (conversion.size == Conversion::Size::Long64)
                value = va_arg(args, long long);
            else if (conversion.size == Conversion::Size::Short)
                value = static_cast<short>(va_arg(args, int));
            else
                value = va_arg(args, int); // LONG is 32 bits, as on Windows
            // Negated as unsigned, since the lowest 64-bit value has no positive counterpart:
            // -9223372036854775808 gives magnitude 9223372036854775808.
            uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
            put_number(out, conversion, magnitude, value < 0, 10, false);
            break;
        }
        case 'u':
        case 'x':
        case 'X': {
            uint64_t value;
            if (conversion.size == Conversion::Size::Long64)
                value = va_arg(args, unsigned long long);
            else if (conversion.size == Conversion::Size::Short)
                value = static_cast<unsigned short>(va_arg(args, unsigned));
            else
                value = va_arg(args, unsigned);
            put_number(out, conversion, value, false, type == 'u' ? 10 : 16, type == 'X');
            break;
        }
        case 'p': {
            // Width and precision from the format are replaced: 16 digits for 64-bit pointers, 8
            // for 32-bit ones, so 0x1234 prints as "0000000000001234" on 64 bits.
            Conversion pointer = conversion;
            pointer.zero = true;
            pointer.width = static_cast<int>(2 * sizeof(void*));
            pointer.precision = -1;
            put_number(out, pointer, reinterpret_cast<uintptr_t>(va_arg(args, void*)), false, 16, true);
            break;
        }
        default:
            // "%%" and anything unknown: the character itself.
            out.put(type);
            break;
        }
    }
    return out.finish();
}

}

int WINAPI wvsprintfA(LPSTR buffer, LPCSTR format_text, __builtin_va_list args)
{
    rt::CallTrace call("wvsprintfA", static_cast<const void*>(buffer), rt::Text { format_text });

    if (!buffer || !format_text)
        return call.result(0);
    va_list copy;
    // Reading from a copy leaves the caller's list where it was, even where a va_list parameter
    // refers to the caller's own object.
    va_copy(copy, args);
    int written = format(buffer, format_text, copy);
    va_end(copy);
    return call.result(written);
}

int WINAPIV wsprintfA(LPSTR buffer, LPCSTR format_text, ...)
{
    rt::CallTrace call("wsprintfA", static_cast<const void*>(buffer), rt::Text { format_text });

    // Tested before va_start, so this early return leaves no argument list open; the buffer is not
    // written.
    if (!buffer || !format_text)
        return call.result(0);
    va_list args;
    va_start(args, format_text);
    int written = format(buffer, format_text, args);
    va_end(args);
    return call.result(written);
}
