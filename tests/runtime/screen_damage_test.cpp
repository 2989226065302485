// The damage list's own rules, on a 100x100 screen: clipped to the screen, no rectangle kept
// inside another, merged past its capacity into the rectangle that grows least, and the
// whole screen once the list adds up to three quarters of it.
#include "runtime/display.h"

#include "pixels/kernels.h"

#include <gtest/gtest.h>

#include <cstring>

#include <string>
#include <vector>

namespace {

// Rectangles are added to an rt::Damage one by one and the list that remains is compared as text,
// so their order counts too. The last test goes on to rt::display(), which records a write as
// damage when its canvas uses the memory on show. That display is shared, so the test puts the
// front back at its end.
std::string text(const rt::Damage& damage)
{
    if (damage.whole())
        return "whole";
    std::string out;
    for (const px::Rect& r : damage)
        out += "(" + std::to_string(r.left) + "," + std::to_string(r.top) + "," + std::to_string(r.right) + ","
            + std::to_string(r.bottom) + ")";
    return out;
}

struct DamageCase {
    const char* name;
    std::vector<px::Rect> added;
    std::string expected;
};

class ScreenDamage : public testing::TestWithParam<DamageCase> {};

TEST_P(ScreenDamage, KeepsAShortListOfWhatChanged)
{
    rt::Damage damage;
    for (const px::Rect& r : GetParam().added)
        damage.add(r, { 0, 0, 100, 100 });
    EXPECT_EQ(text(damage), GetParam().expected);
}

std::vector<px::Rect> seventeen_dots()
{
    std::vector<px::Rect> dots;
    for (int i = 0; i < 17; ++i)
        dots.push_back({ i * 5, 0, i * 5 + 1, 1 });
    return dots;
}

// Sixteen rectangles fit. The last dot, at 80, joins the one at 75, which grows from 1 pixel to 6;
// joining the one at 70 would make it 11.
std::string sixteen_dots_and_the_last_merged()
{
    std::string out;
    for (int i = 0; i < 15; ++i)
        out += "(" + std::to_string(i * 5) + ",0," + std::to_string(i * 5 + 1) + ",1)";
    return out + "(75,0,81,1)";
}

// Right and bottom edges are exclusive, so a left of 100 is already outside. A rectangle round an
// earlier one removes it and goes to the end of the list. Areas are added up: 5000 + 2500 is 7500
// of 10000 and becomes the whole screen, while 5000 + 2450 stays a list.
INSTANTIATE_TEST_SUITE_P(Cases, ScreenDamage, testing::Values(
    DamageCase { "clipped_to_the_screen", { { -10, -10, 5, 5 }, { 90, 95, 120, 130 } }, "(0,0,5,5)(90,95,100,100)" },
    DamageCase { "outside_or_empty_adds_nothing", { { 100, 0, 110, 10 }, { 5, 5, 5, 9 } }, "" },
    DamageCase { "inside_an_earlier_one", { { 10, 10, 50, 50 }, { 20, 20, 30, 30 } }, "(10,10,50,50)" },
    DamageCase { "round_earlier_ones", { { 20, 20, 30, 30 }, { 60, 0, 61, 1 }, { 10, 10, 50, 50 } },
                 "(60,0,61,1)(10,10,50,50)" },
    DamageCase { "the_same_twice", { { 1, 2, 3, 4 }, { 1, 2, 3, 4 } }, "(1,2,3,4)" },
    DamageCase { "past_capacity", seventeen_dots(), sixteen_dots_and_the_last_merged() },
    DamageCase { "three_quarters_is_whole", { { 0, 0, 100, 50 }, { 0, 50, 50, 100 } }, "whole" },
    DamageCase { "just_under_three_quarters", { { 0, 0, 100, 50 }, { 0, 50, 49, 100 } }, "(0,0,100,50)(0,50,49,100)" }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ScreenDamage, StaysWholeUntilClearedAndFollowsTheFront)
{
    rt::Damage damage;
    damage.add_whole();
    damage.add({ 1, 1, 2, 2 }, { 0, 0, 100, 100 });
    EXPECT_EQ(text(damage), "whole");
    damage.clear();
    EXPECT_TRUE(damage.empty());

    // Writes count only where they land in the memory the host shows.
    rt::configure_machine(rt::default_machine());
    rt::Display& display = rt::display();
    display.clear_damage();
    px::Canvas elsewhere = display.gdi_screen();
    uint8_t other[64] = {};
    // The canvas still describes the screen but now points at other memory, and that is what keeps
    // the write from counting.
    elsewhere.bits = other;
    display.note_write(elsewhere, { 0, 0, 4, 4 });
    EXPECT_TRUE(display.damage().empty());
    display.note_write(display.gdi_screen(), { 0, 0, 4, 4 });
    EXPECT_EQ(text(display.damage()), "(0,0,4,4)");
    display.set_front(&elsewhere);
    EXPECT_TRUE(display.damage().whole()) << "a new front is a new picture";
    // The display outlives this test and elsewhere does not, so it must not stay the front.
    display.set_front(nullptr);
}

// Followed, a flip damages only where the buffers differ: the memory compared where it may,
// the writes behind the front kept until it comes back.
TEST(ScreenDamage, AFollowedFlipDamagesWhereTheBuffersDiffer)
{
    rt::configure_machine(rt::default_machine());
    rt::Display& display = rt::display();
    display.follow_flips(true);
    px::Canvas screen = display.gdi_screen();
    std::vector<uint8_t> memory(size_t(screen.pitch) * size_t(screen.height));
    std::memcpy(memory.data(), screen.bits, memory.size());
    px::Canvas back = screen;
    back.bits = memory.data();
    px::write_pixel(back, 10, 20, 0x00FFFFFF);
    display.clear_damage();
    display.set_front(&back, 7);
    EXPECT_EQ(text(display.damage()), "(10,20,11,21)");

    display.clear_damage();
    px::write_pixel(screen, 300, 400, 0x00FFFFFF);
    display.note_write(screen, { 300, 400, 301, 401 });
    EXPECT_TRUE(display.damage().empty()) << "written behind the front";
    display.set_front(nullptr);
    EXPECT_EQ(text(display.damage()), "(10,20,11,21)(300,400,301,401)");

    // A buffer of another shape cannot be compared.
    display.clear_damage();
    uint8_t other[64] = {};
    px::Canvas small = screen;
    small.bits = other;
    small.width = small.height = 4;
    small.pitch = 16;
    display.set_front(&small, 8);
    EXPECT_TRUE(display.damage().whole());
    display.set_front(nullptr);
    display.follow_flips(false);
}

}
