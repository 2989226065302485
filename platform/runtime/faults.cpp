// Calls counted by name, and the faults W32_FAULTS (or a test) asks for by name and occurrence.
#include "runtime/rt.h"
#include "runtime/shared.h"

#include <algorithm>
#include <map>
#include <unordered_map>

namespace rt {

namespace {

// Allocated once and never freed, like every table of the runtime: calls made from the
// program's static destructors are still counted.
struct Counters {
    // Call counters by name, found through the address of the name literal so that counting
    // a call allocates nothing once the name has been seen.
    std::map<std::string, int, std::less<>> counts;
    std::unordered_map<const char*, int*> count_by_literal;

    struct ActiveFault {
        FaultSpec wanted;
        int base;
    };
    std::vector<ActiveFault> faults;
    std::map<std::string, int, std::less<>> internal_counts;
};

Counters& counters()
{
    static Counters* s_counters = new Counters();
    return *s_counters;
}

int* counter_for(const char* name)
{
    Counters& s = counters();
    auto found = s.count_by_literal.find(name);
    if (found != s.count_by_literal.end())
        return found->second;
    auto [it, inserted] = s.counts.try_emplace(name, 0);
    int* counter = &it->second;
    s.count_by_literal.emplace(name, counter);
    return counter;
}

bool fault_wanted(const char* name, int occurrence)
{
    for (const Counters::ActiveFault& fault : counters().faults)
        if (fault.wanted.name == name && (fault.wanted.occurrence == 0 || fault.wanted.occurrence == occurrence - fault.base))
            return true;
    return false;
}

}

bool count_program_call(const char* name)
{
    int n = ++*counter_for(name);
    return fault_wanted(name, n);
}

bool internal_fault(const char* name)
{
    Counters& s = counters();
    if (s.faults.empty())
        return false;
    int n = ++s.internal_counts[name];
    return fault_wanted(name, n);
}

int calls_made(const std::string& name)
{
    Counters& s = counters();
    auto found = s.counts.find(name);
    return found == s.counts.end() ? 0 : found->second;
}

void reset_trace_counters()
{
    Counters& s = counters();
    for (auto& [name, count] : s.counts)
        count = 0;
    s.internal_counts.clear();
}

void add_fault(const FaultSpec& fault)
{
    Counters& s = counters();
    auto found = s.counts.find(fault.name);
    int base = found == s.counts.end() ? 0 : found->second;
    auto internal = s.internal_counts.find(fault.name);
    if (internal != s.internal_counts.end())
        base = std::max(base, internal->second);
    s.faults.push_back({ fault, base });
}

void clear_faults() { counters().faults.clear(); }

}
