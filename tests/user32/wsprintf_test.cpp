// wsprintfA: the documented conversions, flags, widths and precisions, and the limit of
// 1024 characters.
#include "w32/test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Checks wsprintfA against a table of formats and expected texts, then checks its length limit on
// its own. Each row carries a small function that makes the call, because argument lists of
// differing types cannot be stored as data. The test supplies the buffer, runs that function and
// compares the resulting string.
struct FormatCase {
    const char* name;
    std::string (*format)(char* buffer);
    const char* expected;
};

void PrintTo(const FormatCase& c, std::ostream* out) { *out << c.name; }

// The string is built from the returned count, not up to the NUL, so a wrong count fails the row
// as well. The lambda captures nothing, which lets it convert to the plain function pointer in
// FormatCase.
#define CASE(name, expected, ...) \
    FormatCase { name, [](char* b) { int n = wsprintfA(b, __VA_ARGS__); return std::string(b, static_cast<size_t>(n)); }, expected }

class Wsprintf : public testing::TestWithParam<FormatCase> {};

TEST_P(Wsprintf, FormatsAsDocumented)
{
    char buffer[1024];
    EXPECT_EQ(GetParam().format(buffer), GetParam().expected);
}

// The last character is one 16-bit unit here and must come out as the single code page byte ED.
const WCHAR k_wide[] = u"wide\u00ed";
const LONG k_negative_long = -40001;
const DWORD k_big = 4000000000u;

// Precision is applied before width: 7 under %5.3d becomes 007, then gets two blanks. The h prefix
// keeps the low 16 bits, so 0xFFFF prints as -1 and 0xFFFFF as 65535.
INSTANTIATE_TEST_SUITE_P(Cases, Wsprintf, testing::Values(
    CASE("decimal", "42 -7", "%d %i", 42, -7),
    CASE("unsigned", "4000000000", "%u", k_big),
    CASE("hex", "ff FF 0xff 0XFF 0", "%x %X %#x %#X %#x", 255u, 255u, 255u, 255u, 0u),
    CASE("width", "[   42][42   ][00042]", "[%5d][%-5d][%05d]", 42, 42, 42),
    CASE("negative_zero_padded", "[-0042]", "[%05d]", -42),
    CASE("precision_of_numbers", "[  007]", "[%5.3d]", 7),
    CASE("long", "-40001 4000000000 ff", "%ld %lu %lx", k_negative_long, k_big, 255u),
    CASE("short", "-1 65535", "%hd %hu", 0xFFFF, 0xFFFFF),
    CASE("int64", "-5 10000000000", "%I64d %I64u", -5LL, 10000000000ULL),
    CASE("string", "[abc][  abc][abc  ][ab]", "[%s][%5s][%-5s][%.2s]", "abc", "abc", "abc", "abc"),
    CASE("narrow_and_wide_strings", "abc wide\xed wide\xed abc", "%hs %S %ls %s", "abc", k_wide, k_wide, "abc"),
    CASE("null_string", "(null)", "%s", static_cast<const char*>(nullptr)),
    CASE("characters", "x y z", "%c %C %lc", 'x', u'y', u'z'),
    CASE("percent", "100%", "%d%%", 100),
    CASE("resolution_text", "640x480x16", "%dx%dx%d", 640, 480, 16),
    CASE("code_page_text", "!CreateSurface \xed Glugga", "%s", "!CreateSurface \xed Glugga")),
    [](const auto& row) { return std::string(row.param.name); });

TEST(WsprintfLimit, WritesAtMost1023CharactersAndTheNul)
{
    w32test::reset_platform();
    std::string long_text(2000, 'a');
    char buffer[2048];
    // The buffer is larger than the limit and pre-filled, so a write past character 1023 would
    // show up as a changed 'x'.
    std::memset(buffer, 'x', sizeof buffer);
    EXPECT_EQ(wsprintfA(buffer, "%s%s", long_text.c_str(), "tail"), 1023);
    EXPECT_EQ(std::strlen(buffer), 1023u);
    EXPECT_EQ(buffer[1024], 'x'); // nothing past the limit is touched
    // Padding counts towards the limit: 1999 blanks come before the 5, so the cut falls within
    // them.
    EXPECT_EQ(wsprintfA(buffer, "%2000d", 5), 1023);
    EXPECT_EQ(std::string(buffer).find('5'), std::string::npos); // the number lay past the limit
}

}
