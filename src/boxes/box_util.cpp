// The box layer's symbols and the small helpers its files share.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_atomtext.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "containers/dictionary_attr.h"
#include "containers/dictionary_shared.h"
#include "containers/hashtab_record.h"
#include "graphics/styles/style_shared.h"
#include "kernel/builtin.h"
#include "system/sysmem_slab.h"
#include "system/thread_block.h"
#include "patcher/patcher_shared.h"

#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_obex.h>

#include <algorithm>
#include <mutex>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <utility>

namespace kiv::boxes {

const BoxSyms &bsym_make()
{
    static const BoxSyms s = [] {
        BoxSyms r{};
        auto g = [](const char *n) { return gensym(n); };
        r.empty = g("");
        r.box = g("box");
        r.nobox = g("nobox");
        r.newobj = g("newobj");
        r.newex = g("newex");
        r.jpatcher = g("jpatcher");
        r.p = g("p");
        r.patcher_word = g("patcher");
        r.message = g("message");
        r.comment = g("comment");
        r.bpatcher = g("bpatcher");
        r.patching_rect = g("patching_rect");
        r.presentation_rect = g("presentation_rect");
        r.patching_position = g("patching_position");
        r.presentation_position = g("presentation_position");
        r.patching_size = g("patching_size");
        r.presentation_size = g("presentation_size");
        r.rect = g("rect");
        r.position = g("position");
        r.size = g("size");
        r.presentation = g("presentation");
        r.kivclass = g("kivclass");
        r.text = g("text");
        r.textfield = g("textfield");
        r.id = g("id");
        r.varname = g("varname");
        r.hint = g("hint");
        r.annotation = g("annotation");
        r.hidden = g("hidden");
        r.fontname = g("fontname");
        r.fontface = g("fontface");
        r.fontsize = g("fontsize");
        r.color = g("color");
        r.background = g("background");
        r.ignoreclick = g("ignoreclick");
        r.boxalpha = g("boxalpha");
        r.hinttrack = g("hinttrack");
        r.prototypename = g("prototypename");
        r.orderbefore = g("orderbefore");
        r.orderfront = g("orderfront");
        r.fixwidth = g("fixwidth");
        r.linecount = g("linecount");
        r.presentation_linecount = g("presentation_linecount");
        r.nextfocus = g("nextfocus");
        r.prevfocus = g("prevfocus");
        r.textjustification = g("textjustification");
        r.textcolor = g("textcolor");
        r.jspainterfile = g("jspainterfile");
        r.style = g("style");
        r.parentstyle = g("parentstyle");
        r.arguments = g("arguments");
        r.replaced_args = g("replaced_args");
        r.frozen = g("frozen");
        r.autofrozen = g("autofrozen");
        r.freezevalue = g("freezevalue");
        r.frozen_text = g("frozen_text");
        r.frozen_box_attributes = g("frozen_box_attributes");
        r.frozen_pendingattrs = g("frozen_pendingattrs");
        r.saved_attribute_attributes = g("saved_attribute_attributes");
        r.instance_attributes = g("instance_attributes");
        r.instanceattr = g("instanceattr");
        r.boxtextinfo = g("boxtextinfo");
        r.inheritab = g("inheritab");
        r.jboxview = g("jboxview");
        r.cached_jboxview_attributes = g("cached_jboxview_attributes");
        r.sharp_B = g("#B");
        r.sharp_P = g("#P");
        r.sharp_D = g("#D");
        r.sharp_N = g("#N");
        r.ready = g("ready");
        r.save = g("save");
        r.bogus = g("bogus");
        r.realclass = g("realclass");
        r.valueof = g("valueof");
        r.attr_attr_save = g("attr_attr_save");
        r.legacydefault = g("legacydefault");
        r.legacyexception = g("legacyexception");
        r.legacydefaults = g("legacydefaults");
        r.deflt = g("default");
        r.defaultname = g("defaultname");
        r.stylealias = g("stylealias");
        r.paint = g("paint");
        r.jboxattr = g("jboxattr");
        r.invisible = g("invisible");
        r.label = g("label");
        r.category = g("category");
        r.disabled = g("disabled");
        r.newobject = g("newobject");
        r.free = g("free");
        r.zorder = g("zorder");
        r.inletoutlet = g("inletoutlet");
        r.textchanged = g("textchanged");
        r.attr_modified = g("attr_modified");
        r.viewvisibility = g("viewvisibility");
        r.viewvisibilitychanged = g("viewvisibilitychanged");
        r.freecontainedview = g("freecontainedview");
        r.rebuildcontainedview = g("rebuildcontainedview");
        r.locked_bgcolor = g("locked_bgcolor");
        r.bgmode = g("bgmode");
        r.border = g("border");
        r.enablehscroll = g("enablehscroll");
        r.enablevscroll = g("enablevscroll");
        r.isediting = g("isediting");
        r.hidecaption = g("hidecaption");
        r.showcaption = g("showcaption");
        r.varname_set = g("varname_set");
        r.varname_unset = g("varname_unset");
        r.opaque = g("opaque");
        r.useimagebuffer = g("useimagebuffer");
        r.replace = g("replace");
        r.oksize = g("oksize");
        r.measuretext = g("measuretext");
        r.fontfixwidth = g("fontfixwidth");
        r.reline = g("reline");
        r.bfixwidth = g("bfixwidth");
        r.fontchanged = g("fontchanged");
        r.settext = g("settext");
        r.gettextptr = g("gettextptr");
        r.justification = g("justification");
        r.useellipsis = g("useellipsis");
        r.dontsave = g("dontsave");
        r.save_frozen_text = g("save_frozen_text");
        r.imprint = g("imprint");
        r.fileversion = g("fileversion");
        r.inlettargetwidth = g("inlettargetwidth");
        r.inletscaleratio = g("inletscaleratio");
        r.inletinset = g("inletinset");
        r.count = g("count");
        r.bgcount = g("bgcount");
        r.boxtextmeasurements = g("boxtextmeasurements");
        r.min = g("min");
        r.max = g("max");
        r.inlet = g("inlet");
        r.outlet = g("outlet");
        r.imbed = g("imbed");
        r.appendtodictionary = g("appendtodictionary");
        r.jsave = g("jsave");
        r.subpatcher = g("subpatcher");
        r.iosetup = g("iosetup");
        r.noautolockunselected = g("noautolockunselected");
        r.hittest = g("hittest");
        r.grabfocus = g("grabfocus");
        r.startprogress = g("startprogress");
        r.stopprogress = g("stopprogress");
        r.helpname = g("helpname");
        r.helpdisplayname = g("helpdisplayname");
        r.description = g("description");
        r.pupdate = g("pupdate");
        r.classnamespace = g("classnamespace");
        r.getvalueof = g("getvalueof");
        r.modernui = g("modernui");
        r.jbogus = g("jbogus");
        r.juibogus = g("juibogus");
        r.obex_container = g("obex_container");
        r.nameinspectorself = g("inspectself");
        return r;
    }();
    return s;
}

kiv_jbox *box_cast(void *x)
{
    if (!x || !objlive_valid(x))
        return nullptr;
    kiv_class *c = kobj_class(x);
    return c && (c->c_flags & KIV_CLASS_UI) ? static_cast<kiv_jbox *>(x) : nullptr;
}

kiv_symbol *atom_symbol_or_string(const kiv_atom *a)
{
    if (!a)
        return nullptr;
    if (a->type == KIV_A_SYM)
        return a->w.s;
    if (a->type == KIV_A_OBJ && a->w.o && !object_isnogood(a->w.o) && object_classname_compare(a->w.o, gensym("string")))
        if (const char *t = string_getptr(reinterpret_cast<kiv_string *>(a->w.o)))
            return gensym(t);
    return nullptr;
}

kiv_class *box_objectclass(kiv_jbox *b)
{
    return object_class(box_object(b));
}

void *box_patcher(kiv_jbox *b)
{
    return b && b->b_patcher && !object_isnogood(b->b_patcher) ? b->b_patcher : nullptr;
}

void box_notify_views(kiv_jbox *b, kiv_symbol *msg)
{
    // (box_patcher, then jpatcher_sendboxnotify: one check that it is a live patcher)
    if (kiv_patcher *p = b && b->b_patcher ? patcher_cast(b->b_patcher) : nullptr)
        patcher_sendboxnotify(p, b, msg);
}

namespace {
// The last box options asked on a thread, good while the class's table keeps
// the stamp it had (any change of the table gives it a new one).
struct KeptOptions {
    kiv_hashtab *t;
    uint64_t stamp;
    kiv_uint32 options;
};
struct KeptOptionsTag;
using KeptOptionsBlock = kiv::ThreadBlock<KeptOptions, 1, KeptOptionsTag>;
} // namespace

kiv_uint32 box_class_options(kiv_class *c)
{
    static kiv_symbol *key = gensym("jboxoptions");
    kiv_hashtab *t = c ? c->c_extra : nullptr;
    if (!t)
        return 0;
    KeptOptions *kept = KeptOptionsBlock::made();
    const uint64_t stamp = kiv::ht::stamp_of(t);
    if (kept && kept->t == t && kept->stamp == stamp)
        return kept->options;
    const auto options = kiv_uint32(reinterpret_cast<uintptr_t>(class_extra_lookup(c, key)));
    if (kept)
        *kept = KeptOptions{t, stamp, options};
    return options;
}

kiv_method class_method_unlessfalse(kiv_class *c, kiv_symbol *s)
{
    if (!c)
        return nullptr;
    // the answers asked lately on this thread, while no method anywhere changed
    // (on the heap: the library's static thread-local block has little room)
    struct Kept {
        kiv_class *c;
        kiv_symbol *s;
        kiv_method m;
        uint64_t gen;
    };
    struct KeptTag;
    Kept *kept = kiv::ThreadBlock<Kept, 16, KeptTag>::made();
    const uint64_t gen = method_gen();
    Kept *k = kept ? &kept[((reinterpret_cast<uintptr_t>(c) >> 4) ^ (reinterpret_cast<uintptr_t>(s) >> 3)) & 15]
                   : nullptr;
    if (k && k->gen == gen && k->c == c && k->s == s)
        return k->m;
    kiv_method m = class_method(c, s);
    if (m == kmeth(method_false))
        m = nullptr;
    if (k)
        *k = Kept{c, s, m, gen};
    return m;
}

namespace {

// The class's attribute names in the order of registration (attribute
// objects are made in that order), kept per class while its attribute
// table is unchanged: the table remembers the list it was made from and
// forgets it on any change.
struct ClassOrder {
    std::vector<kiv_symbol *> names;
    std::vector<void *> attrs; // the attribute of each name
    bool complete = true;      // false when an entry holds no attribute: the long way then
};

std::mutex g_order_lock;

// The class's order, made again when its table has changed; under g_order_lock.
const ClassOrder &class_order(kiv_class *c)
{
    static auto *orders = new std::unordered_map<kiv_class *, ClassOrder>; // to the end of the process
    ClassOrder &o = (*orders)[c];
    if (hashtab_remembered(c->c_attributes) == &o)
        return o;
    struct Walk {
        std::vector<std::tuple<uint64_t, kiv_symbol *, void *>> byserial;
        bool complete = true;
    } w;
    hashtab_funall(
        c->c_attributes,
        [](void *entry, void *arg) -> kiv_atom_long {
            auto *en = static_cast<kiv_hashtab_entry *>(entry);
            auto *walk = static_cast<Walk *>(arg);
            if (en && en->value)
                walk->byserial.emplace_back(object_serial(en->value), en->key, en->value);
            else
                walk->complete = false;
            return 0;
        },
        &w);
    std::sort(w.byserial.begin(), w.byserial.end());
    o.names.clear();
    o.attrs.clear();
    for (auto &e : w.byserial) {
        o.names.push_back(std::get<1>(e));
        o.attrs.push_back(std::get<2>(e));
    }
    o.complete = w.complete;
    hashtab_remember(c->c_attributes, &o);
    return o;
}

// Clears the dirty marks of n attributes, none of them null (the bounds are
// read once: the atomic reads below keep the compiler from doing so); four
// clean marks are told by one test, and only a mark read as set is cleared.
void clear_dirty_each(void *const *attrs, size_t n)
{
    auto flags = [&](size_t i) {
        return __atomic_load_n(&static_cast<kiv_attr *>(attrs[i])->flags, __ATOMIC_RELAXED);
    };
    auto clear = [&](size_t i, kiv_uint32 f) {
        if (f & KIV_ATTR_DIRTY)
            __atomic_fetch_and(&static_cast<kiv_attr *>(attrs[i])->flags, ~kiv_uint32(KIV_ATTR_DIRTY),
                               __ATOMIC_RELAXED);
    };
    size_t i = 0;
    for (; i + 4 <= n; i += 4) {
        const kiv_uint32 f0 = flags(i), f1 = flags(i + 1), f2 = flags(i + 2), f3 = flags(i + 3);
        if ((f0 | f1 | f2 | f3) & KIV_ATTR_DIRTY) {
            clear(i, f0);
            clear(i + 1, f1);
            clear(i + 2, f2);
            clear(i + 3, f3);
        }
    }
    for (; i < n; i++)
        clear(i, flags(i));
}

// Clears the dirty marks of the attributes of a box whose class has no name
// hooks: each class attribute the box has no own attribute of that name for,
// then its own ones, as object_attr_cleardirty_all does, without walking the
// class table.
// c: the box's class.
void cleardirty_all(void *box, kiv_class *c)
{
    if (!c || !c->c_attributes || (c->c_flags & KIV_CLASS_NOATTR) || attr_class_hook(c, 0) ||
        attr_class_hook(c, 2)) {
        object_attr_cleardirty_all(box);
        return;
    }
    kiv_hashtab *own = obex_attributes_live(box);
    {
        std::lock_guard<std::mutex> g(g_order_lock);
        const ClassOrder &o = class_order(c);
        if (!o.complete) {
            object_attr_cleardirty_all(box);
            return;
        }
        void *const *attrs = o.attrs.data();
        const size_t n = o.attrs.size();
        if (!own) {
            clear_dirty_each(attrs, n);
        } else {
            for (size_t i = 0; i < n; i++) {
                void *v = nullptr;
                if (!(hashtab_lookup(own, o.names[i], &v) == 0 && v))
                    attr_clear_dirty(attrs[i]);
            }
        }
    }
    if (own)
        hashtab_funall(
            own,
            [](void *entry, void *) -> kiv_atom_long {
                if (auto *en = static_cast<kiv_hashtab_entry *>(entry))
                    attr_clear_dirty(en->value);
                return 0;
            },
            nullptr);
}

} // namespace

bool class_names_ordered(kiv_class *c, std::vector<kiv_symbol *> &out)
{
    std::lock_guard<std::mutex> g(g_order_lock);
    const ClassOrder &o = class_order(c);
    out = o.names;
    return o.complete;
}

namespace {
// The serial of the attribute object an object's own table holds under name
// (0 when none): attribute objects are numbered as they are made, so the
// serials give the order in which the attributes were added.
uint64_t own_attr_serial(void *table, kiv_symbol *name)
{
    void *a = nullptr;
    if (!table || hashtab_lookup(static_cast<kiv_hashtab *>(table), name, &a) != 0 || !a)
        return 0;
    return object_serial(a);
}

// Names in the order their attributes were made; names without an attribute
// object keep their place after those with one.
void append_by_serial(std::vector<std::pair<uint64_t, kiv_symbol *>> &v, std::vector<kiv_symbol *> &out)
{
    std::stable_sort(v.begin(), v.end(), [](const auto &a, const auto &b) {
        if ((a.first == 0) != (b.first == 0))
            return b.first == 0;
        return a.first < b.first;
    });
    for (auto &e : v)
        out.push_back(e.second);
}
} // namespace

std::vector<kiv_symbol *> attr_names_ordered(void *x)
{
    std::vector<kiv_symbol *> out;
    kiv_class *c = object_class(x);
    if (!c || (c->c_flags & KIV_CLASS_NOATTR))
        return out;
    static kiv_symbol *const attributes = gensym("attributes");
    if (!c->c_attributes && !attr_class_hook(c, 2)) {
        // no attribute of the class's and no table of its own: no names
        void *own = nullptr;
        if (object_obex_lookup(x, attributes, &own) != 0 || !own)
            return out;
    }
    if (c->c_attributes && !attr_class_hook(c, 2) && class_names_ordered(c, out)) {
        // the class's names, then the object's own that the class lacks
        void *own = nullptr;
        if (object_obex_lookup(x, attributes, &own) == 0 && own) {
            kiv_atom_long n = 0;
            kiv_symbol **keys = nullptr;
            hashtab_getkeys(static_cast<kiv_hashtab *>(own), &n, &keys);
            std::vector<std::pair<uint64_t, kiv_symbol *>> byserial;
            for (kiv_atom_long i = 0; i < n; i++)
                if (!class_attr_get(c, keys[i]))
                    byserial.emplace_back(own_attr_serial(own, keys[i]), keys[i]);
            sysmem_freeptr(keys);
            append_by_serial(byserial, out);
        }
        return out;
    }
    out.clear();
    kiv_atom_long n = 0;
    kiv_symbol **names = nullptr;
    object_attr_getnames(x, &n, &names);
    std::vector<std::pair<uint64_t, kiv_symbol *>> classattrs;
    std::vector<std::pair<uint64_t, kiv_symbol *>> own;
    void *owntable = obex_attributes_live(x);
    for (kiv_atom_long i = 0; i < n; i++) {
        if (void *a = class_attr_get(c, names[i]))
            classattrs.emplace_back(object_serial(a), names[i]);
        else
            own.emplace_back(own_attr_serial(owntable, names[i]), names[i]);
    }
    sysmem_freeptr(names);
    append_by_serial(classattrs, out);
    append_by_serial(own, out);
    return out;
}

namespace {
std::vector<kiv_atom> take(kiv_err e, kiv_atom_long ac, kiv_atom *av)
{
    std::vector<kiv_atom> v;
    if (e == 0 && av && ac > 0)
        v.assign(av, av + ac);
    sysmem_freeptr(av);
    return v;
}
} // namespace

std::vector<kiv_atom> attr_value(void *x, kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err e = object_attr_getvalueof(x, name, &ac, &av);
    return take(e, ac, av);
}

namespace {
// What object_attr_getvalueof does once the attribute is found.
kiv_err get_known(void *x, void *attr, kiv_method get, kiv_atom_long *ac, kiv_atom **av)
{
    return get ? fn_as<kiv_attr_getter>(get)(x, attr, ac, av) : KIV_ERR_GENERIC;
}
} // namespace

void AttrRead::read(void *x, kiv_symbol *name)
{
    read(x, name, nullptr);
}

void AttrRead::read(void *x, kiv_symbol *name, void *attr, bool direct)
{
    if (av_ != room_)
        sysmem_freeptr(av_);
    // a class that redirects attribute reads goes the whole way
    if (attr && !direct) {
        kiv_class *c = object_class(x);
        if (!c || attr_class_hook(c, 1))
            attr = nullptr;
    }
    const kiv_method get = attr ? attr_accessor(attr, false) : nullptr;
    auto fetch = [&](kiv_atom_long *ac, kiv_atom **av) {
        return attr ? get_known(x, attr, get, ac, av) : object_attr_getvalueof(x, name, ac, av);
    };
    av_ = room_;
    ac_ = kRoom;
    kiv_atom *av = room_;
    kiv_err e = fetch(&ac_, &av);
    if (av == room_ && (e != 0 || ac_ >= kRoom)) {
        // refused or perhaps cut to the room: read it the allocating way
        ac_ = 0;
        av = nullptr;
        e = fetch(&ac_, &av);
    }
    if (e != 0 || !av || ac_ <= 0) {
        if (av != room_)
            sysmem_freeptr(av);
        av = room_;
        ac_ = 0;
    }
    av_ = av;
}

bool attr_is_array(void *attr)
{
    static kiv_symbol *const array = gensym("attr_offset_array");
    return attr && object_classname_compare(attr, array);
}

std::vector<kiv_atom> attr_attr_value(void *x, kiv_symbol *attr, kiv_symbol *name)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    kiv_err e = object_attr_attr_getvalueof(x, attr, name, &ac, &av);
    return take(e, ac, av);
}

kiv_atom_long attr_attr_long(void *x, kiv_symbol *attr, kiv_symbol *name)
{
    void *a = object_attr_get(x, attr);
    return a ? object_attr_getlong(a, name) : 0;
}

double patcher_double(void *patcher, kiv_symbol *name, double def)
{
    if (!patcher)
        return def;
    std::vector<kiv_atom> v = attr_value(patcher, name);
    return v.empty() ? def : atom_getfloat(&v[0]);
}

// Box text: atoms between blanks, "," and ";" right after the word before.
std::string atoms_text(kiv_atom_long ac, const kiv_atom *av, int)
{
    std::string out;
    for (kiv_atom_long i = 0; av && i < ac; i++) {
        const kiv_atom &a = av[i];
        if (a.type == KIV_A_SEMI || a.type == KIV_A_COMMA) {
            out += a.type == KIV_A_SEMI ? ";" : ",";
            continue;
        }
        if (!out.empty())
            out += ' ';
        // each word is written straight after the blank (a word that fails is left out)
        const size_t at = out.size();
        if (a.type == KIV_A_DOLLAR) {
            out += '$';
            out += std::to_string(static_cast<long long>(a.w.l));
        } else if (a.type == KIV_A_DOLLSYM) {
            // (a blank, comma, semicolon, quote or backslash in it escaped, so
            // that the word reads back as one)
            kiv_symbol_totext(out, a.w.s ? a.w.s->name : "", true);
        } else {
            try {
                atom_text_append(out, a, 0);
            } catch (...) {
                out.resize(at);
            }
        }
    }
    return out;
}

namespace {

// hook: whether b's class has a setter hook; *patcher: b's live patcher
// (null when it has none).
bool heard_by_nobody(kiv_jbox *b, bool hook, kiv_patcher **patcher)
{
    // off the main thread the patcher is not read: it may be going
    if (!systhread_ismainthread())
        return false;
    kiv_patcher *p = patcher_cast(b->b_patcher); // (a live patcher or null)
    *patcher = p;
    return (!p || !patcher_hasviews(p)) && !hook && object_notify_reaches_nobody(b);
}

// The entries of watched dictionaries (class prototypes), kept per thread by
// dictionary and key: an entry stands in its place while no watched
// dictionary changes (a free of one moves the count on too). An atom array
// it holds changes without its dictionary: while it is the same live object
// its atoms are read straight from it, and given as they stand when none is
// an object (a read would turn nothing).
struct KeptEntry {
    kiv_dictionary *d;
    kiv_symbol *key;
    kiv_dictionary_entry *e;
    uint64_t count;
    kiv_atomarray *arr; // the entry's atom array as last read, or null
    uint64_t arr_mark;  // its live_mark then
};
constexpr unsigned kKeptEntries = 64;
struct KeptEntries {
    KeptEntry at[kKeptEntries];
};
struct KeptEntryTag;
using KeptEntryBlock = kiv::ThreadBlock<KeptEntries, 1, KeptEntryTag>;

// A mark of o, a live object, that stands while o stays the same live
// object: its slot's state word (its serial), else (no slot block) the count
// of frees of such objects, with the top bit set.
inline uint64_t live_mark(const void *o)
{
    std::atomic<uint64_t> *st;
    if (kiv::slab::state_at(o, &st)) {
        const uint64_t m = st->load(std::memory_order_acquire);
        return m >= 2 ? m : 0;
    }
    return objlive_outside_changes() | uint64_t(1) << 63;
}

// entry_values(e, true, ...), the atom array it finds kept in k.
[[gnu::noinline]] kiv_err read_keeping_array(KeptEntry &k, kiv_dictionary_entry *e, kiv_atom_long *ac, kiv_atom **av)
{
    k.arr = nullptr;
    const kiv_err r = kiv::dict::entry_values(e, true, ac, av);
    void *o = e->value.w.o;
    if (r != 0 || e->value.type != KIV_A_OBJ || !o)
        return r;
    // (a mark that stood while o was found live)
    const uint64_t mark = live_mark(o);
    if (!mark || !objlive_valid(o) || live_mark(o) != mark || kobj_class(o) != kiv_atomarray_class())
        return r;
    k.arr = static_cast<kiv_atomarray *>(o);
    k.arr_mark = mark;
    return r;
}

// The entry's atoms as entry_values(e, true, ...) answers them.
inline kiv_err kept_values(KeptEntry &k, kiv_dictionary_entry *e, kiv_atom_long *ac, kiv_atom **av)
{
    if (e->value.type != KIV_A_OBJ) {
        *ac = 1;
        *av = &e->value;
        return KIV_ERR_NONE;
    }
    kiv_atomarray *x = k.arr;
    if (!x || e->value.w.o != reinterpret_cast<kiv_object *>(x) || live_mark(x) != k.arr_mark)
        return read_keeping_array(k, e, ac, av);
    const kiv_uint32 n = x->ac;
    kiv_atom *v = x->av;
    for (kiv_uint32 i = 0; i < n; i++)
        if (v[i].type == KIV_A_OBJ)
            return read_keeping_array(k, e, ac, av);
    *ac = n;
    *av = v;
    return KIV_ERR_NONE;
}

inline kiv_err kept_atoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *ac, kiv_atom **av)
{
    KeptEntries *all = KeptEntryBlock::made();
    if (!all || !d || !key || !ac || !av)
        return dictionary_getatoms_ext(d, key, 1, ac, av);
    const uint64_t now = kiv::dict::watched_count(); // (before the entry is found)
    // two places for each: a dictionary's keys that meet at the first keep both
    const unsigned i = unsigned(((reinterpret_cast<uintptr_t>(key) ^ reinterpret_cast<uintptr_t>(d) >> 4) *
                                 0x9E3779B97F4A7C15ull) >> 58) % kKeptEntries;
    KeptEntry *at = &all->at[i];
    if (at->d != d || at->key != key)
        if (KeptEntry *other = &all->at[i ^ 1]; (other->d == d && other->key == key) || at->d == d)
            at = other;
    KeptEntry &k = *at;
    if (k.d != d || k.key != key || k.count != now) {
        kiv_dictionary_entry *e = kiv::dict::find_entry(d, key);
        if (!e)
            return KIV_ERR_GENERIC;
        if (!std::atomic_ref<uint8_t>(d->entries.watched).load(std::memory_order_relaxed))
            return kiv::dict::entry_values(e, true, ac, av);
        if (k.d != d || k.key != key)
            k = KeptEntry{d, key, e, now, nullptr, 0};
        else
            k.e = e, k.count = now; // (its array, when it is still the entry's value, stays known)
    }
    return kept_values(k, k.e, ac, av);
}

} // namespace

kiv_err record_atoms(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long *ac, kiv_atom **av)
{
    return kept_atoms(d, key, ac, av);
}

void RecordWrites::ask_facts()
{
    // before any setter has run the box's class is the one it was made with
    facts_.c = made_ == 0 && known_ ? known_ : object_class(box_);
    facts_.hook = !facts_.c || attr_class_hook(facts_.c, 1);
    facts_.options = box_class_options(facts_.c);
    facts_made_ = made_;
}

bool RecordWrites::unheard(kiv_dictionary *from, kiv_symbol *key, void *attr, kiv_dictionary_entry *e,
                           bool from_proto)
{
    auto *a = static_cast<kiv_attr *>(attr);
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    // (a record is watched only while its box is made: its entries are not kept)
    if (!box_ || a->name != key ||
        (e             ? dictionary_entry_getatoms(e, &ac, &av)
         : from_proto ? kept_atoms(from, key, &ac, &av)
                       : dictionary_getatoms_ext(from, key, 1, &ac, &av)) != 0)
        return false;
    // the kernel's set of a value the setter answers "unchanged" for marks
    // nothing and tells no one (it only moves the write count on)
    const ClassFacts &f = facts();
    if (key == bsym().style && kiv::styles::style_set_unchanged(box_, attr, ac, av) && !f.hook)
        return true;
    if (box_set_changes_nothing(box_, attr, ac, av, f.options)) {
        if (heard_ < 0)
            heard_ = heard_by_nobody(box_, f.hook, &patcher_) ? 0 : 1;
        if (heard_ == 0) {
            // all such a write leaves is the attribute's dirty mark (no value
            // moved, so nothing worked out from attributes needs the write
            // count moved on)
            attr_mark_dirty(a);
            return true;
        }
    }
    // a rectangle nobody hears move is written without the setter's round
    // (nothing else runs: whether nobody hears still stands after it)
    if (a->set == box_rect_setter()) {
        if (heard_ < 0)
            heard_ = heard_by_nobody(box_, f.hook, &patcher_) ? 0 : 1;
        if (heard_ == 0 && box_set_rect_unheard(box_, f.c, patcher_, attr, ac, av))
            return true;
    }
    forget_unheard();
    made_++;
    attr_setvalueof_found(box_, attr, ac, av);
    return true;
}

int proto_flag(kiv_dictionary *proto, kiv_symbol *key)
{
    kiv_dictionary_entry *e = kiv::dict::find_entry(proto, key);
    if (!e || e->flags())
        return -1;
    // the flag as the setter reads a number (a word is left to it)
    if (e->value.type == KIV_A_LONG)
        return e->value.w.l ? 1 : 0;
    if (e->value.type == KIV_A_FLOAT)
        return atom_getlong(&e->value) ? 1 : 0;
    return -1;
}

template <class Unchanged>
inline bool RecordWrites::left_flag_with(kiv_symbol *key, void *attr, kiv_method set, uint64_t count,
                                         Unchanged unchanged)
{
    auto *a = static_cast<kiv_attr *>(attr);
    if (!box_ || a->name != key || a->filterset || a->set != set || kiv::dict::watched_count() != count)
        return false;
    const ClassFacts &f = facts();
    if (!unchanged(box_, f.options))
        return false;
    if (heard_ < 0)
        heard_ = heard_by_nobody(box_, f.hook, &patcher_) ? 0 : 1;
    if (heard_ != 0)
        return false;
    attr_mark_dirty(a);
    return true;
}

bool RecordWrites::left_flag(kiv_symbol *key, void *attr, kiv_method set, int flag, uint64_t count)
{
    return left_flag_with(key, attr, set, count, [set, flag](kiv_jbox *b, kiv_uint32 options) {
        return box_flag_unchanged(b, set, flag, options);
    });
}

bool RecordWrites::left_flag_kept(kiv_symbol *key, void *attr, kiv_method set, BoxFlag which, int flag,
                                  uint64_t count)
{
    return left_flag_with(key, attr, set, count, [which, flag](kiv_jbox *b, kiv_uint32 options) {
        return box_flag_unchanged_at(b, which, flag, options);
    });
}

void box_getattribute_found(void *box, kiv_dictionary *d, kiv_symbol *key, void *attr)
{
    if (static_cast<kiv_attr *>(attr)->name == key)
        dictionary_getattribute_found(d, key, box, attr);
    else
        dictionary_getattribute(d, key, key, box);
}

void box_getattribute_left(void *box, kiv_dictionary *d, kiv_dictionary *proto, kiv_symbol *key, void *attr)
{
    if (static_cast<kiv_attr *>(attr)->name == key)
        dictionary_getattribute_found_in(proto, key, box, attr);
    else
        dictionary_getattribute(d, key, key, box);
}

namespace {

// One write of a box record: the key, from the record or left in its
// prototype, and the attribute the box has under it (null: none).
struct ApplyStep {
    kiv_symbol *key;
    void *attr;
    bool left;
    // for a box flag left in a watched prototype: its setter and the value
    // the prototype held as the plan's count was read (flag -1: none)
    int flag;
    kiv_method set;
    BoxFlag which; // the flag set is the setter of
};

constexpr int kPlanKeys = 16;
constexpr int kPlanSteps = kPlanKeys + RecordPending::kRoom;
constexpr int kPlanClear = 96;

// The writes of records of one shape (their keys and the keys they left in
// the prototype, in order) to boxes of one class that have no attributes of
// their own: good while the class's attribute table keeps the stamp it had
// (the stamp also names the table) and the class has no lookup hook.
struct ApplyPlan {
    kiv_class *c;
    uint64_t stamp;
    kiv_dictionary *proto;
    uint64_t watched; // the watched count the steps' flags were read at
    int nkeys, nleft, nsteps;
    kiv_symbol *keys[kPlanKeys];
    kiv_symbol *left[RecordPending::kRoom];
    ApplyStep steps[kPlanSteps];
    // the class's attributes, to clear the dirty marks of (nclear < 0: too
    // many, or the class order is not complete)
    int nclear;
    void *clear[kPlanClear];
};

constexpr int kPlans = 4;
struct ApplyPlans {
    int next;
    ApplyPlan at[kPlans];
};
struct ApplyPlanTag;
using PlanBlock = kiv::ThreadBlock<ApplyPlans, 1, ApplyPlanTag>;

// A record's keys in order: in room of its own for a few, else as
// DictionaryKeys gives them.
class RecordKeys {
public:
    explicit RecordKeys(kiv_dictionary *d)
    {
        n_ = dictionary_record_keys_into(d, room_, kRoom);
        if (n_ > kRoom) {
            n_ = 0;
            all_.emplace(d);
        }
    }
    kiv_atom_long size() const { return all_ ? all_->size() : n_; }
    kiv_symbol *operator[](kiv_atom_long i) const { return all_ ? (*all_)[i] : room_[i]; }

private:
    static constexpr kiv_atom_long kRoom = 32;
    kiv_symbol *room_[kRoom];
    kiv_atom_long n_ = 0;
    std::optional<DictionaryKeys> all_;
};

// Where k is among keys; -1 when it is not.
kiv_atom_long key_at(const RecordKeys &keys, kiv_symbol *k)
{
    for (kiv_atom_long i = 0; i < keys.size(); i++)
        if (keys[i] == k)
            return i;
    return -1;
}

// The keys in writing order: "style" first, the record's own keys (as
// after_style gives them once "style" is written), those it left in its
// prototype, "parameter_enable" last ("id" is never written); has tells
// whether the record gives a key (-1 when not). fn is given the key and
// whether it was left in the prototype. With from_keys, "style" is taken as
// written already.
kiv_symbol *param_enable_sym()
{
    static kiv_symbol *s_pe = gensym("parameter_enable");
    return s_pe;
}

template <class Has, class AfterStyle, class F>
void each_key(Has &&has, AfterStyle &&after_style, const RecordPending &left, F &&fn, bool from_keys = false)
{
    kiv_symbol *const s_pe = param_enable_sym();
    const BoxSyms &s = bsym();
    auto first_or_last = [&](kiv_symbol *k) {
        if (has(k) != -1)
            fn(k, false);
        else if (left.has(k))
            fn(k, true);
    };
    if (!from_keys)
        first_or_last(s.style);
    const RecordKeys &keys = after_style();
    for (kiv_atom_long i = 0; i < keys.size(); i++)
        if (kiv_symbol *k = keys[i]; k != s.style && k != s_pe && k != s.id)
            fn(k, false);
    for (int i = 0; i < left.n; i++)
        if (kiv_symbol *k = left.keys[i]; k != s.style && k != s_pe && k != s.id)
            fn(k, true);
    first_or_last(s_pe);
}

bool same_keys(kiv_symbol *const *a, int n, const RecordKeys &keys)
{
    if (n != keys.size())
        return false;
    for (int i = 0; i < n; i++)
        if (a[i] != keys[i])
            return false;
    return true;
}

// The prototype values of the plan's flag steps, read at the watched count
// now (read before the entries).
void read_plan_flags(ApplyPlan &p)
{
    p.watched = kiv::dict::watched_count();
    for (int i = 0; i < p.nsteps; i++) {
        ApplyStep &st = p.steps[i];
        st.flag = -1;
        st.set = nullptr;
        st.which = BoxFlag::none;
        if (!st.left || !keeps_proto_flag(st.attr, st.key, p.proto))
            continue;
        st.flag = proto_flag(p.proto, st.key);
        if (st.flag >= 0) {
            st.set = static_cast<kiv_attr *>(st.attr)->set;
            st.which = box_flag_of(st.set);
            if (st.which == BoxFlag::none)
                st.flag = -1;
        }
    }
}

// The kept plan for this record's shape on box x of class c, made when there
// is none; null when the box or the record does not fit one.
ApplyPlan *plan_for(void *x, kiv_class *c, const RecordKeys &keys, const RecordPending &left)
{
    if (!c || !c->c_attributes || (c->c_flags & KIV_CLASS_NOATTR) || attr_class_hook(c, 0) ||
        obex_attributes_in(x, c) || keys.size() > kPlanKeys)
        return nullptr;
    ApplyPlans *plans = PlanBlock::made();
    if (!plans)
        return nullptr;
    const uint64_t stamp = kiv::ht::stamp_of(c->c_attributes);
    for (ApplyPlan &p : plans->at)
        if (p.c == c && p.stamp == stamp && p.proto == left.proto && p.nleft == left.n &&
            std::equal(p.left, p.left + p.nleft, left.keys) && same_keys(p.keys, p.nkeys, keys)) {
            if (p.watched != kiv::dict::watched_count())
                read_plan_flags(p);
            return &p;
        }
    ApplyPlan &p = plans->at[plans->next];
    plans->next = (plans->next + 1) % kPlans;
    p.c = nullptr; // unusable until made whole
    p.nsteps = 0;
    bool fits = true;
    each_key([&](kiv_symbol *k) { return key_at(keys, k); }, [&]() -> const RecordKeys & { return keys; }, left,
             [&](kiv_symbol *k, bool in_proto) {
        if (p.nsteps == kPlanSteps) {
            fits = false;
            return;
        }
        p.steps[p.nsteps++] = ApplyStep{k, object_attr_get(x, k), in_proto, -1, nullptr, BoxFlag::none};
    });
    if (!fits)
        return nullptr;
    p.nkeys = int(keys.size());
    for (int i = 0; i < p.nkeys; i++)
        p.keys[i] = keys[i];
    p.nleft = left.n;
    std::copy(left.keys, left.keys + left.n, p.left);
    p.proto = left.proto;
    p.nclear = -1;
    {
        std::lock_guard<std::mutex> g(g_order_lock);
        const ClassOrder &o = class_order(c);
        if (o.complete && o.attrs.size() <= size_t(kPlanClear)) {
            std::copy(o.attrs.begin(), o.attrs.end(), p.clear);
            p.nclear = int(o.attrs.size());
        }
    }
    read_plan_flags(p);
    p.stamp = stamp;
    p.c = c;
    return &p;
}

} // namespace

void box_apply_dictionary(void *box, kiv_dictionary *d)
{
    if (!box || !d)
        return;
    // the record's entries, then those of its prototype it left there
    const RecordPending left(d);
    kiv_class *const c = object_class(box);
    RecordWrites writes(box, c);
    std::optional<RecordKeys> keys(std::in_place, d);
    // the kept attributes answer until a write is made (which may change what
    // the box's attributes are, or the record), then each is asked for
    const ApplyPlan *const plan = plan_for(box, c, *keys, left);
    auto write = [&](kiv_symbol *k, bool in_proto, const ApplyStep *kept_step) {
        const bool kept = !writes.made();
        void *a = kept_step && kept ? kept_step->attr : object_attr_get(box, k);
        if (!a || (static_cast<kiv_attr *>(a)->flags & KIV_ATTR_SET_OPAQUE))
            return;
        // a flag the prototype holds as it was planned, written unheard
        if (kept_step && kept && in_proto && kept_step->flag >= 0 &&
            writes.left_flag(k, a, kept_step->set, kept_step->flag, plan->watched))
            return;
        if (in_proto)
            writes.left(d, left.proto, k, a);
        else
            writes.given(d, k, a);
    };
    auto has = [&](kiv_symbol *k) -> kiv_atom_long {
        if (writes.made())
            return dictionary_hasentry(d, k) ? -2 : -1;
        return key_at(*keys, k);
    };
    auto after_style = [&]() -> const RecordKeys & {
        if (writes.made())
            keys.emplace(d);
        return *keys;
    };
    auto asked = [&](kiv_symbol *k, bool in_proto) { write(k, in_proto, nullptr); };
    if (!plan) {
        each_key(has, after_style, left, asked);
    } else {
        // the kept steps are the walk's own while no write is made before
        // the record's keys are taken; the last key is asked as the walk does
        const ApplyStep *st = plan->steps;
        const int n = plan->nsteps;
        int i = 0;
        // a kept step while no write is made: a key the box has no attribute
        // for, or only an opaque one, is passed over, and a flag the
        // prototype holds as it was planned is written unheard, without the
        // general step
        auto write_kept = [&](const ApplyStep &f) __attribute__((always_inline)) {
            if (!f.attr || (static_cast<kiv_attr *>(f.attr)->flags & KIV_ATTR_SET_OPAQUE))
                return;
            if (f.flag >= 0 && writes.left_flag_kept(f.key, f.attr, f.set, f.which, f.flag, plan->watched))
                return;
            if (f.left)
                writes.left(d, left.proto, f.key, f.attr);
            else
                writes.given(d, f.key, f.attr);
        };
        if (n > 0 && st[0].key == bsym().style)
            write_kept(st[0]), i = 1;
        if (writes.made()) {
            each_key(has, after_style, left, asked, true);
        } else {
            kiv_symbol *const pe = param_enable_sym();
            const int end = n > i && st[n - 1].key == pe ? n - 1 : n;
            for (; i < end; i++) {
                if (!writes.made())
                    write_kept(st[i]);
                else
                    write(st[i].key, st[i].left, &st[i]);
            }
            if (!writes.made()) {
                if (end < n)
                    write_kept(st[end]);
            } else if (has(pe) != -1) {
                write(pe, false, nullptr);
            } else if (left.has(pe)) {
                write(pe, true, nullptr);
            }
        }
    }
    keys.reset();
    // a position the record gives places its rectangle whichever comes first
    // (a prototype's rectangle merged into the record comes after it)
    const BoxSyms &bs = bsym();
    for (auto [pos, rect] : {std::pair{bs.patching_position, bs.patching_rect},
                             std::pair{bs.presentation_position, bs.presentation_rect}})
        if (dictionary_hasentry(d, pos) && (dictionary_hasentry(d, rect) || left.has(rect)))
            write(pos, false, nullptr);
    // while no setter has run the box still has no attributes of its own and
    // the plan's class table stands: its attributes are the box's
    if (plan && !writes.made() && plan->nclear >= 0 && !attr_class_hook(c, 2)) {
        clear_dirty_each(plan->clear, size_t(plan->nclear));
        return;
    }
    // (a write made through a setter may have freed the box)
    cleardirty_all(box, writes.made() ? object_class(box) : c);
}

void dict_put_value(kiv_dictionary *d, kiv_symbol *key, const std::vector<kiv_atom> &v, bool array)
{
    if (!d || v.empty())
        return;
    if (v.size() == 1 && !array)
        dictionary_appendatom(d, key, &v[0]);
    else
        dictionary_appendatoms(d, key, kiv_atom_long(v.size()), v.data());
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT void *jbox_contained(void *x)
{
    kiv_jbox *b = kiv::boxes::box_cast(x);
    return b && b->b_object != b ? b->b_object : nullptr;
}
