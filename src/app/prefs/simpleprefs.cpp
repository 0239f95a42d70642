// The simple preferences: one free-form dictionary read from
// "kivsimplepreferences.json" at start-up and written back shortly after
// every store or removal, on the main thread.
#include "app/prefs/prefs_internal.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>

#include "containers/dictionary_shared.h"
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <atomic>

namespace {

const char kFileName[] = "kivsimplepreferences.json";

// The object that hears of changes to the dictionary. The kiv_object header must stay the first
// member, since the kernel handles the watcher as a plain object.
struct Watcher {
    kiv_object ob;
    kiv_qelem *q;
};

kiv_class *g_class = nullptr;
std::atomic<kiv_dictionary *> g_dict{nullptr};
Watcher *g_watcher = nullptr;
// True from a change until a write succeeds; simpleprefs_shutdown uses it to decide on a last
// write.
std::atomic<bool> g_unwritten{false};

kiv_symbol *sym(const char *t)
{
    return gensym(t);
}

// Run by the queue element and also directly at shutdown, so it takes everything from the globals
// and ignores its argument. If the write fails, g_unwritten stays true and shutdown tries again.
void write_step(void *)
{
    kiv_dictionary *d = g_dict.load();
    short path = 0;
    if (!d || preferences_folder("", 1, &path) != 0)
        return;
    // dictionary_write posts its error; the file stays as it was
    if (dictionary_write(d, kFileName, path) == 0)
        g_unwritten.store(false);
}

void *watcher_notify(Watcher *w, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // Only new and removed entries count; other messages are ignored. The flag goes up before the
    // write is queued, so shutdown knows of the change even if the queue never runs.
    if (msg == sym("hashtab_entry_new") || msg == sym("hashtab_entry_free")) {
        g_unwritten.store(true);
        qelem_set(w->q);
    }
    return nullptr;
}

// The queue element must exist before the watcher is registered, because a notification uses it at
// once.
void attach(Watcher *w, kiv_dictionary *d)
{
    w->q = qelem_new(w, write_step);
    dictionary_notifychanges(d, 1);
    object_attach_byptr_register(w, d, sym("nobox"));
}

void *watcher_new()
{
    auto *w = static_cast<Watcher *>(object_alloc(g_class));
    if (w && g_dict.load())
        attach(w, g_dict.load());
    return w;
}

} // namespace

extern "C" KIV_EXPORT kiv_dictionary *simpleprefs_dictionary(void)
{
    return g_dict.load();
}

// Does nothing once a dictionary exists. After a failure it may be called again, and a class
// already registered is reused.
extern "C" KIV_EXPORT void simpleprefs_init(void)
{
    if (g_dict.load())
        return;
    if (!g_class) {
        kiv_class *c = class_new("simpleprefs_watcher", kmeth(watcher_new), nullptr, sizeof(Watcher), nullptr, 0);
        if (!c)
            return;
        class_addmethod(c, kmeth(watcher_notify), "notify", KIV_A_CANT, 0);
        if (class_register(sym("nobox"), c) != 0) {
            class_free(c);
            return;
        }
        g_class = c;
    }
    kiv_dictionary *d = nullptr;
    short path = 0;
    if (preferences_folder("", 1, &path) == 0)
        d = kiv::prefs::read_or_set_aside(kFileName, path);
    // With no folder or no readable file the preferences start out empty.
    if (!d)
        d = dictionary_new();
    if (!d)
        return;
    g_dict.store(d);
    g_watcher = static_cast<Watcher *>(object_alloc(g_class));
    // Without a watcher the dictionary still serves its users, but no change to it is written.
    if (g_watcher)
        attach(g_watcher, d);
}

extern "C" KIV_EXPORT void simpleprefs_shutdown(void)
{
    // Cancels the queued write first; the direct call below then does it at once, and only if
    // something is unwritten.
    if (g_watcher && g_watcher->q)
        qelem_unset(g_watcher->q);
    if (g_unwritten.load())
        write_step(nullptr);
}
