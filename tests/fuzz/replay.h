// Replays fuzz inputs as tests, so that every input a fuzz target has been seeded with or has
// found stays checked by make test: each file of fuzz/corpus/TARGET/ is a row that must go
// through the target's checks, and each file of fuzz/open/TARGET/ (a find whose cause is not
// fixed yet) a disabled row, which moves into the corpus with its fix.
//
// A target is compiled into its own test file with its entry points renamed (they are
// extern "C", one per target). Each input runs in a child process, since a failed check
// traps or aborts.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <iterator>
#include <string>
#include <vector>

namespace fuzz_replay {

using OneInput = int (*)(const uint8_t* data, size_t size);
using Initialize = int (*)(int* argc, char*** argv);

class ReplayInput : public testing::Test {
public:
    ReplayInput(OneInput run, Initialize initialize, std::filesystem::path file)
        : m_run(run), m_initialize(initialize), m_file(std::move(file))
    {
    }

    void TestBody() override
    {
        std::ifstream in(m_file, std::ios::binary);
        ASSERT_TRUE(in) << m_file;
        std::vector<uint8_t> bytes { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
        EXPECT_EXIT(
            {
                if (m_initialize)
                    m_initialize(nullptr, nullptr);
                m_run(bytes.data(), bytes.size());
                std::_Exit(0);
            },
            testing::ExitedWithCode(0), "")
            << "input " << m_file;
    }

private:
    OneInput m_run;
    Initialize m_initialize;
    std::filesystem::path m_file;
};

inline std::string test_name(const std::filesystem::path& file)
{
    std::string name = file.filename().string();
    for (char& c : name)
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

inline void register_folder(const std::string& suite, const std::filesystem::path& folder, const char* prefix,
                            OneInput run, Initialize initialize)
{
    std::error_code error;
    if (!std::filesystem::is_directory(folder, error))
        return;
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.is_regular_file())
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    for (const std::filesystem::path& file : files)
        testing::RegisterTest(suite.c_str(), (prefix + test_name(file)).c_str(), nullptr, nullptr, __FILE__, __LINE__,
                              [=]() -> testing::Test* { return new ReplayInput(run, initialize, file); });
}

// Registers the rows of a target, and those of the corpora of `shared` (targets that read the
// same format), whose rows are named after their folder; returns true so that a static
// initialiser can call it.
inline bool register_target(const char* target, OneInput run, Initialize initialize = nullptr,
                            std::initializer_list<const char*> shared = {})
{
    const std::filesystem::path root = SKELVANE_SOURCE_DIR;
    const std::string suite = std::string("FuzzCorpus_") + target;
    register_folder(suite, root / "fuzz" / "corpus" / target, "", run, initialize);
    register_folder(suite, root / "fuzz" / "open" / target, "DISABLED_", run, initialize);
    for (const char* other : shared)
        register_folder(suite, root / "fuzz" / "corpus" / other, (std::string(other) + "_").c_str(), run, initialize);
    return true;
}

}
