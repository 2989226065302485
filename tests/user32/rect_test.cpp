// Rectangle calls: results as documented, right and bottom exclusive, null pointers refused.
#include "w32/test.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// One row feeds both calls: intersects and unites are the expected return values. The two expected
// rectangles are checked even when the call returns FALSE, and in those rows they are all zeros.
struct RectCase {
    const char* name;
    RECT a, b;
    BOOL intersects;
    RECT intersection;
    BOOL unites;
    RECT united;
};

// googletest finds this by argument-dependent lookup and prints the row's name instead of its raw
// bytes.
void PrintTo(const RectCase& c, std::ostream* out) { *out << c.name; }

class Rects : public testing::TestWithParam<RectCase> {};

// Compares the fields itself, so results do not depend on EqualRect, which is tested further down.
bool same(const RECT& x, const RECT& y)
{
    return x.left == y.left && x.top == y.top && x.right == y.right && x.bottom == y.bottom;
}

TEST_P(Rects, IntersectAndUniteAsDocumented)
{
    const RectCase& c = GetParam();
    // No expected rectangle contains a 9, so a call that leaves the output unwritten fails.
    RECT r { 9, 9, 9, 9 };
    EXPECT_EQ(IntersectRect(&r, &c.a, &c.b), c.intersects);
    EXPECT_TRUE(same(r, c.intersection)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
    EXPECT_EQ(UnionRect(&r, &c.a, &c.b), c.unites);
    EXPECT_TRUE(same(r, c.united)) << r.left << "," << r.top << "," << r.right << "," << r.bottom;
}

// An empty rectangle adds nothing to a union: in one_empty the second has zero width (50 to 50),
// so the result stays 0,0,10,10 and does not stretch to 50,60.
INSTANTIATE_TEST_SUITE_P(Cases, Rects, testing::Values(
    RectCase { "overlapping", { 0, 0, 10, 10 }, { 5, 5, 20, 20 }, TRUE, { 5, 5, 10, 10 }, TRUE, { 0, 0, 20, 20 } },
    RectCase { "touching_edges_do_not_intersect", { 0, 0, 10, 10 }, { 10, 0, 20, 10 }, FALSE, { 0, 0, 0, 0 }, TRUE, { 0, 0, 20, 10 } },
    RectCase { "contained", { 0, 0, 10, 10 }, { 2, 2, 4, 4 }, TRUE, { 2, 2, 4, 4 }, TRUE, { 0, 0, 10, 10 } },
    RectCase { "one_empty", { 0, 0, 10, 10 }, { 50, 50, 50, 60 }, FALSE, { 0, 0, 0, 0 }, TRUE, { 0, 0, 10, 10 } },
    RectCase { "both_empty", { 0, 0, 0, 10 }, { 5, 5, 5, 5 }, FALSE, { 0, 0, 0, 0 }, FALSE, { 0, 0, 0, 0 } },
    RectCase { "inverted_is_empty", { 10, 10, 0, 0 }, { 0, 0, 5, 5 }, FALSE, { 0, 0, 0, 0 }, TRUE, { 0, 0, 5, 5 } }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(RectCalls, MoveGrowCompareAndTestPoints)
{
    w32test::reset_platform();
    RECT r;
    ASSERT_TRUE(SetRect(&r, 1, 2, 11, 12));
    ASSERT_TRUE(OffsetRect(&r, 5, -2));
    EXPECT_TRUE(same(r, { 6, 0, 16, 10 }));
    ASSERT_TRUE(InflateRect(&r, 1, -2));
    // Inflating by 1, -2 moves left 6 to 5 and right 16 to 17, but top 0 to 2 and bottom 10 to 8.
    EXPECT_TRUE(same(r, { 5, 2, 17, 8 }));
    RECT copy;
    ASSERT_TRUE(CopyRect(&copy, &r));
    EXPECT_TRUE(EqualRect(&copy, &r));
    EXPECT_TRUE(PtInRect(&r, POINT { 5, 2 }));
    EXPECT_FALSE(PtInRect(&r, POINT { 17, 2 })); // right edge is outside
    EXPECT_FALSE(PtInRect(&r, POINT { 5, 8 }));  // and the bottom one
    EXPECT_FALSE(IsRectEmpty(&r));
    ASSERT_TRUE(SetRectEmpty(&r));
    EXPECT_TRUE(IsRectEmpty(&r));

    EXPECT_FALSE(SetRect(nullptr, 0, 0, 1, 1));
    EXPECT_FALSE(CopyRect(nullptr, &r));
    EXPECT_FALSE(CopyRect(&r, nullptr));
    EXPECT_FALSE(OffsetRect(nullptr, 1, 1));
    EXPECT_FALSE(InflateRect(nullptr, 1, 1));
    EXPECT_FALSE(PtInRect(nullptr, POINT {}));
    EXPECT_FALSE(EqualRect(nullptr, &r));
    EXPECT_FALSE(IntersectRect(nullptr, &r, &r));
    EXPECT_FALSE(UnionRect(&r, nullptr, &r));
    // A null pointer counts as an empty rectangle here, so this one answers TRUE.
    EXPECT_TRUE(IsRectEmpty(nullptr));
}

}
