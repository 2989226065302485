// Code page 1252, the 8-bit text of the API, to and from Unicode.
#include "runtime/rt.h"

namespace rt {

namespace {

// 0x80..0x9F are where code page 1252 differs from Latin-1.
constexpr char16_t k_cp1252_high[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

}

// The lead byte tells how many bytes follow, and each of those carries six bits, highest first.
// U+20AC takes the three-byte branch and becomes E2 82 AC.
void append_utf8(std::string& out, char32_t c)
{
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

char32_t cp1252_to_unicode(unsigned char c)
{
    if (c >= 0x80 && c < 0xA0)
        return k_cp1252_high[c - 0x80];
    return c;
}

// Gives -1 when the page has no byte for c, as for U+0080. The table maps 0x81, 0x8D, 0x8F, 0x90
// and 0x9D to themselves, so every byte survives the trip to Unicode and back.
int cp1252_from_unicode(char32_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c < 0x100))
        return static_cast<int>(c);
    for (int i = 0; i < 32; ++i)
        if (k_cp1252_high[i] == c)
            return 0x80 + i;
    return -1;
}

std::string cp1252_to_utf8(const char* text, size_t length)
{
    std::string out;
    if (!text)
        return out;
    // A lower bound: bytes from 0x80 up take two or three in UTF-8, and the string grows for them.
    // length alone ends the text, so zero bytes inside it are converted too.
    out.reserve(length);
    for (size_t i = 0; i < length; ++i)
        append_utf8(out, cp1252_to_unicode(static_cast<unsigned char>(text[i])));
    return out;
}

}
