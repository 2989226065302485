// GDI objects: handles that are not (or no longer) objects, selection rules, deletion, the
// records GetObjectA fills, stock objects and the leak report.
#include "gdi32/gdi_internal.h"
#include "gdi32/gdi_test_util.h"

#include "runtime/rt.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

class GdiObjects : public testing::Test {
protected:
    // Each test gets a reset platform before its body runs. The leak counts, the numbers in the
    // leak report and the exact quota depend on that.
    test::CleanPlatform platform;
};

// A handle of every kind that was valid once and has been deleted.
struct StaleHandles {
    HDC dc;
    HBITMAP bitmap;
    HBRUSH brush;

    StaleHandles()
    {
        dc = CreateCompatibleDC(nullptr);
        DeleteDC(dc);
        bitmap = test::create_dib(px::Format::Xrgb8888, 4, 4);
        DeleteObject(bitmap);
        brush = CreateSolidBrush(RGB(1, 2, 3));
        DeleteObject(brush);
    }
};

TEST_F(GdiObjects, NullAndStaleHandlesFailAsDocumented)
{
    StaleHandles stale;
    // Made after the stale handles, so the rows also show that a new DC does not bring an old DC
    // handle back to life.
    HDC live = CreateCompatibleDC(nullptr);
    HBRUSH foreign = reinterpret_cast<HBRUSH>(uintptr_t { 0x12345 }); // no handle of ours
    // A valid brush for the rows with a null rectangle, so that the rectangle is the only wrong
    // argument and the error can be traced to it.
    HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    RECT r { 0, 0, 1, 1 };
    SIZE size;
    BITMAP bm;

    // Results are widened to 64 bits so that handles, BOOLs, counts and colours fit one table. The
    // failure value differs by call: 0 for most, but CLR_INVALID for GetPixel and GDI_ERROR for
    // SetTextAlign.
    struct Row {
        const char* name;
        // The lambdas hold references to the locals above, so they may only run inside this test.
        std::function<uint64_t()> call;
        uint64_t failure;
        DWORD error;
    };
    const Row rows[] = {
        { "SelectObject null dc", [&] { return uint64_t(uintptr_t(SelectObject(nullptr, GetStockObject(BLACK_BRUSH)))); }, 0, ERROR_INVALID_HANDLE },
        { "SelectObject stale dc", [&] { return uint64_t(uintptr_t(SelectObject(stale.dc, GetStockObject(BLACK_BRUSH)))); }, 0, ERROR_INVALID_HANDLE },
        { "SelectObject stale bitmap", [&] { return uint64_t(uintptr_t(SelectObject(live, stale.bitmap))); }, 0, ERROR_INVALID_HANDLE },
        { "SelectObject null object", [&] { return uint64_t(uintptr_t(SelectObject(live, nullptr))); }, 0, ERROR_INVALID_HANDLE },
        { "DeleteObject null", [&] { return uint64_t(DeleteObject(nullptr)); }, FALSE, ERROR_INVALID_HANDLE },
        { "DeleteObject stale", [&] { return uint64_t(DeleteObject(stale.brush)); }, FALSE, ERROR_INVALID_HANDLE },
        { "DeleteObject foreign", [&] { return uint64_t(DeleteObject(foreign)); }, FALSE, ERROR_INVALID_HANDLE },
        { "DeleteObject of a dc", [&] { return uint64_t(DeleteObject(live)); }, FALSE, ERROR_INVALID_HANDLE },
        { "DeleteDC stale", [&] { return uint64_t(DeleteDC(stale.dc)); }, FALSE, ERROR_INVALID_HANDLE },
        { "DeleteDC null", [&] { return uint64_t(DeleteDC(nullptr)); }, FALSE, ERROR_INVALID_HANDLE },
        { "GetObjectA stale", [&] { return uint64_t(GetObjectA(stale.bitmap, sizeof bm, &bm)); }, 0, ERROR_INVALID_HANDLE },
        { "GetObjectType null", [&] { return uint64_t(GetObjectType(nullptr)); }, 0, ERROR_INVALID_HANDLE },
        { "CreateCompatibleDC stale", [&] { return uint64_t(uintptr_t(CreateCompatibleDC(stale.dc))); }, 0, ERROR_INVALID_HANDLE },
        { "CreateCompatibleBitmap null", [&] { return uint64_t(uintptr_t(CreateCompatibleBitmap(nullptr, 4, 4))); }, 0, ERROR_INVALID_HANDLE },
        { "GetPixel stale", [&] { return uint64_t(GetPixel(stale.dc, 0, 0)); }, CLR_INVALID, ERROR_INVALID_HANDLE },
        { "SetPixel null", [&] { return uint64_t(SetPixel(nullptr, 0, 0, 0)); }, 0xFFFFFFFF, ERROR_INVALID_HANDLE },
        { "BitBlt stale source", [&] { return uint64_t(BitBlt(live, 0, 0, 1, 1, stale.dc, 0, 0, SRCCOPY)); }, FALSE, ERROR_INVALID_HANDLE },
        { "SetTextColor stale", [&] { return uint64_t(SetTextColor(stale.dc, 0)); }, CLR_INVALID, ERROR_INVALID_HANDLE },
        { "SetBkMode stale", [&] { return uint64_t(SetBkMode(stale.dc, OPAQUE)); }, 0, ERROR_INVALID_HANDLE },
        { "SetTextAlign stale", [&] { return uint64_t(SetTextAlign(stale.dc, 0)); }, GDI_ERROR, ERROR_INVALID_HANDLE },
        { "FillRect stale brush", [&] { return uint64_t(FillRect(live, &r, stale.brush)); }, 0, ERROR_INVALID_HANDLE },
        { "FillRect null rect", [&] { return uint64_t(FillRect(live, nullptr, white)); }, 0, ERROR_INVALID_PARAMETER },
        { "FrameRect stale dc", [&] { return uint64_t(FrameRect(stale.dc, &r, white)); }, 0, ERROR_INVALID_HANDLE },
        { "FrameRect stale brush", [&] { return uint64_t(FrameRect(live, &r, stale.brush)); }, 0, ERROR_INVALID_HANDLE },
        { "FrameRect null rect", [&] { return uint64_t(FrameRect(live, nullptr, white)); }, 0, ERROR_INVALID_PARAMETER },
        { "DrawTextA null rect", [&] { return uint64_t(DrawTextA(live, "a", 1, nullptr, 0)); }, 0, ERROR_INVALID_PARAMETER },
        { "GetTextExtentPoint32A stale", [&] { return uint64_t(GetTextExtentPoint32A(stale.dc, "a", 1, &size)); }, FALSE, ERROR_INVALID_HANDLE },
        { "GetDeviceCaps null", [&] { return uint64_t(GetDeviceCaps(nullptr, HORZRES)); }, 0, ERROR_INVALID_HANDLE },
    };
    for (const Row& row : rows) {
        // The last error stays until someone sets it. Without this reset, a call that failed
        // silently would pass with the code left by the row before.
        SetLastError(0);
        EXPECT_EQ(row.call(), row.failure) << row.name;
        EXPECT_EQ(GetLastError(), row.error) << row.name;
    }
    DeleteDC(live);
}

TEST_F(GdiObjects, SelectedObjectsCannotBeDeleted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = test::create_dib(px::Format::Rgb565, 8, 8);
    HBRUSH brush = CreateSolidBrush(RGB(10, 20, 30));
    HPEN pen = CreatePen(PS_SOLID, 1, RGB(1, 1, 1));
    HFONT font = CreateFontA(-12, 0, 0, 0, FW_BOLD, 0, 0, 0, ANSI_CHARSET, 0, 0, 0, 0, "Arial");
    // SelectObject returns what was selected before. These four are kept because selecting them
    // again is what releases our objects further down.
    HGDIOBJ old_bitmap = SelectObject(dc, bitmap);
    HGDIOBJ old_brush = SelectObject(dc, brush);
    HGDIOBJ old_pen = SelectObject(dc, pen);
    HGDIOBJ old_font = SelectObject(dc, font);
    // A new DC starts with the stock white brush, black pen and system font, and with some bitmap
    // already in place.
    EXPECT_EQ(old_brush, GetStockObject(WHITE_BRUSH));
    EXPECT_EQ(old_pen, GetStockObject(BLACK_PEN));
    EXPECT_EQ(old_font, GetStockObject(SYSTEM_FONT));
    EXPECT_EQ(GetObjectType(old_bitmap), DWORD(OBJ_BITMAP));

    // The refusal must also leave the objects whole: they are handed back by SelectObject below
    // and only then deleted for good.
    for (HGDIOBJ object : { HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(font) })
        EXPECT_FALSE(DeleteObject(object));

    // A bitmap lives in one memory DC at a time.
    HDC other = CreateCompatibleDC(nullptr);
    // Null means the selection was refused, and the bitmap stays in the first DC, which returns it
    // below.
    EXPECT_EQ(SelectObject(other, bitmap), nullptr);
    DeleteDC(other);

    // Getting our own object back proves that neither the failed deletions nor the second DC
    // changed the selection.
    EXPECT_EQ(SelectObject(dc, old_bitmap), bitmap);
    EXPECT_EQ(SelectObject(dc, old_brush), brush);
    EXPECT_EQ(SelectObject(dc, old_pen), pen);
    EXPECT_EQ(SelectObject(dc, old_font), font);
    for (HGDIOBJ object : { HGDIOBJ(bitmap), HGDIOBJ(brush), HGDIOBJ(pen), HGDIOBJ(font) })
        EXPECT_TRUE(DeleteObject(object));
    EXPECT_TRUE(DeleteDC(dc));
}

TEST_F(GdiObjects, DeletingADcReleasesItsBitmap)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = test::create_dib(px::Format::Rgb888, 8, 8);
    SelectObject(dc, bitmap);
    // The bitmap is still selected here. Deleting it first would be refused, as the test above
    // shows; once its DC is gone nothing holds it and it can be deleted.
    EXPECT_TRUE(DeleteDC(dc));
    EXPECT_TRUE(DeleteObject(bitmap)); // as the sprite loader does, DC first
}

TEST_F(GdiObjects, StockObjectsArePermanent)
{
    const int stock[] = { WHITE_BRUSH, LTGRAY_BRUSH, GRAY_BRUSH, DKGRAY_BRUSH, BLACK_BRUSH, NULL_BRUSH,
                          WHITE_PEN, BLACK_PEN, NULL_PEN, SYSTEM_FONT, DEFAULT_GUI_FONT, ANSI_VAR_FONT };
    for (int index : stock) {
        HGDIOBJ object = GetStockObject(index);
        ASSERT_NE(object, nullptr) << index;
        // Deleting a stock object reports success and does nothing: the next lines get the same
        // handle again, and it still has a type.
        EXPECT_TRUE(DeleteObject(object)) << index;
        EXPECT_EQ(GetStockObject(index), object) << index;
        EXPECT_NE(GetObjectType(object), 0u) << index;
    }
    w32test::reset_platform();
    EXPECT_EQ(GetObjectType(GetStockObject(GRAY_BRUSH)), DWORD(OBJ_BRUSH)); // and survive a reset
    // Stock objects outlive the reset but are not counted as leaks.
    EXPECT_EQ(rt::report_leaks(), 0);
}

TEST_F(GdiObjects, GetObjectFillsEachRecord)
{
    LOGBRUSH lb {};
    // GetObjectA returns the number of bytes it filled in, so comparing with the size of the
    // record checks success and the kind of record at once.
    EXPECT_EQ(GetObjectA(GetStockObject(LTGRAY_BRUSH), sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbStyle, UINT(BS_SOLID));
    EXPECT_EQ(lb.lbColor, RGB(192, 192, 192));
    // The same record is used again; its style was BS_SOLID a moment ago, so BS_NULL can only come
    // from this call.
    EXPECT_EQ(GetObjectA(GetStockObject(NULL_BRUSH), sizeof lb, &lb), int(sizeof lb));
    EXPECT_EQ(lb.lbStyle, UINT(BS_NULL));

    HPEN pen = CreatePen(PS_SOLID, 3, RGB(9, 8, 7));
    LOGPEN lp {};
    // A null buffer asks how large the record is, and nothing is written.
    EXPECT_EQ(GetObjectA(pen, 0, nullptr), int(sizeof lp));
    EXPECT_EQ(GetObjectA(pen, sizeof lp, &lp), int(sizeof lp));
    EXPECT_EQ(lp.lopnWidth.x, 3);
    EXPECT_EQ(lp.lopnColor, RGB(9, 8, 7));
    // One byte too few gives 0, not a record cut short.
    EXPECT_EQ(GetObjectA(pen, sizeof lp - 1, &lp), 0);
    DeleteObject(pen);

    // Zeroed first, so the bytes behind the face name are known and memcmp can compare the whole
    // record, the unused end of the name included.
    LOGFONTA asked {};
    asked.lfHeight = -13;
    asked.lfWeight = FW_BOLD;
    std::strcpy(asked.lfFaceName, "MS Sans Serif");
    HFONT font = CreateFontIndirectA(&asked);
    LOGFONTA got {};
    EXPECT_EQ(GetObjectA(font, sizeof got, &got), int(sizeof got));
    EXPECT_EQ(std::memcmp(&got, &asked, sizeof got), 0);
    DeleteObject(font);

    // Device-dependent bitmaps count rows in words and show no memory.
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP mono = CreateCompatibleBitmap(dc, 17, 3); // the DC holds the 1x1 monochrome bitmap
    BITMAP bm {};
    // The size offered is that of a DIBSECTION, but the answer is that of a BITMAP: a bitmap from
    // CreateCompatibleBitmap has only this part to give.
    EXPECT_EQ(GetObjectA(mono, sizeof(DIBSECTION), &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 1);
    // 17 pixels of one bit need 3 bytes, and rounding up to 16-bit words makes 4.
    EXPECT_EQ(bm.bmWidthBytes, 4);
    EXPECT_EQ(bm.bmBits, nullptr);
    DeleteObject(mono);
    DeleteDC(dc);
}

TEST_F(GdiObjects, TheLeakReportListsWhatWasNotDeleted)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HBITMAP bitmap = test::create_dib(px::Format::Index8, 5, 3);
    SelectObject(dc, bitmap);
    // Created and deleted at once, so that the report can be searched for a brush that must not be
    // in it.
    HBRUSH brush = CreateSolidBrush(RGB(0, 0, 0));
    DeleteObject(brush);

    // The report goes to stderr. The capture has to begin before report_leaks and be collected
    // before the checks, so that their own messages are not swallowed.
    testing::internal::CaptureStderr();
    int leaks = rt::report_leaks();
    std::string report = testing::internal::GetCapturedStderr();
    // A bitmap selected into a DC counts by itself, so the two make two leaks. Both carry the
    // number 1 because each kind is numbered separately.
    EXPECT_EQ(leaks, 2);
    EXPECT_NE(report.find("w32: leak: dc#1"), std::string::npos) << report;
    EXPECT_NE(report.find("w32: leak: bitmap#1"), std::string::npos) << report;
    EXPECT_NE(report.find("5x3 8 bits DIB section"), std::string::npos) << report;
    EXPECT_EQ(report.find("brush"), std::string::npos) << report;

    w32test::reset_platform(); // frees them
    EXPECT_EQ(rt::report_leaks(), 0);
    // The reset ends the objects themselves, so a handle kept from before no longer names
    // anything.
    EXPECT_EQ(GetObjectType(dc), 0u);
}

TEST_F(GdiObjects, CanvasDcsBelongToTheirOwner)
{
    std::vector<uint8_t> memory(16 * 4, 0);
    // Four pixels of four bytes give the pitch of 16, and four rows of that the 64 bytes of
    // memory.
    px::Canvas canvas { memory.data(), 16, 4, 4, px::Format::Xrgb8888, nullptr };
    HDC dc = gdi::create_canvas_dc(&canvas, { 1, 1 }, {}, gdi::CanvasOwner::Surface);
    ASSERT_NE(dc, nullptr);
    // The DC works on the caller's canvas itself and not on a copy, so canvas and memory must live
    // until delete_canvas_dc.
    EXPECT_EQ(gdi::canvas_of_dc(dc), &canvas);
    EXPECT_EQ(GetObjectType(dc), DWORD(OBJ_DC));
    EXPECT_FALSE(DeleteDC(dc)); // only its owner ends it
    HBITMAP bitmap = test::create_dib(px::Format::Xrgb8888, 1, 1);
    // The DC is bound to its canvas, so no bitmap can be selected into it.
    EXPECT_EQ(SelectObject(dc, bitmap), nullptr);
    DeleteObject(bitmap);
    // The width reported is that of the canvas, 4, and not that of the desktop.
    EXPECT_EQ(GetDeviceCaps(dc, HORZRES), 4);
    EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
    EXPECT_EQ(GetDeviceCaps(dc, LOGPIXELSY), 96);
    EXPECT_TRUE(gdi::delete_canvas_dc(dc));
    // The second call finds nothing to end and says so, and the handle no longer leads to a
    // canvas.
    EXPECT_FALSE(gdi::delete_canvas_dc(dc));
    EXPECT_EQ(gdi::canvas_of_dc(dc), nullptr);
}

TEST_F(GdiObjects, CreationFaultsFailAsOutOfMemory)
{
    struct Row { const char* name; std::function<void*()> create; };
    const Row rows[] = {
        { "CreateCompatibleDC", [] { return static_cast<void*>(CreateCompatibleDC(nullptr)); } },
        { "CreateSolidBrush", [] { return static_cast<void*>(CreateSolidBrush(0)); } },
        { "CreatePen", [] { return static_cast<void*>(CreatePen(PS_SOLID, 1, 0)); } },
        { "CreateFontA", [] { return static_cast<void*>(CreateFontA(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, nullptr)); } },
        { "CreateDIBSection", [] { return static_cast<void*>(test::create_dib(px::Format::Rgb565, 2, 2)); } },
    };
    for (const Row& row : rows) {
        // The name is the key of the fault and has to match the function that the row calls. The
        // DIB section row reaches CreateDIBSection through create_dib.
        w32test::inject_fault(row.name, 1);
        SetLastError(0);
        EXPECT_EQ(row.create(), nullptr) << row.name;
        EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY)) << row.name;
    }
    // A creation that fails must not leave a half-made object behind in the tables.
    EXPECT_EQ(rt::report_leaks(), 0);
}

TEST_F(GdiObjects, CreationStopsAtTheObjectQuota)
{
    std::vector<HBRUSH> brushes;
    for (;;) {
        HBRUSH brush = CreateSolidBrush(RGB(1, 1, 1));
        if (!brush)
            break;
        brushes.push_back(brush);
        // Ends the loop on a platform that never refuses, which would otherwise run until memory
        // is gone.
        ASSERT_LE(brushes.size(), 10000u);
    }
    EXPECT_EQ(brushes.size(), 10000u);
    // Read before any further GDI call, while the error of the refused brush is still the last
    // one.
    EXPECT_EQ(GetLastError(), DWORD(ERROR_NOT_ENOUGH_MEMORY));
    // The quota covers all kinds together: 10000 brushes leave no room for a DC, and one deleted
    // brush makes room for it. The other brushes are left for the next platform reset.
    EXPECT_EQ(CreateCompatibleDC(nullptr), nullptr);
    EXPECT_TRUE(DeleteObject(brushes.back()));
    HDC dc = CreateCompatibleDC(nullptr);
    EXPECT_NE(dc, nullptr);
    EXPECT_EQ(GetObjectType(brushes.front()), DWORD(OBJ_BRUSH)); // every handle still names its own
}

}
