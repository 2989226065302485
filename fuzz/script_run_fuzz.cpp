// Scripts run against the real program: each input becomes a valid W32_SCRIPT (keys with
// modifiers, typed text, moves and clicks, frames, waits, shots, then close) in one of the
// display modes, and the program built beside this target runs it headless with
// W32_STRICT=1. It must end as a scripted run may: closed (0), a command that could not
// complete (1) or the time-out (124, a box still up when the script ran out); never with a
// signal, a sanitizer report (the sanitizers are made to abort), a leak or a misuse (3).
//
// The program runs in a process of its own, so libFuzzer sees no coverage from it: the
// grammar below is what finds the paths.
#include <fuzzer/FuzzedDataProvider.h>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

struct Mode {
    const char* text;
    int width, height;
};
constexpr Mode k_modes[] = { { "800x600x32", 800, 600 }, { "1024x768x8", 1024, 768 }, { "640x480x16", 640, 480 },
                             { "800x600x24", 800, 600 } };

const char* const k_keys[] = { "Return", "Escape", "Tab",  "Space", "Up",  "Down", "Left", "Right", "Home", "End",
                               "F1",     "F4",     "F10",  "F12",   "A",   "D",    "R",    "S",     "X",    "0",
                               "1",      "Alt",    "Shift", "Backspace", "Delete", "PageUp", "PageDown" };
const char* const k_modifiers[] = { "Alt+", "Shift+", "Ctrl+", "Alt+Shift+" };

template <size_t N>
const char* pick(FuzzedDataProvider& input, const char* const (&items)[N])
{
    return items[input.ConsumeIntegralInRange<size_t>(0, N - 1)];
}

std::string generate(FuzzedDataProvider& input, const Mode& mode)
{
    std::ostringstream out;
    // The menus and dialogs are what a script can reach: open them often.
    int count = input.ConsumeIntegralInRange(0, 40);
    for (int i = 0; i < count && input.remaining_bytes() > 0; ++i) {
        switch (input.ConsumeIntegralInRange(0, 11)) {
        case 0:
        case 1:
        case 2:
        case 3: out << "key " << (input.ConsumeIntegralInRange(0, 4) ? "" : pick(input, k_modifiers)) << pick(input, k_keys) << "\n"; break;
        case 4: out << "key F10\nkey Down\n"; break;
        case 5: {
            std::string text;
            for (int n = input.ConsumeIntegralInRange(1, 12); n > 0; --n) {
                char c = static_cast<char>(input.ConsumeIntegralInRange(0x20, 0x7E));
                text += c == '#' ? 'h' : c;
            }
            if (input.ConsumeBool())
                text += "\xC3\xA9\xE2\x82\xAC"; // two characters outside ASCII
            // A script line loses its outer blanks, so the text must not begin or end with one.
            if (text.front() == ' ')
                text.front() = 'b';
            if (text.back() == ' ')
                text.back() = 'e';
            out << "type " << text << "\n";
            break;
        }
        case 6:
        case 7:
            out << (input.ConsumeBool() ? "click " : "move ") << input.ConsumeIntegralInRange(0, mode.width - 1) << " "
                << input.ConsumeIntegralInRange(0, mode.height - 1) << "\n";
            break;
        case 8: out << "frames " << input.ConsumeIntegralInRange(1, 20) << "\n"; break;
        case 9: out << "wait " << input.ConsumeIntegralInRange(0, 1500) << "\n"; break;
        case 10: out << "shot shot.png\n"; break;
        default: out << "key Return\n"; break;
        }
    }
    out << "close\n";
    return out.str();
}

std::string program_path()
{
    if (const char* path = std::getenv("SKELVANE_PROGRAM"))
        return path;
    return SKELVANE_BINARY_DIR "/skelvane";
}

// A folder of this process holding the program's bitmaps, where every run takes place.
const std::filesystem::path& run_folder()
{
    static const std::filesystem::path folder = [] {
        const char* tmp = std::getenv("TMPDIR");
        std::string pattern = std::string(tmp && *tmp ? tmp : "/tmp") + "/script_run_fuzz.XXXXXX";
        if (!mkdtemp(pattern.data())) {
            std::perror("script_run_fuzz: mkdtemp");
            std::abort();
        }
        for (const char* name : { "dx.bmp", "tarnovel.bmp" })
            std::filesystem::copy_file(std::filesystem::path(SKELVANE_SOURCE_DIR) / "assets" / name,
                                       std::filesystem::path(pattern) / name);
        std::atexit([] { std::filesystem::remove_all(run_folder()); });
        return std::filesystem::path(pattern);
    }();
    return folder;
}

std::string tail_of(const std::filesystem::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    std::string out;
    for (size_t i = lines.size() > 30 ? lines.size() - 30 : 0; i < lines.size(); ++i)
        out += lines[i] + "\n";
    return out;
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider input(data, size);
    const Mode& mode = k_modes[input.ConsumeIntegralInRange(0, 3)];
    const std::string script = generate(input, mode);
    const std::filesystem::path& folder = run_folder();
    {
        std::ofstream(folder / "script.txt") << script;
    }
    std::filesystem::remove(folder / "shot.png");

    const std::string program = program_path(), display = std::string("W32_DISPLAY=") + mode.text;
    const std::string errors = (folder / "stderr.txt").string();
    pid_t child = fork();
    if (child == 0) {
        if (chdir(folder.c_str()) != 0)
            _exit(126);
        int err = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600), null = open("/dev/null", O_WRONLY);
        if (err < 0 || null < 0)
            _exit(126);
        dup2(null, 1);
        dup2(err, 2);
        const char* env[] = { "W32_HOST=headless", "W32_SCRIPT=script.txt", "W32_STRICT=1", "W32_TIMEOUT=5",
                              display.c_str(), "ASAN_OPTIONS=abort_on_error=1:detect_leaks=1",
                              "UBSAN_OPTIONS=halt_on_error=1:abort_on_error=1:print_stacktrace=1",
                              "LSAN_OPTIONS=exitcode=86", nullptr };
        execle(program.c_str(), program.c_str(), static_cast<char*>(nullptr), env);
        _exit(127);
    }
    if (child < 0) {
        std::perror("script_run_fuzz: fork");
        std::abort();
    }
    int status = 0;
    pid_t waited;
    while ((waited = waitpid(child, &status, 0)) < 0 && errno == EINTR) {
        // libFuzzer's own timers interrupt the wait
    }
    if (waited != child) {
        std::perror("script_run_fuzz: waitpid");
        std::abort();
    }
    bool ended_well = WIFEXITED(status) &&
                      (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 1 || WEXITSTATUS(status) == 124);
    if (!ended_well) {
        std::fprintf(stderr, "script_run_fuzz: %s in %s ended with %s %d\n--- the script\n%s--- its standard error\n%s---\n",
                     program.c_str(), mode.text, WIFEXITED(status) ? "exit code" : "signal",
                     WIFEXITED(status) ? WEXITSTATUS(status) : WTERMSIG(status), script.c_str(),
                     tail_of(errors).c_str());
        __builtin_trap();
    }
    return 0;
}
