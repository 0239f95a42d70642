// The font panel object: its targets (each kept with its serial, so a target
// freed while the client stays is dropped, never read), its client chosen
// on every change of the active window, the changes the panel's window makes
// through the receiver's "fontpanelfont..." attributes applied to the
// targets, the client interface, and the font list files.
#include "ui/floating/fontpanel.h"
#include "ui/floating/floating_testing.h"

#include "kernel/builtin.h"
#include "patcher/controller/jpatchercontroller.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_jfont.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <cmath>
#include <cstddef>
#include <string>
#include <unordered_map>
#include <vector>

namespace kiv::floating {

namespace {

// One panel object, made on first use, sits between the application's receiver object and the
// client whose fonts are being edited, and is attached to both so that their changes arrive in
// m_notify. An edit in the window travels as a receiver attribute through receiver_changed to
// apply, which writes it to the targets. In the other direction, a change in the client makes the
// target list be read again and the window refreshed. Objects are held as pointer and serial, and
// the targets are filtered by live_targets before they are used. A second part gives other classes
// ready-made font attributes, with values kept in a map outside the objects.
struct Kept {
    void *object = nullptr;
    uint64_t serial = 0;
    bool live() const { return object && object_islive(object, serial); }
};

// The serial must be taken while x is still alive, since it is what later tells x from another
// object at the same address.
Kept keep(void *x)
{
    return Kept{x, x ? object_serial(x) : 0};
}

// Made by object_alloc, which runs no C++ constructors. That is why the vector is held by pointer,
// and why fontpanel_getpanel sets the fields by hand and fontpanel_free deletes the vector.
struct t_fontpanel {
    kiv_object ob;
    std::vector<Kept> *targets;
    Kept client;
    char suspended;
    kiv_dictionary *recent;
    kiv_dictionary *available;
    kiv_dictionary *favorite;
};

kiv_class *g_class = nullptr;
t_fontpanel *g_panel = nullptr;

kiv_err fontpanel_classinit();

const char *const kRecentFile = "recentfonts.kivfonts";
const char *const kFavoriteFile = "favoritefonts.kivfonts";

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Looked up at each call rather than kept, and null while nothing is bound to the symbol, so
// callers test it.
void *receiver()
{
    return S("kiv")->thing;
}

// The data of an "attr_modified" notification is the attribute object itself; this asks it for its
// name.
kiv_symbol *attr_name(void *attr)
{
    return attr ? static_cast<kiv_symbol *>(object_method(attr, S("getname"))) : nullptr;
}

bool has_attr(void *x, const char *name)
{
    return x && object_attr_get(x, S(name)) != nullptr;
}

// Targets the kernel still knows as live; the others are forgotten.
std::vector<void *> live_targets(t_fontpanel *x)
{
    std::vector<void *> out;
    auto &t = *x->targets;
    size_t kept = 0;
    for (const Kept &k : t)
        if (k.live()) {
            // Packs the live entries to the front in their old order: with A, a freed B and C, C
            // moves into slot 1 and the resize leaves two. The order matters because the first
            // target sets the values fontpanel_common compares against.
            t[kept++] = k;
            out.push_back(k.object);
        }
    t.resize(kept);
    return out;
}

bool client_live(t_fontpanel *x)
{
    return x->client.live();
}

void release_client(t_fontpanel *x)
{
    // A client that was freed is not touched, just forgotten.
    if (client_live(x))
        object_detach_byptr(x, x->client.object);
    x->client = Kept{};
}

// Null entries are skipped. The old list is dropped first, so this replaces the targets and does
// not add to them.
void set_targets(t_fontpanel *x, kiv_atom_long n, void **objects)
{
    x->targets->clear();
    for (kiv_atom_long i = 0; i < n; i++)
        if (objects[i])
            x->targets->push_back(keep(objects[i]));
}

// The client's "fonttarget" values become the targets.
void targets_from_client(t_fontpanel *x)
{
    x->targets->clear();
    if (!client_live(x))
        return;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // Values that are not objects are passed over. When the read fails the list stays empty, as it
    // was cleared above.
    if (object_attr_getvalueof(x->client.object, S("fonttarget"), &ac, &av) == 0) {
        for (kiv_atom_long i = 0; i < ac; i++)
            if (av[i].type == KIV_A_OBJ && av[i].w.o)
                x->targets->push_back(keep(av[i].w.o));
    }
    sysmem_freeptr(av);
}

void refresh(t_fontpanel *x)
{
    fontpanel_window_refresh(x);
}

bool is_patcherview(void *o)
{
    return o && object_classname(o) == S("patcherview");
}

void choose_client(t_fontpanel *x, void *window)
{
    void *candidate = nullptr;
    // Not every window has an associated object, so the method is looked for before it is called.
    // Without it the candidate stays null and the panel is emptied below.
    if (window && object_getmethod(window, S("getassoc")))
        candidate = object_method(window, S("getassoc"));
    if (candidate && has_attr(candidate, "owner")) {
        void *owner = object_attr_getobj(candidate, S("owner"));
        if (owner && object_getmethod(owner, S("matchinspectees"))) {
            // A window whose owner says it is inspecting exactly this question's objects answers
            // for them here: on a non-zero "matchinspectees" the client and targets are left
            // alone, so activating it does not take the fonts away from the panel. This has to
            // come before release_client.
            std::vector<void *> t = live_targets(x);
            kiv_atom_long n = kiv_atom_long(t.size());
            if (object_method(owner, S("matchinspectees"), reinterpret_cast<void *>(n), t.data()))
                return;
        }
    }
    // Detached before a new client is attached, so notifications from the old one stop. Choosing
    // the same client again just detaches and attaches it once more.
    release_client(x);
    if (!candidate) {
        x->targets->clear();
        refresh(x);
        return;
    }
    // Patcher views are taken as clients by class name; another object must have
    // "fontpanel_isclientwindow" and report non-zero. Otherwise the panel is left with no client
    // and keeps its present targets.
    if (!is_patcherview(candidate) &&
        !(has_attr(candidate, "fontpanel_isclientwindow") &&
          object_attr_getlong(candidate, S("fontpanel_isclientwindow")) != 0))
        return;
    x->client = keep(candidate);
    object_attach_byptr(x, candidate);
    targets_from_client(x);
    refresh(x);
}

bool same_value(void *target, kiv_symbol *attr, kiv_atom_long ac, const kiv_atom *av)
{
    kiv_atom_long n = 0;
    kiv_atom *cur = nullptr;
    if (object_attr_getvalueof(target, attr, &n, &cur) != 0) {
        sysmem_freeptr(cur);
        return false;
    }
    // A different number of values counts as different, so a three-value colour never equals a
    // four-value one.
    bool same = n == ac;
    for (kiv_atom_long i = 0; same && i < n; i++) {
        // Symbols are interned, so comparing pointers is enough. Numbers are compared as floats
        // whatever their atom type: a stored integer 12 equals a float 12.0. A symbol against a
        // number is different.
        if (cur[i].type == KIV_A_SYM || av[i].type == KIV_A_SYM)
            same = cur[i].type == av[i].type && cur[i].w.s == av[i].w.s;
        else
            same = atom_getfloat(cur + i) == atom_getfloat(av + i);
    }
    sysmem_freeptr(cur);
    return same;
}

bool is_patcher_box(void *o)
{
    kiv_class *c = o ? object_class(o) : nullptr;
    return c && (c->c_flags & KIV_CLASS_BOX) && jbox_get_patcher(o);
}

// Sets attr on the targets: for boxes of a patcher only where it differs, as
// one undoable "changefont" step.
void apply(t_fontpanel *x, kiv_symbol *attr, kiv_atom_long ac, kiv_atom *av)
{
    // The first target decides the route: a box inside a patcher goes through the controller,
    // anything else is set directly.
    std::vector<void *> t = live_targets(x);
    if (t.empty() || ac < 1)
        return;
    bool changed = false;
    if (is_patcher_box(t.front())) {
        void *patcher = jbox_get_patcher(t.front());
        void *controller = patcher ? jpatcher_get_controller(patcher) : nullptr;
        std::vector<kiv_atom> ids;
        // Collects the ids of boxes that would really change. With sizes 12, 14 and 12 and a new
        // size of 12, just the middle id is sent. If no id is collected, no undo step is made and
        // no "fontinfochanged" goes out.
        for (void *b : t)
            if (is_patcher_box(b) && !same_value(b, attr, ac, av)) {
                kiv_atom a;
                atom_setsym(&a, jbox_get_id(b));
                ids.push_back(a);
            }
        if (!ids.empty()) {
            if (controller) {
                // Begin and end must stay paired around the send, so that all the boxes change
                // back with a single undo.
                jpatchercontroller_begintransactionname(controller, "changefont");
                jpatchercontroller_sendsetattr(controller, kiv_int32(ids.size()), ids.data(), attr, -1,
                                               kiv_int32(ac), av);
                jpatchercontroller_endtransaction(controller);
            } else {
                for (void *b : t)
                    object_attr_setvalueof(b, attr, ac, av);
            }
            changed = true;
        }
    } else {
        for (void *o : t)
            object_attr_setvalueof(o, attr, ac, av);
        changed = true;
    }
    if (changed)
        for (void *o : live_targets(x))
            object_method(o, S("fontinfochanged"));
}

void receiver_changed(t_fontpanel *x, kiv_symbol *name)
{
    void *r = receiver();
    if (!r || !name)
        return;
    // Names are interned symbols, so == is a full comparison here and in the table below.
    if (name == S("activewindow")) {
        choose_client(x, object_attr_getobj(r, S("activewindow")));
        return;
    }
    if (name == S("quitting")) {
        if (object_attr_getlong(r, S("quitting")))
            fontpanel_window_close();
        return;
    }
    // Maps what the window sets on the receiver to what the targets call it. Note that
    // "fontpanelfontcolor" goes to "textcolor", not to a name with "font" in it.
    struct Row {
        const char *from, *to;
    } rows[] = {{"fontpanelfontname", "fontname"},
                {"fontpanelfontsize", "fontsize"},
                {"fontpanelfontface", "fontface"},
                {"fontpanelfontcolor", "textcolor"}};
    for (const Row &row : rows) {
        if (name != S(row.from))
            continue;
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_getvalueof(r, name, &ac, &av) == 0 && ac > 0) {
            // The name is entered in the recent list even when apply then finds no target to
            // change.
            if (name == S("fontpanelfontname"))
                fontpanel_addrecentfont(atom_getsym(av));
            apply(x, S(row.to), ac, av);
        }
        sysmem_freeptr(av);
        return;
    }
}

void *m_notify(t_fontpanel *x, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    // Receiver messages are handled first and end here, so they can't be taken for messages of the
    // client.
    if (sender && sender == receiver()) {
        if (msg == S("attr_modified"))
            receiver_changed(x, attr_name(data));
        return nullptr;
    }
    if (!sender || sender != x->client.object || !client_live(x)) {
        // A client can already count as not live when its "free" arrives. The pointer still
        // matches, so the panel lets go of it here as well; the object itself is not read.
        if (sender && sender == x->client.object && msg == S("free")) {
            x->client = Kept{};
            x->targets->clear();
            refresh(x);
        }
        return nullptr;
    }
    if (msg == S("free")) {
        // No detach is needed for an object that is going away. Its targets go with it, since they
        // were set on its behalf.
        x->client = Kept{};
        x->targets->clear();
        refresh(x);
    } else if (msg == S("startdrag")) {
        // While a drag runs, the client's attribute changes are ignored; "enddrag" reads the
        // targets once instead of after every change.
        x->suspended = 1;
    } else if (msg == S("enddrag")) {
        x->suspended = 0;
        targets_from_client(x);
        refresh(x);
    } else if (msg == S("attr_modified") && !x->suspended) {
        kiv_symbol *n = attr_name(data);
        // These attributes can alter which objects the client offers as targets. Other changes of
        // the client don't cause a new read.
        if (n == S("fonttarget") || n == S("selectedboxes") || n == S("editbox")) {
            targets_from_client(x);
            refresh(x);
        }
    }
    return nullptr;
}

void *m_show(t_fontpanel *x)
{
    fontpanel_window_show(x);
    return nullptr;
}

void *m_hide(t_fontpanel *)
{
    fontpanel_window_close();
    return nullptr;
}

void *m_set(t_fontpanel *x, kiv_atom_long n, void **targets, void *client)
{
    // The same live client keeps its attachment. A changed or freed one is replaced, and a null
    // client leaves the panel with targets but nothing to follow.
    if (client != x->client.object || !client_live(x)) {
        release_client(x);
        if (client) {
            x->client = keep(client);
            object_attach_byptr(x, client);
        }
    }
    // A null array is treated as zero targets, whatever n says.
    set_targets(x, targets ? n : 0, targets);
    if (n > 0)
        refresh(x);
    return nullptr;
}

void fontpanel_free(t_fontpanel *x)
{
    // The window is closed first, while the panel's lists and targets still exist. The
    // dictionaries are released without being saved, so fontpanel_writefiles has to run earlier if
    // they are to be kept.
    fontpanel_window_close();
    release_client(x);
    if (void *r = receiver())
        object_detach_byptr(x, r);
    delete x->targets;
    for (kiv_dictionary *d : {x->recent, x->available, x->favorite})
        if (d)
            object_free(d);
    // Cleared so that the next fontpanel_getpanel makes a new panel and does not return this one.
    if (g_panel == x)
        g_panel = nullptr;
}

kiv_dictionary *read_list(const char *file)
{
    kiv_dictionary *d = nullptr;
    // A missing or unreadable file gives a new empty list, so a first run needs no file.
    if (preferences_readdictionary(file, &d) != 0 || !d)
        d = dictionary_new();
    return d;
}

// The dictionary serves as a set: the font name is the key and the value stays empty. Null and
// empty names are ignored, and a name already present is neither repeated nor moved.
void add_to(kiv_dictionary *d, kiv_symbol *name)
{
    if (d && name && name->name[0] && !dictionary_hasentry(d, name))
        dictionary_appendsym(d, name, S(""));
}

t_fontpanel *panel()
{
    return static_cast<t_fontpanel *>(fontpanel_getpanel());
}

// ---- the client interface: values kept per client object ----

struct ClientFont {
    uint64_t serial = 0;
    kiv_symbol *name = nullptr;
    double size = 0;
    kiv_int32 face = 0;
    double colour[4] = {0, 0, 0, 1};
    kiv_int32 fixedwidth = 0;
};

// Allocated once and never deleted, so it can still be used while static objects are being
// destroyed at exit.
std::unordered_map<void *, ClientFont> &client_fonts()
{
    static auto *m = new std::unordered_map<void *, ClientFont>;
    return *m;
}

ClientFont &font_of(void *x)
{
    ClientFont &f = client_fonts()[x];
    const uint64_t serial = object_serial(x);
    // Entries are keyed by address and not removed when an object is freed. A new object at an old
    // address has another serial, and the record is then reset to no name, size 0, face 0 and
    // colour 0 0 0 1.
    if (f.serial != serial)
        f = ClientFont{serial, S(""), 0, 0, {0, 0, 0, 1}, 0};
    return f;
}

// Gets room for n atoms in the form an attribute getter needs; non-zero means there was no memory
// and the getter must not write.
kiv_err one(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long n = 1)
{
    char alloc = 0;
    return atom_alloc_array(n, ac, av, &alloc);
}

kiv_err get_fonttarget(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (one(ac, av))
        return KIV_ERR_OUT_OF_MEM;
    // A client using the ready-made attributes is its own single target, so the panel's edits are
    // set straight on it.
    atom_setobj(*av, x);
    *ac = 1;
    return 0;
}

kiv_err get_fontname(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (one(ac, av))
        return KIV_ERR_OUT_OF_MEM;
    atom_setsym(*av, font_of(x).name);
    return 0;
}

kiv_err set_fontname(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        font_of(x).name = atom_getsym(av);
    return 0;
}

kiv_err get_fontface(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (one(ac, av))
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*av, font_of(x).face);
    return 0;
}

kiv_err set_fontface(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Keeps the two lowest bits of the face: 3 stays 3, and 6 is stored as 2.
    if (ac > 0 && av)
        font_of(x).face = kiv_int32(atom_getlong(av)) & 3;
    return 0;
}

kiv_err get_fontsize(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (one(ac, av))
        return KIV_ERR_OUT_OF_MEM;
    atom_setfloat(*av, font_of(x).size);
    return 0;
}

kiv_err set_fontsize(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        font_of(x).size = atom_getfloat(av);
    return 0;
}

kiv_err get_fontcolor(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    // Four atoms are asked for here, one for each colour component, where the other getters need
    // one.
    if (one(ac, av, 4))
        return KIV_ERR_OUT_OF_MEM;
    for (int i = 0; i < 4; i++)
        atom_setfloat(*av + i, font_of(x).colour[i]);
    *ac = 4;
    return 0;
}

kiv_err set_fontcolor(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A shorter list changes just the leading components: two values leave the third and fourth as
    // they were.
    for (int i = 0; i < 4 && i < ac; i++)
        font_of(x).colour[i] = atom_getfloat(av + i);
    return 0;
}

kiv_err get_isclient(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (one(ac, av))
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*av, 1);
    return 0;
}

kiv_err get_fixedwidth(void *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (one(ac, av))
        return KIV_ERR_OUT_OF_MEM;
    atom_setlong(*av, font_of(x).fixedwidth);
    return 0;
}

kiv_err set_fixedwidth(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac > 0 && av)
        font_of(x).fixedwidth = atom_getlong(av) != 0;
    return 0;
}

// Refuses any write with an error, backing up the opaque flags of the attributes that use it.
kiv_err readonly_set(void *, void *, kiv_atom_long, kiv_atom *)
{
    return KIV_ERR_GENERIC;
}

void *m_showfontpanel(void *x)
{
    t_fontpanel *p = panel();
    if (!p)
        return nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    std::vector<void *> t;
    // The object is asked through its attribute, not assumed to be its own target, because its
    // class may have a "fonttarget" of its own that lists other objects.
    if (object_attr_getvalueof(x, S("fonttarget"), &ac, &av) == 0)
        for (kiv_atom_long i = 0; i < ac; i++)
            if (av[i].type == KIV_A_OBJ && av[i].w.o)
                t.push_back(av[i].w.o);
    sysmem_freeptr(av);
    // Targets and client are set before showing, so the window opens on this object's font.
    m_set(p, kiv_atom_long(t.size()), t.data(), x);
    m_show(p);
    return nullptr;
}

void *m_hidefontpanel(void *)
{
    fontpanel_window_close();
    return nullptr;
}

} // namespace

CommonFont fontpanel_common(void *p)
{
    CommonFont c;
    auto *x = static_cast<t_fontpanel *>(p);
    if (!x)
        return c;
    const std::vector<void *> t = live_targets(x);
    c.count = int(t.size());
    for (size_t i = 0; i < t.size(); i++) {
        void *o = t[i];
        kiv_symbol *name = has_attr(o, "fontname") ? object_attr_getsym(o, S("fontname")) : S("");
        const kiv_int32 face = has_attr(o, "fontface") ? kiv_int32(object_attr_getlong(o, S("fontface"))) : 0;
        const double size = has_attr(o, "fontsize") ? object_attr_getfloat(o, S("fontsize")) : 0;
        // The first target supplies the values shown, and the fixed-width flag and colour are
        // taken from it alone. Later targets can just add mixed bits.
        if (i == 0) {
            c.name = name;
            c.face = face;
            c.size = size;
            c.fixedwidth =
                has_attr(o, "fontpanel_isfixedwidth") && object_attr_getlong(o, S("fontpanel_isfixedwidth")) != 0;
            if (has_attr(o, "textcolor"))
                object_attr_getdouble_array(o, S("textcolor"), 4, c.colour);
            continue;
        }
        // The bits add up: 1 for the name, 2 for the face, 4 for the size. Two targets that share
        // a name but differ in face and size give 2 + 4 = 6.
        if (name != c.name)
            c.mixed |= 1;
        if (face != c.face)
            c.mixed |= 2;
        if (size != c.size)
            c.mixed |= 4;
        // With all three bits set nothing more can be learnt, so the loop stops; the count was
        // already stored.
        if (c.mixed == 7)
            break;
    }
    return c;
}

void *fontpanel_client(void *p)
{
    auto *x = static_cast<t_fontpanel *>(p);
    return x && client_live(x) ? x->client.object : nullptr;
}

} // namespace kiv::floating

using namespace kiv::floating;

extern "C" KIV_EXPORT void *fontpanel_getpanel(void)
{
    if (g_panel)
        return g_panel;
    // The class is registered once and kept for later panels. If that failed, g_class is still
    // null and the next call tries again.
    if (!g_class && fontpanel_classinit() != 0)
        return nullptr;
    auto *x = static_cast<t_fontpanel *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->targets = new std::vector<Kept>;
    x->client = Kept{};
    x->suspended = 0;
    x->recent = read_list(kRecentFile);
    x->favorite = read_list(kFavoriteFile);
    x->available = nullptr;
    // The attachment is what brings the receiver's "attr_modified" messages to m_notify, so the
    // receiver has to exist by the time the panel is made.
    if (void *r = receiver())
        object_attach_byptr(x, r);
    g_panel = x;
    return x;
}

extern "C" KIV_EXPORT void fontpanel_addclientattrs(kiv_class *c)
{
    if (!c)
        return;
    const kiv_atom_long ro = KIV_ATTR_SET_OPAQUE | KIV_ATTR_SET_OPAQUE_USER;
    struct Row {
        const char *name, *type;
        kiv_method get, set;
        kiv_atom_long flags;
    } rows[] = {
        {"fonttarget", "object", kmeth(get_fonttarget), kmeth(readonly_set), ro},
        {"fontname", "symbol", kmeth(get_fontname), kmeth(set_fontname), 0},
        {"fontface", "char", kmeth(get_fontface), kmeth(set_fontface), 0},
        {"fontsize", "float64", kmeth(get_fontsize), kmeth(set_fontsize), 0},
        {"fontcolor", "float64", kmeth(get_fontcolor), kmeth(set_fontcolor), 0},
        {"fontpanel_isclientwindow", "char", kmeth(get_isclient), kmeth(readonly_set), ro},
        {"fontpanel_isfixedwidth", "char", kmeth(get_fixedwidth), kmeth(set_fixedwidth), 0},
    };
    for (const Row &r : rows)
        if (!class_attr_get(c, S(r.name)))
            class_addattr(c, attribute_new(r.name, S(r.type), r.flags, r.get, r.set));
    class_addmethod(c, kmeth(m_showfontpanel), "showfontpanel", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_hidefontpanel), "hidefontpanel", KIV_A_CANT, 0);
}

namespace {
int g_setfont_calls = 0;
std::string g_setfont_name;
double g_setfont_size = 0;
} // namespace

extern "C" KIV_EXPORT int kiv_floating_test_setfont_calls(const char **name, double *size)
{
    if (name)
        *name = g_setfont_name.c_str();
    if (size)
        *size = g_setfont_size;
    return g_setfont_calls;
}

extern "C" KIV_EXPORT void fontpanel_client_setfont(void *client, kiv_symbol *name, double size, kiv_int32 face)
{
    // Counted and recorded before the null test, so calls without a client show up in the count
    // too.
    g_setfont_calls++;
    g_setfont_name = name ? name->name : "";
    g_setfont_size = size;
    if (!client)
        return;
    // A null name leaves the client's font name as it is, while size and face are written in any
    // case.
    if (name)
        object_attr_setsym(client, S("fontname"), name);
    object_attr_setfloat(client, S("fontsize"), size);
    object_attr_setlong(client, S("fontface"), face);
    // g_panel is read directly so that setting a font does not create a panel. The refresh is
    // needed only when this client is the one the panel shows.
    if (g_panel && fontpanel_client(g_panel) == client)
        fontpanel_window_refresh(g_panel);
}

extern "C" KIV_EXPORT void fontpanel_client_getfont(void *client, kiv_symbol **name, double *size, kiv_int32 *face)
{
    // An attribute the client lacks reads as the empty symbol or 0, so each output that was asked
    // for gets a value.
    if (name)
        *name = client && has_attr(client, "fontname") ? object_attr_getsym(client, S("fontname")) : S("");
    if (size)
        *size = client && has_attr(client, "fontsize") ? object_attr_getfloat(client, S("fontsize")) : 0;
    if (face)
        *face = client && has_attr(client, "fontface") ? kiv_int32(object_attr_getlong(client, S("fontface"))) : 0;
}

extern "C" KIV_EXPORT void fontpanel_addrecentfont(kiv_symbol *name)
{
    if (t_fontpanel *x = panel())
        add_to(x->recent, name);
}

extern "C" KIV_EXPORT void fontpanel_addfavoritefont(kiv_symbol *name)
{
    if (t_fontpanel *x = panel())
        add_to(x->favorite, name);
}

extern "C" KIV_EXPORT kiv_dictionary *fontpanel_getrecentfonts(kiv_int32 available)
{
    t_fontpanel *x = panel();
    if (!x)
        return nullptr;
    if (!available)
        return x->recent;
    // The filtered list is rebuilt on each such call because the installed fonts can change. It
    // belongs to the panel, and the one returned before is freed here, so callers must not hold on
    // to it.
    if (x->available)
        object_free(x->available);
    x->available = dictionary_new();
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    if (dictionary_getkeys_ordered(x->recent, &n, &keys) == 0) {
        for (kiv_atom_long i = 0; i < n; i++)
            if (jfont_isavailable(keys[i]->name))
                dictionary_appendsym(x->available, keys[i], S(""));
        dictionary_freekeys(x->recent, n, keys);
    }
    return x->available;
}

extern "C" KIV_EXPORT kiv_dictionary *fontpanel_getfavoritefonts(void)
{
    t_fontpanel *x = panel();
    return x ? x->favorite : nullptr;
}

extern "C" KIV_EXPORT kiv_err fontpanel_writefiles(void)
{
    // With no panel made there is nothing to save, and none is created for it.
    if (!g_panel)
        return 0;
    // Both files are tried even if the first fails; the first error found is the one returned.
    kiv_err a = preferences_writedictionary(g_panel->recent, kRecentFile);
    kiv_err b = preferences_writedictionary(g_panel->favorite, kFavoriteFile);
    return a ? a : b;
}

namespace {
int g_choosefont_calls = 0;
}

extern "C" KIV_EXPORT int kiv_floating_test_choosefont_calls(void)
{
    return g_choosefont_calls;
}

extern "C" KIV_EXPORT void fontpanel_choosefont(void)
{
    g_choosefont_calls++;
    // Shows the panel with the client and targets it already has; unlike m_showfontpanel it sets
    // none.
    if (void *x = fontpanel_getpanel())
        m_show(static_cast<t_fontpanel *>(x));
}

// The class-init, run when the panel is first made.
namespace kiv::floating {
namespace {

kiv_err fontpanel_classinit()
{
    kiv_class *c = class_new("fontpanel", nullptr, kmeth(fontpanel_free), sizeof(t_fontpanel), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, kmeth(m_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_show), "show", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_hide), "hide", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_set), "set", KIV_A_CANT, 0);
    // g_class is set after registration succeeds, so a class that was refused and freed is never
    // used to make a panel.
    if (kiv_err e = class_register(S("nobox"), c); e != 0) {
        class_free(c);
        return e;
    }
    g_class = c;
    return 0;
}

} // namespace
} // namespace kiv::floating
