// Box bookkeeping of a patcher: ids and unique names, the box and cord
// lists, marking passes, box notifications and listeners, created objects,
// the paste id map, and walks over a patcher and its subpatchers.
//
// The side table keeps, for every box of a patcher, what only the patcher
// uses: its id as entered, its mark word and the scripting name it is entered
// under. Entries sit in the order the boxes joined, so entering one writes
// after the last; the index by box is made at the first look that needs it.
// The tables have one lock because marks may be asked for from any thread.
#include "patcher/patcher_private.h"

#include <initializer_list>
#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "patcher/cords/cord_private.h"
#include "system/thread_block.h"

#include <charconv>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// One box's record in the side table. Lookups by other functions go through info_of, which holds
// the entry against the live object before answering it.
struct BoxInfo {
    void *box;
    uint64_t serial; // the box's live-object serial: an entry never answers for another object
    kiv_symbol *id;
    kiv_symbol *name; // scripting name entered in the name table, or null
    // Holds one bit per nesting level of the marking passes. A bit means something only while the
    // pass of that level runs. It may be left set afterwards, and jpatcher_box_pushtemp clears it
    // before the level is used again.
    kiv_uint32 mark;
};

// Shared by the side tables of all patchers, and not recursive. Code that holds it may call
// info_of, name_holder, store_name and forget_name, but not set_mark, has_mark or an exported
// lookup such as jpatcher_getboxbyvarname, which lock it themselves and would block.
std::mutex g_infolock;

} // namespace

// Rule to keep: while indexed is true, infos has one entry per box and at gives that entry's
// position. While it is false, at is not consulted and infos may hold several entries for one box,
// the later one being the valid one.
struct kiv_patcher_boxinfo {
    std::vector<BoxInfo> infos;       // in the order entered; a removal moves the last into the hole
    kiv::PtrMap<void *, size_t> at;   // box -> its entry, while indexed
    // Nothing sets this back to false, so after the first indexed lookup each enter and erase has
    // to keep the index in step.
    bool indexed = false;
    // base name -> the N of the last "base[N]" handed out for it (every lower
    // N was taken then) and that name's symbol. Cleared when a name leaves
    // the name table.
    struct NameHint {
        // With "osc", "osc[1]" and "osc[2]" taken, a call answers "osc[3]" and keeps n = 3 with
        // that symbol. The next call tests "osc[3]" again first, because being handed out does not
        // mean a box was entered under it.
        long n;
        kiv_symbol *name;
    };
    std::unordered_map<kiv_symbol *, NameHint> namehints;
    // the name table: scripting name -> box
    kiv::PtrMap<kiv_symbol *, void *> names;

    // Makes the index; of entries for one box only the newest is kept.
    void index()
    {
        at = {};
        at.reserve(infos.size());
        bool twins = false;
        // Runs from the back so that the newest entry of a box claims its place and older ones
        // fail to emplace. For entries A, B, A the last A gets 2, B gets 1, and the first A is
        // nulled.
        for (size_t i = infos.size(); i-- > 0;) {
            if (!at.emplace(infos[i].box, i)) {
                infos[i].box = nullptr;
                twins = true;
            }
        }
        // Dropping the nulled entries shifts those behind them, so the positions just stored are
        // wrong and the index is built again. In the A, B, A case the table becomes B, A with
        // positions 0 and 1.
        if (twins) {
            std::erase_if(infos, [](const BoxInfo &bi) { return !bi.box; });
            at = {};
            at.reserve(infos.size());
            for (size_t i = 0; i < infos.size(); i++)
                at.emplace(infos[i].box, i);
        }
        indexed = true;
    }

    // The entry of box, or null. The newest entry is looked at first (a
    // patcher's boxes are freed from the last made).
    BoxInfo *find(void *box)
    {
        // The pointer answered leads into infos, so it holds only until the table next changes. A
        // lookup can itself change the table, since index() may drop entries; don't keep a pointer
        // from one find across another.
        if (!box || infos.empty())
            return nullptr;
        // Right without an index too: the last entry is the newest of its box, whatever older ones
        // stand before it.
        if (infos.back().box == box)
            return &infos.back();
        if (!indexed)
            index();
        const size_t *i = at.find(box);
        return i ? &infos[*i] : nullptr;
    }

    // Enters box, replacing an entry it has. May throw std::bad_alloc (the
    // table unchanged).
    void enter(const BoxInfo &bi)
    {
        if (indexed) {
            if (const size_t *i = at.find(bi.box)) {
                infos[*i] = bi;
                return;
            }
            // The position is the slot push_back is about to fill. The index goes first because
            // taking one key out again is easy, so a failed push_back leaves both tables as they
            // were.
            at.emplace(bi.box, infos.size());
            try {
                infos.push_back(bi);
            } catch (...) {
                at.erase(bi.box);
                throw;
            }
            return;
        }
        // No search for an older entry here: that would need the index. A double is left to
        // index(), which keeps the later one.
        infos.push_back(bi);
    }

    // Takes out an entry find answered (older entries of a box entered twice
    // stay until the index is made).
    void erase(BoxInfo *bi)
    {
        // bi must point into infos. The index key is erased before the hole is filled, because
        // filling it overwrites bi->box.
        const size_t i = size_t(bi - infos.data());
        if (indexed)
            at.erase(bi->box);
        // For entries A, B, C, taking out A copies C into slot 0, sets C's position to 0 and drops
        // the last slot, leaving C, B. The order of entry is lost, which matters no more once the
        // index exists.
        if (i + 1 != infos.size()) {
            // (not the newest: find went through the index)
            infos[i] = infos.back();
            *at.find(infos[i].box) = i;
        }
        infos.pop_back();
    }
};

namespace {

// To be called under g_infolock. The serial test keeps an entry left by a freed box from answering
// for a new object that got the same address.
BoxInfo *info_of(kiv_patcher *p, void *box)
{
    BoxInfo *bi = p->boxinfo ? p->boxinfo->find(box) : nullptr;
    return bi && object_islive(box, bi->serial) ? bi : nullptr;
}

// Hands the objects out as an atom array from sysmem_newptr, which passes to the caller. The
// result is 0 also when there are no objects or no memory for the array; both leave a count of 0
// and a null array, so callers go by the count.
kiv_err out_objects(const std::vector<void *> &objs, kiv_atom_long *ac, kiv_atom **av)
{
    *ac = 0;
    *av = nullptr;
    if (objs.empty())
        return 0;
    auto *a = static_cast<kiv_atom *>(sysmem_newptr(kiv_atom_long(objs.size() * sizeof(kiv_atom))));
    if (!a)
        return 0;
    for (size_t i = 0; i < objs.size(); i++)
        atom_setobj(a + i, objs[i]);
    *ac = kiv_atom_long(objs.size());
    *av = a;
    return 0;
}

// Folds a null symbol, a symbol without text and the empty symbol into null, so that the code
// after it has one test for "no id" or "no name".
kiv_symbol *nonempty(kiv_symbol *s)
{
    return s && s->name && s->name[0] ? s : nullptr;
}

// What get (jbox_get_id, jbox_get_varname) answers for box's attribute name,
// read from the box's field when that attribute is its class's plain field.
// kept: the attribute found last for this name (one per name and thread);
// *live: box is known live (asked in, found out when the field was read).
kiv_symbol *box_symbol(void *box, kiv_symbol *name, kiv_symbol *(*get)(void *), AttrPlainKept *kept, bool *live)
{
    static kiv_symbol *const s_symbol = gensym("symbol");
    if (const void *at = attr_plain_field(box, name, s_symbol, kept, *live)) {
        *live = true;
        // The field's address comes as a plain void pointer, so the symbol pointer is copied out
        // bytewise instead of being read through a cast.
        kiv_symbol *s = nullptr;
        std::memcpy(&s, at, sizeof s);
        return s; // (a null field reads as no name, as the empty symbol does)
    }
    // Reached when the attribute is not a plain field of the class; the accessor then gives the
    // value.
    return get(box);
}

// The box entered under name, or null (under the side tables' lock).
void *name_holder(kiv_patcher *p, kiv_symbol *name)
{
    void *const *held = p->boxinfo && name ? p->boxinfo->names.find(name) : nullptr;
    return held ? *held : nullptr;
}

// Enters a name in the patcher's name table (under the side tables' lock); a
// box entered under it before gives it up.
void store_name(kiv_patcher *p, kiv_symbol *name, void *box)
{
    if (!p->boxinfo)
        return;
    // Running out of memory is swallowed: the box then cannot be found by this name. forget_name
    // allows for that by asking who holds the name before it erases anything.
    try {
        p->boxinfo->names[name] = box;
    } catch (...) {
    }
}

void forget_name(kiv_patcher *p, BoxInfo *bi, void *box)
{
    if (!bi || !bi->name)
        return;
    // The box may have lost the name since it was entered. If A is entered as "osc" and B later
    // takes "osc" through varname_set, A's entry still says "osc" but the table answers B;
    // forgetting A's name must then leave B's entry alone.
    if (p->boxinfo && name_holder(p, bi->name) == box) {
        p->boxinfo->names.erase(bi->name);
        if (!p->boxinfo->namehints.empty())
            p->boxinfo->namehints.clear(); // a lower "base[N]" may be free again
    }
    bi->name = nullptr;
}

void set_mark(kiv_patcher *p, void *box)
{
    // Adds the running pass's bit and leaves the bits of outer passes as they are. A box without a
    // valid entry is passed over silently.
    std::lock_guard<std::mutex> g(g_infolock);
    if (BoxInfo *bi = info_of(p, box))
        bi->mark |= p->markword;
}

bool has_mark(kiv_patcher *p, void *box)
{
    // Outside a pass the mark word is 0 and no box counts as marked, whatever bits are left in its
    // entry.
    if (!box || !p->markword)
        return false;
    std::lock_guard<std::mutex> g(g_infolock);
    BoxInfo *bi = info_of(p, box);
    return bi && (bi->mark & p->markword);
}

// Cords whose source (or destination) box carries the pass bit; both when both.
std::vector<void *> marked_lines(kiv_patcher *p, bool both)
{
    // Looks at each cord's two ends instead of comparing each cord with a list of boxes, so the
    // work grows with the cords alone. It needs a running pass, and g_infolock must be free
    // because has_mark takes it.
    std::vector<void *> out;
    for (void *l : patcher_items(p->lines)) {
        bool a = has_mark(p, cord_get_box1(l)), b = has_mark(p, cord_get_box2(l));
        if (both ? (a && b) : (a || b))
            out.push_back(l);
    }
    return out;
}

void boxnotify_main(kiv_patcher *p, kiv_symbol *msg, void *box)
{
    patcher_boxnotify(p, msg, box);
}

} // namespace

// Accepts a box as an id symbol or as an object reference. Atoms of other types, a null object and
// an object no longer good give null.
void *patcher_atombox(kiv_patcher *p, const kiv_atom &a)
{
    if (a.type == KIV_A_SYM)
        return jpatcher_getboxbyid(p, a.w.s);
    if (a.type == KIV_A_OBJ && a.w.o && !object_isnogood(a.w.o))
        return jpatcher_resolvereference(p, a.w.o);
    return nullptr;
}

// ---- life ----

void patcher_tellviews(kiv_patcher *p, kiv_symbol *selector, kiv_symbol *msg, void *about)
{
    if (!patcher_hasviews(p))
        return;
    kiv_atom av[2];
    atom_setsym(&av[0], msg);
    atom_setobj(&av[1], about);
    // The views are walked in a copy, so one that closes while being told does not upset the loop;
    // the test skips a view that went bad since the copy was made.
    for (void *v : patcher_items(p->views))
        if (!object_isnogood(v))
            object_method_typed(v, selector, 2, av, nullptr);
}

std::vector<void *> patcher_items(kiv_linklist *l)
{
    // A copy of the list at this moment, empty for a null list. Loops in this code rely on it,
    // since many free or unlink the items they walk. The second resize cuts the vector to the
    // number of items really written.
    std::vector<void *> v;
    kiv_atom_long n = l ? linklist_getsize(l) : 0;
    v.resize(size_t(n));
    if (n)
        v.resize(size_t(linklist_makearray(l, v.data(), n)));
    return v;
}

void patcher_boxes_reserve(kiv_patcher *p, size_t n)
{
    if (!p || !p->boxids || !p->boxinfo)
        return;
    // Reserving only saves later growth, so a failure is ignored and the tables grow as boxes
    // come.
    try {
        p->boxids->reserve(n);
        std::lock_guard<std::mutex> g(g_infolock);
        p->boxinfo->infos.reserve(n);
    } catch (...) {
    }
}

kiv_err patcher_boxes_new(kiv_patcher *p)
{
    p->boxes = linklist_new();
    p->lines = linklist_new();
    p->boxids = new (std::nothrow) kiv_patcher_boxids;
    p->boxinfo = new (std::nothrow) kiv_patcher_boxinfo;
    if (!p->boxes || !p->lines || !p->boxids || !p->boxinfo)
        return KIV_ERR_OUT_OF_MEM;
    // The lists only refer to their boxes and cords; patcher_boxes_free frees the objects
    // themselves, one by one.
    linklist_flags(p->boxes, KIV_LL_NOFREE);
    linklist_flags(p->lines, KIV_LL_NOFREE);
    p->nextboxid = 1;
    return 0;
}

void patcher_boxes_free(kiv_patcher *p)
{
    // Set before anything is freed. From here jpatcher_removeline and jpatcher_removebox return at
    // once, so the lists are not taken apart item by item and are dropped whole below.
    p->freeing = 1;
    // cords first: freeing one disconnects objects that the boxes still hold
    for (void *l : patcher_items(p->lines))
        if (!object_isnogood(l))
            freeobject(l);
    linklist_clear(p->lines); // the cords did not take themselves out
    const std::vector<void *> boxes = patcher_items(p->boxes);
    // Freeing one box may have taken another of the copied list along, hence the test before each.
    // The side table must outlive this loop, because a box's free notification still looks up its
    // entry and name.
    for (void *b : boxes)
        if (!object_isnogood(b))
            freeobject(b);
    {
        // Deleted and nulled under the lock, so that a thread asking for a mark either finishes
        // with the table before this or finds null and gets "not marked".
        std::lock_guard<std::mutex> g(g_infolock);
        delete p->boxinfo;
        p->boxinfo = nullptr;
    }
    for (kiv_linklist **l : {&p->boxes, &p->lines, &p->listeners, &p->created}) {
        if (*l)
            linklist_chuck(*l);
        *l = nullptr;
    }
    delete p->boxids;
    p->boxids = nullptr;
    if (p->pasteidmap)
        freeobject(p->pasteidmap);
    p->pasteidmap = nullptr;
}

// ---- adding and removing ----

AttrPlainKept *patcher_kept_attrs()
{
    // The local type makes this block distinct from other ThreadBlocks of the same element and
    // count. Here slot 0 serves "id" and slot 1 "varname"; a new attribute needs a slot of its
    // own. Callers also cope with a null block by passing no kept slot.
    struct Tag;
    return kiv::ThreadBlock<AttrPlainKept, 3, Tag>::made();
}

extern "C" KIV_EXPORT kiv_err jpatcher_addbox(void *x, void *box, void *before)
{
    return patcher_addbox(patcher_cast(x), box, before);
}

kiv_err patcher_addbox(kiv_patcher *p, void *box, void *before)
{
    return patcher_addbox_linked(p, box, nullptr, before);
}

// Claims the id first, so that a duplicate is refused before the lists are touched, then links the
// box, then enters it in the side table. With link given, that function places the box and before
// is not looked at. A box without an id is refused.
kiv_err patcher_addbox_linked(kiv_patcher *p, void *box, void (*link)(kiv_patcher *, void *), void *before)
{
    static kiv_symbol *const s_id = gensym("id"), *const s_varname = gensym("varname");
    AttrPlainKept *kept = patcher_kept_attrs();
    bool live = false;
    kiv_symbol *id = box ? nonempty(box_symbol(box, s_id, jbox_get_id, kept ? &kept[0] : nullptr, &live)) : nullptr;
    if (!p || !id || !p->boxids)
        return KIV_ERR_GENERIC;
    try {
        if (!p->boxids->emplace(id, box))
            return KIV_ERR_GENERIC; // taken
    } catch (...) {
        return KIV_ERR_OUT_OF_MEM;
    }
    // (before a box that is in the list, else at the end)
    if (link)
        link(p, box);
    else if (!before || !linklist_insertbeforeobjptr(p->boxes, box, before))
        linklist_append(p->boxes, box);
    // Read before the lock is taken: an accessor that came back into one of the locking functions
    // would otherwise block on g_infolock. live carries over from the id lookup, which spares a
    // second check that the box is live.
    kiv_symbol *name = nonempty(box_symbol(box, s_varname, jbox_get_varname, kept ? &kept[1] : nullptr, &live));
    std::lock_guard<std::mutex> g(g_infolock);
    // On adding, the first holder keeps a name, whereas varname_set gives it to the newcomer.
    if (name && name_holder(p, name))
        name = nullptr; // taken: the box is entered without a name
    try {
        p->boxinfo->enter(BoxInfo{box, objlive_serial(box), id, name, 0});
    } catch (...) {
        // Undoes the two steps already taken, id and list, so a failed add leaves no trace of the
        // box in either. The name is stored only after this point for the same reason.
        p->boxids->erase(id);
        linklist_chuckobject(p->boxes, box);
        return KIV_ERR_OUT_OF_MEM;
    }
    if (name)
        store_name(p, name, box);
    return 0;
}

extern "C" KIV_EXPORT void jpatcher_removebox(void *x, void *box)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !box || p->freeing)
        return;
    linklist_chuckobject(p->boxes, box);
    std::lock_guard<std::mutex> g(g_infolock);
    if (p->boxinfo && !p->boxinfo->indexed)
        p->boxinfo->index(); // (a box entered twice then keeps its newest entry alone)
    if (BoxInfo *bi = info_of(p, box)) {
        // Goes by the id as entered, which is the key in boxids even if the box's attribute has
        // changed since, and erases it only if it still leads to this box.
        if (void *const *held = p->boxids->find(bi->id); held && *held == box)
            p->boxids->erase(bi->id);
        // Has to come before the erase, which may overwrite the entry bi points to.
        forget_name(p, bi, box);
        p->boxinfo->erase(bi);
    }
}

extern "C" KIV_EXPORT void jpatcher_deleteobj(void *x, void *box)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !box || object_isnogood(box))
        return;
    // Sent while the box is still alive, since the handling looks up its side table entry and
    // info_of answers only for a live object.
    jpatcher_sendboxnotify(p, box, psyms().free);
    freeobject(box);
}

extern "C" KIV_EXPORT kiv_err jpatcher_addline(void *x, void *line)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !line)
        return KIV_ERR_GENERIC;
    // New cords go to the front, so walks over the cords meet the newest first.
    linklist_insertindex(p->lines, line, 0);
    return 0;
}

extern "C" KIV_EXPORT void jpatcher_removeline(void *x, void *line)
{
    kiv_patcher *p = patcher_cast(x);
    if (p && line && !p->freeing)
        linklist_chuckobject(p->lines, line);
}

// ---- ids and names ----

kiv_symbol *patcher_box_id(void *box)
{
    static kiv_symbol *const s_id = gensym("id");
    AttrPlainKept *kept = patcher_kept_attrs();
    bool live = false;
    return box_symbol(box, s_id, jbox_get_id, kept ? &kept[0] : nullptr, &live);
}

extern "C" KIV_EXPORT kiv_symbol *jpatcher_newboxid(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return nullptr;
    // With nextboxid at 3 and "obj-3" taken, this tries "obj-3", answers "obj-4" and leaves the
    // counter at 5. The id is not claimed here; that happens when the box is added. Since the
    // counter has moved on, the next call gives another id even if this one was never used.
    for (;;) {
        char id[32];
        std::snprintf(id, sizeof id, "obj-%ld", static_cast<long>(p->nextboxid));
        p->nextboxid++;
        kiv_symbol *s = gensym(id);
        if (!jpatcher_getboxbyid(p, s))
            return s;
    }
}

extern "C" KIV_EXPORT void *jpatcher_getboxbyid(void *x, kiv_symbol *id)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? patcher_box_byid(p, id) : nullptr;
}

extern "C" KIV_EXPORT void *jpatcher_getboxbyvarname(void *x, kiv_symbol *name)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !name)
        return nullptr;
    std::lock_guard<std::mutex> g(g_infolock);
    return name_holder(p, name);
}

extern "C" KIV_EXPORT kiv_symbol *jpatcher_uniqueboxname(void *x, kiv_symbol *name)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !name)
        return name;
    // the walk starts where the last one for this base ended, as long as no
    // name has left the table since (a patcher of many boxes of one name);
    // a hint then also tells that the base itself is taken
    std::lock_guard<std::mutex> g(g_infolock);
    // Answers the name itself when it is free, else the first free "name[N]" counting from 1. The
    // answer is not entered, so two calls without an entry between them can give the same name.
    long from = 1;
    kiv_symbol *first = nullptr; // the walk's first name, when the hint holds it
    kiv_patcher_boxinfo::NameHint *hint = nullptr;
    if (p->boxinfo && !p->boxinfo->namehints.empty())
        if (auto it = p->boxinfo->namehints.find(name); it != p->boxinfo->namehints.end()) {
            hint = &it->second;
            from = hint->n;
            first = hint->name;
        }
    if (!first && !name_holder(p, name))
        return name;
    // "base[", then each number and "]" after it
    const size_t stem = std::strlen(name->name) + 1;
    char local[256];
    std::string big;
    char *text = local;
    // stem counts the base and its "["; 24 more leaves room for the digits of a long and the "]".
    // Longer bases move from the local buffer to a heap string.
    if (stem + 24 > sizeof local) {
        big.resize(stem + 24);
        text = big.data();
    }
    std::memcpy(text, name->name, stem - 1);
    text[stem - 1] = '[';
    for (long i = from;; i++) {
        kiv_symbol *s = first;
        // The hint's own number needs no text, as its symbol is stored; formatting starts with the
        // number after it.
        if (i != from || !first) {
            char *end = std::to_chars(text + stem, text + stem + 22, i).ptr;
            *end++ = ']';
            // For base "osc" stem is 4, so with i = 12 the text is "osc[12]" and len is 7. No
            // terminator is written, as gensym_len goes by the length.
            const size_t len = size_t(end - text);
            if (len <= kiv::symtab::kMaxNameLength) {
                s = kiv::symtab::gensym_len(text, len);
            } else {
                // (a base at the longest name a symbol keeps is cut so that
                // its suffix fits, else every candidate would be the base)
                const char *suffix = text + stem - 1;
                // For the suffix "[12]" the base gives up enough characters to leave exactly 4, so
                // the whole is kMaxNameLength long.
                std::string cut(text, kiv::symtab::kMaxNameLength - size_t(end - suffix));
                cut.append(suffix, size_t(end - suffix));
                s = kiv::symtab::gensym_len(cut.data(), cut.size());
            }
        }
        if (!name_holder(p, s)) {
            if (hint) {
                *hint = {i, s};
            } else if (p->boxinfo) {
                // Failing to store the hint costs only a longer walk next time, so it is ignored.
                try {
                    p->boxinfo->namehints[name] = {i, s};
                } catch (...) {
                }
            }
            return s;
        }
    }
}

extern "C" KIV_EXPORT void *jpatcher_resolvebox_boxpath(void *x, kiv_symbol *path)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !path || !path->name[0])
        return nullptr;
    // Follows scripting names down through subpatchers. For "synth::osc" it finds the box "synth"
    // in p, moves to the subpatcher of that box's object and looks up "osc" there. A name not
    // found, or a step into an object without a patcher, gives null.
    std::string rest = path->name;
    void *box = nullptr;
    for (;;) {
        size_t cut = rest.find("::");
        std::string part = rest.substr(0, cut);
        box = jpatcher_getboxbyvarname(p, gensym(part.c_str()));
        if (!box || cut == std::string::npos)
            return box;
        rest = rest.substr(cut + 2);
        kiv_atom_long index = 0;
        // Index 0 asks for the object's first subpatcher; paths do not reach any others.
        p = patcher_cast(object_subpatcher(jbox_get_object(box), &index, nullptr));
        if (!p)
            return nullptr;
    }
}

extern "C" KIV_EXPORT void *jpatcher_resolveobj_boxpath(void *p, kiv_symbol *path)
{
    void *box = jpatcher_resolvebox_boxpath(p, path);
    return box ? jbox_get_object(box) : nullptr;
}

extern "C" KIV_EXPORT void *jpatcher_objectbox(void *obj)
{
    void *box = nullptr;
    if (!obj || object_isnogood(obj) || object_obex_lookup(obj, psyms().sharp_B, &box) != 0)
        return nullptr;
    return box;
}

extern "C" KIV_EXPORT void *jpatcher_ofobject(void *x)
{
    if (!x || object_isnogood(x))
        return nullptr;
    // Three sources in turn: x itself if it is a patcher, the patcher kept in its obex, then the
    // patcher of its box. Each candidate has to pass patcher_cast before it is answered.
    if (patcher_cast(x))
        return x;
    void *p = nullptr;
    if (object_obex_lookup(x, psyms().sharp_P, &p) == 0 && patcher_cast(p))
        return p;
    if (void *box = jpatcher_objectbox(x))
        if (void *bp = jbox_get_patcher(box); patcher_cast(bp))
            return bp;
    return nullptr;
}

extern "C" KIV_EXPORT kiv_err jpatcher_allboxes(void *x, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !ac || !av)
        return KIV_ERR_GENERIC;
    return out_objects(patcher_items(p->boxes), ac, av);
}

// ---- created objects and listeners ----

extern "C" KIV_EXPORT void jpatcher_begincreatedobjects(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    // A second begin keeps the running list and what it holds.
    if (p && !p->created) {
        p->created = linklist_new();
        if (p->created)
            linklist_flags(p->created, KIV_LL_NOFREE);
    }
}

extern "C" KIV_EXPORT kiv_err jpatcher_getcreatedobjects(void *x, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_patcher *p = patcher_cast(x);
    // An empty list is an error here, unlike jpatcher_allboxes, which answers 0 with a null array.
    if (!p || !ac || !av || !p->created || linklist_getsize(p->created) == 0)
        return KIV_ERR_GENERIC;
    return out_objects(patcher_items(p->created), ac, av);
}

extern "C" KIV_EXPORT void jpatcher_clearcreatedobjects(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (p && p->created) {
        linklist_chuck(p->created);
        p->created = nullptr;
    }
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_addboxlistener(void *x, void *listener)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !listener)
        return -1;
    // The list exists only while there are listeners: made for the first, dropped by
    // jpatcher_removeboxlistener with the last. The result is what linklist_append gives, or -1 on
    // failure.
    if (!p->listeners) {
        p->listeners = linklist_new();
        if (!p->listeners)
            return -1;
        linklist_flags(p->listeners, KIV_LL_NOFREE);
    }
    return linklist_append(p->listeners, listener);
}

extern "C" KIV_EXPORT void jpatcher_removeboxlistener(void *x, void *listener)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !p->listeners)
        return;
    linklist_chuckobject(p->listeners, listener);
    if (linklist_getsize(p->listeners) == 0) {
        linklist_chuck(p->listeners);
        p->listeners = nullptr;
    }
}

// ---- box notifications ----

extern "C" KIV_EXPORT void jpatcher_sendboxnotify(void *x, void *box, kiv_symbol *msg)
{
    if (kiv_patcher *p = patcher_cast(x))
        patcher_sendboxnotify(p, box, msg);
}

void patcher_sendboxnotify(kiv_patcher *p, void *box, kiv_symbol *msg)
{
    if (msg)
        patcher_defer_byid(p, box, msg, boxnotify_main);
}

void patcher_boxnotify(kiv_patcher *p, kiv_symbol *msg, void *box)
{
    const PatcherSyms &s = psyms();
    // Keeps a freed object out of what jpatcher_getcreatedobjects hands out later.
    if (msg == s.free && p->created)
        linklist_chuckobject(p->created, box);
    if (msg == s.varname_set) {
        static kiv_symbol *const s_varname = gensym("varname");
        AttrPlainKept *kept = patcher_kept_attrs();
        bool live = false;
        kiv_symbol *name = nonempty(box_symbol(box, s_varname, jbox_get_varname, kept ? &kept[1] : nullptr, &live));
        kiv_symbol *old = nullptr;
        bool named = false;
        {
            // The lock covers just the table change. old and named carry the outcome out, so that
            // the patcher_pvars calls below run unlocked and may look names up themselves.
            std::lock_guard<std::mutex> g(g_infolock);
            if (BoxInfo *bi = info_of(p, box)) {
                old = bi->name;
                forget_name(p, bi, box);
                if (name) {
                    store_name(p, name, box);
                    bi->name = name;
                    named = true;
                }
            }
        }
        // Setting the same name again reports no loss. named stays false for an empty name or a
        // box without a valid entry.
        if (old && old != name)
            patcher_pvars_gone(p, old);
        if (named)
            patcher_pvars_named(p, name, box);
    } else if (msg == s.varname_unset || msg == s.free) {
        kiv_symbol *name = nullptr;
        {
            std::lock_guard<std::mutex> g(g_infolock);
            if (BoxInfo *bi = info_of(p, box)) {
                name = bi->name;
                forget_name(p, bi, box);
                // While the patcher is being freed, jpatcher_removebox returns early, so this is
                // the place where the entry goes. Otherwise it must stay, as the removal below
                // needs it to find the id.
                if (msg == s.free && p->freeing)
                    p->boxinfo->erase(bi); // (the removal that follows does nothing now)
            }
        }
        if (name) {
            patcher_pvars_gone(p, name);
            object_notify(p, msg, name);
        }
    }
    // Views are told before the cords and the box are taken out, so on a free they can still find
    // the box in the patcher.
    patcher_tellviews(p, s.boxnotify, msg, box);
    if (msg == s.free) {
        // Each cord at either end of the box is unlinked before it is freed, so the list never
        // holds a freed one. When the whole patcher goes, the cord list was cleared before the
        // boxes and this loop finds nothing.
        for (void *l : patcher_items(p->lines)) {
            if (cord_get_box1(l) == box || cord_get_box2(l) == box) {
                jpatcher_removeline(p, l);
                if (!object_isnogood(l))
                    freeobject(l);
            }
        }
        if (!p->freeing) // (a patcher being freed keeps its list)
            jpatcher_removebox(p, box);
    } else if (msg == s.patching_rect) {
        // Between beginboxmark and endboxmark a move only marks the box. A cord whose two boxes
        // both move is then updated once at the end instead of twice.
        if (p->boxmarking) {
            set_mark(p, box);
        } else {
            for (void *l : patcher_items(p->lines))
                if (cord_get_box1(l) == box || cord_get_box2(l) == box)
                    jpatchline_boxmoved(l, cord_get_box2(l) == box);
        }
    }
}

// ---- the paste id map ----

extern "C" KIV_EXPORT void jpatcher_beginboxidmap(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    // Begins are not counted: a second one keeps the map, and a single jpatcher_endboxidmap drops
    // it.
    if (p && !p->pasteidmap)
        p->pasteidmap = dictionary_new();
}

extern "C" KIV_EXPORT void jpatcher_endboxidmap(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (p && p->pasteidmap) {
        freeobject(p->pasteidmap);
        p->pasteidmap = nullptr;
    }
}

kiv_symbol *patcher_mapid(kiv_patcher *p, kiv_symbol *id)
{
    kiv_symbol *mapped = nullptr;
    // An id without a mapping, or asked for outside a paste, comes back unchanged, so callers can
    // map ids without checking for a map.
    if (!p->pasteidmap || !dictionary_getentrycount(p->pasteidmap) ||
        dictionary_getsym(p->pasteidmap, id, &mapped) != 0 || !mapped)
        return id;
    return mapped;
}

extern "C" KIV_EXPORT kiv_symbol *jpatcher_mapboxid(void *x, kiv_symbol *id)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? patcher_mapid(p, id) : id;
}

extern "C" KIV_EXPORT kiv_err jpatcher_setboxidmapping(void *x, kiv_symbol *docid, kiv_symbol *newid)
{
    kiv_patcher *p = patcher_cast(x);
    // Without a map this does nothing and still reports success.
    if (!p || !p->pasteidmap)
        return 0;
    return dictionary_appendsym(p->pasteidmap, docid, newid);
}

// ---- marking passes ----

extern "C" KIV_EXPORT void jpatcher_box_pushtemp(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return;
    // Each nested pass gets the next bit: 1, 2, 4 and so on, so an inner pass does not disturb the
    // marks of an outer one. The loop below clears the new bit because an earlier pass of the same
    // depth may have left it set. Each push needs its jpatcher_box_pop.
    p->markword = p->markword ? p->markword << 1 : 1;
    std::lock_guard<std::mutex> g(g_infolock);
    // (every entry is a box of the list; one of a box gone answers no one)
    if (p->boxinfo)
        for (BoxInfo &bi : p->boxinfo->infos)
            bi.mark &= ~p->markword;
}

extern "C" KIV_EXPORT void jpatcher_box_marktemp(void *x, kiv_atom_long ac, kiv_atom *av)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return;
    if (!p->markword) {
        error("jpatcher_box_marktemp: not inside jpatcher_box_pushtemp!");
        return;
    }
    // Marks add up over several calls in one pass. Atoms that lead to no box are skipped.
    for (kiv_atom_long i = 0; i < ac && av; i++)
        if (void *box = patcher_atombox(p, av[i]))
            set_mark(p, box);
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_box_ismarked(void *x, void *box)
{
    kiv_patcher *p = patcher_cast(x);
    return p && has_mark(p, box) ? 1 : 0;
}

extern "C" KIV_EXPORT kiv_uint32 jpatcher_box_markbit(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    return p ? p->markword : 0;
}

extern "C" KIV_EXPORT void jpatcher_box_pop(void *x)
{
    // Returns to the outer pass's bit, 4 to 2 or 1 to 0. The marks of the ended pass stay in the
    // entries but no longer count, so whatever depends on them must be gathered before this.
    if (kiv_patcher *p = patcher_cast(x))
        p->markword >>= 1;
}

extern "C" KIV_EXPORT void jpatcher_beginboxmark(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p)
        return;
    jpatcher_box_pushtemp(p);
    p->boxmarking = 1;
}

extern "C" KIV_EXPORT void jpatcher_endboxmark(void *x)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !p->boxmarking)
        return;
    // Has to run before the pop, since both the choice of cords and the flag passed on read this
    // pass's bit. The flag is true when the destination box moved, also if the source did.
    for (void *l : marked_lines(p, false))
        jpatchline_boxmoved(l, has_mark(p, cord_get_box2(l)));
    jpatcher_box_pop(p);
    p->boxmarking = 0;
}

// ---- cords of boxes ----

extern "C" KIV_EXPORT kiv_err jpatcher_box_pushtemp_collect(void *x, void *box, kiv_atom_long *ac, kiv_atom **av)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !box || !ac || !av)
        return KIV_ERR_GENERIC;
    // A pass of its own, so this can be called inside another one. The cords are collected before
    // the pop and then need no marks.
    jpatcher_box_pushtemp(p);
    kiv_atom a;
    atom_setobj(&a, box);
    jpatcher_box_marktemp(p, 1, &a);
    std::vector<void *> lines = marked_lines(p, false);
    jpatcher_box_pop(p);
    std::vector<void *> dicts;
    for (void *l : lines) {
        kiv_dictionary *outer = dictionary_new();
        kiv_dictionary *record = dictionary_new();
        // A cord whose dictionaries cannot both be made is left out and the rest go on, so the
        // array may hold fewer items than there are cords.
        if (!outer || !record) {
            if (outer)
                freeobject(outer);
            if (record)
                freeobject(record);
            continue;
        }
        dictionary_readonly(outer, 1);
        dictionary_readonly(record, 1);
        object_method(l, psyms().appendtodictionary, record);
        // Wraps the cord's record under the patchline key, the form jpatcher_restorelines reads
        // back. Only the outer dictionary is handed out.
        dictionary_appenddictionary(outer, psyms().patchline, record);
        dicts.push_back(outer);
    }
    return out_objects(dicts, ac, av);
}

extern "C" KIV_EXPORT kiv_err jpatcher_restorelines(void *x, kiv_atom_long ac, kiv_atom *av)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || (ac > 0 && !av) || ac < 0)
        return KIV_ERR_GENERIC;
    for (kiv_atom_long i = 0; i < ac; i++) {
        // Atoms that are not dictionaries, or have no patchline record, are skipped without an
        // error.
        if (!atomisdictionary(av + i))
            continue;
        auto *d = reinterpret_cast<kiv_dictionary *>(atom_getobj(av + i));
        void *record = nullptr;
        if (dictionary_getdictionary(d, psyms().patchline, &record) != 0 || !record)
            continue;
        kiv_atom args[2];
        atom_setobj(&args[0], p);
        atom_setobj(&args[1], record);
        // Made from the patcher and a record; jpatcher_connect uses the same class with five
        // arguments instead.
        object_new_typed_byname(psyms().nobox, psyms().jpatchline, 2, args, 0);
    }
    return 0;
}

namespace {

// The cords with both ends (or one end) among the boxes, in a new array.
kiv_err lines_among(void *x, kiv_atom_long ac, kiv_atom *av, bool both, kiv_atom_long *oc, kiv_atom **ov)
{
    kiv_patcher *p = patcher_cast(x);
    if (!ov || !oc)
        return KIV_ERR_GENERIC;
    *oc = 0;
    *ov = nullptr;
    if (!p)
        return 0;
    // Marks the given boxes in a nested pass and picks cords by the marks, then pops before the
    // array is made. A null patcher has already answered with an empty result and no error.
    jpatcher_box_pushtemp(p);
    jpatcher_box_marktemp(p, ac, av);
    std::vector<void *> lines = marked_lines(p, both);
    jpatcher_box_pop(p);
    return out_objects(lines, oc, ov);
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_getlinesbetween(void *x, kiv_atom_long ac, kiv_atom *av, kiv_atom_long *oc,
                                                       kiv_atom **ov)
{
    return lines_among(x, ac, av, true, oc, ov);
}

extern "C" KIV_EXPORT kiv_err jpatcher_getlinestouching(void *x, kiv_atom_long ac, kiv_atom *av, kiv_atom_long *oc,
                                                        kiv_atom **ov)
{
    return lines_among(x, ac, av, false, oc, ov);
}

extern "C" KIV_EXPORT void *jpatcher_findline(void *x, void *b1, kiv_atom_long outlet, void *b2, kiv_atom_long inlet)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !b1 || !b2)
        return nullptr;
    // Both boxes and both numbers must match, so parallel cords between the same two boxes are
    // told apart. The direction counts: b1 is the source.
    for (void *l : patcher_items(p->lines))
        if (cord_get_box1(l) == b1 && cord_get_box2(l) == b2 && jpatchline_get_outletnum(l) == outlet &&
            jpatchline_get_inletnum(l) == inlet)
            return l;
    return nullptr;
}

extern "C" KIV_EXPORT void *jpatcher_connect(void *x, void *b1, kiv_atom_long outlet, void *b2, kiv_atom_long inlet)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !b1 || !b2)
        return nullptr;
    // Connecting twice gives the same cord instead of a second one.
    if (void *l = jpatcher_findline(p, b1, outlet, b2, inlet))
        return l;
    kiv_atom args[5];
    atom_setobj(&args[0], p);
    atom_setobj(&args[1], b1);
    atom_setlong(&args[2], outlet);
    atom_setobj(&args[3], b2);
    atom_setlong(&args[4], inlet);
    return object_new_typed_byname(psyms().nobox, psyms().jpatchline, 5, args, 0);
}

// ---- walks ----

namespace {

kiv_atom_long traverse(kiv_patcher *p, kiv_patcher_fn fn, void *arg, kiv_atom_long flags, int depth)
{
    // Ends the descent if patchers contain one another in a ring; the test sp != p below stops
    // only a patcher that answers itself. The 0 lets the walk go on with the remaining boxes.
    if (depth > 256)
        return 0;
    // For A holding B holding C, fn sees A, B, C without flag 2 and C, B, A with it. A nonzero
    // answer from fn ends the whole walk at once and becomes the result.
    const bool after = flags & 2;
    if (!after)
        if (kiv_atom_long r = fn(p, arg))
            return r;
    for (void *b : patcher_items(p->boxes)) {
        kiv_atom_long index = 0;
        // object_subpatcher moves index on, so an object with several subpatchers has each visited
        // until it answers null.
        while (void *sub = object_subpatcher(jbox_get_object(b), &index, nullptr))
            if (kiv_patcher *sp = patcher_cast(sub); sp && sp != p)
                if (kiv_atom_long r = traverse(sp, fn, arg, flags, depth + 1))
                    return r;
    }
    return after ? fn(p, arg) : 0;
}

kiv_atom_long iterate(kiv_patcher *p, kiv_patcher_fn fn, void *arg, kiv_atom_long flags, int depth)
{
    if (depth > 256)
        return 0;
    for (void *b : patcher_items(p->boxes)) {
        void *obj = jbox_get_object(b);
        // A box that is its own object counts as having no separate object.
        if (obj == b)
            obj = nullptr;
        // Flag 2 leaves out boxes without a separate object. Flag 4 passes the box to fn; without
        // it fn gets the object, or the box where there is no other object.
        if (!(flags & 2) || obj) {
            if (kiv_atom_long r = fn((flags & 4) ? b : (obj ? obj : b), arg))
                return r;
        }
        if (flags & 1) {
            kiv_atom_long index = 0;
            // Asks the box for its object again instead of using obj, which is null for a box that
            // is its own object; such a box can still have subpatchers. Descent needs flag 1 and
            // comes after the box itself was visited.
            while (void *sub = object_subpatcher(jbox_get_object(b), &index, nullptr))
                if (kiv_patcher *sp = patcher_cast(sub); sp && sp != p)
                    if (kiv_atom_long r = iterate(sp, fn, arg, flags, depth + 1))
                        return r;
        }
    }
    return 0;
}

} // namespace

extern "C" KIV_EXPORT kiv_err jpatcher_traverse_flags(void *x, kiv_patcher_fn fn, void *arg, kiv_atom_long *result,
                                                      kiv_atom_long flags)
{
    kiv_patcher *p = patcher_cast(x);
    // The walk's answer goes out through result, 0 when p or fn is missing; the function's own
    // return is 0 in all cases.
    kiv_atom_long r = p && fn ? traverse(p, fn, arg, flags, 0) : 0;
    if (result)
        *result = r;
    return 0;
}

extern "C" KIV_EXPORT kiv_err jpatcher_traverse(void *p, kiv_patcher_fn fn, void *arg, kiv_atom_long *result)
{
    return jpatcher_traverse_flags(p, fn, arg, result, 0);
}

extern "C" KIV_EXPORT void jpatcher_iterate(void *x, kiv_patcher_fn fn, void *arg, kiv_atom_long flags,
                                            kiv_atom_long *result)
{
    kiv_patcher *p = patcher_cast(x);
    kiv_atom_long r = 0;
    if (p && fn) {
        // Flag 16 visits the starting patcher itself first. iterate does not look at this flag, so
        // it applies to the top alone, and a nonzero answer here skips the boxes.
        if (flags & 16)
            r = fn(p, arg);
        if (!r)
            r = iterate(p, fn, arg, flags, 0);
    }
    if (result)
        *result = r;
}

extern "C" KIV_EXPORT kiv_atom_long jpatcher_iterateboxes(void *x, kiv_patcher_boxfn fn, void *arg)
{
    kiv_patcher *p = patcher_cast(x);
    if (!p || !fn)
        return 0;
    // Covers this patcher's own boxes without going into subpatchers, and stops at the first
    // nonzero answer.
    for (void *b : patcher_items(p->boxes))
        if (kiv_atom_long r = fn(b, 0, 1, arg, 0))
            return r;
    return 0;
}

extern "C" KIV_EXPORT void *jpatcher_findsubpatcherbyfilename(void *x, kiv_symbol *filename)
{
    struct Want {
        kiv_symbol *name;
        void *found;
    } want{filename, nullptr};
    kiv_atom_long r = 0;
    // Flag 1 searches all depths, and without 16 the starting patcher x is not a candidate.
    // Returning 1 ends the walk at the first match.
    jpatcher_iterate(
        x,
        [](void *obj, void *arg) -> kiv_atom_long {
            auto *w = static_cast<Want *>(arg);
            kiv_patcher *sp = patcher_cast(obj);
            // Symbols are compared by pointer, so filename must be the same symbol the patcher
            // holds, not just equal text.
            if (!sp || sp->filename != w->name)
                return 0;
            w->found = sp;
            return 1;
        },
        &want, 1, &r);
    return want.found;
}
