// The "key" and "keyup" boxes (every key press or release of the computer
// keyboard, through four program-wide sources each) and the program's key
// events that feed them after the event notifier, the "opened" box (the
// documents opened by type), the creator's "picture", and the offscreen
// bitmap functions that are no longer supported. The class-inits are last.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_keyboard.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_objects_obsolete.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/objects_util.h"

#include <cstdio>
#include <cstring>
#include <mutex>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// ---- key and keyup ----

struct t_key {
    kiv_object ob;
    void *out[4];
};

// Four outlets that belong to no box; each key box's outlet k is a
// connection of source outlet k.
struct t_keysource {
    kiv_object ob;
    void *out[4];
};

kiv_class *g_key_class = nullptr;
// Both boxes share t_key and its methods; comparing an object's class with this one is how
// key_free and key_assist tell a release box from a press box.
kiv_class *g_keyup_class = nullptr;
// Also the mark that key_initclass has run, and the condition for making any source.
kiv_class *g_source_class = nullptr;
t_keysource *g_sources[2] = {nullptr, nullptr}; // presses, releases
std::mutex g_sources_lock;

// Finds the source for presses (0) or releases (nonzero) and makes it on first use when make is
// set. Null means that no box of that kind has asked for it yet or that it could not be made; a
// later call with make set tries again.
t_keysource *sources(int release, bool make)
{
    std::lock_guard<std::mutex> g(g_sources_lock);
    t_keysource *&s = g_sources[release ? 1 : 0];
    if (!s && make && g_source_class) {
        s = static_cast<t_keysource *>(object_alloc(g_source_class));
        if (s)
            for (int k = 3; k >= 0; k--)
                s->out[k] = outlet_new(s, "int");
    }
    return s;
}

void *key_make(kiv_class *c, int release)
{
    // The source comes first, so a failure here leaves no half-made box to free.
    t_keysource *src = sources(release, true);
    if (!src)
        return nullptr;
    auto *x = static_cast<t_key *>(object_alloc(c));
    if (!x)
        return nullptr;
    // Outlets are made from right to left, so index 0 ends up leftmost. kWhat in key_assist and
    // the sends in keyboard_dispatch depend on this numbering.
    for (int k = 3; k >= 0; k--)
        x->out[k] = outlet_new(x, "int");
    for (int k = 0; k < 4; k++)
        outlet_add(src->out[k], x->out[k]);
    return x;
}

void *key_new()
{
    return key_make(g_key_class, 0);
}

void *keyup_new()
{
    return key_make(g_keyup_class, 1);
}

// Asks for the source without making one, since freeing a box should not create it.
void key_free(t_key *x)
{
    t_keysource *src = sources(object_class(x) == g_keyup_class, false);
    // Undoes the connections made in key_make; otherwise the source, which outlives the box, would
    // send the next key to outlets that are gone.
    if (src)
        for (int k = 0; k < 4; k++)
            outlet_rm(src->out[k], x->out[k]);
}

void *key_assist(t_key *x, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    static const char *const kWhat[4] = {"ASCII Code", "Platform-Specific Keyboard Code", "Modifier Keys",
                                         "Platform-Independent Keyboard Code"};
    if (m != 1 && a >= 0 && a < 4)
        objects_assist(s, "%s of Key %s", kWhat[a], object_class(x) == g_keyup_class ? "Released" : "Pressed");
    return nullptr;
}

// The answer is the number 1 carried in a pointer; it points to nothing and must not be
// dereferenced.
void *key_keyboard(t_key *)
{
    return reinterpret_cast<void *>(1);
}

// Builds either class; only the name and the constructor differ. Null when the class cannot be
// made.
kiv_class *key_class(const char *name, kiv_method ctor)
{
    kiv_class *c = class_new(name, ctor, kmeth(key_free), sizeof(t_key), nullptr, 0);
    if (!c)
        return nullptr;
    c->c_noinlet = 1;
    class_addmethod(c, kmeth(key_assist), "assist", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(key_keyboard), "(keyboard)", KIV_A_CANT, 0);
    if (void *mo = class_getmethod_object(c, S("(keyboard)")))
        object_addattr_parse(mo, "documentable", S("long"), 0, "1");
    class_register(ksyms().box, c);
    return c;
}

// ---- opened ----

struct t_opened {
    kiv_object ob;
    kiv_qelem *reportqueue;
    // These three symbols are written by opened_notify and read by opened_bang, both under
    // g_opened_lock.
    kiv_symbol *pathname;
    kiv_symbol *filename;
    kiv_symbol *typecode;
    void *outs[3]; // type code, file name, path name (right to left)
    // Set once in opened_new; kAnyType lets every document through.
    kiv_uint32 type;
    kiv_symbol *editor;
    t_opened *next;
};

kiv_class *g_opened_class = nullptr;
t_opened *g_opened = nullptr; // most recently made first
// Guards the list with its next links, and the last reported names in each box.
std::mutex g_opened_lock;

// The argument "----" gives the same value as leaving the type out.
constexpr kiv_uint32 kAnyType = KIV_FOURCC('-', '-', '-', '-');

// Takes the first four characters and pads a shorter name with spaces, so "abc" becomes 'a', 'b',
// 'c', ' '. The unsigned bytes keep characters above 127 from turning negative.
kiv_uint32 fourcc_of(const char *s)
{
    unsigned char c[4] = {' ', ' ', ' ', ' '};
    for (int i = 0; i < 4 && s[i]; i++)
        c[i] = static_cast<unsigned char>(s[i]);
    return KIV_FOURCC(c[0], c[1], c[2], c[3]);
}

// The reverse, top byte first: 0x54455854 gives "TEXT".
kiv_symbol *fourcc_text(kiv_uint32 t)
{
    const char c[5] = {char(t >> 24), char(t >> 16), char(t >> 8), char(t), 0};
    return gensym(c);
}

// Serves both the bang message and the box's queue element, so an opened document and a bang
// report the same way, from right to left.
void *opened_bang(t_opened *x)
{
    kiv_atom a;
    std::unique_lock<std::mutex> g(g_opened_lock);
    kiv_symbol *t = x->typecode, *f = x->filename, *p = x->pathname;
    // The copies all stem from one notification. The lock is let go before any output because
    // whatever is connected may make or free an "opened" box, which takes the same lock and would
    // hang.
    g.unlock();
    atom_setsym(&a, t);
    outlet_anything(x->outs[0], S("symbol"), 1, &a);
    atom_setsym(&a, f);
    outlet_anything(x->outs[1], S("symbol"), 1, &a);
    atom_setsym(&a, p);
    outlet_anything(x->outs[2], S("symbol"), 1, &a);
    return nullptr;
}

void *opened_assist(t_opened *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    static const char *const kOut[3] = {" Pathname", " Filename", " Four-character Type Code"};
    if (m == 1)
        objects_assist(s, " bang Reports Opened Filename and Type");
    else if (a >= 0 && a < 3)
        objects_assist(s, "%s", kOut[a]);
    return nullptr;
}

void opened_free(t_opened *x)
{
    {
        std::lock_guard<std::mutex> g(g_opened_lock);
        // Walking the links rather than the boxes lets the first entry be removed like any other.
        // Unlinking precedes freeing the queue element, so that opened_notify can no longer find
        // the box.
        for (t_opened **p = &g_opened; *p; p = &(*p)->next) {
            if (*p == x) {
                *p = x->next;
                break;
            }
        }
    }
    if (x->reportqueue)
        qelem_free(x->reportqueue);
    x->reportqueue = nullptr;
}

// Opens the editor patcher of an "opened" box; false when it is not found.
bool open_editor(kiv_symbol *editor)
{
    static const kiv_uint32 types[] = {KIV_FOURCC('k', 'i', 'v', 'b'), KIV_FOURCC('T', 'E', 'X', 'T')};
    char file[KIV_PATH_MAX];
    std::snprintf(file, sizeof file, "%s", editor->name);
    short path = 0;
    kiv_uint32 type = 0;
    // The search gets a local copy of the name, which keeps the shared symbol's text untouched.
    // The result tells only whether the file was found, not whether the patcher loaded.
    if (locatefile_extended(file, &path, &type, types, 2) != 0)
        return false;
    if (void *p = jpatcher_load_namespace(file, path, 0, nullptr, nullptr))
        object_method(p, S("front"));
    return true;
}

} // namespace

void *opened_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    // Does nothing when the classes exist already; it makes sure that g_opened_class is set before
    // it is used.
    key_initclass();
    auto *x = static_cast<t_opened *>(object_alloc(g_opened_class));
    if (!x)
        return nullptr;
    x->reportqueue = qelem_new(x, reinterpret_cast<kiv_qelemfn>(opened_bang));
    // A bang before the first notification thus sends the empty symbol and not a null one.
    x->pathname = x->filename = x->typecode = ksyms().empty;
    // An argument that is missing or not a symbol falls back to any type.
    x->type = ac > 0 && av && av[0].type == KIV_A_SYM ? fourcc_of(av[0].w.s->name) : kAnyType;
    x->editor = ac > 1 && av && av[1].type == KIV_A_SYM ? av[1].w.s : ksyms().empty;
    x->outs[0] = outlet_new(x, nullptr);
    x->outs[1] = outlet_new(x, nullptr);
    x->outs[2] = outlet_new(x, nullptr);
    // Linked in last, under the lock, so that opened_notify meets only boxes whose queue element,
    // type and outlets are in place.
    std::lock_guard<std::mutex> g(g_opened_lock);
    x->next = g_opened;
    g_opened = x;
    return x;
}

// Works in two passes: under the lock it stores the names in the matching boxes and collects up to
// 64 of them, newest first; after that it opens their editors and queues their reports.
extern "C" KIV_EXPORT void opened_notify(const char *filename, short path, kiv_uint32 type)
{
    if (!filename)
        return;
    char full[KIV_PATH_MAX];
    if (path_topathname(path, filename, full) != 0)
        std::snprintf(full, sizeof full, "%s", filename); // no folder to join
    std::unique_lock<std::mutex> g(g_opened_lock);
    t_opened *watching[64];
    int n = 0;
    for (t_opened *x = g_opened; x && n < 64; x = x->next) {
        if (x->type != type && x->type != kAnyType)
            continue;
        x->filename = gensym(filename);
        x->pathname = gensym(full);
        // The document's own type, not the box's, so a box that watches any type can still tell
        // what was opened.
        x->typecode = fourcc_text(type);
        watching[n++] = x;
    }
    // Loading an editor patcher may create another "opened" box, and opened_new would wait forever
    // on a lock still held here.
    g.unlock();
    for (int i = 0; i < n; i++) {
        t_opened *x = watching[i];
        // A missing editor is posted as an error, but the report is queued all the same.
        if (x->editor != ksyms().empty && !open_editor(x->editor))
            object_error(x, "can't open %s", x->editor->name);
        qelem_set(x->reportqueue);
    }
}

// Moves each known bit to its older place and drops the rest: 0x5 (0x1 and 0x4) becomes 0x1100,
// and 0x108 becomes 0xC00.
extern "C" KIV_EXPORT kiv_atom_long keyboard_legacymodifiers(kiv_atom_long m)
{
    kiv_atom_long r = 0;
    if (m & 0x1)
        r |= 0x100;
    if (m & 0x2)
        r |= 0x200;
    if (m & 0x100)
        r |= 0x400;
    if (m & 0x8)
        r |= 0x800;
    if (m & 0x4)
        r |= 0x1000;
    return r;
}

// Returns 0 while no box of that kind has ever been made, otherwise 1, even when nothing is sent.
extern "C" KIV_EXPORT int keyboard_dispatch(int release, kiv_atom_long character, kiv_atom_long platformcode,
                                            kiv_atom_long modifiers, kiv_atom_long independentcode)
{
    t_keysource *src = sources(release, false);
    if (!src)
        return 0;
    if (modifiers & 0x200)
        return 1;
    // Sent from right to left, so the character arrives last, when the other three values are
    // already there. A platform code of -1 or a character of 0 is left out, and that outlet stays
    // silent.
    outlet_int(src->out[3], independentcode);
    outlet_int(src->out[2], keyboard_legacymodifiers(modifiers));
    if (platformcode != -1)
        outlet_int(src->out[1], platformcode);
    if (character != 0)
        outlet_int(src->out[0], character);
    return 1;
}

namespace {

// The event notifier hears a key first, then the key boxes get it.
kiv_atom_long key_event(int release, kiv_atom_long character, kiv_atom_long platformcode, kiv_atom_long modifiers,
                        kiv_atom_long keycode)
{
    // The notifier gets the values cut to 32 bits, the key boxes the full ones. Only the boxes'
    // answer is returned.
    eventnotifier_notify(S(release ? "keyup" : "key"), kiv_int32(character), kiv_int32(platformcode),
                         kiv_int32(modifiers), kiv_int32(keycode));
    return keyboard_dispatch(release, character, platformcode, modifiers, keycode);
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long kiv_unicodekeydown(kiv_atom_long character, kiv_atom_long platformcode,
                                                       kiv_atom_long modifiers, kiv_atom_long keycode)
{
    return key_event(0, character, platformcode, modifiers, keycode);
}

extern "C" KIV_EXPORT kiv_atom_long kiv_unicodekeyup(kiv_atom_long character, kiv_atom_long platformcode,
                                                     kiv_atom_long modifiers, kiv_atom_long keycode)
{
    return key_event(1, character, platformcode, modifiers, keycode);
}

// The patcher views' names of the two.
extern "C" KIV_EXPORT kiv_atom_long eventnotifier_key(kiv_atom_long character, kiv_atom_long platformcode,
                                                      kiv_atom_long modifiers, kiv_atom_long keycode)
{
    return kiv_unicodekeydown(character, platformcode, modifiers, keycode);
}

extern "C" KIV_EXPORT kiv_atom_long eventnotifier_keyup(kiv_atom_long character, kiv_atom_long platformcode,
                                                        kiv_atom_long modifiers, kiv_atom_long keycode)
{
    return kiv_unicodekeyup(character, platformcode, modifiers, keycode);
}

// The creator's "picture": the "nobox" class of that name, when there is one.
void *picture_new()
{
    kiv_class *c = class_findbyname(S("nobox"), S("picture"));
    // A class without a constructor counts as absent.
    if (!c || !c->c_newmess.m_fun)
        return nullptr;
    return object_new_typed(S("nobox"), S("picture"), 0, nullptr);
}

// params is the whole function head with its return type, and result the closing return statement,
// so one macro covers both void and pointer functions. Each stub ignores its arguments and only
// reports its name.
#define KIV_OFF_STUB(name, params, result)                                                                   \
    extern "C" KIV_EXPORT params                                                                              \
    {                                                                                                        \
        object_bug(nullptr, "%s: not supported", name);                                                     \
        result;                                                                                              \
    }

KIV_OFF_STUB("off_new", void *off_new(void *), return nullptr)
KIV_OFF_STUB("off_free", void off_free(void *), return)
KIV_OFF_STUB("off_copy", void off_copy(void *), return)
KIV_OFF_STUB("off_copyrect", void off_copyrect(void *, void *, void *), return)
KIV_OFF_STUB("off_tooff", void off_tooff(void *, void *, void *), return)
KIV_OFF_STUB("off_maxrect", void off_maxrect(void *, void *), return)
KIV_OFF_STUB("off_size", void off_size(void *, void *), return)

void key_initclass()
{
    // Makes repeated calls harmless, such as the one in each opened_new.
    if (g_source_class)
        return;
    // Comes before the two key classes, because key_make fails while there is no source class.
    g_source_class = class_new("keysource", nullptr, nullptr, sizeof(t_keysource), nullptr, 0);
    if (g_source_class)
        class_register(nullptr, g_source_class);
    g_key_class = key_class("key", kmeth(key_new));
    g_keyup_class = key_class("keyup", kmeth(keyup_new));
    kiv_class *c = class_new("opened", kmeth(opened_new), kmeth(opened_free), sizeof(t_opened), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(opened_bang), "bang", 0);
    class_addmethod(c, kmeth(opened_assist), "assist", KIV_A_CANT, 0);
    // Set before the class is registered, so that opened_new has a class to allocate from as soon
    // as the name can be found.
    g_opened_class = c;
    class_register(nullptr, c);
}
