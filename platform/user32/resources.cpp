#include "w32/resources.h"

namespace w32 {

namespace {

constexpr unsigned short k_primary_mask = 0x3FF;

template <typename Match>
const ResourceEntry* first_match(const ResourceTable& table, unsigned short type,
                                 unsigned short id, Match match)
{
    if (!table.entries)
        return nullptr;
    for (unsigned i = 0; i < table.count; ++i) {
        const ResourceEntry& entry = table.entries[i];
        if (entry.type == type && entry.id == id && match(entry.language))
            return &entry;
    }
    return nullptr;
}

}

const ResourceEntry* find_resource(const ResourceTable& table, unsigned short type,
                                   unsigned short id, unsigned short language)
{
    const unsigned short primary = language & k_primary_mask;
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

const ResourceEntry* find_resource(unsigned short type, unsigned short id, unsigned short language)
{
    return find_resource(g_resource_table, type, id, language);
}

}
