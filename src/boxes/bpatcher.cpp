// The embedded patcher box "bpatcher": a rectangle of its parent that shows
// another patcher, loaded by name along the search path or kept inside the
// parent's document ("embed"). While it holds a patcher, the box's object is
// that patcher, so its pins are the patcher's inlet and outlet boxes.
#include "boxes/bpatcher.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_translation.h>

#include "boxes/box_private.h"
#include "boxes/jdrag.h"
#include "patcher/controller/jpatchercontroller.h"
#include "patcher/kivworkspace.h"
#include "patcher/nameload.h"
#include "patcher/patcher_geometry.h"
#include "patcher/patcher_shared.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

using namespace kiv::boxes;

namespace {

// Shows another patcher inside a box by pointing the box's b_object at it. New contents, whether
// loaded by name, built from a dictionary or handed in by message, go through setpatcher, which
// takes the cords off, lets go of the old patcher, binds the new one and puts the cords back.
// Attribute changes come to m_notify, which reloads through load_byname; it and set_embed hold
// back from loading until bpatcher_new sets ready. Two symbol bindings are shared with the rest of
// the program: "#P" during a build and "#BP" for embedded boxes. bpatcher_classinit must succeed
// before a box can be made.
kiv_class *g_class = nullptr;

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// Symbols are unique per string, so the one looked up here can be compared by pointer, as the
// callers do.
kiv_symbol *none()
{
    static kiv_symbol *const s = S("<none>");
    return s;
}

bool is_empty_name(kiv_symbol *s)
{
    return !s || s == none() || !s->name[0];
}

// The object is tested for null and for being valid before its class is read. The class must be
// g_class itself, so other box classes give null.
kiv_bpatcher *as_bpatcher(void *x)
{
    return x && !object_isnogood(x) && object_class(x) == g_class ? static_cast<kiv_bpatcher *>(x) : nullptr;
}

void *parent_of(kiv_bpatcher *x)
{
    return box_patcher(&x->box);
}

// Null when the box has no parent or the parent has no usable controller. Callers then go on
// without undo: m_drag_replace sets the attribute directly, load_byname records nothing.
void *box_controller(kiv_bpatcher *x)
{
    void *p = parent_of(x);
    void *c = p ? jpatcher_get_controller(p) : nullptr;
    return c && !object_isnogood(c) ? c : nullptr;
}

// "#P" bound to the parent while a patcher is made for the box.
class BuildingIn {
public:
    // The earlier binding is kept and put back by the destructor, so builds may nest: a box loaded
    // while its parent is itself being loaded restores the parent's own "#P" when done. The guard
    // must be a named local, since an unnamed temporary would end before the build starts.
    explicit BuildingIn(void *parent) : s_(S("#P")), saved_(s_->thing)
    {
        s_->thing = static_cast<kiv_object *>(parent);
    }
    ~BuildingIn() { s_->thing = saved_; }
    // A copy would write the saved binding back a second time, perhaps over a newer one, so
    // copying is ruled out.
    BuildingIn(const BuildingIn &) = delete;
    BuildingIn &operator=(const BuildingIn &) = delete;

private:
    kiv_symbol *s_;
    kiv_object *saved_;
};

// Order matters to the callers: "freecontainedview" goes out while the old patcher still exists,
// "rebuildcontainedview" once the new one is bound.
void tell_views(kiv_bpatcher *x, const char *msg)
{
    box_notify_views(&x->box, S(msg));
}

// Frees the pins a placeholder made on the box's own chains.
void free_own_pins(kiv_jbox *b)
{
    // The loops count on a freed pin taking itself off the head of the chain. If the head has not
    // moved after the free, it is cleared, so that the loop ends instead of freeing one pin twice.
    auto *o = &b->b_ob;
    while (void *out = o->o_outlet) {
        freeobject(out);
        if (o->o_outlet == out)
            o->o_outlet = nullptr;
    }
    while (kiv_inlet *in = o->o_inlet) {
        freeobject(in);
        if (o->o_inlet == in)
            o->o_inlet = nullptr;
    }
}

// The cords at the box, as {"patchline": record} dictionaries, taken out of
// the parent; put back with restore_cords once the new pins are there.
struct Cords {
    // The array and the dictionaries in it belong to whoever holds this, until restore_cords frees
    // them and empties it.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
};

Cords take_cords(kiv_bpatcher *x)
{
    Cords c;
    void *p = parent_of(x);
    if (!p)
        return c;
    // The records are collected before any cord is removed, since afterwards there would be
    // nothing left to describe. Without a parent the result is empty, and restore_cords then has
    // nothing to do.
    jpatcher_box_pushtemp_collect(p, &x->box, &c.ac, &c.av);
    kiv_jbox *b = &x->box;
    // The pins are listed in full before the first cord is freed, so the walk over indexes is
    // finished before the parent starts changing anything.
    std::vector<void *> pins;
    for (kiv_atom_long i = 0, n = jbox_countinlets(b); i < n; i++)
        pins.push_back(jbox_getinlet(b, i));
    for (kiv_atom_long i = 0, n = jbox_countoutlets(b); i < n; i++)
        pins.push_back(jbox_getoutlet(b, i));
    for (void *pin : pins)
        if (pin)
            object_method(p, S("freelinesconnectedto"), b, nullptr, pin);
    return c;
}

void restore_cords(kiv_bpatcher *x, Cords &c)
{
    // The cords are remade from the dictionaries before these are freed. The freeing below happens
    // even when the parent is gone, and the final reset makes a second call harmless to the same
    // memory.
    if (void *p = parent_of(x); p && c.ac > 0)
        jpatcher_restorelines(p, c.ac, c.av);
    for (kiv_atom_long i = 0; i < c.ac; i++)
        if (void *d = atom_getobj(c.av + i))
            freeobject(d);
    if (c.av)
        sysmem_freeptr(c.av);
    c = {};
}

// The box becomes its own object again: the patcher it held is detached
// and freed (with the outer one an extraction kept).
void drop_patcher(kiv_bpatcher *x, void *keep)
{
    // Both patchers are noted and all fields reset before anything is freed, so code that runs
    // during the free finds a box that holds nothing. The pin chains are dropped, not freed: while
    // a patcher is held they are not the box's own.
    kiv_jbox *b = &x->box;
    void *old = x->contained;
    void *outer = x->extracted_outer;
    b->b_object = b;
    b->b_ob.o_inlet = nullptr;
    b->b_ob.o_outlet = nullptr;
    x->contained = nullptr;
    x->has_patcher = 0;
    x->extracted_outer = nullptr;
    // (an extracted patcher was let go by its inner box: it is freed here,
    // and the outer one with it, each once)
    if (old && old != keep && !object_isnogood(old)) {
        // Takes back the tie that setpatcher made by sending the same message with the box.
        object_method(old, bsym().imbed, nullptr);
        freeobject(old);
    }
    // The tests against old and keep see to it that no patcher is freed twice and that the one
    // about to be installed survives. Given the outer patcher as the new contents, for instance,
    // the box frees the extracted one and keeps the outer.
    if (outer && outer != old && outer != keep && !object_isnogood(outer))
        freeobject(outer);
}

// The first embedded bpatcher of p, or null.
kiv_bpatcher *first_embedded(void *p)
{
    kiv_patcher *pp = patcher_cast(p);
    if (!pp || !pp->boxes)
        return nullptr;
    // The boxes are taken in list order; as_bpatcher turns other kinds of box into null, which
    // passes over them.
    for (kiv_atom_long i = 0, n = linklist_getsize(pp->boxes); i < n; i++)
        if (kiv_bpatcher *inner = as_bpatcher(linklist_getindex(pp->boxes, i)); inner && inner->embed)
            return inner;
    return nullptr;
}

// With "extract": the inner embedded bpatcher's contents and size. The inner
// box lets go of its patcher, so that freeing the outer one frees it once.
void *extract_from(kiv_bpatcher *x, void *p)
{
    // Without an embedded box that really holds a patcher there is nothing to extract, and p is
    // used whole.
    kiv_bpatcher *inner = first_embedded(p);
    if (!inner || !inner->has_patcher || !inner->contained)
        return p;
    void *q = inner->contained;
    kiv_jbox *b = &x->box;
    kiv_jbox *ib = &inner->box;
    // The position stays this box's own and the size comes from the inner box: a box at 50, 60
    // around an inner one of 300 by 200 ends up at 50, 60 with 300 by 200.
    jbox_setrect(b, bsym().patching_rect, b->b_patching_rect.x, b->b_patching_rect.y, ib->b_patching_rect.width,
                 ib->b_patching_rect.height);
    if (ib->b_presentation)
        jbox_setrect(b, bsym().presentation_rect, b->b_presentation_rect.x, b->b_presentation_rect.y,
                     ib->b_presentation_rect.width, ib->b_presentation_rect.height);
    object_method(q, bsym().imbed, nullptr);
    // The same reset as in drop_patcher but without the free, because q lives on in this box. The
    // inner box is left as a placeholder.
    ib->b_object = ib;
    ib->b_ob.o_inlet = nullptr;
    ib->b_ob.o_outlet = nullptr;
    inner->contained = nullptr;
    inner->has_patcher = 0;
    ib->b_placeholder = 1;
    // The outer patcher is kept, not freed, and goes together with q in the next drop_patcher.
    // Nothing is overwritten here, as setpatcher has already dropped any earlier pair.
    x->extracted_outer = p;
    return q;
}

// Three cases: the patcher already shown changes nothing, another patcher is installed, and null
// or something that is no patcher leaves the box a placeholder.
void setpatcher(kiv_bpatcher *x, void *p)
{
    kiv_jbox *b = &x->box;
    if (p && p == b->b_object)
        return;
    if (p && patcher_cast(p)) {
        // The cords come off first, because their pins go away with the old patcher or with the
        // placeholder's own chains just below.
        Cords cords = take_cords(x);
        if (x->has_patcher) {
            tell_views(x, "freecontainedview");
            // Passing p as the one to keep covers the case where the new patcher is one that the
            // box already owns.
            drop_patcher(x, p);
        } else if (!b->b_object || b->b_object == b) {
            free_own_pins(b);
        }
        if (x->extract)
            p = extract_from(x, p);
        x->contained = p;
        // The box points at p before p is told of the box, and the views are rebuilt after both,
        // so that each step finds the one before it done.
        b->b_object = p;
        b->b_placeholder = 0;
        x->has_patcher = 1;
        if (zgetfn(p, bsym().imbed))
            object_method(p, bsym().imbed, b);
        if (x->embed)
            object_attr_setsym(p, S("name"), S("bpatcher"));
        tell_views(x, "rebuildcontainedview");
        // Whatever is set while the box is not embedded counts as loaded from a file, even when it
        // was handed in by message. m_contextmenu and m_updatepath go by this flag.
        if (!x->embed) {
            x->loaded_from_file = 1;
            if (zgetfn(p, S("setclass")))
                object_method(p, S("setclass"));
        } else {
            x->loaded_from_file = 0;
        }
        // This sends on x->name and x->path, which is why load_byname stores them before it calls
        // here. An embedded patcher gets path 0, as it has no file of its own.
        if (!is_empty_name(x->name) && zgetfn(p, S("filename")))
            object_method(p, S("filename"), const_cast<char *>(x->name->name),
                          reinterpret_cast<void *>(kiv_ptr_int(x->embed ? 0 : x->path)));
        restore_cords(x, cords);
        return;
    }
    if (x->has_patcher) {
        // The same order as above: cords off while the old pins exist, views told, patcher freed,
        // and the box marked a placeholder before the cords return.
        Cords cords = take_cords(x);
        tell_views(x, "freecontainedview");
        drop_patcher(x, nullptr);
        b->b_placeholder = 1;
        restore_cords(x, cords); // the placeholder's pins take them
    }
    b->b_object = b;
    b->b_placeholder = 1;
    x->has_patcher = 0;
    if (p)
        object_error(b, "what was loaded is not a patcher!");
}

} // namespace

KIV_EXPORT void bpatcher_argvector(kiv_bpatcher *x, kiv_atom out[10])
{
    // Slot 0 is the instance number, and a new one is asked for at each call, so one load should
    // call this once.
    atom_setlong(&out[0], nameload_nextinstance());
    // a single atom of no type counts as no arguments
    const kiv_uint32 n = x->argc == 1 && x->args[0].type == KIV_A_END ? 0 : std::min(x->argc, kBpatcherMaxArgs);
    // Arguments fill slots 1 to 9 and the rest become the integer 0. With the arguments 440 and
    // sine, out[1] is 440, out[2] is sine and out[3] to out[9] are 0; whatever comes after the
    // ninth is left out.
    for (kiv_uint32 i = 1; i < 10; i++) {
        if (i - 1 < n)
            out[i] = x->args[i - 1];
        else
            atom_setlong(&out[i], 0);
    }
}

namespace {

void *load_file(kiv_bpatcher *x, const char *file, short path)
{
    kiv_atom args[10];
    bpatcher_argvector(x, args);
    const BuildingIn building(parent_of(x));
    // (the loader's arguments are "#1" on: the instance number stays out)
    return jpatcher_load_namespace(file, path, 9, args + 1, nullptr);
}

void load_dictionary(kiv_bpatcher *x, kiv_dictionary *given)
{
    // The binding lasts to the end of the function, so "#P" still names the parent while
    // setpatcher runs; after load_file it has already been put back.
    const BuildingIn building(parent_of(x));
    kiv_dictionary *d = given;
    void *inner = nullptr;
    // Both forms are taken: a dictionary with the contents under "patcher", or the contents
    // themselves.
    if (d && dictionary_getdictionary(d, S("patcher"), &inner) == 0 && inner)
        d = static_cast<kiv_dictionary *>(inner);
    // Null makes an empty patcher from a new dictionary, which is freed here. A given dictionary
    // stays with the caller, but gains an arguments entry on the way.
    const bool made = !d;
    if (made)
        d = dictionary_new();
    kiv_atom args[10];
    bpatcher_argvector(x, args);
    if (kiv_atomarray *a = atomarray_new(9, args + 1))
        dictionary_appendatomarray(d, bsym().arguments, a);
    kiv_atom a;
    atom_setobj(&a, d);
    void *p = object_new_typed(bsym().nobox, bsym().jpatcher, 1, &a);
    if (made)
        freeobject(d);
    setpatcher(x, p);
}

constexpr kiv_uint32 kTypes[] = {KIV_TYPE_JSON, KIV_TYPE_KIVB, KIV_TYPE_TEXT, KIV_FOURCC('P', 'l', 'x', 'X'),
                                 KIV_FOURCC('k', 'P', 'r', 'j'), KIV_FOURCC('k', 'Z', 'i', 'p'),
                                 KIV_FOURCC('k', 'L', 's', 'n'), KIV_FOURCC('k', 'P', 'a', 'k')};
constexpr kiv_uint32 kDevice = KIV_FOURCC('a', 'k', 'v', 'd');

// The name without a patcher document suffix (".kivpat", ".json", ".kivb",
// ".txt"); empty when it has none.
std::string without_suffix(const std::string &name)
{
    // The name must be longer than the suffix, and one suffix at most is removed: "synth.kivpat"
    // gives "synth", "a.json.txt" gives "a.json", and ".json" or "synth.v2" give an empty string.
    // Case counts.
    for (const char *suffix : {".kivpat", ".json", ".kivb", ".txt"}) {
        const size_t n = std::strlen(suffix);
        if (name.size() > n && name.compare(name.size() - n, n, suffix) == 0)
            return name.substr(0, name.size() - n);
    }
    return {};
}

// The lookup takes file as a writable buffer, so a caller that still needs the name as asked must
// hold its own copy, as load_byname does.
bool find(char *file, short *path, kiv_uint32 *type)
{
    return locatefile_extended(file, path, type, kTypes, int(std::size(kTypes))) == 0;
}

void load_byname(kiv_bpatcher *x, kiv_symbol *name, bool record_undo)
{
    kiv_jbox *b = &x->box;
    // This runs while the old patcher is still held, because recording "patcherdictionary" reads
    // the contents out of it. The record is made just inside a transaction that has a name.
    if (x->has_patcher) {
        tell_views(x, "freecontainedview");
        if (void *c = box_controller(x); c && record_undo && jpatchercontroller_gettransactionname(c)) {
            kiv_atom target;
            atom_setobj(&target, b);
            jpatchercontroller_recordsetattr(c, 0, 1, &target, S("patcherdictionary"));
        }
    }
    if (!name || name == bsym().empty || name == none()) {
        if (name != none())
            object_attr_setsym(b, S("name"), none());
        setpatcher(x, nullptr);
        return;
    }
    char file[KIV_PATH_MAX];
    std::snprintf(file, sizeof file, "%s", name->name);
    path_name_fixencoding(file);
    const std::string asked = file;
    short path = 0;
    kiv_uint32 type = 0;
    bool found = find(file, &path, &type);
    if (!found) {
        // A name that fails as given gets a second try without its suffix, so a request for
        // "synth.json" can still find a "synth" of another type.
        const std::string bare = without_suffix(asked);
        if (!bare.empty()) {
            std::snprintf(file, sizeof file, "%s", bare.c_str());
            path_name_fixencoding(file);
            found = find(file, &path, &type);
        }
        if (!found) {
            object_error(b, str_tr("bpatcher: error loading patcher %s"), name->name);
            // A name that cannot be found turns the box into a placeholder; x->name is not touched
            // on this way out.
            setpatcher(x, nullptr);
            return;
        }
    } else if (type != KIV_TYPE_JSON && type != kDevice) {
        // a document of the new format beside an old one of the same base name
        std::string base = without_suffix(file);
        if (base.empty())
            base = file;
        // If the search finds "lead.txt" and "lead.kivpat" lies in the same folder, the latter is
        // loaded. A file without a known suffix has ".kivpat" added to its whole name.
        const std::string json = base + ".kivpat";
        kiv_uint32 date = 0;
        // The date itself is not used: a successful read shows that the file exists. The length
        // test keeps a name that would be cut short out of the buffer.
        if (json.size() < sizeof file && path_getfilemoddate(json.c_str(), path, &date) == 0) {
            std::snprintf(file, sizeof file, "%s", json.c_str());
            type = KIV_TYPE_JSON;
        }
    }
    void *p = load_file(x, file, path);
    if (!p)
        object_error(b, str_tr("bpatcher: error loading patcher %s"), name->name);
    // The fields are written directly and not as an attribute, so m_notify does not start another
    // load. The name becomes the one found, which can differ from the one asked for in its suffix.
    x->name = gensym(file);
    x->path = path;
    x->filetype = type;
    setpatcher(x, p);
    // found only through a full name, outside the parent's folder and the search path
    kiv_patcher *parent = patcher_cast(parent_of(x));
    // The search is repeated on a copy of the file name. A miss, or a hit in some other folder,
    // means that a later load by this name alone would not reach the same file. A file in the
    // parent's own folder is exempt.
    if (p && (!parent || parent->path != path)) {
        char again[KIV_PATH_MAX];
        std::snprintf(again, sizeof again, "%s", file);
        short p2 = 0;
        kiv_uint32 t2 = 0;
        if (!find(again, &p2, &t2) || p2 != path)
            object_warn(b, str_tr("%s: patcher is not in the search path"), file);
    }
}

// ---- attributes ----

kiv_err set_args(kiv_bpatcher *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Arguments past the limit are dropped, and none at all empties the list. Storing them does
    // not reload; that is left to m_notify.
    const kiv_uint32 n = ac > 0 && av ? kiv_uint32(std::min<kiv_atom_long>(ac, kBpatcherMaxArgs)) : 0;
    for (kiv_uint32 i = 0; i < n; i++)
        x->args[i] = av[i];
    x->argc = n;
    return 0;
}

kiv_err set_embed(kiv_bpatcher *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    // Any value but zero turns it on, so 0.5 counts as 1. An unchanged value ends here, which
    // spares the box a reload.
    const char on = ac > 0 && av && atom_getfloat(av) != 0 ? 1 : 0;
    if (on == x->embed)
        return 0;
    x->embed = on;
    kiv_jbox *b = &x->box;
    object_attr_setdisabled(b, S("name"), on);
    // While the box is being made, the flag is stored and nothing loaded, since bpatcher_new picks
    // the contents once all attributes are known.
    if (!x->ready)
        return 0;
    if (on && !x->has_patcher) {
        void *p = nullptr;
        {
            // The inner braces end the "#P" binding before setpatcher runs.
            const BuildingIn building(parent_of(x));
            p = object_new_typed(bsym().nobox, bsym().jpatcher, 0, nullptr);
        }
        setpatcher(x, p);
        kiv_workspace *w = kivworkspace_get();
        // During a workspace restore, each patcher inside the new one is told as well; i starts at
        // 0 and is carried along by object_subpatcher from call to call.
        if (p && w && w->restoring > 0) {
            kiv_atom_long i = 0;
            while (void *sub = object_subpatcher(p, &i, nullptr))
                object_method(sub, S("restorefromkivworkspace_initsubpatcher"));
        }
    } else if (on) {
        // The patcher already shown stays and is cut loose from its file. Path 0 is also what
        // m_jsave looks at when it decides who saves the contents.
        x->loaded_from_file = 0;
        if (zgetfn(x->contained, S("clearclass")))
            object_method(x->contained, S("clearclass"));
        if (kiv_patcher *pp = patcher_cast(x->contained))
            pp->path = 0;
    } else {
        // Turning it off replaces the embedded contents by the named file, or by a placeholder if
        // there is no name; the old contents are recorded for undo when a transaction is open.
        load_byname(x, x->name, true);
    }
    return 0;
}

kiv_err get_patcherdictionary(kiv_bpatcher *x, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    // An atom is allocated when the caller brings none. The dictionary is made anew at each call
    // and not kept here; it is empty when no patcher is held.
    if (!*ac || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = 1;
    kiv_dictionary *d = dictionary_new();
    if (x->has_patcher && x->contained)
        object_method(x->contained, bsym().appendtodictionary, d);
    atom_setobj(*av, d);
    return 0;
}

kiv_err set_patcherdictionary(kiv_bpatcher *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac != 1 || !av || !atomisdictionary(av))
        return KIV_ERR_GENERIC;
    load_dictionary(x, static_cast<kiv_dictionary *>(atom_getobj(av)));
    return 0;
}

// ---- methods ----

void *m_notify(kiv_bpatcher *x, kiv_symbol *s, kiv_symbol *msg, void *sender, void *data)
{
    // Attribute values set during construction also arrive here, and loading on each of them would
    // come before the box is complete.
    if (!x->ready)
        return nullptr;
    kiv_jbox *b = &x->box;
    if (sender == b && msg == bsym().attr_modified && data && !object_isnogood(data)) {
        kiv_symbol *name = static_cast<kiv_attr *>(data)->name;
        kiv_patcher *inner = patcher_cast(x->contained);
        // True when the contents may hold work that is in no file yet. A new name then records
        // them for undo, and new arguments are refused with a message, because a reload would
        // replace them.
        const bool in_place = x->embed || (inner && inner->editedabstraction);
        if (name == S("name")) {
            load_byname(x, x->name, in_place);
        } else if (name == S("args")) {
            if (in_place)
                object_error_obtrusive(b, "%s", str_tr("args will be updated when patcher is reloaded"));
            else
                load_byname(x, x->name, false);
        } else if (name == bsym().viewvisibility) {
            // Ends without jbox_notify, unlike the other attributes handled here.
            return nullptr;
        } else if (name == S("bgcolor")) {
            object_attr_touch(b, bsym().bgmode);
        }
    } else if (msg == bsym().attr_modified && sender && object_classname_compare(sender, S("patcherview")) && data &&
               !object_isnogood(data) && static_cast<kiv_attr *>(data)->name == S("dirty")) {
        // While the contained patcher has unsaved changes, name and args cannot be edited, since a
        // change to either could load over them.
        const kiv_atom_long dirty = x->contained ? object_attr_getlong(x->contained, S("dirty")) : 0;
        object_attr_setdisabled(b, S("args"), dirty);
        object_attr_setdisabled(b, S("name"), dirty);
    }
    jbox_notify(b, s, msg, sender, data);
    return nullptr;
}

void *m_jsave(kiv_bpatcher *x, kiv_dictionary *d)
{
    if (!d || !x->embed || !x->has_patcher || !x->contained)
        return nullptr;
    // (the document's writer saves a patcher of no file inside its box itself)
    if (kiv_patcher *pp = patcher_cast(x->contained); pp && pp->path == 0 && !pp->abstraction)
        return nullptr;
    // Reached when the contents came from a file or are an abstraction, and so have to be written
    // into the parent's document here.
    kiv_dictionary *sub = dictionary_new();
    object_method(x->contained, bsym().appendtodictionary, sub);
    dictionary_appenddictionary(d, S("patcher"), sub);
    return nullptr;
}

// Old text boxes: x y width height, offset x y, [name], [flags], arguments...
void *m_stdargs(kiv_bpatcher *, kiv_dictionary *d, kiv_atom_long ac, kiv_atom *av)
{
    if (!d || ac < 6 || !av)
        return reinterpret_cast<void *>(kiv_ptr_int(KIV_ERR_GENERIC));
    kiv_atom r[4];
    for (int i = 0; i < 4; i++)
        atom_setfloat(&r[i], atom_getfloat(av + i));
    dictionary_appendatoms(d, bsym().patching_rect, 4, r);
    kiv_atom o[2];
    atom_setfloat(&o[0], atom_getfloat(av + 4));
    atom_setfloat(&o[1], atom_getfloat(av + 5));
    dictionary_appendatoms(d, S("offset"), 2, o);
    // The optional parts are told apart by type alone. "10 20 128 64 -5 0 synth 3 440" gives the
    // rectangle 10 20 128 64, the offset -5 0, the name synth, flags 3 (border and embed on,
    // noscroll off) and the argument 440. An integer in the flags' place is read as flags, never
    // as an argument.
    kiv_atom_long i = 6;
    if (i < ac && av[i].type == KIV_A_SYM)
        dictionary_appendsym(d, S("name"), atom_getsym(av + i++));
    if (i < ac && av[i].type == KIV_A_LONG) {
        const kiv_atom_long flags = atom_getlong(av + i++);
        dictionary_appendlong(d, bsym().border, (flags & 1) ? 1 : 0);
        dictionary_appendlong(d, S("embed"), (flags & 2) ? 1 : 0);
        dictionary_appendlong(d, S("noscroll"), (flags & 4) ? 1 : 0);
    }
    if (i < ac)
        dictionary_appendatoms(d, S("args"), std::min<kiv_atom_long>(ac - i, kBpatcherMaxArgs), av + i);
    return nullptr;
}

void *m_pop(kiv_bpatcher *x, kiv_atom_long)
{
    // The symbol's thing is the address of a pointer, not an object, hence the second read to get
    // at the patcher.
    void **slot = reinterpret_cast<void **>(gensym("g_kiv_newest")->thing);
    if (void *p = slot ? *slot : nullptr)
        setpatcher(x, p);
    // Undoes the push made in bpatcher_new: "#BP" goes back to the embedded box that was there
    // before.
    gensym("#BP")->thing = static_cast<kiv_object *>(x->prev_stacked);
    x->prev_stacked = nullptr;
    return nullptr;
}

void *m_replace(kiv_bpatcher *x, kiv_symbol *name)
{
    load_byname(x, name, false);
    return nullptr;
}

void *m_pupdate(kiv_bpatcher *x)
{
    if (x->embed)
        return nullptr;
    // The new patcher is loaded from the stored name and path, with no new search, before the old
    // one is let go. A failed load still reaches setpatcher as null and leaves a placeholder.
    void *p = is_empty_name(x->name) ? nullptr : load_file(x, x->name->name, x->path);
    if (!p && !is_empty_name(x->name))
        object_error(&x->box, str_tr("bpatcher: error loading patcher %s"), x->name->name);
    if (x->has_patcher)
        tell_views(x, "freecontainedview");
    setpatcher(x, p);
    return nullptr;
}

void *m_setpatcher(kiv_bpatcher *x, void *p)
{
    setpatcher(x, p);
    return nullptr;
}

void *m_pname(kiv_bpatcher *x)
{
    // These are the symbol's own characters, shared by all its users, so the caller must not write
    // to them.
    return const_cast<char *>(x->name ? x->name->name : "bpatcher");
}

// A new view of the box's object, shown in a window of its own.
void open_view(void *object)
{
    kiv_atom a[2];
    atom_setobj(&a[0], object);
    atom_setsym(&a[1], bsym().empty);
    if (void *v = object_new_typed(bsym().nobox, S("patcherview"), 2, a))
        object_method(v, S("vis"));
}

// Menu building (*n 0): two labels when a patcher is held; a chosen item
// (*n 1 or 2) runs it.
void *m_contextmenu(kiv_bpatcher *x, kiv_atom_long *n, kiv_symbol **labels)
{
    if (!n)
        return nullptr;
    // *n works both ways: 0 asks for labels and comes back as their number, while 1 or 2 names the
    // item chosen.
    if (*n == 0) {
        if (!x->has_patcher || !labels) {
            *n = 0;
            return nullptr;
        }
        const char *shown = x->embed ? str_tr("Embedded Patcher") : x->name->name;
        // The first item's wording and its action below both follow loaded_from_file, so label and
        // deed agree as long as the flag does not change in between.
        const std::string first = x->loaded_from_file ? str_tr("Open Original %s")
                                                      : str_tr("New Patcher With Contents of %s");
        char text[1024];
        std::snprintf(text, sizeof text, first.c_str(), x->loaded_from_file ? x->name->name : shown);
        labels[0] = gensym(text);
        std::snprintf(text, sizeof text, str_tr("New View of %s"), shown);
        labels[1] = gensym(text);
        *n = 2;
        return nullptr;
    }
    if (!x->has_patcher)
        return nullptr;
    if (*n == 1 && x->loaded_from_file) {
        // Opens a second patcher from the file, without arguments; the one in the box is not
        // touched.
        if (void *p = jpatcher_load_namespace(x->name->name, x->path, 0, nullptr, nullptr))
            object_method(p, S("vis"));
    } else if (*n == 1) {
        void *fresh = jpatcher_new_untitled();
        kiv_dictionary *d = dictionary_new();
        // The contents travel as a dictionary, so the untitled patcher gets a copy and the box
        // keeps its own. The dictionary is freed even if no new patcher was made.
        object_method(x->contained, bsym().appendtodictionary, d);
        if (void *c = fresh ? jpatcher_get_controller(fresh) : nullptr)
            jpatchercontroller_pastefromdictionary(c, d, 0);
        freeobject(d);
    } else if (*n == 2) {
        open_view(x->box.b_object);
    }
    return nullptr;
}

void *m_acceptsdrag_unlocked(kiv_bpatcher *x, kiv_jdrag *drag)
{
    if (!drag || !(jdrag_matchdragrole(drag, S("patcher"), 0) || jdrag_matchdragrole(drag, S("helpfile"), 0)))
        return nullptr;
    // "drag_replace" is the message that the class binds to m_drag_replace, so the two names must
    // stay the same.
    jdrag_add(drag, x, S("drag_replace"), str_tr("Set Patcher"), nullptr);
    return reinterpret_cast<void *>(1);
}

void *m_dragtarget(kiv_bpatcher *x, kiv_atom_long flag)
{
    // A nonzero flag asks for the shown object, with the box standing in if there is none; zero
    // always gives the box.
    return flag ? x->box.b_object ? x->box.b_object : &x->box : &x->box;
}

void *m_drag_replace(kiv_bpatcher *x, kiv_jdrag *drag, kiv_atom_long index)
{
    kiv_symbol *name = nullptr;
    if (void *o = drag ? jdrag_getobject(drag, index) : nullptr; o && !object_isnogood(o))
        object_method(o, S("getname"), &name);
    if (!name)
        return nullptr;
    void *c = box_controller(x);
    if (!c) {
        object_attr_setsym(&x->box, S("name"), name);
        return nullptr;
    }
    // The open transaction has a name, which load_byname looks for when the new name reaches it
    // through m_notify; the old contents can so be recorded within the same step.
    jpatchercontroller_begintransaction(c, S("dragpatcher"));
    kiv_atom target, value;
    atom_setobj(&target, &x->box);
    atom_setsym(&value, name);
    jpatchercontroller_sendsetattr(c, 1, &target, S("name"), 0, 1, &value);
    jpatchercontroller_endtransaction(c);
    return nullptr;
}

void *m_updatepath(kiv_bpatcher *x)
{
    if (!x->loaded_from_file || is_empty_name(x->name))
        return nullptr;
    // Zero means no change. Otherwise the path is corrected and the patcher stays as it is,
    // without a reload.
    if (short p = updatepath_pathhaschanged(x->name->name, x->path))
        x->path = p;
    return nullptr;
}

void *m_getfilesquery(kiv_bpatcher *, kiv_linklist **out)
{
    if (!out)
        return nullptr;
    *out = linklist_new();
    kiv_atom a[2];
    atom_setsym(&a[0], S("bpatchers"));
    atom_setsym(&a[1], S("replace"));
    linklist_append(*out, atomarray_new(2, a));
    return nullptr;
}

void *m_editobject(kiv_bpatcher *x)
{
    if (x->box.b_object && x->box.b_object != &x->box)
        open_view(x->box.b_object);
    return nullptr;
}

void *m_candisplayview(kiv_bpatcher *)
{
    return reinterpret_cast<void *>(1);
}

void *m_getboxview(kiv_bpatcher *x)
{
    if (!x->has_patcher || !x->contained)
        return nullptr;
    kiv_atom a[2];
    atom_setobj(&a[0], x->contained);
    atom_setsym(&a[1], bsym().empty);
    return object_new_typed(bsym().nobox, S("patcherview"), 2, a);
}

void *m_getmenuclassname(kiv_bpatcher *x, kiv_symbol **out)
{
    if (out)
        *out = object_classname(x);
    return nullptr;
}

void *m_true(kiv_bpatcher *)
{
    return reinterpret_cast<void *>(1);
}

// The double click opens the patcher in a window unless it lands on one of
// its boxes; the clicked view's contained view is asked where it landed.
void *m_mousedoubleclick(kiv_bpatcher *x, void *view, kiv_pt *pt, kiv_atom_long)
{
    if (!x->has_patcher || !pt)
        return nullptr;
    static kiv_symbol *const contained = S("getcontainedview");
    void *inner = view && !object_isnogood(view) && zgetfn(view, contained) ? object_method(view, contained, x) : nullptr;
    if (!inner || object_isnogood(inner))
        return nullptr;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_pt at = *pt;
    // The click is moved by the offset on a copy, leaving the caller's point alone: a click at 30,
    // 40 with an offset of -10, 0 is tested at 40, 40.
    if (object_attr_getvalueof(x, S("offset"), &ac, &av) == 0 && ac >= 2) {
        at.x -= atom_getfloat(av);
        at.y -= atom_getfloat(av + 1);
    }
    if (av)
        sysmem_freeptr(av);
    kiv_int32 result = 0, part = 0;
    void *hit = nullptr;
    jpatcher_hittest(x->contained, inner, &at, &result, &hit, &part);
    // No box under the click means that it fell on the background, which is what opens the window.
    if (!hit)
        open_view(x->box.b_object);
    return nullptr;
}

void *m_hittest(kiv_bpatcher *x, kiv_pt *)
{
    // A box with a patcher always takes the click. An empty one lets it through when
    // "clickthrough" is on, and takes it when that is off or cannot be read.
    if (x->has_patcher)
        return reinterpret_cast<void *>(1);
    static kiv_symbol *const clickthrough = S("clickthrough");
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_atom_long answer = 1;
    if (object_attr_getvalueof(x, clickthrough, &ac, &av) == 0 && ac > 0)
        answer = atom_getlong(av) ? 0 : 1;
    if (av)
        sysmem_freeptr(av);
    return reinterpret_cast<void *>(kiv_ptr_int(answer));
}

void *m_transform_topatcher(kiv_bpatcher *x, kiv_dictionary **out)
{
    if (!out)
        return nullptr;
    // An empty box becomes an empty patcher; one from a file becomes an object box whose text is
    // the file's name; an embedded one becomes a "patcher" object with a copy of the contents.
    if (!x->has_patcher) {
        *out = dictionary_sprintf("@kivclass patcher");
    } else if (!x->embed) {
        *out = dictionary_new();
        dictionary_appendsym(*out, bsym().kivclass, bsym().newobj);
        dictionary_appendstring(*out, bsym().text, x->name->name);
    } else {
        *out = dictionary_new();
        dictionary_appendsym(*out, bsym().kivclass, bsym().newobj);
        dictionary_appendstring(*out, bsym().text, "patcher");
        kiv_dictionary *sub = dictionary_new();
        object_method(x->contained, bsym().appendtodictionary, sub);
        dictionary_appenddictionary(*out, S("patcher"), sub);
    }
    return nullptr;
}

// ---- life ----

void *bpatcher_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av || !atomisdictionary(av))
        return nullptr;
    auto *d = static_cast<kiv_dictionary *>(atom_getobj(av));
    void *parent = nullptr;
    if (dictionary_getobject(d, bsym().sharp_P, &parent) != 0 || !parent)
        return nullptr;
    auto *x = static_cast<kiv_bpatcher *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    kiv_patcher *pp = patcher_cast(parent);
    x->argc = 0;
    x->prev_stacked = nullptr;
    x->loaded_from_file = 0;
    x->path = pp ? pp->path : 0;
    std::string fallback;
    // Takes the second word of the box text as a name of last resort: "bpatcher synth.kivpat 3"
    // gives "synth.kivpat".
    if (const char *text = nullptr; dictionary_getstring(d, S("boxtext"), &text) == 0 && text) {
        const char *t = text;
        while (*t && *t != ' ')
            t++;
        while (*t == ' ')
            t++;
        while (*t && *t != ' ')
            fallback += *t++;
    }
    kiv_jbox *b = &x->box;
    x->has_patcher = 0;
    x->extracted_outer = nullptr;
    x->name = none();
    x->bgcolor[0] = x->bgcolor[1] = x->bgcolor[2] = x->bgcolor[3] = 1.0;
    if (jbox_new(b, 0x20042, ac, av) != 0)
        return x;
    b->b_object = b;
    b->b_placeholder = 1;
    object_attr_setlong(b, bsym().viewvisibility, 1);
    jboxview_enableattributes(b, 1);
    object_attr_setchar(b, bsym().useimagebuffer, 0);
    kiv_atom_long extract = 0;
    dictionary_getlong(d, S("extract"), &extract);
    x->extract = extract ? 1 : 0;
    // Holds off set_embed and m_notify while the saved attributes are applied; the contents are
    // then loaded once, below.
    x->ready = 0;
    attr_dictionary_process(x, d);
    if (x->name == none() && !fallback.empty())
        x->name = gensym(fallback.c_str());
    x->ready = 1;
    // Contents saved in the document win over the name, which is then not looked up.
    void *sub = nullptr;
    if (dictionary_getdictionary(d, S("patcher"), &sub) == 0 && sub)
        load_dictionary(x, static_cast<kiv_dictionary *>(sub));
    else if (!is_empty_name(x->name))
        load_byname(x, x->name, false);
    jbox_ready(b);
    // An embedded box puts itself on "#BP" and remembers the one before it, making a stack linked
    // through prev_stacked that m_pop or the destructor takes down again.
    if (x->embed) {
        kiv_symbol *bp = S("#BP");
        x->prev_stacked = bp->thing;
        bp->thing = &b->b_ob;
        x->loaded_from_file = 0;
    }
    return x;
}

void bpatcher_free(kiv_bpatcher *x)
{
    kiv_jbox *b = &x->box;
    // The binding is undone just when this box is still the newest, so that "#BP" does not go on
    // pointing at freed memory.
    if (S("#BP")->thing == &b->b_ob)
        S("#BP")->thing = static_cast<kiv_object *>(x->prev_stacked);
    // Views first, then the patcher, then the box: the views show the patcher, and drop_patcher
    // still uses the box's fields, so neither may go earlier.
    if (x->has_patcher)
        tell_views(x, "freecontainedview");
    drop_patcher(x, nullptr);
    b->b_object = nullptr;
    jbox_free(b);
}

} // namespace

kiv_err bpatcher_classinit()
{
    kiv_class *c = class_new("bpatcher", kmeth(bpatcher_new), kmeth(bpatcher_free), sizeof(kiv_bpatcher), nullptr,
                             KIV_A_GIMME, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    // Goes with bpatcher_new, which expects a dictionary as its first atom and gives up without
    // one.
    c->c_flags |= KIV_CLASS_DICTIONARY;
    c->c_noinlet = 1;
    jbox_initclass(c, KIV_JBOX_OPT_BOXVIEW);
    kiv_symbol *f64 = S("float64");
    // There is no setter: the symbol is stored directly and the loading follows from the change
    // notice in m_notify.
    class_addattr(c, attr_offset_new("name", S("symbol"), 0, nullptr, nullptr, offsetof(kiv_bpatcher, name)));
    class_attr_addattr_parse(c, "name", "default", S("symbol"), 0, "<none>");
    class_attr_addattr_parse(c, "name", "label", S("symbol"), 0, "\"Patcher File\"");
    class_attr_addattr_parse(c, "name", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "order", S("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "basic", S("long"), 0, "1");
    class_attr_addattr_parse(c, "name", "style", S("symbol"), 0, "patcher");
    class_attr_addattr_parse(c, "name", "category", S("symbol"), 0, "Patcher");
    // The first offset is that of the count and the second that of the values; set_args keeps both
    // in step.
    class_addattr(c, attr_offset_array_new("args", S("atom"), kBpatcherMaxArgs, 0, nullptr, kmeth(set_args),
                                           offsetof(kiv_bpatcher, argc), offsetof(kiv_bpatcher, args)));
    class_attr_addattr_parse(c, "args", "label", S("symbol"), 0, "\"Argument(s)\"");
    class_attr_addattr_parse(c, "args", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "args", "order", S("long"), 0, "2");
    class_attr_addattr_parse(c, "args", "style", S("symbol"), 0, "text_large");
    class_attr_addattr_parse(c, "args", "category", S("symbol"), 0, "Patcher");
    class_addattr(c, attr_offset_new("embed", S("char"), 0, nullptr, kmeth(set_embed), offsetof(kiv_bpatcher, embed)));
    class_attr_addattr_parse(c, "embed", "default", S("char"), 0, "0");
    class_attr_addattr_parse(c, "embed", "label", S("symbol"), 0, "\"Embed Patcher in Parent\"");
    class_attr_addattr_parse(c, "embed", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "embed", "order", S("long"), 0, "3");
    class_attr_addattr_parse(c, "embed", "basic", S("long"), 0, "1");
    class_attr_addattr_parse(c, "embed", "style", S("symbol"), 0, "onoff");
    class_attr_addattr_parse(c, "embed", "category", S("symbol"), 0, "Patcher");
    class_addattr(c, attr_offset_array_new("bgcolor", f64, 4, 0, nullptr, nullptr, 0, offsetof(kiv_bpatcher, bgcolor)));
    class_attr_addattr_parse(c, "bgcolor", "default", f64, 0, "1. 1. 1. 1.");
    class_attr_addattr_parse(c, "bgcolor", "label", S("symbol"), 0, "\"Background Color\"");
    class_attr_addattr_parse(c, "bgcolor", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "paint", S("long"), 0, "1");
    class_attr_addattr_parse(c, "bgcolor", "style", S("symbol"), 0, "rgba");
    class_attr_addattr_parse(c, "bgcolor", "category", S("symbol"), 0, "Color");
    // Has no storage of its own: reading writes out the held patcher and setting builds a new one,
    // which is how undo brings old contents back.
    class_addattr(c, attribute_new("patcherdictionary", S("object"), 0, kmeth(get_patcherdictionary),
                                   kmeth(set_patcherdictionary)));
    class_attr_addattr_parse(c, "patcherdictionary", "invisible", S("long"), 0, "1");
    class_addattr(c, attr_offset_new("extract", S("char"), 0, nullptr, nullptr, offsetof(kiv_bpatcher, extract)));
    class_attr_addattr_parse(c, "extract", "default", S("char"), 0, "0");
    class_attr_addattr_parse(c, "extract", "save", S("long"), 0, "1");
    class_attr_addattr_parse(c, "extract", "invisible", S("long"), 0, "1");
    class_attr_addattr_parse(c, "patching_rect", "default", f64, 0, "0. 0. 128. 128.");

    class_addmethod(c, kmeth(m_stdargs), "stdargs", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_notify), "notify", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_pop), "pop", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_jsave), "jsave", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_replace), "replace", KIV_A_SYM, 0);
    class_addmethod(c, kmeth(m_pupdate), "pupdate", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_setpatcher), "setpatcher", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_pname), "pname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_contextmenu), "contextmenu", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_acceptsdrag_unlocked), "acceptsdrag_unlocked", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_dragtarget), "dragtarget", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_drag_replace), "drag_replace", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_updatepath), "updatepath", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getfilesquery), "getfilesquery", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_editobject), "editobject", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_candisplayview), "candisplayview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getboxview), "getboxview", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_getmenuclassname), "getmenuclassname", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_true), "hideobjecttransforms", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_mousedoubleclick), "mousedoubleclick", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_hittest), "hittest", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_true), "defaultvisibility", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_transform_topatcher), "transform_topatcher", KIV_A_CANT, 0);
    if (void *mo = class_getmethod_object(c, S("transform_topatcher")))
        object_addattr_parse(mo, "transformlabel", S("symbol"), 0, "\"Bpatcher to Patcher\"");
    // A failed registration frees the class and leaves g_class null, so as_bpatcher matches
    // nothing.
    if (kiv_err e = class_register(bsym().box, c); e != 0) {
        class_free(c);
        return e;
    }
    gensym("clickthrough");
    g_class = c;
    return 0;
}
