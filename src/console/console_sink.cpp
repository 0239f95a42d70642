// The console's line entry point, feeding a small line store until the console
// window and its message store exist (that store replaces this file).
//
// Records are kept under one mutex, the most recent kMaxLines of them. The
// listener runs after a record is stored, outside the store's lock, under its
// own lock so that lines reach it one at a time and in the order stored.
#include <kiv/kiv_console.h>
#include <kiv/kiv_systime.h>

#include <atomic>
#include <cstring>
#include <deque>
#include <mutex>
#include <string>

namespace {

constexpr size_t kMaxLines = 10000;

struct Record {
    kiv_console_line line;
    std::string text;
};

struct Store {
    std::mutex lock;
    std::deque<Record> records;
    std::recursive_mutex listener_lock;
    kiv_console_listener listener = nullptr;
    void *listener_ctx = nullptr;
};

Store &store()
{
    static Store *const s = new Store; // lives until exit; posts may come from exit handlers
    return *s;
}

std::atomic<kiv_uint32> g_problems{0};
thread_local bool t_in_listener = false;

} // namespace

extern "C" KIV_EXPORT void object_poststring(void *x, int kind, int flags, const char *text)
{
    if (kind == 4)
        kind = 0; // a watchpoint line; the watchpoint's own source and number come with the console store
    if (kind != 0)
        g_problems.fetch_add(1, std::memory_order_relaxed);

    Record r;
    r.line.source = x;
    r.line.kind = kind;
    r.line.flags = flags;
    r.line.watchpoint = 0;
    r.line.time = systimer_gettime();
    size_t len = text ? std::strlen(text) : 0;
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
        len--;
    try {
        r.text.assign(text ? text : "", len);
    } catch (...) {
        return; // no memory for the line: it is dropped
    }

    Store &s = store();
    kiv_console_line line = r.line;
    std::string copy;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        try {
            if (s.records.size() >= kMaxLines)
                s.records.pop_front();
            s.records.push_back(r);
        } catch (...) {
            return;
        }
    }
    if (t_in_listener)
        return;
    std::lock_guard<std::recursive_mutex> guard(s.listener_lock);
    if (s.listener) {
        t_in_listener = true;
        s.listener(s.listener_ctx, &line, r.text.c_str());
        t_in_listener = false;
    }
}

extern "C" KIV_EXPORT kiv_atom_long console_lines_count(void)
{
    Store &s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    return kiv_atom_long(s.records.size());
}

extern "C" KIV_EXPORT kiv_err console_lines_get(kiv_atom_long i, kiv_console_line *line, char *text, size_t size)
{
    Store &s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    if (i < 0 || size_t(i) >= s.records.size())
        return KIV_ERR_GENERIC;
    const Record &r = s.records[size_t(i)];
    if (line)
        *line = r.line;
    if (text && size > 0) {
        size_t n = r.text.size() < size - 1 ? r.text.size() : size - 1;
        std::memcpy(text, r.text.data(), n);
        text[n] = '\0';
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void console_lines_clear(void)
{
    Store &s = store();
    std::lock_guard<std::mutex> guard(s.lock);
    s.records.clear();
}

extern "C" KIV_EXPORT kiv_uint32 console_lines_problemcount(void)
{
    return g_problems.load(std::memory_order_relaxed);
}

extern "C" KIV_EXPORT void console_lines_setlistener(kiv_console_listener fn, void *ctx)
{
    Store &s = store();
    std::lock_guard<std::recursive_mutex> guard(s.listener_lock);
    s.listener = fn;
    s.listener_ctx = ctx;
}
