// The patcher's own paste: boxes, cords and box groups of a patcher
// dictionary placed at the paste point under fresh ids where theirs are
// taken; "replace", which puts new boxes in the place and under the ids of
// old ones; the paste point; and the evaluator of legacy message buffers.
#include "patcher/patcher_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_jbox.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <algorithm>
#include <vector>

namespace {

kiv_symbol *S(const char *s)
{
    return gensym(s);
}

// A writable copy of {"box": record} with the record's own copy; null when
// the entry holds no record.
kiv_dictionary *entry_copy(kiv_dictionary *entry, kiv_dictionary **record)
{
    void *r = nullptr;
    if (dictionary_getdictionary(entry, psyms().box, &r) != 0 || !r)
        return nullptr;
    kiv_dictionary *rec = dictionary_clone(static_cast<kiv_dictionary *>(r));
    kiv_dictionary *out = rec ? dictionary_new() : nullptr;
    if (!out) {
        if (rec)
            freeobject(rec);
        return nullptr;
    }
    dictionary_readonly(rec, 0);
    dictionary_appenddictionary(out, psyms().box, rec);
    *record = rec;
    return out;
}

// Moves a rectangle entry of a record by (dx, dy), or to (x, y) when absolute.
void shift_rect(kiv_dictionary *rec, kiv_symbol *key, double x, double y, bool absolute)
{
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(rec, key, &ac, &av) != 0 || ac < 2 || !av)
        return;
    std::vector<kiv_atom> r(av, av + ac);
    atom_setfloat(&r[0], absolute ? x : atom_getfloat(&r[0]) + x);
    atom_setfloat(&r[1], absolute ? y : atom_getfloat(&r[1]) + y);
    dictionary_appendatoms(rec, key, ac, r.data());
}

kiv_symbol *boxes_sym()
{
    static kiv_symbol *const s = gensym("boxes");
    return s;
}

void make_from(kiv_patcher *p, kiv_dictionary *entry)
{
    patcher_newobject_entry(p, entry, true);
}

// The groups added to the patcher's group list since it held `before`.
void groups_since(void *p, kiv_atom_long before, std::vector<void *> *out)
{
    auto *l = static_cast<kiv_linklist *>(jboxgroup_getlist(p));
    for (kiv_atom_long i = before, n = l ? linklist_getsize(l) : 0; out && i < n; i++)
        out->push_back(linklist_getindex(l, kiv_int32(i)));
}

kiv_atom_long group_count(void *p)
{
    auto *l = static_cast<kiv_linklist *>(jboxgroup_getlist(p));
    return l ? linklist_getsize(l) : 0;
}

// The {"patchline": record} of every cord with an end at the box.
std::vector<kiv_dictionary *> cords_of(kiv_patcher *p, void *box)
{
    std::vector<kiv_dictionary *> v;
    for (void *l : patcher_items(p->lines)) {
        if (!l || (jpatchline_get_box1(l) != box && jpatchline_get_box2(l) != box))
            continue;
        if (kiv_dictionary *entry = patcher_line_entry(l))
            v.push_back(entry);
    }
    return v;
}

// The cord a record describes, unless the patcher has one joining the same ports.
void remake_cord(kiv_patcher *p, kiv_dictionary *entry)
{
    void *rec = nullptr;
    if (dictionary_getdictionary(entry, psyms().patchline, &rec) != 0 || !rec)
        return;
    auto *r = static_cast<kiv_dictionary *>(rec);
    kiv_atom_long sc = 0, dc = 0;
    kiv_atom *sv = nullptr, *dv = nullptr;
    if (dictionary_getatoms(r, psyms().source, &sc, &sv) != 0 || sc < 2 ||
        dictionary_getatoms(r, psyms().destination, &dc, &dv) != 0 || dc < 2)
        return;
    void *b1 = jpatcher_getboxbyid(p, atom_getsym(sv)), *b2 = jpatcher_getboxbyid(p, atom_getsym(dv));
    if (!b1 || !b2 || jpatcher_findline(p, b1, atom_getlong(sv + 1), b2, atom_getlong(dv + 1)))
        return;
    kiv_atom args[2];
    atom_setobj(&args[0], p);
    atom_setobj(&args[1], r);
    object_new_typed(psyms().nobox, psyms().jpatchline, 2, args);
}

// Puts the box of entry (a writable copy) in old's place: old goes first, so
// its id is free when the new box asks for it; old's cords are made again
// where the new box has the ports.
void replace_one(kiv_patcher *p, void *old, kiv_dictionary *entry, kiv_dictionary *rec,
                 std::vector<kiv_dictionary *> *cords)
{
    kiv_symbol *id = jbox_get_id(old);
    kiv_rect r{};
    object_attr_get_rect(old, psyms().patching_rect, &r);
    void *next = jbox_get_nextobject(old);
    kiv_symbol *given = nullptr;
    if (dictionary_getsym(rec, psyms().id, &given) == 0 && given && id)
        jpatcher_setboxidmapping(p, given, id);
    for (kiv_dictionary *c : cords_of(p, old))
        cords->push_back(c);
    jpatcher_deleteobj(p, old);
    if (id)
        dictionary_appendsym(rec, psyms().id, id);
    shift_rect(rec, psyms().patching_rect, r.x, r.y, true);
    // the new box stands where old stood: before old's successor, or in
    // front of all when old was the last
    dictionary_deleteentry(rec, S("orderfront"));
    dictionary_deleteentry(rec, S("orderbefore"));
    if (!next)
        dictionary_appendlong(rec, S("orderfront"), 1);
    else if (kiv_symbol *nid = jbox_get_id(next))
        dictionary_appendsym(rec, S("orderbefore"), nid);
    make_from(p, entry);
}

// "replace" [patcher dictionary, boxes]: each box gives its place and id to
// the box of the entry at its position; a dictionary of one box replaces
// every box by that one. Entries past the boxes are added as pasted; the
// dictionary's own cords and groups follow. 0, or -1 when nothing was replaced.
kiv_atom_long replace_boxes(kiv_patcher *p, kiv_atom_long ac, kiv_atom *av)
{
    auto done = [](kiv_atom_long v) { return v; };
    if (ac < 2 || !av || !atomisdictionary(av))
        return done(-1);
    auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av));
    const std::vector<kiv_dictionary *> entries = patcher_document_entries(d, boxes_sym());
    std::vector<void *> olds;
    for (kiv_atom_long i = 1; i < ac; i++)
        if (void *b = patcher_atombox(p, av[i]); b && object_classname(b) != psyms().jpatchline)
            olds.push_back(b);
    if (entries.empty() || olds.empty())
        return done(-1);
    const bool own_map = !p->pasteidmap;
    jpatcher_beginboxidmap(p);
    std::vector<kiv_dictionary *> cords;
    const size_t n = entries.size() == 1 ? olds.size() : std::max(entries.size(), olds.size());
    kiv_atom_long replaced = 0;
    for (size_t i = 0; i < n; i++) {
        kiv_dictionary *rec = nullptr;
        kiv_dictionary *entry = entry_copy(entries[entries.size() == 1 ? 0 : i % entries.size()], &rec);
        if (!entry)
            continue;
        if (i < olds.size() && !object_isnogood(olds[i])) {
            replace_one(p, olds[i], entry, rec, &cords);
            replaced++;
        } else if (i >= olds.size()) {
            make_from(p, entry);
        }
        freeobject(entry);
    }
    jboxgroup_loadgroups(p, d);
    patcher_document_lines(p, d);
    for (kiv_dictionary *c : cords) {
        remake_cord(p, c);
        freeobject(c);
    }
    if (own_map)
        jpatcher_endboxidmap(p);
    return done(replaced ? 0 : -1);
}

void *m_replace(kiv_patcher *p, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    replace_boxes(p, ac, av);
    return nullptr;
}

// Box indexes of "connect" count the boxes this evaluation made, from 0.
void legacy_message(kiv_patcher *p, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, std::vector<void *> *made)
{
    if (s == S("newex") || s == S("newobj")) {
        kiv_dictionary *rec = dictionary_new(), *entry = dictionary_new();
        if (rec && entry) {
            dictionary_appendsym(rec, S("kivclass"), S("newobj"));
            newobj_legacyargs_todictionary(rec, s, ac, av);
            dictionary_appenddictionary(entry, psyms().box, rec);
            const kiv_atom_long before = linklist_getsize(p->boxes);
            make_from(p, entry);
            if (linklist_getsize(p->boxes) > before)
                made->push_back(linklist_getindex(p->boxes, kiv_int32(linklist_getsize(p->boxes) - 1)));
        } else if (rec) {
            freeobject(rec);
        }
        if (entry)
            freeobject(entry);
    } else if (s == S("connect") && ac >= 4) {
        const kiv_atom_long a = atom_getlong(av), b = atom_getlong(av + 2);
        if (a >= 0 && b >= 0 && size_t(a) < made->size() && size_t(b) < made->size())
            jpatcher_connect(p, (*made)[size_t(a)], atom_getlong(av + 1), (*made)[size_t(b)], atom_getlong(av + 3));
    }
}

} // namespace

extern "C" KIV_EXPORT kiv_atom_long jpatcher_replace(void *x, kiv_atom_long ac, kiv_atom *av)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? replace_boxes(p, ac, av) : -1;
}

extern "C" KIV_EXPORT void jpatcher_setpastepoint(void *x, double px, double py)
{
    if (kiv_patcher *p = patcher_cast(x))
        p->pastepoint[0] = px, p->pastepoint[1] = py;
}

extern "C" KIV_EXPORT void jpatcher_getpastepoint(void *x, double *px, double *py)
{
    kiv_patcher *p = patcher_cast(x);
    if (px)
        *px = p ? p->pastepoint[0] : 0;
    if (py)
        *py = p ? p->pastepoint[1] : 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_pastedictionary(void *x, kiv_dictionary *d, void *groups)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !d)
        return KIV_ERR_GENERIC;
    const bool own_map = !p->pasteidmap;
    jpatcher_beginboxidmap(p);
    const double dx = p->pastepoint[0], dy = p->pastepoint[1];
    p->pasteoffset[0] = dx, p->pasteoffset[1] = dy;
    for (kiv_dictionary *e : patcher_document_entries(d, boxes_sym())) {
        kiv_dictionary *rec = nullptr;
        kiv_dictionary *entry = entry_copy(e, &rec);
        if (!entry)
            continue;
        shift_rect(rec, psyms().patching_rect, dx, dy, false);
        shift_rect(rec, S("presentation_rect"), dx, dy, false);
        make_from(p, entry);
        freeobject(entry);
    }
    const kiv_atom_long before = group_count(p);
    jboxgroup_loadgroups(p, d);
    groups_since(p, before, static_cast<std::vector<void *> *>(groups));
    patcher_document_lines(p, d);
    p->pasteoffset[0] = p->pasteoffset[1] = 0;
    if (own_map)
        jpatcher_endboxidmap(p);
    return 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_evalbinbuf(void *x, kiv_binbuf *b, short oldformat)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !b)
        return KIV_ERR_GENERIC;
    (void)oldformat; // both forms carry the same messages
    kiv_symbol *building = psyms().sharp_P;
    kiv_object *saved = building->thing;
    building->thing = &p->ob;
    std::vector<kiv_atom> msg;
    std::vector<void *> made;
    kiv_atom_long to = 0, vo = 0;
    kiv_atom a;
    auto flush = [&] {
        // "#P selector args": the patcher's part of the buffer
        if (msg.size() >= 2 && msg[0].type == KIV_A_SYM && msg[0].w.s == building && msg[1].type == KIV_A_SYM)
            legacy_message(p, msg[1].w.s, kiv_atom_long(msg.size() - 2), msg.data() + 2, &made);
        msg.clear();
    };
    while (binbuf_getatom(b, &to, &vo, &a) == 0) {
        if (a.type == KIV_A_SEMI)
            flush();
        else if (msg.size() < KIV_BINBUF_MAXMESSAGE)
            msg.push_back(a);
    }
    flush();
    building->thing = saved;
    return 0;
}

void patcher_paste_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_replace), "replace", KIV_A_GIMME, 0);
}
