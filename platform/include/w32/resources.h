// The program's compiled resources, as the resource compiler (tools/rc) lays them out: one
// entry per menu or dialog template, in the documented binary formats, keyed by type,
// integer id and language. The table itself lives in the source the compiler generates.
#pragma once

namespace w32 {

// Resource types by their documented ordinals (RT_BITMAP, RT_MENU, RT_DIALOG).
constexpr unsigned short k_resource_type_bitmap = 2;
constexpr unsigned short k_resource_type_menu = 4;
constexpr unsigned short k_resource_type_dialog = 5;

struct ResourceEntry {
    unsigned short type;
    unsigned short id;
    unsigned short language; // a LANGID: primary language in the low 10 bits, sublanguage above
    const unsigned char* data;
    unsigned size;
    const char* name = nullptr; // upper case; null for a resource known by its id alone
};

struct ResourceTable {
    const ResourceEntry* entries;
    unsigned count;
};

// Defined in the generated resource source that is linked into the program.
extern const ResourceTable g_resource_table;

// A resource's name as FindResource takes it: an id, or a name compared without regard to
// case.
struct ResourceKey {
    constexpr ResourceKey() = default;
    constexpr ResourceKey(unsigned short number) : id(number) {}
    constexpr explicit ResourceKey(const char* text) : name(text) {}

    unsigned short id = 0;
    const char* name = nullptr; // not null: the resource is known by this name
};

// The key a resource name of the API stands for: a number below 0x10000 carried in the
// pointer, "#number", or else a name. False for a null pointer and for "#" followed by
// anything but a number that fits.
bool resource_key(const char* name, ResourceKey& key);

// Looks up a resource the way FindResource picks among languages: the exact language, then
// the primary language with the neutral sublanguage, then the primary language with any
// sublanguage, then language neutral (0), then any language. Null when no entry has that
// type and id.
const ResourceEntry* find_resource(unsigned short type, ResourceKey key, unsigned short language);

// The same search over a table of the caller's, so the choice of language can be checked
// on tables made for it.
const ResourceEntry* find_resource(const ResourceTable& table, unsigned short type, ResourceKey key,
                                   unsigned short language);

}
