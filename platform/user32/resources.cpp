/*
 * Finds entries in a resource table by type, key and language. resource_key turns a Win32 name
 * argument into a key holding an integer id or a string, and find_resource scans the table with
 * it, loosening the language test on each pass. The result points into the table itself, or is
 * null when nothing has that type and key.
 */
#include "w32/resources.h"

#include <cstdint>

namespace w32 {

namespace {

// The low ten bits of a language id are the primary language, the rest the sublanguage: 0x0409
// masks to 0x0009.
constexpr unsigned short k_primary_mask = 0x3FF;

// Folds only ASCII a to z, so the result does not depend on the locale.
bool same_name(const char* a, const char* b)
{
    for (;; ++a, ++b) {
        char x = *a >= 'a' && *a <= 'z' ? static_cast<char>(*a - 32) : *a;
        char y = *b >= 'a' && *b <= 'z' ? static_cast<char>(*b - 32) : *b;
        if (x != y)
            return false;
        if (!x)
            return true;
    }
}

bool is_key(const ResourceEntry& entry, ResourceKey key)
{
    if (key.name)
        return entry.name && same_name(entry.name, key.name);
    // A named entry does not match an integer key, whatever its id field holds.
    return !entry.name && entry.id == key.id;
}

template <typename Match>
const ResourceEntry* first_match(const ResourceTable& table, unsigned short type, ResourceKey key, Match match)
{
    if (!table.entries)
        return nullptr;
    for (unsigned i = 0; i < table.count; ++i) {
        const ResourceEntry& entry = table.entries[i];
        if (entry.type == type && is_key(entry, key) && match(entry.language))
            return &entry;
    }
    return nullptr;
}

}

bool resource_key(const char* name, ResourceKey& key)
{
    if (!name)
        return false;
    auto address = reinterpret_cast<uintptr_t>(name);
    // Such a value is an integer id carried in the pointer, so this test must come before name[0]
    // is read.
    if (address < 0x10000) {
        key = ResourceKey(static_cast<unsigned short>(address));
        return true;
    }
    if (name[0] != '#') {
        key = ResourceKey(name);
        return true;
    }
    unsigned value = 0;
    const char* p = name + 1;
    // The range test stops the loop long before value can overflow: "#70000" ends at 70000 and is
    // refused below, as are "#" and "#12a".
    for (; *p >= '0' && *p <= '9' && value <= 0xFFFF; ++p)
        value = value * 10 + static_cast<unsigned>(*p - '0');
    if (*p || p == name + 1 || value > 0xFFFF)
        return false;
    key = ResourceKey(static_cast<unsigned short>(value));
    return true;
}

const ResourceEntry* find_resource(const ResourceTable& table, unsigned short type, ResourceKey id,
                                   unsigned short language)
{
    const unsigned short primary = language & k_primary_mask;
    // Each pass covers the whole table, so a closer language wins over an earlier entry. For
    // 0x0C09 the order is 0x0C09, 0x0009, any entry with primary 0x0009 such as 0x0409, neutral 0,
    // then whatever comes first.
    if (auto* entry = first_match(table, type, id, [&](unsigned short l) { return l == language; }))
        return entry;
    if (auto* entry = first_match(table, type, id, [&](unsigned short l) { return l == primary; }))
        return entry;
    if (auto* entry = first_match(table, type, id,
                                  [&](unsigned short l) { return (l & k_primary_mask) == primary; }))
        return entry;
    if (auto* entry = first_match(table, type, id, [](unsigned short l) { return l == 0; }))
        return entry;
    return first_match(table, type, id, [](unsigned short) { return true; });
}

const ResourceEntry* find_resource(unsigned short type, ResourceKey id, unsigned short language)
{
    return find_resource(g_resource_table, type, id, language);
}

}
