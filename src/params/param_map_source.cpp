// The registry of mapping source types ("parameter_map_global"), its
// sources ("parameter_map_source") and the two built-in source objects,
// "midi" and "key", whose keys are read as they are written.
#include "params/param_map.h"

#include <kiv/kiv_class.h>
#include <kiv/kiv_paramcolors.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "params/param_record.h"

#include <atomic>

using namespace kiv::params;
using G = kiv_parameter_map_global;
using Src = kiv_parameter_map_source;

namespace {

// Keeps one process-wide registry of mapping sources, built on the first call of
// parameter_map_global and reached through it afterwards. Registering checks a source object's
// methods, caches them in a record with a colour and a style, and appends the record to the list;
// lookups by type name or index then read that list. The registry's mutex guards the list, and
// records are prepared outside it. The two built-in sources go through the same registration while
// the registry is being set up.
kiv_class *g_sourceclass = nullptr, *g_globalclass = nullptr, *g_midiclass = nullptr, *g_keyclass = nullptr;
G *g_global = nullptr;
std::atomic<unsigned> g_palette{0};

void *src_free(Src *)
{
    // Nothing to release: the record only borrows its source object, and global_free frees the two
    // built-in ones itself.
    return nullptr;
}

void global_free(G *g)
{
    // Records go first, then the list that holds them; the built-in source objects come last
    // because records point at them.
    for (Src *s : *g->sources)
        freeobject(s);
    delete g->sources;
    delete g->lock;
    for (void *x : {g->midisource, g->keysource})
        if (x)
            freeobject(x);
}

// What the registry hears from "##eventnotifier##".
void *global_notify(G *, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    parameter_map_registrynotify(msg, data);
    return nullptr;
}

kiv_class *builtin_source(const char *name, bool midi)
{
    kiv_class *c = class_new(name, nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    parameter_map_sourcemethods(c, midi);
    // A class that fails to register is freed and answered as null. No source object is then made
    // from it, and registration turns the null object down.
    if (class_register(KIV_PSYM("nobox"), c) != 0) {
        class_free(c);
        return nullptr;
    }
    return c;
}

void colour_of(kiv_symbol *name, double rgb[3])
{
    static const double palette[9][3] = {{1, 0, 0},     {0, 1, 0},     {0, 0, 1},     {1, 1, 0},    {1, 0, 1},
                                         {0, 1, 1},     {1, 0.5, 0.5}, {0.5, 1, 0.5}, {0.5, 0.5, 1}};
    kiv_symbol *named = name == KIV_PSYM("midi")  ? KIV_PSYM("midi_assignment")
                        : name == KIV_PSYM("key") ? KIV_PSYM("key_assignment")
                                                  : nullptr;
    if (named) {
        kiv_jrgba c{1, 0, 0, 1};
        object_parameter_color_get(nullptr, named, &c);
        rgb[0] = c.red;
        rgb[1] = c.green;
        rgb[2] = c.blue;
        return;
    }
    // Names other than the two built-in ones take the nine colours in turn: the first gets entry
    // 0, and the tenth gets 9 % 9 = 0, red again. The counter is atomic because registration calls
    // this without the lock.
    const double *p = palette[g_palette.fetch_add(1) % 9];
    std::copy(p, p + 3, rgb);
}

// The caller must hold g->lock. Names are compared as symbol pointers, not as text.
Src *find_locked(G *g, kiv_symbol *name)
{
    for (Src *s : *g->sources)
        if (s->name == name)
            return s;
    return nullptr;
}

} // namespace

kiv_parameter_map_source *kiv::params::parameter_map_findsourcetype(kiv_symbol *type)
{
    G *g = static_cast<G *>(parameter_map_global());
    if (!g || !type)
        return nullptr;
    std::lock_guard<std::mutex> l(*g->lock);
    return find_locked(g, type);
}

extern "C" KIV_EXPORT kiv_err parameter_map_registersource(void *registry, void *object, kiv_symbol *name,
                                                           kiv_int32 style)
{
    auto *g = static_cast<G *>(registry);
    if (!g || g != g_global)
        return -1;
    {
        std::lock_guard<std::mutex> l(*g->lock);
        if (name && find_locked(g, name)) {
            object_error(g, "parameter mapping source %s already registered", name->name);
            return -1;
        }
    }
    // Both name methods are required; custommap and isequal may be missing and are then kept as
    // null.
    if (!object || !name || !name->name || !*name->name || !zgetfn(object, KIV_PSYM("getreadablename")) ||
        !zgetfn(object, KIV_PSYM("setreadablename"))) {
        object_error(g, "could not register parameter mapping source %s: invalid arguments",
                     name && name->name ? name->name : "");
        return -1;
    }
    auto *s = static_cast<Src *>(object_alloc(g_sourceclass));
    if (!s)
        return -1;
    s->object = object;
    s->name = name;
    s->getreadablename = zgetfn(object, KIV_PSYM("getreadablename"));
    s->setreadablename = zgetfn(object, KIV_PSYM("setreadablename"));
    s->custommap = zgetfn(object, KIV_PSYM("custommap"));
    s->isequal = zgetfn(object, KIV_PSYM("isequal"));
    s->style = style;
    colour_of(name, s->color);
    std::lock_guard<std::mutex> l(*g->lock);
    // Checked again because the lock was dropped while the record was built, so another thread may
    // have added the same name since. The later record is freed before it reaches the list.
    if (find_locked(g, name)) {
        freeobject(s);
        object_error(g, "parameter mapping source %s already registered", name->name);
        return -1;
    }
    g->sources->push_back(s);
    return 0;
}

extern "C" KIV_EXPORT kiv_atom_long parameter_map_sourcecount(void)
{
    G *g = static_cast<G *>(parameter_map_global());
    if (!g)
        return 0;
    std::lock_guard<std::mutex> l(*g->lock);
    return kiv_atom_long(g->sources->size());
}

extern "C" KIV_EXPORT kiv_symbol *parameter_map_sourceat(kiv_atom_long n)
{
    G *g = static_cast<G *>(parameter_map_global());
    if (!g)
        return gensym("");
    std::lock_guard<std::mutex> l(*g->lock);
    // With midi and key alone registered, 0 and 1 name them, and 2 gets the same answer as a
    // missing registry.
    if (n < 0 || n >= kiv_atom_long(g->sources->size()))
        return gensym("");
    return (*g->sources)[size_t(n)]->name;
}

extern "C" KIV_EXPORT kiv_symbol *parameter_map_readablename(kiv_symbol *type, kiv_symbol *key)
{
    Src *s = parameter_map_findsourcetype(type);
    if (!s || !s->getreadablename)
        return key;
    return static_cast<kiv_symbol *>(s->getreadablename(s->object, key));
}

extern "C" KIV_EXPORT void *parameter_map_global(void)
{
    static std::once_flag once;
    // Setup runs once. If it returns early, g_global stays null, later calls do not retry, and the
    // lookups above answer as for an empty registry.
    std::call_once(once, [] {
        g_sourceclass = class_new("parameter_map_source", nullptr, kmeth(src_free), sizeof(Src), nullptr, 0);
        if (class_register(KIV_PSYM("nobox"), g_sourceclass) != 0)
            return;
        g_globalclass = class_new("parameter_map_global", nullptr, kmeth(global_free), sizeof(G), nullptr, 0);
        class_addmethod(g_globalclass, kmeth(global_notify), "notify", KIV_A_CANT, 0);
        if (class_register(KIV_PSYM("nobox"), g_globalclass) != 0)
            return;
        g_midiclass = builtin_source("parameter_map_source_midi", true);
        g_keyclass = builtin_source("parameter_map_source_key", false);
        auto *g = static_cast<G *>(object_alloc(g_globalclass));
        if (!g)
            return;
        g->sources = new std::vector<Src *>;
        g->lock = new std::mutex;
        // Set before the built-in sources register, because parameter_map_registersource refuses a
        // registry that is not g_global. It is handed g directly: calling parameter_map_global
        // from inside this call_once would wait on itself.
        g_global = g;
        g->midisource = g_midiclass ? object_alloc(g_midiclass) : nullptr;
        g->keysource = g_keyclass ? object_alloc(g_keyclass) : nullptr;
        parameter_map_registersource(g, g->midisource, KIV_PSYM("midi"), 2);
        parameter_map_registersource(g, g->keysource, KIV_PSYM("key"), 1);
        if (kiv_object *n = gensym("##eventnotifier##")->thing)
            object_attach_byptr_register(g, n, KIV_PSYM("nobox"));
    });
    return g_global;
}
