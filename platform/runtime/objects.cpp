// Live objects by name, the leak report, and misuse counted for W32_STRICT.
#include "runtime/rt.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <unordered_map>

namespace rt {

namespace {

// Allocated once and never freed: objects released by the program's static destructors
// after WinMain has returned must still find the registry.
struct Registry {
    // The order is the sequence of registration, which the unordered map itself does not keep and
    // report_leaks sorts by.
    struct Live {
        std::string name;
        std::function<std::string()> describe;
        uint64_t order;
    };
    std::unordered_map<const void*, Live> live;
    std::map<std::string, int> next_number;
    uint64_t next_order = 0;
    int violations = 0;
};

Registry& registry()
{
    static Registry* s_registry = new Registry();
    return *s_registry;
}

const std::string& empty_string()
{
    static const std::string* s_empty = new std::string();
    return *s_empty;
}

}

// Numbers start at 1 for each kind and are not reused when an object goes. The returned reference
// points into the map entry, so it ends with unregister_object or reset_objects.
const std::string& register_object(const void* object, const char* kind, std::function<std::string()> describe)
{
    Registry& s = registry();
    int number = ++s.next_number[kind];
    std::string name = std::string(kind) + "#" + std::to_string(number);
    auto& entry = s.live[object];
    // An entry still held for the same address is overwritten.
    entry = Registry::Live { std::move(name), std::move(describe), s.next_order++ };
    return entry.name;
}

void unregister_object(const void* object) { registry().live.erase(object); }

// An address that is not registered gives the empty string, so callers can test for it.
const std::string& object_name(const void* object)
{
    Registry& s = registry();
    auto found = s.live.find(object);
    return found == s.live.end() ? empty_string() : found->second.name;
}

// Lists what is still registered, oldest first, and returns how many there were. The describe
// functions run only now, so they see each object as it is at the end.
int report_leaks()
{
    Registry& s = registry();
    std::vector<const Registry::Live*> entries;
    for (auto& [object, live] : s.live)
        entries.push_back(&live);
    std::sort(entries.begin(), entries.end(), [](auto* a, auto* b) { return a->order < b->order; });
    for (const Registry::Live* live : entries) {
        std::string line = "w32: leak: " + live->name;
        if (live->describe)
            line += " " + live->describe();
        std::fprintf(stderr, "%s\n", line.c_str());
    }
    return static_cast<int>(entries.size());
}

// Forgets the objects without releasing them; names start again at #1.
void reset_objects()
{
    Registry& s = registry();
    s.live.clear();
    s.next_number.clear();
    s.next_order = 0;
    s.violations = 0;
}

// Only counts and prints. The run goes on, and the exit report turns a nonzero count into exit
// code 3 under strict.
void strict_violation(const std::string& what)
{
    ++registry().violations;
    std::fprintf(stderr, "w32: misuse: %s\n", what.c_str());
}

int strict_violations() { return registry().violations; }

}
