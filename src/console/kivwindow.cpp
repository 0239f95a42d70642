// The console's message store. Posting threads make a record and push its
// pointer into the locked ring; the main thread drains the ring in chunks,
// assembles lines by their flag bits and keeps them in one ordered list.
// The list holds at most a limit of records (100,000 unless set) and of
// text (64 MB unless set): past either the oldest are freed first and
// counted as dropped, so a patch that posts for hours, or posts long lines,
// cannot fill memory. Every line still reaches the listener as it
// is posted; the reading calls read what is held.
//
// A record keeps its source pointer together with the source's live-object
// serial: validity is asked of the kernel's registry, never by reading the
// pointer. The list and the tables belong to the drain; the drain lock lets
// the reading functions take the ring's one-reader role from any thread.
// The drain lock and the listener's lock are each taken inside the global
// critical section, never the other way round.
#include "console/kivwindow.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_lockedfifo.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>
#include <kiv/kiv_translation.h>

#include "system/critical_guard.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr kiv_int32 kQueueSizeFloor = 10000;
constexpr kiv_int32 kDequeueSizeFloor = 128;
constexpr kiv_atom_long kReadWindow = 10000; // lines the console_lines_* view shows
constexpr kiv_atom_long kTextFloor = 256;
constexpr kiv_atom_long kHeldDefault = 100000;
constexpr kiv_atom_long kHeldFloor = 10000;
constexpr kiv_atom_long kHeldBytesDefault = kiv_atom_long(64) << 20;
constexpr kiv_atom_long kHeldBytesFloor = kiv_atom_long(1) << 20;

std::atomic<kiv_int32> g_queuesize{kQueueSizeFloor};
std::atomic<kiv_int32> g_dequeuesize{kDequeueSizeFloor};
std::atomic<kiv_atom_long> g_heldlimit{kHeldDefault};
std::atomic<kiv_atom_long> g_heldbytes{kHeldBytesDefault};

struct Store {
    std::recursive_mutex drainlock; // the ring's reader role, the list and the tables
    std::deque<kivwindow_message *> messages; // oldest first, at most the held limit
    kiv_atom_long dropped = 0;                // records freed to keep within the limit
    size_t textbytes = 0;                     // the text of the held records
    bool droppedinpass = false;
    kiv_lockedfifo *incoming = nullptr;
    kiv_qelem *drainqelem = nullptr;
    kiv_qelem *updateqelem = nullptr;
    std::atomic<bool> overflowpending{false};
    std::mutex overflowlock;
    void *overflowsource = nullptr;
    uint64_t overflowserial = 0;
    std::atomic<void *> loop{nullptr};
    kivwindow_message *pending = nullptr;
    std::map<kiv_symbol *, kiv_atom_long> classcounts;
    std::unordered_map<void *, uint64_t> sources; // source to its serial
    std::unordered_map<void *, uint64_t> patchers; // named patchers of sources, attached to
    std::atomic<kiv_uint32> problemcount{0};
    kiv_atom_long announcedcount = 0;
    kiv_uint32 announcedproblems = 0;
    kivwindow_clientfn client = nullptr;
    void *clientctx = nullptr;

    std::recursive_mutex listener_lock;
    kiv_console_listener listener = nullptr;
    void *listener_ctx = nullptr;
};

void drain_task(void *);
void update_task(void *);

// The drain lock, with the global critical section entered first: the drain
// attaches, notifies and sets qelems (all inside the global section), and a
// patcher's free reaches the store with the global section held.
class StoreLock {
public:
    explicit StoreLock(Store &s) : m_guard(s.drainlock) {}

private:
    kiv::CriticalGuard m_section;
    std::lock_guard<std::recursive_mutex> m_guard;
};

Store &store()
{
    // Lives until exit: posts may come from exit handlers.
    static Store *const s = [] {
        auto *st = new Store;
        st->incoming = lockedfifo_new(g_queuesize.load());
        st->drainqelem = qelem_new(nullptr, drain_task);
        st->updateqelem = qelem_new(nullptr, update_task);
        return st;
    }();
    return *s;
}

thread_local bool t_in_listener = false;
thread_local int t_draining = 0;

kiv_symbol *empty_symbol() { return gensym(""); }

std::atomic<void *> g_object{nullptr};

void notify(Store &s, const char *msg, kiv_atom_long data)
{
    if (void *x = g_object.load()) {
        kiv_atom_long word = 0;
        if (!std::strcmp(msg, "kivwindow_updated"))
            object_notify(x, gensym(msg), reinterpret_cast<void *>(data));
        else
            object_notify(x, gensym(msg), &word);
    }
    if (s.client)
        s.client(s.clientctx, gensym(msg), data);
}

char *copy_text(const char *text, size_t len)
{
    auto *out = static_cast<char *>(sysmem_newptr(kiv_atom_long(len + 1)));
    if (!out)
        return nullptr;
    if (len)
        std::memcpy(out, text, len);
    out[len] = '\0';
    return out;
}

// Joins with one space; an empty first text gives the second alone.
void append_text(kivwindow_message *to, const kivwindow_message *from)
{
    size_t a = to->text ? std::strlen(to->text) : 0;
    size_t b = from->text ? std::strlen(from->text) : 0;
    size_t sep = a ? 1 : 0;
    auto *joined = static_cast<char *>(sysmem_newptr(kiv_atom_long(a + sep + b + 1)));
    if (!joined)
        return;
    if (a)
        std::memcpy(joined, to->text, a);
    if (sep)
        joined[a] = ' ';
    if (b)
        std::memcpy(joined + a + sep, from->text, b);
    joined[a + sep + b] = '\0';
    sysmem_freeptr(to->text);
    to->text = joined;
}

bool source_valid(const kivwindow_message *m)
{
    return m->source && m->serial && object_islive(m->source, m->serial);
}

// The store attaches to the named patcher of a source once, so that its "free"
// reaches the store.
void attach_patcher(Store &s, void *source)
{
    void *p = kivwindow_patcherof(source);
    void *self = g_object.load();
    if (!p || !self || object_isnogood(p) || s.patchers.count(p))
        return;
    kiv_symbol *name = object_attr_getsym(p, gensym("name"));
    if (!name || !name->name[0])
        return;
    object_attach_byptr_register(self, p, gensym("nobox"));
    s.patchers[p] = object_serial(p);
}

// Removes a held record from the class counts (the entry goes at zero).
void uncount(Store &s, const kivwindow_message *m)
{
    if (!m->classname)
        return;
    auto c = s.classcounts.find(m->classname);
    if (c != s.classcounts.end() && --c->second <= 0)
        s.classcounts.erase(c);
}

size_t text_bytes(const kivwindow_message *m)
{
    return m->text ? std::strlen(m->text) : 0;
}

// Frees the oldest records past the held limit, or past the text limit (the
// newest record stays, however long).
void keep_within_limit(Store &s)
{
    const auto limit = size_t(g_heldlimit.load());
    const auto bytes = size_t(g_heldbytes.load());
    while (s.messages.size() > limit || (s.textbytes > bytes && s.messages.size() > 1)) {
        kivwindow_message *old = s.messages.front();
        s.messages.pop_front();
        s.textbytes -= std::min(s.textbytes, text_bytes(old));
        uncount(s, old);
        if (s.pending == old)
            s.pending = nullptr;
        kivwindow_freemessage(old);
        s.dropped++;
        s.droppedinpass = true;
    }
}

void add_to_list(Store &s, kivwindow_message *m)
{
    s.messages.push_back(m);
    s.textbytes += text_bytes(m);
    if (m->source && m->classname && source_valid(m)) {
        s.classcounts[m->classname] += 1;
        s.sources[m->source] = m->serial;
        attach_patcher(s, m->source);
    }
    keep_within_limit(s);
}

// Joins r's text to the pending line, which may already be held (the next
// record added trims the list then).
void append_pending(Store &s, const kivwindow_message *r)
{
    const size_t before = text_bytes(s.pending);
    append_text(s.pending, r);
    if (s.pending->shown)
        s.textbytes += text_bytes(s.pending) - before;
}

bool same_source(const kivwindow_message *a, const kivwindow_message *b)
{
    return a->source == b->source && a->serial == b->serial;
}

// One record of a batch; returns whether a record went into the list.
bool process_record(Store &s, kivwindow_message *r)
{
    unsigned f = r->flags;
    bool added = false;
    if (s.pending && (f & 8) && !same_source(s.pending, r)) {
        // Another source completes the pending line; r then stands alone.
        if (!s.pending->shown) {
            add_to_list(s, s.pending);
            added = true;
        }
        s.pending = nullptr;
    }
    if (f & 1) {
        if (s.pending) {
            append_pending(s, r);
            kivwindow_freemessage(r);
            if (!s.pending->shown) {
                add_to_list(s, s.pending);
                added = true;
            }
            s.pending = nullptr;
        } else {
            add_to_list(s, r);
            added = true;
        }
        return added;
    }
    bool used = false;
    if (f & 2) {
        if (s.pending) {
            append_pending(s, r);
            kivwindow_freemessage(r);
        } else {
            s.pending = r;
        }
        used = true;
    }
    if ((f & 4) && s.pending && !s.pending->shown) {
        s.pending->shown = 1;
        add_to_list(s, s.pending);
        added = true;
    }
    if (!used)
        kivwindow_freemessage(r);
    return added;
}

void drain_task(void *)
{
    kivwindow_drain();
}

void update_task(void *)
{
    kivwindow_update();
}

void overflow_report(void *, kiv_symbol *, short, kiv_atom *)
{
    Store &s = store();
    void *source;
    uint64_t serial;
    {
        std::lock_guard<std::mutex> g(s.overflowlock);
        source = s.overflowsource;
        serial = s.overflowserial;
        s.overflowsource = nullptr;
    }
    if (!source || object_islive(source, serial)) {
        char text[512];
        snprintf_tr(text, sizeof text,
                    "Too many lines (more than %ld) were posted to the Kiv Console at once; output truncated.", 10000L);
        object_error_obtrusive(source, "%s", text);
    }
    s.overflowpending.store(false);
}

// The line as the console_lines_* view gives it (names are symbols: they live on).
kiv_console_line line_of(const kivwindow_message *m)
{
    return kiv_console_line{m->source, m->kind, m->flags, m->watchpoint, m->time,
                            m->name && m->name->name ? m->name->name : ""};
}

void call_listener(Store &s, kivwindow_message *m)
{
    if (t_in_listener)
        return;
    // Posts come with the global section held as often as not, and a
    // listener may free objects or send: the global section goes first.
    kiv::CriticalGuard in_section;
    std::lock_guard<std::recursive_mutex> guard(s.listener_lock);
    if (!s.listener)
        return;
    kiv_console_line line = line_of(m);
    t_in_listener = true;
    s.listener(s.listener_ctx, &line, m->text ? m->text : "");
    t_in_listener = false;
}

void free_all(Store &s)
{
    for (kivwindow_message *m : s.messages)
        kivwindow_freemessage(m);
    s.messages.clear();
    s.textbytes = 0;
}

} // namespace

extern "C" KIV_EXPORT kivwindow_message *kivwindow_newmessage(void *source, int kind, int flags, const char *text,
                                                              kiv_int32 watchpoint, void *loop)
{
    auto *m = static_cast<kivwindow_message *>(sysmem_newptrclear(sizeof(kivwindow_message)));
    if (!m)
        return nullptr;
    size_t len = text ? std::strlen(text) : 0;
    while (len > 0 && (text[len - 1] == '\n' || text[len - 1] == '\r'))
        len--;
    m->text = copy_text(text ? text : "", len);
    if (!m->text) {
        sysmem_freeptr(m);
        return nullptr;
    }
    m->source = source;
    m->serial = source ? object_serial(source) : 0;
    m->name = empty_symbol();
    if (m->serial) {
        kiv_symbol *name = nullptr;
        if (zgetfn(source, gensym("postname")))
            object_method(source, gensym("postname"), &name);
        kiv_symbol *cls = object_classname(source);
        m->classname = cls ? cls : empty_symbol();
        m->name = name && name != empty_symbol() ? name : m->classname;
        if (m->name == gensym("jpatcher"))
            m->name = gensym("patcher");
    }
    m->kind = int8_t(kind);
    m->flags = uint8_t(flags);
    m->watchpoint = watchpoint;
    m->loop = loop;
    m->time = sched_gettime_current();
    return m;
}

extern "C" KIV_EXPORT void kivwindow_freemessage(kivwindow_message *m)
{
    if (!m)
        return;
    sysmem_freeptr(m->text);
    sysmem_freeptr(m);
}

extern "C" KIV_EXPORT void object_poststring(void *x, int kind, int flags, const char *text)
{
    Store &s = store();
    kiv_int32 watchpoint = 0;
    if (kind == 4) {
        if (x && object_serial(x) && zgetfn(x, gensym("info")))
            object_method(x, gensym("info"), &x, &watchpoint);
        kind = 0;
    }
    if (kind != 0)
        s.problemcount.fetch_add(1, std::memory_order_relaxed);
    kivwindow_message *m = kivwindow_newmessage(x, kind, flags, text, watchpoint, s.loop.load());
    if (!m)
        return;
    call_listener(s, m);
    void *item = m;
    if (lockedfifo_push(s.incoming, &item) != 0) {
        // The main thread is the ring's reader: it makes room itself rather
        // than drop its own lines (not from inside a drain).
        bool pushed = false;
        if (systhread_ismainthread() && !t_draining) {
            kivwindow_drainall();
            pushed = lockedfifo_push(s.incoming, &item) == 0;
        }
        if (!pushed) {
            kivwindow_freemessage(m);
            kivwindow_reportoverflow(x);
        }
    }
    kivwindow_refresh();
}

extern "C" KIV_EXPORT void kivwindow_refresh(void)
{
    // Trace mode's system-queue path waits for the debugger's trace switch.
    Store &s = store();
    if (s.drainqelem)
        qelem_set(s.drainqelem);
    if (s.updateqelem)
        qelem_set(s.updateqelem);
}

extern "C" KIV_EXPORT void kivwindow_reportoverflow(void *source)
{
    Store &s = store();
    bool expected = false;
    if (!s.overflowpending.compare_exchange_strong(expected, true))
        return; // one report per episode
    {
        std::lock_guard<std::mutex> g(s.overflowlock);
        s.overflowsource = source;
        s.overflowserial = source ? object_serial(source) : 0;
    }
    defer_low(nullptr, overflow_report, nullptr, 0, nullptr);
}

extern "C" KIV_EXPORT kiv_int32 kivwindow_drain(void)
{
    Store &s = store();
    StoreLock g(s);
    kiv_int32 limit = g_dequeuesize.load();
    if (lockedfifo_getbatchlimit() != limit)
        lockedfifo_setbatchlimit(limit);
    void **block = nullptr;
    kiv_int32 n = lockedfifo_popbatch(s.incoming, &block);
    if (n == 0)
        return 0;
    t_draining++;
    bool added = false;
    s.droppedinpass = false;
    for (kiv_int32 i = 0; i < n; i++)
        if (block[i])
            added |= process_record(s, static_cast<kivwindow_message *>(block[i]));
    sysmem_freeptr(block);
    if (s.droppedinpass)
        notify(s, "clear", 0); // rows moved up: views read the list again
    if (added)
        notify(s, "add", 0);
    t_draining--;
    if (lockedfifo_count(s.incoming) > 0)
        kivwindow_refresh();
    return n;
}

extern "C" KIV_EXPORT void kivwindow_drainall(void)
{
    Store &s = store();
    StoreLock g(s);
    while (kivwindow_drain() > 0) {
    }
}

extern "C" KIV_EXPORT void kivwindow_update(void)
{
    Store &s = store();
    StoreLock g(s);
    auto count = kiv_atom_long(s.messages.size());
    if (count == s.announcedcount)
        return;
    s.announcedcount = count;
    kiv_atom_long data = 1;
    kiv_uint32 problems = s.problemcount.load();
    if (problems != s.announcedproblems) {
        s.announcedproblems = problems;
        data = -1;
    }
    notify(s, "kivwindow_updated", data);
}

extern "C" KIV_EXPORT kiv_atom_long kivwindow_getsize(void)
{
    Store &s = store();
    StoreLock g(s);
    return kiv_atom_long(s.messages.size());
}

extern "C" KIV_EXPORT kivwindow_message *kivwindow_getmessage(kiv_atom_long index)
{
    Store &s = store();
    StoreLock g(s);
    if (index < 0 || size_t(index) >= s.messages.size())
        return nullptr;
    return s.messages[size_t(index)];
}

extern "C" KIV_EXPORT char *kivwindow_gettext(kivwindow_message **records, kiv_atom_long count)
{
    std::string out;
    auto put = [&out](const char *t) {
        for (const char *p = t; *p; p++) {
            if (*p == '\n' && (p == t || p[-1] != '\r'))
                out += '\r';
            out += *p;
        }
    };
    for (kiv_atom_long i = 0; i < count; i++) {
        kivwindow_message *m = records[i];
        if (!m)
            continue;
        if (m->name && m->name->name[0]) {
            put(m->name->name);
            out += ": ";
        }
        put(m->text ? m->text : "");
        out += "\r\n";
    }
    return copy_text(out.data(), out.size());
}

extern "C" KIV_EXPORT void kivwindow_getalltext(kivwindow_textbuffer *buf)
{
    if (!buf)
        return;
    Store &s = store();
    StoreLock g(s);
    std::vector<kivwindow_message *> held(s.messages.begin(), s.messages.end());
    char *text = kivwindow_gettext(held.data(), kiv_atom_long(held.size()));
    if (!text)
        return;
    auto len = kiv_atom_long(std::strlen(text));
    kiv_atom_long cap = std::max(buf->capacity, kTextFloor);
    while (cap < len + 1)
        cap *= 2;
    char *data = buf->data ? static_cast<char *>(sysmem_resizeptr(buf->data, cap))
                           : static_cast<char *>(sysmem_newptr(cap));
    if (data) {
        std::memcpy(data, text, size_t(len) + 1);
        buf->data = data;
        buf->capacity = cap;
        buf->used = len + 1;
    }
    sysmem_freeptr(text);
}

extern "C" KIV_EXPORT void kivwindow_deletemessages(kivwindow_message **records, kiv_atom_long count)
{
    Store &s = store();
    StoreLock g(s);
    for (kiv_atom_long i = 0; i < count; i++) {
        kivwindow_message *m = records ? records[i] : nullptr;
        auto it = std::find(s.messages.begin(), s.messages.end(), m);
        if (!m || it == s.messages.end())
            continue;
        s.messages.erase(it);
        s.textbytes -= std::min(s.textbytes, text_bytes(m));
        uncount(s, m);
        if (s.pending == m)
            s.pending = nullptr;
        kivwindow_freemessage(m);
    }
    notify(s, "clear", 0);
}

extern "C" KIV_EXPORT void kivwindow_clear(void)
{
    Store &s = store();
    StoreLock g(s);
    if (s.pending && !s.pending->shown)
        kivwindow_freemessage(s.pending);
    s.pending = nullptr;
    free_all(s);
    s.classcounts.clear(); // it counts stored records
    s.problemcount.store(0);
    s.announcedproblems = 0;
    notify(s, "kivwindow_updated", 0);
    notify(s, "clear", 0);
}

namespace {
void clear_deferred(void *, kiv_symbol *, short, kiv_atom *) { kivwindow_clear(); }
} // namespace

extern "C" KIV_EXPORT void kivwindow_clear_mainthread(void)
{
    if (systhread_ismainthread())
        kivwindow_clear();
    else
        defer_low(nullptr, clear_deferred, nullptr, 0, nullptr);
}

namespace {

void dictionary_lines(kiv_dictionary *d, int depth, std::string &out)
{
    kiv_atom_long count = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(d, &count, &keys) != KIV_ERR_NONE)
        return;
    kiv_symbol *dictclass = gensym("dictionary");
    for (kiv_atom_long k = 0; k < count; k++) {
        out.append(size_t(depth) * 3, ' ');
        out += keys[k]->name;
        out += ": ";
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        dictionary_getatoms(d, keys[k], &ac, &av);
        bool lastdict = false;
        for (kiv_atom_long i = 0; i < ac; i++) {
            void *o = atom_gettype(&av[i]) == KIV_A_OBJ ? atom_getobj(&av[i]) : nullptr;
            if (o && object_classname(o) == dictclass) {
                out += '\n';
                dictionary_lines(static_cast<kiv_dictionary *>(o), depth + 1, out);
                lastdict = true;
                continue;
            }
            lastdict = false;
            kiv_atom_long size = 0;
            char *t = nullptr;
            if (atom_gettext(1, &av[i], &size, &t, 0) == KIV_ERR_NONE && t) {
                out += t;
                sysmem_freeptr(t);
            }
            if (i + 1 < ac)
                out += ' ';
        }
        if (!lastdict)
            out += '\n';
    }
    sysmem_freeptr(keys);
}

} // namespace

extern "C" KIV_EXPORT char *kivwindow_dictionarytext(kiv_dictionary *d)
{
    std::string out;
    if (d)
        dictionary_lines(d, 0, out);
    while (!out.empty() && out.back() == '\n')
        out.pop_back();
    return copy_text(out.data(), out.size());
}

extern "C" KIV_EXPORT kiv_err kivwindow_setqueuesize(kiv_int32 size)
{
    if (size < kQueueSizeFloor)
        return KIV_ERR_GENERIC;
    g_queuesize.store(size);
    Store &s = store();
    StoreLock g(s);
    // Waiting records are kept: when they do not fit, drain them into the list first.
    while (lockedfifo_resize(s.incoming, size) == 1)
        kivwindow_drain();
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_int32 kivwindow_getqueuesize(void)
{
    return g_queuesize.load();
}

extern "C" KIV_EXPORT kiv_err kivwindow_setdequeuesize(kiv_int32 size)
{
    if (size < kDequeueSizeFloor)
        return KIV_ERR_GENERIC;
    g_dequeuesize.store(size);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_err kivwindow_setheldlimit(kiv_atom_long limit)
{
    if (limit < kHeldFloor)
        return KIV_ERR_GENERIC;
    g_heldlimit.store(limit);
    Store &s = store();
    StoreLock g(s);
    keep_within_limit(s);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_atom_long kivwindow_getheldlimit(void)
{
    return g_heldlimit.load();
}

extern "C" KIV_EXPORT kiv_err kivwindow_setheldbytes(kiv_atom_long bytes)
{
    if (bytes < kHeldBytesFloor)
        return KIV_ERR_GENERIC;
    g_heldbytes.store(bytes);
    Store &s = store();
    StoreLock g(s);
    keep_within_limit(s);
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT kiv_atom_long kivwindow_getheldbytes(void)
{
    return g_heldbytes.load();
}

extern "C" KIV_EXPORT kiv_atom_long kivwindow_heldtextbytes(void)
{
    Store &s = store();
    StoreLock g(s);
    return kiv_atom_long(s.textbytes);
}

extern "C" KIV_EXPORT kiv_atom_long kivwindow_droppedcount(void)
{
    Store &s = store();
    StoreLock g(s);
    return s.dropped;
}

extern "C" KIV_EXPORT kiv_int32 kivwindow_waitingcount(void)
{
    return lockedfifo_count(store().incoming);
}

extern "C" KIV_EXPORT void kivwindow_setloop(void *loop)
{
    store().loop.store(loop);
}

extern "C" KIV_EXPORT kiv_atom_long kivwindow_classcount(kiv_symbol *classname)
{
    Store &s = store();
    StoreLock g(s);
    auto it = s.classcounts.find(classname);
    return it == s.classcounts.end() ? 0 : it->second;
}

extern "C" KIV_EXPORT int kivwindow_hassource(void *source)
{
    Store &s = store();
    StoreLock g(s);
    return s.sources.count(source) ? 1 : 0;
}

extern "C" KIV_EXPORT void *kivwindow_patcherof(void *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    void *p = nullptr;
    if (object_obex_lookup(x, gensym("#P"), &p) == 0 && p)
        return p;
    kiv_class *c = object_class(x);
    if (object_classname(x) == gensym("newobj") || class_is_box(c)) {
        void *inner = jbox_get_object(x);
        if (inner && inner != x && object_obex_lookup(inner, gensym("#P"), &p) == 0 && p)
            return p;
    }
    return nullptr;
}

extern "C" KIV_EXPORT int kivwindow_haspatcher(void *patcher)
{
    Store &s = store();
    StoreLock g(s);
    return s.patchers.count(patcher) ? 1 : 0;
}

extern "C" KIV_EXPORT void kivwindow_forgetpatcher(void *patcher)
{
    Store &s = store();
    StoreLock g(s);
    s.patchers.erase(patcher);
}

extern "C" KIV_EXPORT kivwindow_message *kivwindow_pending(void)
{
    Store &s = store();
    StoreLock g(s);
    return s.pending;
}

extern "C" KIV_EXPORT void kivwindow_setobject(void *x)
{
    g_object.store(x);
}

extern "C" KIV_EXPORT void *kivwindow_getobject(void)
{
    return g_object.load();
}

extern "C" KIV_EXPORT void kivwindow_setclient(kivwindow_clientfn fn, void *ctx)
{
    Store &s = store();
    StoreLock g(s);
    s.client = fn;
    s.clientctx = ctx;
}

// The line view the runtime and tests read: the most recent lines of the list,
// after the ring has been drained.

extern "C" KIV_EXPORT kiv_atom_long console_lines_count(void)
{
    Store &s = store();
    StoreLock g(s);
    kivwindow_drainall();
    return std::min(kiv_atom_long(s.messages.size()), kReadWindow);
}

extern "C" KIV_EXPORT kiv_err console_lines_get(kiv_atom_long i, kiv_console_line *line, char *text, size_t size)
{
    Store &s = store();
    StoreLock g(s);
    kivwindow_drainall();
    kiv_atom_long total = kiv_atom_long(s.messages.size());
    kiv_atom_long shown = std::min(total, kReadWindow);
    if (i < 0 || i >= shown)
        return KIV_ERR_GENERIC;
    const kivwindow_message *m = s.messages[size_t(total - shown + i)];
    if (line)
        *line = line_of(m);
    if (text && size > 0) {
        size_t len = std::strlen(m->text);
        size_t n = len < size - 1 ? len : size - 1;
        std::memcpy(text, m->text, n);
        text[n] = '\0';
    }
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void console_lines_clear(void)
{
    Store &s = store();
    StoreLock g(s);
    kivwindow_drainall();
    kiv_uint32 problems = s.problemcount.load();
    kivwindow_clear();
    // The line view's clear keeps the problem count since start-up.
    s.problemcount.store(problems);
    s.announcedproblems = problems;
}

extern "C" KIV_EXPORT kiv_uint32 console_lines_problemcount(void)
{
    return store().problemcount.load(std::memory_order_relaxed);
}

extern "C" KIV_EXPORT void console_lines_setlistener(kiv_console_listener fn, void *ctx)
{
    Store &s = store();
    std::lock_guard<std::recursive_mutex> guard(s.listener_lock);
    s.listener = fn;
    s.listener_ctx = ctx;
}
