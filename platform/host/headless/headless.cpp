// The headless host: the screen is the display memory itself and input comes from the script.
#include "host/script.h"
#include "w32/host.h"

namespace host {

namespace {

class HeadlessHost final : public Host {
public:
    const char* name() const override { return "headless"; }
    bool next_event(Event& event) override { return m_script.next(event); }
    void wait_for_input(int) override {}
    Script m_script;
};

}

std::unique_ptr<Host> make_headless(const std::string& script_path, std::string& error)
{
    auto host = std::make_unique<HeadlessHost>();
    if (!script_path.empty() && !host->m_script.load(script_path, error))
        return nullptr;
    return host;
}

#ifndef W32_HAVE_WEB
std::unique_ptr<Host> make_web(std::string& error)
{
    error = "this build is not for the browser";
    return nullptr;
}
#endif

}
