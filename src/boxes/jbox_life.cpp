// The box life cycle: filling the record from the patcher and the box
// dictionary, the ready step, freeing, the box's own notifications and the
// repaint requests.
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_classextra.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/box_seams.h"
#include "containers/dictionary_attr.h"
#include "containers/dictionary_shared.h"
#include "graphics/styles/style_shared.h"
#include "containers/hashtab_record.h"
#include "containers/hooks.h"
#include "kernel/builtin.h"
#include "system/thread_block.h"
#include "patcher/patcher_shared.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <bit>
#include <cstddef>
#include <cstring>
#include <iterator>

using namespace kiv::boxes;

namespace {

kiv_symbol *dict_sym(kiv_dictionary *d, kiv_symbol *key)
{
    kiv_symbol *s = nullptr;
    return d && dictionary_getsym(d, key, &s) == 0 ? s : nullptr;
}

kiv_atom_long dict_long(kiv_dictionary *d, kiv_symbol *key, kiv_atom_long def = 0)
{
    kiv_atom_long v = def;
    if (d && dictionary_hasentry(d, key))
        dictionary_getlong(d, key, &v);
    return v;
}

void apply(kiv_jbox *b, kiv_dictionary *d, kiv_symbol *key, const RecordPending *left = nullptr)
{
    if (dictionary_hasentry(d, key)) {
        if (void *a = object_attr_get(b, key))
            box_getattribute_found(b, d, key, a);
    } else if (left && left->has(key)) {
        if (void *a = object_attr_get(b, key))
            box_getattribute_left(b, d, left->proto, key, a);
    }
}

// The keys of a record the creation reads after its text, in reading order.
enum RecordSlot : unsigned {
    kPatchingRect, kPatchingPosition, kPresentation, kPresentationRect, kPresentationPosition, kHint, kHidden,
    kFontname, kFontface, kFontsize, kColor, kVarname, kId, kBackground, kIgnoreclick, kBoxalpha, kAnnotation,
    kHinttrack, kPrototypename, kOrderbefore, kOrderfront, kFixwidth, kLinecount, kPresentationLinecount,
    kNextfocus, kPrevfocus, kSlotCount,
    kStyleAttr = kSlotCount, kAttrCount // (an attribute the creation asks for, no record key)
};

using SlotKeys = std::array<kiv_symbol *, kAttrCount>;

const SlotKeys &slot_keys()
{
    static const SlotKeys keys = [] {
        const BoxSyms &s = bsym();
        return std::array<kiv_symbol *, kAttrCount>{
            s.patching_rect, s.patching_position, s.presentation, s.presentation_rect, s.presentation_position,
            s.hint, s.hidden, s.fontname, s.fontface, s.fontsize, s.color, s.varname, s.id, s.background,
            s.ignoreclick, s.boxalpha, s.annotation, s.hinttrack, s.prototypename, s.orderbefore, s.orderfront,
            s.fixwidth, s.linecount, s.presentation_linecount, s.nextfocus, s.prevfocus, s.style};
    }();
    return keys;
}


// The attributes boxes of one class have under the slot keys, each asked
// once, kept while the class's attribute table keeps the stamp it had (the
// stamp also names the table).
struct SlotAttrs {
    kiv_class *c;
    uint64_t stamp;
    kiv_uint32 asked;
    void *attr[kAttrCount];
    // the box flags of proto (a watched prototype) read while the watched
    // count stood at watched: those of the slots in read (-1: none such)
    kiv_dictionary *proto;
    uint64_t watched;
    kiv_uint32 read;
    signed char flag[kAttrCount];
};
constexpr int kSlotClasses = 4;
struct SlotAttrsTag;
using SlotAttrsBlock = kiv::ThreadBlock<SlotAttrs, kSlotClasses, SlotAttrsTag>;

// object_attr_get(b, slot_keys()[slot]), from the class's kept answers while
// the box has no attributes of its own and its class no lookup hook; asked
// again after every write made (it may change either).
class BoxSlotAttrs {
public:
    // b with c, its class as object_class answers (taken until a write is made)
    BoxSlotAttrs(kiv_jbox *b, kiv_class *c) : b_(b), known_(c), keys_(slot_keys()) {}
    kiv_symbol *key(unsigned slot) const { return keys_[slot]; }
    void *get(unsigned slot, int made)
    {
        if (made != checked_) {
            kept_ = kept_for_box(made == 0 && known_ ? known_ : object_class(b_));
            checked_ = made;
        }
        if (!kept_)
            return object_attr_get(b_, key(slot));
        if (!(kept_->asked >> slot & 1)) {
            kept_->attr[slot] = object_attr_get(b_, key(slot));
            kept_->asked |= kiv_uint32(1) << slot;
        }
        return kept_->attr[slot];
    }
    // The next get asks again (the box may have been given attributes of its own).
    void forget() { checked_ = -1; }
    // For the slot's attribute a (as get answered it), when its setter is a
    // box flag's: the flag proto (a watched prototype) holds under the key,
    // kept with the watched count it was read at (*count); else -1.
    int proto_flag(unsigned slot, void *a, kiv_dictionary *proto, uint64_t *count)
    {
        if (!kept_ || !kiv::boxes::keeps_proto_flag(a, key(slot), proto))
            return -1;
        SlotAttrs &k = *kept_;
        const uint64_t now = kiv::dict::watched_count(); // (before the entry is found)
        if (k.proto != proto || k.watched != now) {
            k.proto = proto;
            k.watched = now;
            k.read = 0;
        }
        if (!(k.read >> slot & 1)) {
            k.flag[slot] = static_cast<signed char>(kiv::boxes::proto_flag(proto, key(slot)));
            k.read |= kiv_uint32(1) << slot;
        }
        *count = k.watched;
        return k.flag[slot];
    }

private:
    SlotAttrs *kept_for_box(kiv_class *c) const
    {
        if (!c || !c->c_attributes || attr_class_hook(c, 0) || obex_attributes_in(b_, c))
            return nullptr;
        SlotAttrs *all = SlotAttrsBlock::made();
        if (!all)
            return nullptr;
        const uint64_t stamp = kiv::ht::stamp_of(c->c_attributes);
        SlotAttrs *k = nullptr;
        for (int i = 0; i < kSlotClasses && !k; i++)
            if (all[i].c == c)
                k = &all[i];
        if (!k) { // the oldest goes
            std::rotate(all, all + kSlotClasses - 1, all + kSlotClasses);
            k = &all[0];
            k->c = c;
            k->stamp = stamp + 1;
        }
        if (k->stamp != stamp) {
            k->stamp = stamp;
            k->asked = 0;
            k->proto = nullptr;
        }
        return k;
    }
    kiv_jbox *b_;
    kiv_class *known_ = nullptr;
    const SlotKeys &keys_;
    SlotAttrs *kept_ = nullptr;
    int checked_ = -1;
};

// The keys of instance attributes, attributes to freeze, saved attribute
// attributes and view attributes.
struct MoreKeys {
    kiv_symbol *at[16];
    int n;
};

const MoreKeys &more_keys()
{
    static const MoreKeys keys = [] {
        const BoxSyms &s = bsym();
        MoreKeys k{{s.instance_attributes, s.frozen_box_attributes, s.saved_attribute_attributes}, 3};
        int views = 0;
        kiv_symbol *const *v = view_attribute_keys(&views);
        for (int i = 0; i < views && k.n < int(std::size(k.at)); i++)
            k.at[k.n++] = v[i];
        return k;
    }();
    return keys;
}

// Which of those keys a record gives and which it left in its prototype,
// from one walk over each: a key finds its slots in a small table of symbols
// (a more_keys() key the bit after the slots).
class RecordHolds {
public:
    RecordHolds(kiv_dictionary *d, const RecordPending &left)
    {
        const Table &t = table();
        const DictionaryKeys keys(d);
        for (kiv_atom_long i = 0; i < keys.size(); i++)
            given_ |= bit(t, keys[i]);
        for (int i = 0; i < left.n; i++)
            left_ |= bit(t, left.keys[i]);
        left_ &= ~given_;
    }
    bool given(unsigned slot) const { return given_ >> slot & 1; }
    bool left(unsigned slot) const { return left_ >> slot & 1; }
    // Whether the record gives one of more_keys().
    bool more() const { return given_ >> kMoreBit & 1; }
    // The slots from first to last (both included) given or left.
    kiv_uint32 held(unsigned first, unsigned last) const
    {
        const kiv_uint32 upto = last >= 31 ? ~kiv_uint32(0) : (kiv_uint32(1) << (last + 1)) - 1;
        return (given_ | left_) & upto & ~((kiv_uint32(1) << first) - 1);
    }

private:
    static constexpr unsigned kMoreBit = kSlotCount;
    static_assert(kMoreBit < 32);
    static constexpr unsigned kTable = 128;
    struct Table {
        kiv_symbol *key[kTable] = {};
        kiv_uint32 bits[kTable] = {};
    };
    static unsigned hash(const kiv_symbol *k) { return unsigned(reinterpret_cast<uintptr_t>(k) >> 4) % kTable; }
    static const Table &table()
    {
        static const Table t = [] {
            Table m;
            auto put = [&m](kiv_symbol *k, unsigned bit) {
                unsigned h = hash(k);
                while (m.key[h] && m.key[h] != k)
                    h = (h + 1) % kTable;
                m.key[h] = k;
                m.bits[h] |= kiv_uint32(1) << bit;
            };
            for (unsigned i = 0; i < kSlotCount; i++)
                put(slot_keys()[i], i);
            const MoreKeys &more = more_keys();
            for (int i = 0; i < more.n; i++)
                put(more.at[i], kMoreBit);
            return m;
        }();
        return t;
    }
    static kiv_uint32 bit(const Table &t, const kiv_symbol *k)
    {
        for (unsigned h = hash(k);; h = (h + 1) % kTable) {
            if (t.key[h] == k)
                return t.bits[h];
            if (!t.key[h])
                return 0;
        }
    }
    kiv_uint32 given_ = 0, left_ = 0;
};

// A record's key through the attribute of that name: its value, else the
// one it left in its prototype.
void write_slot(RecordWrites &writes, BoxSlotAttrs &attrs, kiv_dictionary *d, bool given, const RecordPending &left,
                unsigned slot)
{
    kiv_symbol *key = attrs.key(slot);
    if (void *a = attrs.get(slot, writes.made())) {
        uint64_t count = 0;
        if (given) {
            writes.given(d, key, a);
        } else if (const int flag = attrs.proto_flag(slot, a, left.proto, &count);
                   flag < 0 || !writes.left_flag(key, a, static_cast<kiv_attr *>(a)->set, flag, count)) {
            // (a flag the prototype holds as it was kept is written unheard)
            writes.left(d, left.proto, key, a);
        }
    }
}

// write_slot when the record gives the key or (when use_left) left it.
inline void apply_slot(RecordWrites &writes, BoxSlotAttrs &attrs, kiv_dictionary *d, const RecordHolds &holds,
                       const RecordPending &left, unsigned slot, bool use_left = true)
{
    const bool given = holds.given(slot);
    if (given || (use_left && holds.left(slot)))
        write_slot(writes, attrs, d, given, left, slot);
}

// The text of a box dictionary: "text", else the "text" of its "textfield".
const char *dict_text(kiv_dictionary *d)
{
    const BoxSyms &s = bsym();
    const char *text = nullptr;
    if (dictionary_getstring(d, s.text, &text) == 0) // (only a held entry answers)
        return text;
    void *tf = nullptr;
    if (dictionary_getdictionary(d, s.textfield, &tf) == 0 && tf &&
        dictionary_getstring(static_cast<kiv_dictionary *>(tf), s.text, &text) == 0)
        return text;
    return nullptr;
}

// The live boxes and their instance bytes, published to the debug statistics.
std::atomic<kiv_atom_long> g_boxes{0}, g_box_bytes{0};

void count_box(const kiv_class *c, int delta)
{
    const kiv_atom_long n = g_boxes.fetch_add(delta) + delta;
    const kiv_atom_long size = c ? c->c_size * delta : 0;
    const kiv_atom_long bytes = g_box_bytes.fetch_add(size) + size;
    kiv::container_hooks.debug_statistic("jbox_instances", n);
    kiv::container_hooks.debug_statistic("jbox_bytecount", bytes);
}

void **newest_slot()
{
    static kiv_symbol *const newest = gensym("g_kiv_newest");
    return reinterpret_cast<void **>(newest->thing);
}

// The patcher's arguments as '#N' reads them: argument N counted from 1,
// so the list gets a 0 in front.
std::vector<kiv_atom> pound_args(kiv_atom_long pac, const kiv_atom *pav)
{
    std::vector<kiv_atom> v(size_t(pac > 0 ? pac : 0) + 1);
    atom_setlong(&v[0], 0);
    for (kiv_atom_long i = 0; i < pac; i++)
        v[size_t(i) + 1] = pav[i];
    return v;
}

// Step 7.5: '#N' placeholders of every entry but "text"; the replaced ones
// are kept as frozen values so that saving writes the placeholders again.
void replace_pound_args(kiv_jbox *b, kiv_dictionary *d, kiv_atom_long pac, kiv_atom *pav)
{
    std::vector<kiv_atom> args = pound_args(pac, pav);
    const BoxSyms &s = bsym();
    kiv_atom_long n = 0;
    kiv_symbol **keys = nullptr;
    dictionary_getkeys_ordered(d, &n, &keys);
    kiv_dictionary *replaced = nullptr;
    for (kiv_atom_long i = 0; i < n; i++) {
        kiv_symbol *key = keys[i];
        if (key == s.text || key == s.sharp_P || key == s.replaced_args)
            continue;
        kiv_atom_long oc = 0;
        kiv_atom *ov = nullptr;
        if (!dictionary_getatoms_poundargs(d, key, kiv_atom_long(args.size()), args.data(), b, nullptr, &oc, &ov)) {
            sysmem_freeptr(ov);
            continue;
        }
        if (!replaced) {
            replaced = dictionary_new();
            if (replaced)
                dictionary_appenddictionary(d, s.replaced_args, replaced);
        }
        if (replaced)
            dictionary_appendatoms(replaced, key, oc, ov);
        if (object_attr_get(b, key)) {
            kiv_atom one;
            atom_setlong(&one, 1);
            if (object_attr_enforcelocal(b, key) == 0) {
                object_attr_addattr_atoms(b, key->name, "frozen", gensym("char"), 0, 1, &one);
                object_attr_addattr_atoms(b, key->name, "autofrozen", gensym("char"), 0, 1, &one);
                object_attr_addattr_atoms(b, key->name, "freezevalue", gensym("atom"), 0, oc, ov);
            }
        }
        sysmem_freeptr(ov);
    }
    dictionary_freekeys(d, n, keys);
}

// Step 9: the names to freeze once the box is ready.
void pending_frozen(kiv_jbox *b, kiv_dictionary *d)
{
    const BoxSyms &s = bsym();
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, s.frozen_box_attributes, &ac, &av) != 0 || ac < 1)
        return;
    kiv_atomarray *names = atomarray_new(0, nullptr);
    if (!names)
        return;
    for (kiv_atom_long i = 0; i < ac; i++) {
        kiv_symbol *name = nullptr;
        if (av[i].type == KIV_A_SYM)
            name = av[i].w.s;
        else if (atomisstring(av + i))
            name = atom_getsym(av + i);
        else if (av[i].type == KIV_A_OBJ && av[i].w.o && !object_isnogood(av[i].w.o) &&
                 object_classname_compare(av[i].w.o, gensym("string")))
            name = gensym(string_getptr(reinterpret_cast<kiv_string *>(av[i].w.o)));
        if (name) {
            kiv_atom a;
            atom_setsym(&a, name);
            atomarray_appendatom(names, &a);
        }
    }
    object_obex_store(b, s.frozen_pendingattrs, names);
}

// The record's "saved_attribute_attributes", with the patcher's '#N'
// arguments (read only when there is such a record) put in.
void saved_attribute_attributes(kiv_jbox *b, kiv_dictionary *d, void *p)
{
    const BoxSyms &s = bsym();
    void *saa = nullptr;
    if (dictionary_getdictionary(d, s.saved_attribute_attributes, &saa) != 0 || !saa)
        return;
    auto *copy = static_cast<kiv_dictionary *>(object_clone(saa));
    if (!copy)
        return;
    kiv_atom_long pac = 0;
    kiv_atom *pav = nullptr;
    if (p)
        object_attr_getvalueof(p, s.arguments, &pac, &pav);
    if (pac > 0) {
        std::vector<kiv_atom> args = pound_args(pac, pav);
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        dictionary_getkeys_ordered(copy, &n, &keys);
        for (kiv_atom_long i = 0; i < n; i++) {
            void *sub = nullptr;
            if (dictionary_getdictionary(copy, keys[i], &sub) == 0 && sub) {
                kiv_atom_long oc = 0;
                kiv_atom *ov = nullptr;
                dictionary_getatoms_poundargs(static_cast<kiv_dictionary *>(sub), s.valueof,
                                              kiv_atom_long(args.size()), args.data(), b, nullptr, &oc, &ov);
                sysmem_freeptr(ov);
            }
        }
        dictionary_freekeys(copy, n, keys);
    }
    sysmem_freeptr(pav);
    object_obex_store(b, s.saved_attribute_attributes, copy);
}

// Whether the record holds instance attributes, attributes to freeze, saved
// attribute attributes or view attributes.
bool record_keeps_more(kiv_dictionary *d)
{
    const MoreKeys &keys = more_keys();
    return kiv::dict::has_any_entry(d, keys.at, keys.n);
}

void read_patcher_font(kiv_jbox *b, void *p)
{
    const BoxSyms &s = bsym();
    static kiv_symbol *const arial = gensym("Arial");
    b->b_fontname = arial;
    b->b_fontsize = 12.0;
    if (!p)
        return;
    // one read of the four, each into one atom of room (only the first atom
    // is used); the patcher's answers are kept for its next box
    kiv_symbol *const names[4] = {s.fontname, s.fontsize, s.fontface, s.textjustification};
    kiv_atom room[4];
    for (kiv_atom &r : room) { // (atom_setlong(&r, 0), inline)
        r.type = KIV_A_LONG;
        r.w.l = 0;
    }
    kiv_atom_long ac[4] = {1, 1, 1, 1};
    kiv_atom *av[4] = {&room[0], &room[1], &room[2], &room[3]};
    kiv_err err[4] = {};
    kiv::styles::attr_getvalueof_several_kept(p, 4, names, ac, av, err);
    auto first = [&](int i, kiv_atom *out) {
        const bool ok = err[i] == 0 && av[i] && ac[i] >= 1;
        if (ok)
            *out = av[i][0];
        if (av[i] != &room[i])
            sysmem_freeptr(av[i]);
        return ok;
    };
    kiv_atom a;
    if (first(0, &a))
        if (kiv_symbol *f = atom_getsym(&a); f && f != s.empty)
            b->b_fontname = f;
    const double size = first(1, &a) ? atom_getfloat(&a) : 12.0;
    if (size > 0)
        b->b_fontsize = size;
    b->b_fontface = static_cast<unsigned char>(first(2, &a) ? atom_getlong(&a) : 0);
    b->b_textjustification = first(3, &a) ? static_cast<unsigned char>(atom_getlong(&a)) : 0;
}

// b with c, its class as object_class answers
void set_flags(kiv_jbox *b, kiv_class *c, kiv_uint32 flags)
{
    b->b_drawfirstin = (flags & KIV_JBOX_DRAWFIRSTIN) ? 1 : 0;
    b->b_drawsborder = (flags & KIV_JBOX_NOBORDER) ? 0 : 1;
    b->b_drawinlast = (flags & KIV_JBOX_DRAWINLAST) ? 1 : 0;
    b->b_nogrow = (flags & KIV_JBOX_NOGROW) ? 1 : 0;
    b->b_growy = (flags & KIV_JBOX_GROWY) ? 1 : 0;
    b->b_growboth = (flags & KIV_JBOX_GROWBOTH) ? 1 : 0;
    b->b_ignoreclick = (flags & KIV_JBOX_IGNORECLICK) ? 1 : 0;
    b->b_canhilite = (flags & KIV_JBOX_HILITE) || BoxSlotAttrs(b, c).get(kNextfocus, 0) ? 1 : 0;
    b->b_background = (flags & KIV_JBOX_BACKGROUND) ? 1 : 0;
    b->b_mousedragdelta = (flags & KIV_JBOX_MOUSEDRAGDELTA) ? 1 : 0;
    b->b_drawiolocked = (flags & KIV_JBOX_DRAWIOLOCKED) ? 1 : 0;
    b->b_drawsbackground = (flags & KIV_JBOX_DRAWBACKGROUND) ? 1 : 0;
    b->b_inspectself = (flags & KIV_JBOX_INSPECTSELF) ? 1 : 0;
}

// Step 7: what the dictionary says about the box (b with c, its class as
// object_class answers); returns the box to order before (or null), the
// order-front flag, the box text (no later step here changes the entries it
// comes from) and record_keeps_more(d) when no setter has run since the
// record's keys were read (-1: ask it).
void from_dictionary(kiv_jbox *b, kiv_class *c, kiv_dictionary *d, kiv_dictionary *proto, void *p, kiv_symbol **id,
                     void **before, bool *front, BoxTextInfo *info, const char **boxtext, int *keeps_more)
{
    const BoxSyms &s = bsym();
    kiv_atom_long pac = 0;
    kiv_atom *pav = nullptr;
    if (p)
        object_attr_getvalueof(p, s.arguments, &pac, &pav);
    const char *text = dict_text(d);
    *boxtext = text;
    if (text && b->b_textatoms) {
        kiv_symbol *cls = dict_sym(d, s.kivclass);
        b->b_objectbox = cls == s.newobj ? 1 : 0;
        atombuf_text(&b->b_textatoms, text, kiv_atom_long(std::strlen(text)));
        if (pac > 0 && b->b_textatoms && atombuf_replacepoundargs(b->b_textatoms, pac, pav)) {
            kiv_atom a;
            atom_setobj(&a, string_new(text));
            object_addattr_atoms(b, "frozen_text", gensym("object"), 0, 1, &a);
            object_attr_addattr_parse(b, "frozen_text", "invisible", gensym("long"), 0, "1");
        }
    }
    BoxSlotAttrs attrs(b, c);
    kiv::styles::initstylerecord_found(b, c, attrs.get(kStyleAttr, 0));
    if (pac > 0) {
        dictionary_record_complete(d); // every entry is read and may be replaced
        replace_pound_args(b, d, pac, pav);
        attrs.forget();
    }
    sysmem_freeptr(pav);
    // the prototype's entries the record left in the prototype are read there
    RecordPending left(d);
    RecordHolds holds(d, left);
    if (!holds.given(kPatchingRect)) {
        kiv_atom_long rc = 0;
        kiv_atom *rv = nullptr;
        if ((dictionary_getatoms(d, s.rect, &rc, &rv) == 0 || dictionary_getatoms(proto, s.rect, &rc, &rv) == 0) &&
            rc >= 4) {
            dictionary_appendatoms(d, s.patching_rect, 4, rv);
            left = RecordPending(d); // (read again: the record changed)
            holds = RecordHolds(d, left);
        }
    }
    RecordWrites writes(b, c);
    apply_slot(writes, attrs, d, holds, left, kPatchingRect, false);
    apply_slot(writes, attrs, d, holds, left, kPatchingPosition, false);
    apply_slot(writes, attrs, d, holds, left, kPresentation);
    if (holds.given(kPresentationRect) || holds.left(kPresentationRect)) {
        kiv_atom_long rc = 0;
        kiv_atom *rv = nullptr;
        // the record's value, else the one it left in the prototype
        const bool found = holds.given(kPresentationRect)
                               ? dictionary_getatoms(d, s.presentation_rect, &rc, &rv) == 0 ||
                                     dictionary_record_getatoms(d, s.presentation_rect, &rc, &rv) == 0
                               : record_atoms(left.proto, s.presentation_rect, &rc, &rv) == 0;
        if (found && rc >= 4 && atom_getfloat(rv + 2) > 0 &&
            atom_getfloat(rv + 3) > 0)
            apply_slot(writes, attrs, d, holds, left, kPresentationRect);
    }
    for (kiv_uint32 m = holds.held(kPresentationPosition, kVarname); m; m &= m - 1)
        apply_slot(writes, attrs, d, holds, left, unsigned(std::countr_zero(m)));
    *id = holds.given(kId) ? dict_sym(d, s.id) : nullptr;
    for (kiv_uint32 m = holds.held(kBackground, kHinttrack); m; m &= m - 1)
        apply_slot(writes, attrs, d, holds, left, unsigned(std::countr_zero(m)));
    if (kiv_symbol *pn = holds.given(kPrototypename) ? dict_sym(d, s.prototypename) : nullptr)
        b->b_prototypename = pn;
    if (kiv_symbol *ob = holds.given(kOrderbefore) ? dict_sym(d, s.orderbefore) : nullptr; ob && p)
        *before = jpatcher_getboxbyid(p, ob);
    *front = holds.given(kOrderfront) && dict_long(d, s.orderfront) != 0;
    double fw = 0;
    if (holds.given(kFixwidth))
        dictionary_getfloat(d, s.fixwidth, &fw);
    info->fixwidth = fw;
    info->linecount = holds.given(kLinecount) ? dict_long(d, s.linecount) : 0;
    info->presentation_linecount = holds.given(kPresentationLinecount) ? dict_long(d, s.presentation_linecount) : 0;
    apply_slot(writes, attrs, d, holds, left, kNextfocus, false);
    apply_slot(writes, attrs, d, holds, left, kPrevfocus, false);
    // (a write made through a setter may have changed the record)
    *keeps_more = writes.made() ? -1 : int(holds.more());
    if (b->b_layoutstate & KIV_JBOX_LAYOUT_PENDING) {
        // a record of zeros is one shared record, never freed
        static const BoxTextInfo zeros{};
        if (std::memcmp(info, &zeros, sizeof zeros) == 0) {
            object_obex_storeflags(b, s.boxtextinfo, const_cast<BoxTextInfo *>(&zeros), KIV_HT_NOTOBJ);
        } else if (auto *rec = static_cast<BoxTextInfo *>(sysmem_newptr(sizeof(BoxTextInfo)))) {
            *rec = *info;
            object_obex_storeflags(b, s.boxtextinfo, rec, KIV_HT_SYSMEM);
        }
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_err jbox_new(kiv_jbox *b, kiv_uint32 flags, kiv_atom_long argc, kiv_atom *argv)
{
    if (!b)
        return KIV_ERR_INVALID_PTR;
    const BoxSyms &s = bsym();
    void **newest = newest_slot();
    void *newest_on_entry = newest ? *newest : nullptr;
    std::memset(reinterpret_cast<char *>(b) + offsetof(kiv_jbox, b_patcher), 0,
                sizeof(kiv_jbox) - offsetof(kiv_jbox, b_patcher));
    kiv_class *c = object_class(b);
    kiv_dictionary *d = nullptr;
    void *p = nullptr;
    const BoxMaking &making = patcher_box_making();
    if (c && (c->c_flags & KIV_CLASS_DICTIONARY) && making.box == b && argc > 0 && argv &&
        argv->type == KIV_A_OBJ && making.record && argv->w.o == reinterpret_cast<kiv_object *>(making.record)) {
        // the object box's maker checked the record and its patcher a moment ago
        d = making.record;
        p = making.box_patcher;
    } else if (c && (c->c_flags & KIV_CLASS_DICTIONARY)) {
        if (argc > 0 && argv && atomisdictionary(argv))
            d = reinterpret_cast<kiv_dictionary *>(atom_getobj(argv));
        void *pp = nullptr;
        if (patcher_record_patcher(d, &pp) ||
            (d && dictionary_getobject(d, s.sharp_P, &pp) == 0 && pp && !object_isnogood(pp)))
            p = pp;
        else
            error("no patcher in box dictionary constructor");
    } else {
        if (argc > 0 && argv && argv[0].type == KIV_A_OBJ && !object_isnogood(argv[0].w.o))
            p = argv[0].w.o;
        if (argc >= 2 && argv[1].type == KIV_A_OBJ && atomisdictionary(argv + 1))
            d = reinterpret_cast<kiv_dictionary *>(atom_getobj(argv + 1));
        else if (argc <= 1)
            d = dictionary_prototypefromclass(c);
    }
    if (p && !patcher_cast(p))
        p = nullptr;
    kiv_dictionary *proto = dictionary_prototypefromclass(c);
    obex_store_box_and_patcher(b, b, nullptr); // "#B": the box itself

    b->b_patcher = p;
    b->b_varname = b->b_id = b->b_prototypename = s.empty;
    set_flags(b, c, flags);
    b->b_hidden = p && patcher_runs_hidden(p) ? 1 : 0;
    b->b_useimagebuffer = 1;
    b->b_color = {1.0, 1.0, 1.0, 1.0};
    read_patcher_font(b, p);
    if (flags & KIV_JBOX_TEXTATOMS)
        b->b_textatoms = atombuf_new(0, nullptr);
    b->b_layoutstate = p && box_views().visible_views(p) > 0 ? 0 : KIV_JBOX_LAYOUT_PENDING;

    kiv_symbol *given = nullptr;
    void *before = nullptr;
    bool front = false;
    BoxTextInfo info{};
    const char *text = nullptr;
    int keeps_more = 0;
    if (d) {
        from_dictionary(b, c, d, proto, p, &given, &before, &front, &info, &text, &keeps_more);
    } else {
        object_initstylerecord(b); // reading a dictionary made it
    }

    // the id
    if (p) {
        if (given && given != s.empty && !jpatcher_getboxbyid(p, given)) {
            b->b_id = given;
        } else {
            b->b_id = jpatcher_newboxid(p);
            if (given && given != s.empty)
                jpatcher_setboxidmapping(p, given, b->b_id);
        }
    }

    // (each of the four does nothing when its keys are absent, as they are
    // from most records: one look for all of them)
    if (d && (keeps_more < 0 ? record_keeps_more(d) : keeps_more)) {
        jbox_restoreinstanceattributes(b, d);
        pending_frozen(b, d);
        saved_attribute_attributes(b, d, p);
        jboxview_cacheattributes(b, d);
    }
    if (flags & KIV_JBOX_TEXTFIELD)
        box_make_textfield(b, d, text);
    if (d)
        apply(b, d, s.jspainterfile);
    if (b->b_layoutstate == 0) {
        if (info.fixwidth != 0)
            box_fixwidth(b, s.patching_rect, nullptr);
        if (!b->b_growboth && info.linecount >= 1)
            box_reline(b, s.patching_rect, long(info.linecount));
        if (b->b_presentation && info.presentation_linecount >= 1)
            box_reline(b, s.presentation_rect, long(info.presentation_linecount));
    }
    box_insert_into_patcher(b);
    if (before && before != b && box_cast(before))
        object_method(b, s.orderbefore, before);
    else if (front)
        object_method(b, gensym("bringtofront"));
    if (newest)
        *newest = newest_on_entry;
    kiv_symbol *cn = c ? c->c_sym : nullptr;
    if (cn != s.newobj && cn != s.message && cn != s.comment) {
        object_register(s.box, symbol_unique(), b);
        if (c && (c->c_flags & KIV_CLASS_DICTIONARY))
            object_attach_byptr(b, b);
    }
    count_box(c, 1);
    return 0;
}

extern "C" KIV_EXPORT void jbox_ready(kiv_jbox *b)
{
    if (!b)
        return;
    const BoxSyms &s = bsym();
    // (b's class found once: the store's questions below are asked of it live)
    const kiv_class *c = objlive_class(b);
    // (each step below does nothing when its key holds nothing, as in a fresh
    // store: its record of stored keys answers first)
    kiv_symbol *const held[] = {s.frozen_pendingattrs, s.saved_attribute_attributes, s.cached_jboxview_attributes};
    if (c && !(obex_never_stored(b, c, held[0]) && obex_never_stored(b, c, held[1]) &&
               obex_never_stored(b, c, held[2])) &&
        obex_holds_any(b, held, 3)) {
        void *pending = nullptr;
        if (object_obex_lookup(b, s.frozen_pendingattrs, &pending) == 0 && pending) {
            kiv_atom_long n = 0;
            kiv_atom *names = nullptr;
            atomarray_getatoms(static_cast<kiv_atomarray *>(pending), &n, &names);
            for (kiv_atom_long i = 0; i < n; i++)
                if (names[i].type == KIV_A_SYM)
                    jbox_freezeattribute(names[i].w.s, b);
            object_obex_chuck(b, s.frozen_pendingattrs);
            freeobject(pending);
        }
        jbox_restoreattributeattributes(b);
        jboxview_ready(b);
    }
    // (the class's own attributes, its prototype's "hidden" among them, are
    // applied by now: a box made while its patcher runs "hidden" stays hidden)
    if (void *p = box_patcher(b); p && patcher_runs_hidden(p))
        b->b_hidden = 1;
    jbox_refreshlets(b);
    if (b->b_textfield && !textfield_ready_quiet(b->b_textfield, b) &&
        !textfield_setflag(b->b_textfield, TextFieldFlag::ready, 1))
        object_attr_setchar(b->b_textfield, s.ready, 1);
    // (obex_info_enforced, b's class known)
    void **slot = c ? obex_slot_of(b, c) : nullptr;
    if (kiv_obex_info *info = slot && *slot ? obex_info_at(*slot) : c ? obex_info_of(object_obex_enforce(b)) : nullptr)
        info->flags |= KIV_OBEX_SELFATTACHED;
    jbox_validaterects(b);
    box_notify_views(b, s.newobject);
    if (void **newest = newest_slot())
        *newest = b;
    b->b_layoutstate |= KIV_JBOX_LAYOUT_READY;
}

extern "C" KIV_EXPORT void jbox_free(kiv_jbox *b)
{
    if (!b)
        return;
    const BoxSyms &s = bsym();
    void *p = box_patcher(b);
    box_notify_views(b, s.free);
    if (p)
        jpatcher_removebox(p, b);
    void *view = nullptr;
    if (object_obex_lookup(b, s.jboxview, &view) == 0 && view) {
        object_obex_chuck(b, s.jboxview);
        if (!object_isnogood(view))
            freeobject(view);
    }
    if (void *ft = box_frozen_text(b)) {
        object_attr_setobj(b, s.frozen_text, nullptr);
        freeobject(ft);
    }
    if (b->b_textfield && !object_isnogood(b->b_textfield))
        freeobject(b->b_textfield);
    b->b_textfield = nullptr;
    if (b->b_textatoms)
        atombuf_free(b->b_textatoms);
    b->b_textatoms = nullptr;
    sysmem_freeptr(b->b_annotation);
    sysmem_freeptr(b->b_hint);
    b->b_annotation = b->b_hint = nullptr;
    count_box(object_class(b), -1);
}

extern "C" KIV_EXPORT kiv_err jbox_notify(kiv_jbox *b, kiv_symbol *, kiv_symbol *msg, void *sender, void *data)
{
    if (!b || sender != b)
        return 0;
    const BoxSyms &s = bsym();
    if (msg == s.attr_modified) {
        kiv_symbol *name = data && !object_isnogood(data) ? static_cast<kiv_attr *>(data)->name : nullptr;
        kiv_atom_long paint = data ? object_attr_getlong(data, s.paint) : 0;
        if (name == s.viewvisibility) {
            box_notify_views(b, s.viewvisibilitychanged);
        } else if (name == s.locked_bgcolor || name == s.bgmode) {
            jbox_redraw(b);
            return 0;
        } else if (name == s.border) {
            box_notify_views(b, s.inletoutlet);
            jbox_redraw(b);
            return 0;
        } else if (name == s.textcolor) {
            if (b->b_textfield && object_attr_getchar(b->b_textfield, s.isediting))
                box_notify_views(b, s.textchanged);
        }
        if (paint)
            jbox_redraw(b);
    } else if (msg == s.free || msg == s.freecontainedview || msg == s.rebuildcontainedview) {
        box_notify_views(b, msg);
    }
    return 0;
}

extern "C" KIV_EXPORT void jbox_setredraw(kiv_jbox *x, unsigned char level)
{
    // (only a live object of a box class is written to)
    kiv_jbox *b = box_cast(x);
    if (!b)
        return;
    b->b_redrawlevel = level;
    if (box_views_none())
        return; // (no patcher has a visible view)
    if (void *p = box_patcher(b); p && jpatcher_hasvisibleviews(p))
        box_views().request_redraw(p);
}

extern "C" KIV_EXPORT void jbox_redraw(kiv_jbox *b)
{
    jbox_setredraw(b, 2);
}

extern "C" KIV_EXPORT void jbox_redrawcontents(kiv_jbox *b)
{
    jbox_setredraw(b, 1);
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_hasvisibleviews(void *patcher)
{
    // the stand-in answers 0 for every patcher the walk could reach
    if (box_views_none())
        return 0;
    void *p = patcher;
    for (int depth = 0; p && depth < 256; depth++) {
        kiv_jbox *owner = box_cast(jpatcher_get_box(p));
        if (!owner || !object_classname_compare(owner, bsym().bpatcher))
            break;
        p = box_patcher(owner);
    }
    if (!p)
        return 0;
    long n = box_views().visible_views(p);
    if (n > 0) {
        kiv_linklist *views = jpatcher_viewlist(p);
        if (!views || linklist_getsize(views) == 0)
            post("patcher visviews positive, but no views");
        return 1;
    }
    if (n < 0)
        post("patcher visviews negative");
    return 0;
}

namespace kiv::boxes {

void *box_frozen_text(kiv_jbox *b)
{
    if (!object_attr_get(b, bsym().frozen_text))
        return nullptr;
    void *o = object_attr_getobj(b, bsym().frozen_text);
    return o && !object_isnogood(o) ? o : nullptr;
}

} // namespace kiv::boxes
