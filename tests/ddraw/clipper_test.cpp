// Clippers: a window or a list of rectangles, and what GetClipList reports of them.
#include "dd_helpers.h"

namespace {

using ddtest::Platform;

// Checks clippers on their own, with no surface attached: what the two ways of creating one
// answer, how a list of rectangles is stored and cut, and how a window replaces it. Region is a
// header with room for four rectangles directly behind it, so it can be cast to RGNDATA both as a
// list to set and as a buffer to receive one. Creation runs from a table with the same five
// requests for each route; the other tests share a fixture whose clipper is released before the
// platform is torn down.
struct Region {
    RGNDATAHEADER header;
    RECT rects[4];
};

// Takes at most four rectangles, the room in Region. The count serves as the next index while
// filling; nRgnSize covers the rectangles alone, so two give 32 bytes. The bounding rectangle
// stays zero.
Region region_of(std::initializer_list<RECT> rects)
{
    Region region {};
    region.header.dwSize = sizeof(RGNDATAHEADER);
    region.header.iType = RDH_RECTANGLES;
    for (const RECT& r : rects)
        region.rects[region.header.nCount++] = r;
    region.header.nRgnSize = region.header.nCount * sizeof(RECT);
    return region;
}

// Both ways to make a clipper answer a request alike.
struct ClipperCreateCase {
    const char* name;
    bool through_object; // IDirectDraw2::CreateClipper, else DirectDrawCreateClipper
    DWORD flags;
    // Passes an outer object, which asks for aggregation.
    bool outer;
    bool null_out;
    // Makes the call itself fail, though its arguments are good.
    bool fault;
    HRESULT expected;
};

void PrintTo(const ClipperCreateCase& c, std::ostream* out) { *out << c.name; }

class ClipperCreate : public Platform, public testing::WithParamInterface<ClipperCreateCase> {};

TEST_P(ClipperCreate, AnswersAsDocumented)
{
    const ClipperCreateCase& c = GetParam();
    IDirectDraw2* dd = nullptr;
    if (c.through_object) {
        dd = create_dd();
        ASSERT_NE(dd, nullptr);
    }
    // Injected only after the DirectDraw object exists, and under the name of the route this case
    // takes, so that it strikes the call under test.
    if (c.fault)
        w32test::inject_fault(c.through_object ? "IDirectDraw2::CreateClipper" : "DirectDrawCreateClipper");
    int marker = 0; // an out pointer the call must clear, and an outer object it must refuse
    // Only an address and no real object: the call has to refuse it without calling through it.
    IUnknown* outer = reinterpret_cast<IUnknown*>(&marker);
    IDirectDrawClipper* clipper = reinterpret_cast<IDirectDrawClipper*>(&marker);
    LPDIRECTDRAWCLIPPER* out = c.null_out ? nullptr : &clipper;
    HRESULT hr = c.through_object ? dd->CreateClipper(c.flags, out, c.outer ? outer : nullptr)
                                  : DirectDrawCreateClipper(c.flags, out, c.outer ? outer : nullptr);
    EXPECT_EQ(hr, c.expected);
    if (!c.null_out) {
        if (hr == DD_OK) {
            ASSERT_NE(clipper, nullptr);
            // The caller holds the only reference, so one release must reach 0.
            EXPECT_EQ(clipper->Release(), 0u);
        } else {
            // Failure must overwrite the marker's address, or a caller could take it for a
            // clipper.
            EXPECT_EQ(clipper, nullptr);
        }
    }
    if (dd) {
        // Reaching 0 shows that the clipper, made and released or refused, left no reference on
        // its maker.
        EXPECT_EQ(dd->Release(), 0u);
    }
}

INSTANTIATE_TEST_SUITE_P(Cases, ClipperCreate, testing::Values(
    ClipperCreateCase { "plain", false, 0, false, false, false, DD_OK },
    ClipperCreateCase { "no_out_pointer", false, 0, false, true, false, DDERR_INVALIDPARAMS },
    ClipperCreateCase { "aggregation", false, 0, true, false, false, CLASS_E_NOAGGREGATION },
    ClipperCreateCase { "flags", false, 1, false, false, false, DDERR_INVALIDPARAMS },
    ClipperCreateCase { "fault", false, 0, false, false, true, DDERR_OUTOFMEMORY },
    ClipperCreateCase { "object_plain", true, 0, false, false, false, DD_OK },
    ClipperCreateCase { "object_no_out_pointer", true, 0, false, true, false, DDERR_INVALIDPARAMS },
    ClipperCreateCase { "object_aggregation", true, 0, true, false, false, CLASS_E_NOAGGREGATION },
    ClipperCreateCase { "object_flags", true, 1, false, false, false, DDERR_INVALIDPARAMS },
    ClipperCreateCase { "object_fault", true, 0, false, false, true, DDERR_OUTOFMEMORY }),
    [](const auto& row) { return std::string(row.param.name); });

class Clippers : public Platform {
protected:
    void SetUp() override
    {
        Platform::SetUp();
        ASSERT_EQ(DirectDrawCreateClipper(0, &m_clipper, nullptr), DD_OK);
    }
    void TearDown() override
    {
        m_clipper->Release();
        Platform::TearDown();
    }
    IDirectDrawClipper* m_clipper = nullptr;
};

TEST_F(Clippers, AClipListComesBackCutToTheRectangleAskedFor)
{
    DWORD size = 0;
    // A new clipper has no list, which is an error and not an empty list.
    EXPECT_EQ(m_clipper->GetClipList(nullptr, nullptr, &size), DDERR_NOCLIPLIST);
    Region region = region_of({ { 0, 0, 10, 10 }, { 20, 0, 30, 10 } });
    ASSERT_EQ(m_clipper->SetClipList(reinterpret_cast<RGNDATA*>(&region), 0), DD_OK);

    // Cuts the two squares to { 5, 0, 10, 5 } and { 20, 0, 25, 5 }, so the bounds run from 5 to 25
    // across the gap.
    RECT within { 5, 0, 25, 5 };
    ASSERT_EQ(m_clipper->GetClipList(&within, nullptr, &size), DD_OK);
    EXPECT_EQ(size, sizeof(RGNDATAHEADER) + 2 * sizeof(RECT));
    Region got {};
    // Room for the header but for no rectangle. It is a separate variable so that size keeps the
    // full amount for the call after it.
    DWORD small = sizeof(RGNDATAHEADER);
    EXPECT_EQ(m_clipper->GetClipList(&within, reinterpret_cast<RGNDATA*>(&got), &small), DDERR_REGIONTOOSMALL);
    ASSERT_EQ(m_clipper->GetClipList(&within, reinterpret_cast<RGNDATA*>(&got), &size), DD_OK);
    ASSERT_EQ(got.header.nCount, 2u);
    EXPECT_EQ(got.rects[0].left, 5);
    EXPECT_EQ(got.rects[0].right, 10);
    EXPECT_EQ(got.rects[1].right, 25);
    EXPECT_EQ(got.rects[1].bottom, 5);
    EXPECT_EQ(got.header.rcBound.left, 5);
    EXPECT_EQ(got.header.rcBound.right, 25);

    // Left 10 lies beyond right 0, so the rectangle is inverted.
    Region bad = region_of({ { 10, 0, 0, 10 } });
    EXPECT_EQ(m_clipper->SetClipList(reinterpret_cast<RGNDATA*>(&bad), 0), DDERR_INVALIDCLIPLIST);
    // A good list again with just the header size spoiled; the call after it has a good list but a
    // non-zero flag.
    bad = region;
    bad.header.dwSize = 0;
    EXPECT_EQ(m_clipper->SetClipList(reinterpret_cast<RGNDATA*>(&bad), 0), DDERR_INVALIDCLIPLIST);
    EXPECT_EQ(m_clipper->SetClipList(reinterpret_cast<RGNDATA*>(&region), 1), DDERR_INVALIDPARAMS);
}

TEST_F(Clippers, AWindowTakesOverFromTheList)
{
    HWND hwnd = create_window(40, 30, 100, 50);
    // A value that is no window's handle, then a real window with a flag set: both are refused and
    // leave the clipper without a window.
    EXPECT_EQ(m_clipper->SetHWnd(0, reinterpret_cast<HWND>(0x12345)), DDERR_INVALIDPARAMS);
    EXPECT_EQ(m_clipper->SetHWnd(1, hwnd), DDERR_INVALIDPARAMS);
    ASSERT_EQ(m_clipper->SetHWnd(0, hwnd), DD_OK);
    HWND got = nullptr;
    ASSERT_EQ(m_clipper->GetHWnd(&got), DD_OK);
    EXPECT_EQ(got, hwnd);

    Region region = region_of({ { 0, 0, 1, 1 } });
    // While a window is set a list cannot replace it, even a valid one.
    EXPECT_EQ(m_clipper->SetClipList(reinterpret_cast<RGNDATA*>(&region), 0), DDERR_CLIPPERISUSINGHWND);
    Region list {};
    DWORD size = sizeof list;
    ASSERT_EQ(m_clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(&list), &size), DD_OK);
    ASSERT_EQ(list.header.nCount, 1u);
    EXPECT_EQ(list.rects[0].left, 40) << "screen coordinates of the client area";
    EXPECT_EQ(list.rects[0].top, 30);
    // Left 40 plus the width of 100.
    EXPECT_EQ(list.rects[0].right, 140);

    // Asking also resets the answer: setting the window counts as a change, a second question
    // finds none, and moving the window by 10 pixels counts again.
    BOOL changed = FALSE;
    ASSERT_EQ(m_clipper->IsClipListChanged(&changed), DD_OK);
    EXPECT_TRUE(changed);
    ASSERT_EQ(m_clipper->IsClipListChanged(&changed), DD_OK);
    EXPECT_FALSE(changed);
    MoveWindow(hwnd, 50, 30, 100, 50, TRUE);
    ASSERT_EQ(m_clipper->IsClipListChanged(&changed), DD_OK);
    EXPECT_TRUE(changed);

    DestroyWindow(hwnd);
    // The size goes in as the buffer's room and comes out as the bytes used, so it is set again
    // before the second call.
    size = sizeof list;
    ASSERT_EQ(m_clipper->GetClipList(nullptr, reinterpret_cast<RGNDATA*>(&list), &size), DD_OK);
    // The call still succeeds after the window is destroyed, so callers must expect a list with no
    // rectangles.
    EXPECT_EQ(list.header.nCount, 0u) << "nothing of a window that is gone shows";
}

}
