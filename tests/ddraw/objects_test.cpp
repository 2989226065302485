// Reference counts, QueryInterface, released interfaces and the leak report.
#include "dd_helpers.h"

namespace {

using ddtest::Platform;

// Checks the lifetime rules of the DirectDraw objects: counts per interface, what a release takes
// with it, and how calls through released pointers are answered. Outcomes are read from the values
// AddRef and Release return, from rt::strict_violations(), and from the text of leak_report().
// Deliberate misuse runs with stderr captured, because each such call is reported there. Expected
// texts use names such as surface#1, so they rely on numbering that starts at 1 on the fresh
// platform each test gets.
class Objects : public Platform {};

TEST_F(Objects, EachInterfaceCountsAndTheObjectGoesWithTheLast)
{
    LPDIRECTDRAW dd1 = nullptr;
    ASSERT_EQ(DirectDrawCreate(nullptr, &dd1, nullptr), DD_OK);
    EXPECT_EQ(dd1->AddRef(), 2u);
    IDirectDraw2* dd2 = nullptr;
    ASSERT_EQ(dd1->QueryInterface(IID_IDirectDraw2, reinterpret_cast<void**>(&dd2)), DD_OK);
    EXPECT_EQ(dd2->AddRef(), 2u); // IDirectDraw2 counts on its own
    // Returns 1, so the count was still 2: neither QueryInterface nor the AddRef on dd2 changed
    // the count of IDirectDraw.
    EXPECT_EQ(dd1->Release(), 1u);
    EXPECT_EQ(dd1->Release(), 0u);
    EXPECT_NE(leak_report(), "") << "IDirectDraw2 still holds the object";
    // The object must keep working through IDirectDraw2 after its first interface has gone.
    EXPECT_EQ(dd2->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    EXPECT_EQ(dd2->Release(), 1u);
    EXPECT_EQ(dd2->Release(), 0u);
    EXPECT_EQ(leak_report(), "");
    EXPECT_EQ(rt::strict_violations(), 0);
}

TEST_F(Objects, QueryInterfaceKeepsOneIdentityAndRefusesOthers)
{
    IDirectDraw2* dd = create_dd();
    ASSERT_NE(dd, nullptr);
    void* unknown = nullptr;
    void* first = nullptr;
    ASSERT_EQ(dd->QueryInterface(IID_IUnknown, &unknown), DD_OK);
    ASSERT_EQ(dd->QueryInterface(IID_IDirectDraw, &first), DD_OK);
    // COM identifies an object by its IUnknown pointer, so that pointer has to be stable. Here it
    // is the IDirectDraw interface.
    EXPECT_EQ(unknown, first);

    // Starts non-null so that the check below proves a refused query clears the out pointer.
    void* other = &unknown;
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDrawSurface, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // The request that follows is a valid one, so only the injected fault can make it fail; the
    // out pointer must be cleared all the same.
    w32test::inject_fault("IDirectDraw2::QueryInterface");
    other = &unknown;
    EXPECT_EQ(dd->QueryInterface(IID_IDirectDraw2, &other), E_NOINTERFACE);
    EXPECT_EQ(other, nullptr);

    // Each successful query added a reference that would keep the object alive after dd is
    // released.
    static_cast<IUnknown*>(unknown)->Release();
    static_cast<IUnknown*>(first)->Release();
    EXPECT_EQ(dd->Release(), 0u);
}

TEST_F(Objects, CallsThroughReleasedInterfacesAreCaughtNotFollowed)
{
    IDirectDraw2* dd = create_dd();
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* surface = create_surface(dd, ddtest::offscreen_desc(8, 8));
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);

    // Up to here everything is released once and in order, so the violation count must still be
    // zero.
    EXPECT_EQ(surface->Release(), 0u);
    EXPECT_EQ(clipper->Release(), 0u);
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_EQ(rt::strict_violations(), 0);

    testing::internal::CaptureStderr();
    // A late Release answers 0 and must not take the count below zero.
    EXPECT_EQ(surface->Release(), 0u);
    EXPECT_EQ(surface->IsLost(), DDERR_INVALIDOBJECT);
    EXPECT_EQ(ddtest::fill(surface, nullptr, 0), DDERR_INVALIDOBJECT);
    EXPECT_EQ(clipper->SetHWnd(0, nullptr), DDERR_INVALIDOBJECT);
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DDERR_INVALIDOBJECT);
    std::string errors = testing::internal::GetCapturedStderr();
    // One for each call since the capture began: three on the surface, counting the Blt inside
    // fill(), one on the clipper and two on the DirectDraw object.
    EXPECT_EQ(rt::strict_violations(), 6);
    EXPECT_NE(errors.find("IDirectDrawSurface::Release through a released interface of surface#1"), std::string::npos)
        << errors;
    EXPECT_EQ(leak_report(), "");
}

TEST_F(Objects, ReleasedObjectsBeyondTheZombieLimitAreFreed)
{
    // Many short-lived objects must not make the run grow: only the newest are kept to catch
    // late calls, and those still are.
    IDirectDraw2* dd = create_dd();
    IDirectDrawClipper* last = nullptr;
    for (int i = 0; i < 5000; ++i) {
        ASSERT_EQ(dd->CreateClipper(0, &last, nullptr), DD_OK);
        last->Release();
    }
    testing::internal::CaptureStderr();
    // The last clipper is the newest released object, so it is among those still kept. The
    // released interface is detected although the argument is null too.
    EXPECT_EQ(last->GetHWnd(nullptr), DDERR_INVALIDOBJECT);
    testing::internal::GetCapturedStderr();
    dd->Release();
}

TEST_F(Objects, ReleasingManySurfacesInAnyOrderKeepsTheRestIntact)
{
    // Releases from both ends and the middle move the survivors about in their owner's list;
    // each of those must still be found when the owner goes and loses them.
    IDirectDraw2* dd = create_dd();
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    constexpr size_t count = 100000;
    std::vector<IDirectDrawSurface*> surfaces(count);
    for (IDirectDrawSurface*& surface : surfaces) {
        DDSURFACEDESC desc = ddtest::offscreen_desc(1, 1);
        ASSERT_EQ(dd->CreateSurface(&desc, &surface, nullptr), DD_OK);
    }
    std::vector<IDirectDrawSurface*> kept;
    // Pairs one index from each end: 0 with 99999, 1 with 99998, and finally 49999 with 50000. As
    // count is even, each index comes up exactly once.
    for (size_t i = 0; i < count / 2; ++i)
        for (size_t index : { i, count - 1 - i }) {
            // Keeps the multiples of 997, from 0 to 99700, which leaves 101 survivors spread over
            // the whole range.
            if (index % 997 == 0)
                kept.push_back(surfaces[index]);
            else
                ASSERT_EQ(surfaces[index]->Release(), 0u) << index;
        }
    for (IDirectDrawSurface* surface : kept)
        EXPECT_EQ(surface->IsLost(), DD_OK);

    // Surfaces do not hold their DirectDraw object, so it goes at once although the kept ones are
    // still alive.
    EXPECT_EQ(dd->Release(), 0u);
    for (IDirectDrawSurface* surface : kept) {
        EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
        // A lost surface is still a live object: it takes its one proper Release without counting
        // as a violation.
        EXPECT_EQ(surface->Release(), 0u);
    }
    EXPECT_EQ(rt::strict_violations(), 0);
    EXPECT_EQ(leak_report(), "");
}

TEST_F(Objects, ASurfaceHoldsItsClipperUntilItGoes)
{
    IDirectDraw2* dd = create_dd();
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* primary = create_surface(dd, ddtest::primary_desc());
    IDirectDrawClipper* clipper = nullptr;
    ASSERT_EQ(dd->CreateClipper(0, &clipper, nullptr), DD_OK);
    // Attaching takes a reference of the surface's own, which brings the clipper's count to 2.
    ASSERT_EQ(primary->SetClipper(clipper), DD_OK);
    EXPECT_EQ(clipper->Release(), 1u); // the primary's reference remains

    // The program gave its reference back: one more Release is a double release, even
    // though the count has not reached zero.
    testing::internal::CaptureStderr();
    // The answer stays 1 because the call is refused: the remaining reference belongs to the
    // primary and must not be taken from it.
    EXPECT_EQ(clipper->Release(), 1u);
    testing::internal::GetCapturedStderr();
    EXPECT_EQ(rt::strict_violations(), 1);

    // Drops the primary's reference to the clipper as well, which the empty leak report below
    // confirms.
    EXPECT_EQ(primary->Release(), 0u);
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_EQ(leak_report(), "");
}

TEST_F(Objects, LeaksShowWithTheirInterfaceAndCount)
{
    IDirectDraw2* dd = create_dd();
    ASSERT_EQ(dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL), DD_OK);
    IDirectDrawSurface* surface = create_surface(dd, ddtest::offscreen_desc(4, 4));
    IDirectDrawClipper* clipper = nullptr;
    // Created without a DirectDraw object, so it does not depend on dd.
    ASSERT_EQ(DirectDrawCreateClipper(0, &clipper, nullptr), DD_OK);
    surface->AddRef();

    std::string report = leak_report();
    EXPECT_NE(report.find("w32: leak: directdraw#1 IDirectDraw2 refcount 1\n"), std::string::npos) << report;
    // The newline in the searched text makes the count exact; without it a count such as 20 would
    // match as well.
    EXPECT_NE(report.find("w32: leak: surface#1 IDirectDrawSurface refcount 2\n"), std::string::npos) << report;
    EXPECT_NE(report.find("w32: leak: clipper#1 IDirectDrawClipper refcount 1\n"), std::string::npos) << report;

    // Surfaces outlive their DirectDraw object as lost objects, and still show until released.
    dd->Release();
    EXPECT_EQ(surface->IsLost(), DDERR_SURFACELOST);
    report = leak_report();
    EXPECT_EQ(report.find("directdraw#1"), std::string::npos) << report;
    EXPECT_NE(report.find("w32: leak: surface#1"), std::string::npos) << report;
}

TEST_F(Objects, TheTraceNamesObjectsAndInterfaces)
{
    // Capture has to start before create_dd(), because the first three expected lines come from
    // inside that helper.
    w32test::capture_trace(true);
    IDirectDraw2* dd = create_dd();
    dd->SetCooperativeLevel(nullptr, DDSCL_NORMAL);
    DDSURFACEDESC desc = ddtest::offscreen_desc(16, 8);
    IDirectDrawSurface* surface = nullptr;
    dd->CreateSurface(&desc, &surface, nullptr);
    ddtest::fill(surface, nullptr, 0x1F);
    // Copies the surface onto itself, so the trace must give source and destination the same name.
    surface->BltFast(0, 0, surface, nullptr, 0);
    surface->Release();
    dd->Release();
    w32test::capture_trace(false);

    std::vector<std::string> lines = w32test::trace_lines();
    // Stops the test here if lines are missing, since indices 0 to 8 are read below.
    ASSERT_GE(lines.size(), 9u);
    EXPECT_EQ(lines[0], "DirectDrawCreate(NULL,&,NULL) = DD_OK");
    EXPECT_EQ(lines[1], "IDirectDraw::QueryInterface(directdraw#1,{B3A6F3E0-2B43-11CF-A2DE-00AA00B93356},&) = DD_OK");
    // The count of 0 is that of IDirectDraw alone; the object lives on through IDirectDraw2 and
    // keeps its number.
    EXPECT_EQ(lines[2], "IDirectDraw::Release(directdraw#1) = 0");
    EXPECT_EQ(lines[3], "IDirectDraw2::SetCooperativeLevel(directdraw#1,NULL,0x8) = DD_OK");
    // The size is computed because the structure holds a pointer and so varies with the target.
    // Flags 0x7 are caps 0x1, height 0x2 and width 0x4 together; caps 0x40 is
    // DDSCAPS_OFFSCREENPLAIN.
    EXPECT_EQ(lines[4], "IDirectDraw2::CreateSurface(directdraw#1,{size=" + std::to_string(sizeof(DDSURFACEDESC))
                  + ",flags=0x7,caps=0x40,width=16,height=8},&,NULL) = DD_OK");
    // The flags 0x1000400 are DDBLT_WAIT, 0x1000000, with DDBLT_COLORFILL, 0x400, as fill() passes
    // them.
    EXPECT_EQ(lines[5], "IDirectDrawSurface::Blt(surface#1,NULL,NULL,NULL,0x1000400,{size="
                  + std::to_string(sizeof(DDBLTFX)) + ",fill=0x1f}) = DD_OK");
    EXPECT_EQ(lines[6], "IDirectDrawSurface::BltFast(surface#1,0,0,surface#1,NULL,0x0) = DD_OK");
    EXPECT_EQ(lines[7], "IDirectDrawSurface::Release(surface#1) = 0");
    EXPECT_EQ(lines[8], "IDirectDraw2::Release(directdraw#1) = 0");
}

}
