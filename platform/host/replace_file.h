// Files the platform writes whole or not at all (screenshots): the bytes go to a temporary
// file beside the target, which is renamed onto it once complete.
#pragma once

#include <cstdio>
#include <functional>
#include <string>

namespace host {

// Writes `target` through `write`, which gets the open temporary file and returns false
// (with *error set) when it could not write everything. The temporary has a name of its own
// in the target's folder and is created exclusively, never through a symlink, so nothing
// planted there is followed. Only an absent target or a regular file is replaced: a symlink,
// folder, device or pipe there is refused with a reason and left as it was. On any failure
// nothing of the attempt is left behind.
bool replace_file(const std::string& target, const std::function<bool(FILE*, std::string*)>& write,
                  std::string* error);

// The temporary being written now, if any, is removed; safe inside a signal handler, for
// a run that ends at once.
void remove_unfinished_file();

}
