// The system clipboard seam and its stand-in: until the platform clipboard
// is there, the text lives in this process, with no bitmap and a change
// number of its own, so copy and paste work inside the program.
#include "patcher/clipboard_seams.h"

#include <atomic>
#include <mutex>
#include <string>

namespace kiv::patcher {

namespace {

class MemoryClipboard final : public SystemClipboard {
public:
    bool text(std::string &out) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (held_)
            out = text_;
        return held_;
    }
    void settext(const char *text, size_t length) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        text_.assign(text ? text : "", text ? length : 0);
        held_ = text != nullptr;
        changes_++;
    }
    bool image(kiv_jsurface **out) override
    {
        if (out)
            *out = nullptr;
        return false;
    }
    bool changenumber(uint64_t &out) override
    {
        std::lock_guard<std::mutex> lock(mutex_);
        out = changes_;
        return true;
    }

private:
    std::mutex mutex_;
    std::string text_;
    bool held_ = false;
    uint64_t changes_ = 0;
};

MemoryClipboard g_memory;
std::atomic<SystemClipboard *> g_clipboard{&g_memory};
std::atomic<uint64_t> g_writes{0};

} // namespace

SystemClipboard &system_clipboard()
{
    return *g_clipboard.load();
}

void set_system_clipboard(SystemClipboard *c)
{
    g_clipboard.store(c ? c : &g_memory);
}

} // namespace kiv::patcher

void clipboard_store_seam(const char *text, size_t length)
{
    kiv::patcher::g_writes.fetch_add(1);
    kiv::patcher::system_clipboard().settext(text, length);
}

bool clipboard_fetch_seam(std::string &out)
{
    return kiv::patcher::system_clipboard().text(out);
}

uint64_t clipboard_writecount_seam()
{
    return kiv::patcher::g_writes.load();
}
