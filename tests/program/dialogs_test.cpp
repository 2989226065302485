// The device chooser and the display-mode chooser, run modally as the menu runs them. A probe
// dialog procedure passes every message on to the program's and records what the list held
// after WM_INITDIALOG, how each command was answered and which item data was deleted; it
// posts the commands a user would give, so no input script is needed.
#include "program_fixture.h"

#include "dialogs.h"
#include "resource.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>

namespace program_test {
namespace {

// The first four fields tell probe_proc what to run and must be set before the dialog opens. The
// rest is what it records, read by the tests after the dialog has closed.
struct Probe {
    DLGPROC inner = nullptr;
    bool combo = false;
    int list_id = 0;
    std::function<void(HWND)> after_init;

    // texts and data run in parallel: index i is the same list entry in both.
    std::vector<std::string> texts;
    std::vector<LRESULT> data;
    // Starts at -2 because CB_ERR and LB_ERR are -1, so "nothing selected" differs from "never
    // recorded".
    LRESULT selected = -2;
    std::vector<GUID> guids;                  // copies behind the combo box's item data, 0 for none
    std::vector<DDSURFACEDESC> modes;         // copies behind the list box's item data
    std::vector<std::pair<WPARAM, INT_PTR>> commands;
    // Item data as plain numbers, zeros included. The memory behind them may be gone, so they are
    // compared but not followed.
    std::vector<ULONG_PTR> deleted;
    std::vector<INT_PTR> delete_answers;
    INT_PTR init_answer = -1;
};

// A global because a dialog procedure has no argument for its own state: DialogBoxParamA's
// parameter arrives only with WM_INITDIALOG, and other messages can come earlier. It must be set
// whenever probe_proc can run.
Probe* s_probe = nullptr;

// Stands in for the program's procedure and returns its answer unchanged, so the dialog behaves as
// it would without the probe.
INT_PTR CALLBACK probe_proc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam)
{
    Probe& p = *s_probe;
    // Taken before the program's procedure sees the message, since handling it may free what the
    // item data points to.
    if (message == WM_DELETEITEM)
        p.deleted.push_back(reinterpret_cast<LPDELETEITEMSTRUCT>(lParam)->itemData);
    INT_PTR answer = p.inner(dialog, message, wParam, lParam);
    switch (message) {
    // The program's procedure has already run for this message, so the list is filled and its
    // preselection made.
    case WM_INITDIALOG: {
        p.init_answer = answer;
        HWND list = GetDlgItem(dialog, p.list_id);
        // The combo box and the list box answer the same questions under different message
        // numbers, so one loop serves both dialogs.
        UINT count = p.combo ? CB_GETCOUNT : LB_GETCOUNT;
        UINT text = p.combo ? CB_GETLBTEXT : LB_GETTEXT;
        UINT data = p.combo ? CB_GETITEMDATA : LB_GETITEMDATA;
        LRESULT n = SendMessageA(list, count, 0, 0);
        for (LRESULT i = 0; i < n; ++i) {
            char buffer[512] = {};
            SendMessageA(list, text, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(buffer));
            p.texts.push_back(buffer);
            LRESULT value = SendMessageA(list, data, static_cast<WPARAM>(i), 0);
            p.data.push_back(value);
            // The structures are copied now because the list's items are deleted before the tests
            // look at them. An entry without a GUID still adds an empty one, so guids stays in
            // step with data; modes skips such entries and is in step only when each one has data.
            if (p.combo)
                p.guids.push_back(value ? *reinterpret_cast<GUID*>(value) : GUID {});
            else if (value)
                p.modes.push_back(*reinterpret_cast<DDSURFACEDESC*>(value));
        }
        p.selected = SendMessageA(list, p.combo ? CB_GETCURSEL : LB_GETCURSEL, 0, 0);
        // Runs last, so entries it adds or selections it makes do not appear in what was recorded
        // above.
        if (p.after_init)
            p.after_init(dialog);
        break;
    }
    case WM_COMMAND:
        p.commands.push_back({ wParam, answer });
        break;
    case WM_DELETEITEM:
        p.delete_answers.push_back(answer);
        break;
    }
    return answer;
}

// Posted rather than sent: the command waits in the queue until WM_INITDIALOG has returned, and
// several posted in a row arrive in that order.
void post_command(HWND dialog, WORD id, WORD code = BN_CLICKED)
{
    PostMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code), 0);
}

// Uses the trace's own formatter, so the result can be compared directly with a traced argument.
std::string guid_text(const GUID& guid)
{
    std::string out;
    rt::format_arg(out, &guid);
    return out;
}

// Builds the text a list entry should have, such as 640x480x16x75 for width, height, bits per
// pixel and refresh rate. Four 32-bit numbers, three separators and the terminator need at most 44
// characters.
std::string mode_text(const DDSURFACEDESC& mode)
{
    char text[64];
    std::snprintf(text, sizeof text, "%ux%ux%ux%u", mode.dwWidth, mode.dwHeight, mode.ddpfPixelFormat.dwRGBBitCount,
                  mode.dwRefreshRate);
    return text;
}

// Base for the tests that open a dialog. A test sets m_probe.after_init, calls run, then reads
// m_probe. Since after_init posts the command that ends the dialog, a test that posts no IDOK
// would leave run waiting.
class DialogTest : public ProgramTest {
protected:
    void SetUp() override
    {
        ProgramTest::SetUp();
        // The dialogs need the main window as owner and a device to act on, so the program is
        // brought up before the probe is attached.
        start_windowed();
        s_probe = &m_probe;
    }
    void TearDown() override
    {
        s_probe = nullptr;
        ProgramTest::TearDown();
    }
    // Runs the dialog as WndProc does, from the main window, and returns DialogBoxParamA's result.
    INT_PTR run(int resource)
    {
        // Everything but after_init follows from the resource: IDD_DEVICE selects the combo box
        // and DeviceDlgProc, and any other value is taken as the mode dialog.
        m_probe.combo = resource == IDD_DEVICE;
        m_probe.inner = m_probe.combo ? DeviceDlgProc : ModeDlgProc;
        m_probe.list_id = m_probe.combo ? IDC_DEVICELIST : IDC_MODELIST;
        return DialogBoxParamA(g_hInstance, MAKEINTRESOURCE(resource), g_hWnd, probe_proc, 0);
    }
    // Every copy the list held is deleted exactly once; entries without one free nothing.
    void expect_each_copy_deleted_once()
    {
        // Counting by address catches both errors: a copy deleted twice has count 2 against 1, and
        // one not deleted is missing from the map. The held side was recorded at WM_INITDIALOG, so
        // this does not suit a test whose after_init adds entries.
        std::map<ULONG_PTR, int> deleted;
        for (ULONG_PTR value : m_probe.deleted)
            if (value)
                ++deleted[value];
        std::map<ULONG_PTR, int> held;
        for (LRESULT value : m_probe.data)
            if (value)
                ++held[static_cast<ULONG_PTR>(value)];
        EXPECT_EQ(deleted, held);
        for (INT_PTR answer : m_probe.delete_answers)
            EXPECT_EQ(answer, TRUE);
    }
    Probe m_probe;
};

// ---------------------------------------------------------------------------------------
// The device chooser.

const GUID k_zeta = { 0x2E7A0001u, 1, 2, { 3, 4, 5, 6, 7, 8, 9, 10 } };
// Differs from k_zeta in its first field and last byte, so an entry paired with the wrong GUID
// fails the comparison.
const GUID k_alpha = { 0xA1FA0002u, 1, 2, { 3, 4, 5, 6, 7, 8, 9, 11 } };
const GUID k_broken = { 0xB40CE003u, 1, 2, { 3, 4, 5, 6, 7, 8, 9, 12 } };

// Starts from the default machine's first device, so the modes and other settings stay usable and
// only identity and failure change. A null guid describes a device that has none.
rt::DeviceInfo device(const char* description, const GUID* guid, bool fails = false)
{
    rt::DeviceInfo info = rt::default_machine().devices[0];
    info.description = description;
    info.has_guid = guid != nullptr;
    info.guid = guid ? *guid : GUID {};
    info.fails_to_create = fails;
    return info;
}

class DeviceDialog : public DialogTest {
protected:
    rt::MachineConfig machine_config() override
    {
        rt::MachineConfig config = rt::default_machine();
        // Zeta comes before Alpha here, so a sorted list cannot be mistaken for one left in
        // enumeration order.
        config.devices = { device("Primary Display Driver", nullptr), device("Zeta Accelerator", &k_zeta),
                           device("Alpha Card", &k_alpha), device("Zz Broken Card", &k_broken, true) };
        return config;
    }
    // Selects the entry with this text, then presses OK.
    void choose(const std::string& text)
    {
        // The text is captured by value because the lambda runs later, inside run, when the
        // caller's temporary string is gone.
        m_probe.after_init = [text](HWND dialog) {
            // A start index of -1 searches the whole list from the top.
            LRESULT index = SendDlgItemMessageA(dialog, IDC_DEVICELIST, CB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                                reinterpret_cast<LPARAM>(text.c_str()));
            SendDlgItemMessageA(dialog, IDC_DEVICELIST, CB_SETCURSEL, static_cast<WPARAM>(index), 0);
            post_command(dialog, IDOK);
        };
    }
};

TEST_F(DeviceDialog, ListsDevicesInAlphabeticalOrderAndPreselectsTheSecond)
{
    // Cancel goes first: if it closed the dialog, OK would not be recorded and the count of two
    // commands below would fail.
    m_probe.after_init = [](HWND dialog) {
        post_command(dialog, IDCANCEL);
        post_command(dialog, IDOK);
    };
    TraceMark mark;
    EXPECT_EQ(run(IDD_DEVICE), 0);

    EXPECT_EQ(m_probe.init_answer, TRUE);
    EXPECT_EQ(m_probe.texts, (std::vector<std::string> { "Alpha Card", "Primary Display Driver", "Zeta Accelerator",
                                                         "Zz Broken Card" }));
    EXPECT_EQ(m_probe.selected, 1);
    ASSERT_EQ(m_probe.guids.size(), 4u);
    EXPECT_TRUE(m_probe.guids[0] == k_alpha);
    // Checks the item data itself, since the recorded GUID is empty both for no GUID and for a
    // GUID of zeros.
    EXPECT_EQ(m_probe.data[1], 0) << "the primary display driver has no GUID";
    EXPECT_TRUE(m_probe.guids[2] == k_zeta);
    EXPECT_TRUE(m_probe.guids[3] == k_broken);
    EXPECT_EQ(mark.count("DirectDrawEnumerateA"), 1);
    // OK without a further choice takes the preselected entry, the primary display driver.
    std::vector<Call> create = mark.calls("DirectDrawCreate");
    // The mark was set after the fixture had created its own device, so this one call comes from
    // the dialog.
    ASSERT_EQ(create.size(), 1u);
    EXPECT_EQ(create[0].args[0], "NULL");

    // Cancel is answered FALSE and the dialog stays, so OK still arrives and ends it.
    ASSERT_EQ(m_probe.commands.size(), 2u);
    EXPECT_EQ(LOWORD(m_probe.commands[0].first), IDCANCEL);
    EXPECT_EQ(m_probe.commands[0].second, FALSE);
    EXPECT_EQ(LOWORD(m_probe.commands[1].first), IDOK);
    EXPECT_EQ(m_probe.commands[1].second, TRUE);
    expect_each_copy_deleted_once();
}

TEST_F(DeviceDialog, OkRecreatesTheChosenDeviceInWindowedPresentation)
{
    // Starts in full screen, so that ending up windowed is a real change.
    ASSERT_TRUE(g_DDHolder.SetupMode(640, 480, 16, TRUE));
    // The traced name is taken now because m_pDD is replaced when the device is recreated.
    std::string old_dd = traced(g_DDHolder.m_pDD);
    choose("Zeta Accelerator");
    TraceMark mark;
    run(IDD_DEVICE);

    // Boils the trace down to the events whose order matters. Only a release of the old device
    // object is noted, and a message box would add a step and fail the comparison.
    std::vector<std::string> steps;
    for (const Call& call : mark.calls()) {
        if (call.name == "IDirectDraw2::Release" && call.args[0] == old_dd)
            steps.push_back("release");
        else if (call.name == "DirectDrawCreate")
            steps.push_back("create " + call.args[0]);
        else if (call.name == "IDirectDraw2::SetCooperativeLevel")
            steps.push_back("level " + call.args[2]);
        else if (call.name == "EndDialog")
            steps.push_back("end " + call.args[1]);
        else if (call.name == "MessageBoxA")
            steps.push_back("message");
    }
    // The old device must go before the new one is created, and both cooperative level calls must
    // come before the dialog ends.
    EXPECT_EQ(steps, (std::vector<std::string> { "release", "create " + guid_text(k_zeta), "level 0x15",
                                                 "level 0x8", "end 0" }));
    EXPECT_FALSE(g_DDHolder.m_bFullScreen);
    EXPECT_NE(g_DDHolder.m_pBackBuffer, nullptr);
    expect_each_copy_deleted_once();
}

TEST_F(DeviceDialog, FailedDeviceShowsOneMessageAndStillCloses)
{
    // The call is made to fail but is still traced, so its arguments can be checked below.
    w32test::inject_fault("MessageBoxA");
    choose("Zz Broken Card");
    TraceMark mark;
    run(IDD_DEVICE);
    std::vector<Call> boxes = mark.calls("MessageBoxA");
    ASSERT_EQ(boxes.size(), 1u);
    // The first argument is the owner window, whose handle is not known in advance, so it is left
    // out here and checked on its own.
    EXPECT_EQ(std::vector<std::string>(boxes[0].args.begin() + 1, boxes[0].args.end()),
              (std::vector<std::string> { "\"Unable to initialize directdraw\"", "\"\"", "0x0" }));
    EXPECT_NE(boxes[0].args[0], traced(g_hWnd)) << "owned by the dialog";
    EXPECT_EQ(mark.count("IDirectDraw2::SetCooperativeLevel"), 0) << "SetupMode finds no device";
    EXPECT_EQ(mark.count("EndDialog"), 1);
    // The old device is gone and no new one took its place, so the program is left without a
    // device.
    EXPECT_EQ(g_DDHolder.m_pDD, nullptr);
    expect_each_copy_deleted_once();
}

class SingleDeviceDialog : public DialogTest {
protected:
    rt::MachineConfig machine_config() override
    {
        rt::MachineConfig config = rt::default_machine();
        // Keeps only the first device, so there is no second entry to preselect.
        config.devices.resize(1);
        return config;
    }
};

TEST_F(SingleDeviceDialog, NothingPreselectedAndOkTakesTheDefaultDevice)
{
    m_probe.after_init = [](HWND dialog) { post_command(dialog, IDOK); };
    TraceMark mark;
    run(IDD_DEVICE);
    EXPECT_EQ(m_probe.texts, (std::vector<std::string> { "Primary Display Driver" }));
    EXPECT_EQ(m_probe.data, (std::vector<LRESULT> { 0 }));
    EXPECT_EQ(m_probe.selected, CB_ERR);
    std::vector<Call> create = mark.calls("DirectDrawCreate");
    ASSERT_EQ(create.size(), 1u);
    // With nothing selected the combo box answers CB_ERR, which is -1 and not 0, so a check for
    // zero alone would let it through as a pointer.
    EXPECT_EQ(create[0].args[0], "NULL") << "never CB_ERR taken as a GUID";
    EXPECT_NE(g_DDHolder.m_pBackBuffer, nullptr);
}

TEST_F(SingleDeviceDialog, FailedEnumerationLeavesTheListEmpty)
{
    // With the enumeration failing, the dialog must still open, show no message and let OK create
    // the default device.
    w32test::inject_fault("DirectDrawEnumerateA");
    m_probe.after_init = [](HWND dialog) { post_command(dialog, IDOK); };
    TraceMark mark;
    run(IDD_DEVICE);
    EXPECT_TRUE(m_probe.texts.empty());
    EXPECT_EQ(mark.count("MessageBoxA"), 0);
    ASSERT_EQ(mark.count("DirectDrawCreate"), 1);
    EXPECT_EQ(mark.calls("DirectDrawCreate")[0].args[0], "NULL");
}

// ---------------------------------------------------------------------------------------
// The display-mode chooser.

class ModeDialog : public DialogTest {};

// The nineteenth entry is index 18, preselected by position in the sorted list and not by what
// mode it is.
TEST_F(ModeDialog, ListsEveryModeByTextAndOkSetsTheNineteenth)
{
    m_probe.after_init = [](HWND dialog) { post_command(dialog, IDOK); };
    TraceMark mark;
    run(IDD_MODE);

    const std::vector<rt::ModeInfo> modes = rt::default_machine().devices[0].modes;
    ASSERT_EQ(m_probe.texts.size(), modes.size());
    // Sorted as text, not by number, so 1024 comes before 640.
    EXPECT_TRUE(std::is_sorted(m_probe.texts.begin(), m_probe.texts.end()));
    // Modes are recorded only for entries with data, so equal sizes mean that each entry had a
    // copy and that index i matches texts[i].
    ASSERT_EQ(m_probe.modes.size(), modes.size());
    for (size_t i = 0; i < m_probe.texts.size(); ++i)
        EXPECT_EQ(mode_text(m_probe.modes[i]), m_probe.texts[i]) << "entry " << i;
    ASSERT_EQ(m_probe.selected, 18);

    // Flip to GDI before listing.
    std::vector<std::string> order;
    for (const Call& call : mark.calls())
        if (call.name == "IDirectDraw2::FlipToGDISurface" || call.name == "IDirectDraw2::EnumDisplayModes")
            order.push_back(call.name);
    EXPECT_EQ(order, (std::vector<std::string> { "IDirectDraw2::FlipToGDISurface", "IDirectDraw2::EnumDisplayModes" }));

    const DDSURFACEDESC& chosen = m_probe.modes[18];
    std::vector<Call> set = mark.calls("IDirectDraw2::SetDisplayMode");
    ASSERT_EQ(set.size(), 1u);
    // The object itself is skipped. The last two arguments are refresh rate and flags, both
    // expected to be zero.
    EXPECT_EQ(std::vector<std::string>(set[0].args.begin() + 1, set[0].args.end()),
              (std::vector<std::string> { std::to_string(chosen.dwWidth), std::to_string(chosen.dwHeight),
                                          std::to_string(chosen.ddpfPixelFormat.dwRGBBitCount), "0", "0x0" }));
    EXPECT_TRUE(g_DDHolder.m_bFullScreen);
    EXPECT_EQ(g_DDHolder.m_rcScreen, (RECT { 0, 0, static_cast<LONG>(chosen.dwWidth), static_cast<LONG>(chosen.dwHeight) }));
    expect_each_copy_deleted_once();
}

TEST_F(ModeDialog, RefreshRateShowsInTheTextButIsNotSet)
{
    // The default list may hold no mode with a refresh rate, so one is added by calling the
    // enumeration callback directly with the list box as its context. It comes after the probe has
    // recorded the list, which is why the copies are not counted in this test.
    m_probe.after_init = [](HWND dialog) {
        DDSURFACEDESC mode {};
        mode.dwSize = sizeof(mode);
        mode.dwWidth = 640;
        mode.dwHeight = 480;
        mode.dwRefreshRate = 75;
        mode.ddpfPixelFormat.dwSize = sizeof(mode.ddpfPixelFormat);
        mode.ddpfPixelFormat.dwRGBBitCount = 16;
        // DDENUMRET_OK is the answer that lets an enumeration go on to the next mode.
        EXPECT_EQ(ModeEnumCallback(&mode, GetDlgItem(dialog, IDC_MODELIST)), DDENUMRET_OK);
        LRESULT index = SendDlgItemMessageA(dialog, IDC_MODELIST, LB_FINDSTRINGEXACT, static_cast<WPARAM>(-1),
                                            reinterpret_cast<LPARAM>("640x480x16x75"));
        EXPECT_GE(index, 0);
        SendDlgItemMessageA(dialog, IDC_MODELIST, LB_SETCURSEL, static_cast<WPARAM>(index), 0);
        post_command(dialog, IDOK);
    };
    TraceMark mark;
    run(IDD_MODE);
    std::vector<Call> set = mark.calls("IDirectDraw2::SetDisplayMode");
    ASSERT_EQ(set.size(), 1u);
    // The entry read 640x480x16x75, yet the refresh argument is 0 and not 75.
    EXPECT_EQ(std::vector<std::string>(set[0].args.begin() + 1, set[0].args.end()),
              (std::vector<std::string> { "640", "480", "16", "0", "0x0" }));
}

TEST_F(ModeDialog, EscapeAndDoubleClickDoNotCloseIt)
{
    // Posts both refused commands before OK. Three recorded commands show that the dialog outlived
    // the first two.
    m_probe.after_init = [](HWND dialog) {
        post_command(dialog, IDCANCEL);
        post_command(dialog, IDC_MODELIST, LBN_DBLCLK);
        post_command(dialog, IDOK);
    };
    run(IDD_MODE);
    ASSERT_EQ(m_probe.commands.size(), 3u);
    EXPECT_EQ(m_probe.commands[0].second, FALSE);
    EXPECT_EQ(m_probe.commands[1].second, FALSE);
    EXPECT_EQ(m_probe.commands[2].second, TRUE);
}

TEST_F(ModeDialog, WithoutADeviceTheListIsEmptyAndOkChangesNothing)
{
    // The fixture has already created a device, so it is dropped here before the dialog opens.
    g_DDHolder.ReleaseAll();
    m_probe.after_init = [](HWND dialog) { post_command(dialog, IDOK); };
    TraceMark mark;
    run(IDD_MODE);
    EXPECT_TRUE(m_probe.texts.empty());
    EXPECT_EQ(m_probe.selected, LB_ERR);
    // Without a device there is no object to flip or to list modes from, so neither call may be
    // made.
    EXPECT_EQ(mark.count("IDirectDraw2::FlipToGDISurface"), 0);
    EXPECT_EQ(mark.count("EndDialog"), 1);
    EXPECT_FALSE(g_DDHolder.m_bFullScreen);
}

// Three modes are fewer than nineteen, so index 18 does not exist and the list opens with nothing
// selected.
class FewModesDialog : public DialogTest {
protected:
    rt::MachineConfig machine_config() override
    {
        rt::MachineConfig config = rt::default_machine();
        // The desktop takes a size and depth that the short mode list also contains.
        config.desktop = { 640, 480, 16, 60 };
        for (rt::DeviceInfo& info : config.devices)
            info.modes = { { 640, 480, 8 }, { 640, 480, 16 }, { 1024, 768, 16 } };
        return config;
    }
};

TEST_F(FewModesDialog, SortsByTextAndWithNothingSelectedOkOnlyCloses)
{
    m_probe.after_init = [](HWND dialog) { post_command(dialog, IDOK); };
    TraceMark mark;
    EXPECT_EQ(run(IDD_MODE), 0);
    // Characters are compared one by one: 1024 sorts before 640, and 640x480x16 before 640x480x8,
    // because '1' is less than '6' and '8'.
    EXPECT_EQ(m_probe.texts, (std::vector<std::string> { "1024x768x16x0", "640x480x16x0", "640x480x8x0" }));
    EXPECT_EQ(m_probe.selected, LB_ERR);
    EXPECT_EQ(mark.count("IDirectDraw2::SetCooperativeLevel"), 0);
    EXPECT_EQ(mark.count("IDirectDraw2::SetDisplayMode"), 0);
    EXPECT_FALSE(g_DDHolder.m_bFullScreen);
    expect_each_copy_deleted_once();
}

// ---------------------------------------------------------------------------------------
// Both procedures answer the messages they do not act on without touching the platform.

struct AnswerCase {
    const char* name;
    // True sends the message to DeviceDlgProc, false to ModeDlgProc.
    bool device;
    UINT message;
    WPARAM wParam;
    INT_PTR answer;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw bytes.
void PrintTo(const AnswerCase& c, std::ostream* out) { *out << c.name; }

class DialogAnswers : public ProgramTest, public testing::WithParamInterface<AnswerCase> {};

TEST_P(DialogAnswers, AnswerAsTheTableSays)
{
    const AnswerCase& c = GetParam();
    // Item data of zero stands for an entry without a copy: the deletion is still answered TRUE,
    // with nothing to free.
    DELETEITEMSTRUCT item {};
    LPARAM lParam = c.message == WM_DELETEITEM ? reinterpret_cast<LPARAM>(&item) : 0;
    TraceMark mark;
    DLGPROC proc = c.device ? DeviceDlgProc : ModeDlgProc;
    // Called directly with a null window, so these answers cannot depend on a real dialog.
    EXPECT_EQ(proc(nullptr, c.message, c.wParam, lParam), c.answer);
    // An empty trace shows that no traced platform call was made, EndDialog included.
    EXPECT_TRUE(mark.lines().empty());
}

// Only WM_DELETEITEM is answered TRUE. FALSE tells the dialog manager that the message was not
// handled, so its default processing applies.
INSTANTIATE_TEST_SUITE_P(Messages, DialogAnswers, testing::Values(
    AnswerCase { "device_cancel", true, WM_COMMAND, IDCANCEL, FALSE },
    AnswerCase { "device_list_notification", true, WM_COMMAND, MAKEWPARAM(IDC_DEVICELIST, CBN_SELCHANGE), FALSE },
    AnswerCase { "device_other_command", true, WM_COMMAND, 40003, FALSE },
    AnswerCase { "device_empty_delete", true, WM_DELETEITEM, 0, TRUE },
    AnswerCase { "device_paint", true, WM_PAINT, 0, FALSE },
    AnswerCase { "device_close", true, WM_CLOSE, 0, FALSE },
    AnswerCase { "mode_cancel", false, WM_COMMAND, IDCANCEL, FALSE },
    AnswerCase { "mode_double_click", false, WM_COMMAND, MAKEWPARAM(IDC_MODELIST, LBN_DBLCLK), FALSE },
    AnswerCase { "mode_empty_delete", false, WM_DELETEITEM, 0, TRUE },
    AnswerCase { "mode_close", false, WM_CLOSE, 0, FALSE },
    AnswerCase { "mode_timer", false, WM_TIMER, 1, FALSE }),
    [](const auto& row) { return std::string(row.param.name); });

}
}
