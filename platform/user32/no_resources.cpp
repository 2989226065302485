// The resource table of a program that has no resource script. A program's compiled script
// defines the table itself, and that definition takes the place of this one at link time;
// it sits alone in this file so no caller can see its emptiness at compile time.
#include "w32/resources.h"

namespace w32 {

[[gnu::weak]] extern const ResourceTable g_resource_table = { nullptr, 0 };

}
