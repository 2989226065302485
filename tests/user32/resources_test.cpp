/*
 * Checks how a resource is picked by type, id and language, first against a small constant table
 * and then against the resources linked into the program. The table rows name the index of the
 * entry that must win, so a lookup that returns some other language of the same id fails. The
 * program's own resources then show the fallback at work on real data.
 */
#include "w32/resources.h"

#include <gtest/gtest.h>

namespace {

// All entries share this byte; the tests compare entry addresses and never look at the data.
constexpr unsigned char k_data[1] = {};

// Ids that each show one step of the search; the entries of an id are listed so that the
// step wanted is never merely the first entry.
constexpr w32::ResourceEntry k_entries[] = {
    { 5, 1, 0x0000, k_data, 1 },
    { 5, 1, 0x0809, k_data, 1 },
    { 5, 1, 0x0009, k_data, 1 },
    { 5, 1, 0x040F, k_data, 1 },
    { 5, 2, 0x0000, k_data, 1 },
    { 5, 2, 0x0809, k_data, 1 },
    { 5, 3, 0x0407, k_data, 1 },
    { 5, 3, 0x0000, k_data, 1 },
    { 5, 4, 0x0407, k_data, 1 },
    { 4, 5, 0x040F, k_data, 1 },
};
// The count comes from the array, but expected indexes in the cases are positions in it, so new
// entries belong at the end.
constexpr w32::ResourceTable k_table = { k_entries, sizeof k_entries / sizeof k_entries[0] };

struct LookupCase {
    const char* name;
    unsigned short type, id, language;
    int expected; // index into k_entries, -1 for none
};

void PrintTo(const LookupCase& c, std::ostream* out) { *out << c.name; }

class FindResource : public testing::TestWithParam<LookupCase> {};

TEST_P(FindResource, PrefersTheClosestLanguage)
{
    const LookupCase& c = GetParam();
    const w32::ResourceEntry* found = w32::find_resource(k_table, c.type, c.id, c.language);
    if (c.expected < 0)
        EXPECT_EQ(found, nullptr);
    else
        EXPECT_EQ(found, &k_entries[c.expected]);
}

// For 5/2 asked in 0x0409 there is no exact entry and no 0x0009. Entry 5 (0x0809) shares the
// primary language 0x09 and wins over the neutral entry 4, although that is listed first.
INSTANTIATE_TEST_SUITE_P(Languages, FindResource, testing::Values(
    LookupCase { "exact", 5, 1, 0x040F, 3 },
    LookupCase { "primary_with_neutral_sublanguage", 5, 1, 0x0409, 2 },
    LookupCase { "neutral_asked", 5, 1, 0x0000, 0 },
    LookupCase { "primary_with_other_sublanguage", 5, 2, 0x0409, 5 },
    LookupCase { "neutral_when_the_language_is_missing", 5, 3, 0x040F, 7 },
    LookupCase { "any_as_the_last_resort", 5, 4, 0x040F, 8 },
    LookupCase { "other_type_is_not_found", 5, 5, 0x040F, -1 },
    LookupCase { "missing_id", 5, 9, 0x0000, -1 }),
    [](const auto& row) { return std::string(row.param.name); });

TEST(ProgramResources, AreFoundInIcelandicWhateverLanguageIsAsked)
{
    for (unsigned short language : { 0x040F, 0x0409, 0x0000 }) {
        const w32::ResourceEntry* menu = w32::find_resource(w32::k_resource_type_menu, 102, language);
        ASSERT_NE(menu, nullptr) << language;
        EXPECT_EQ(menu->language, 0x040F);
    }
    EXPECT_NE(w32::find_resource(w32::k_resource_type_dialog, 101, 0), nullptr);
    // Ids are separate for each type: 101 exists as a dialog, so asking for a menu of that id
    // finds nothing.
    EXPECT_EQ(w32::find_resource(w32::k_resource_type_menu, 101, 0), nullptr);
}

}
