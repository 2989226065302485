// The script keys that take the demo to a full-screen mode through its own "Set Resolution"
// dialog, which switches to the mode and presents by flipping from then on.
#pragma once

#include <algorithm>
#include <string>
#include <vector>

namespace bench {

// The modes of the default machine, as the dialog lists them (sorted as text).
inline const char* const k_dialog_sizes[] = { "320x200",  "320x240",  "512x384",   "640x400",
                                              "640x480",  "800x600",  "1024x768",  "1152x864",
                                              "1280x720", "1280x1024", "1600x1200", "1920x1080" };

// Where the dialog's list has the mode ("WIDTHxHEIGHTxBITS"): entry 0 first, as text sorts
// "WIDTHxHEIGHTxBITSx0"; -1 when it is not listed.
inline int dialog_index(const std::string& mode)
{
    std::vector<std::string> entries;
    for (const char* size : k_dialog_sizes)
        for (int bits : { 8, 16, 32 })
            entries.push_back(std::string(size) + "x" + std::to_string(bits) + "x0");
    std::sort(entries.begin(), entries.end());
    auto at = std::find(entries.begin(), entries.end(), mode + "x0");
    return at == entries.end() ? -1 : int(at - entries.begin());
}

// A few frames first and after, to let the switch settle.
inline std::string full_screen_keys(const std::string& mode)
{
    std::string keys = "frames 5\nkey F10\nkey Down\nkey Down\nkey Return\nkey Tab\nkey Home\n";
    for (int i = dialog_index(mode); i > 0; --i)
        keys += "key Down\n";
    return keys + "key Return\nframes 5\n";
}

}
