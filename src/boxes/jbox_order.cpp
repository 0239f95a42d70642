// A box's place in its patcher's drawing order (background boxes first), and
// the small box services: captions, the "color" message and its palette,
// progress requests, help names, scripting names, font scaling with the
// rectangle, "boxdump" and "bpupdate".
#include "boxes/box_methods.h"
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "containers/linklist_shared.h"
#include "patcher/patcher_shared.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

using namespace kiv::boxes;

namespace {

// Red, green and blue bytes per entry. box_palette_color checks the index against 0 to 15 before
// reading here, so a change in the number of rows needs that check and the clamp in palette_index
// changed too.
constexpr unsigned char kPalette[16][3] = {
    {255, 255, 255}, {204, 156, 97},  {255, 189, 156}, {204, 140, 140}, {255, 156, 156}, {255, 227, 23},
    {40, 204, 140},  {74, 156, 97},   {97, 156, 156},  {156, 179, 255}, {194, 181, 207}, {153, 153, 255},
    {102, 102, 204}, {153, 102, 153}, {255, 92, 174},  {255, 138, 215},
};

// Null when the box has no patcher. list_index turns a null list into -1, so the order methods
// need only the one "not in the list" test before they touch the list.
kiv_linklist *box_list(kiv_jbox *b)
{
    kiv_patcher *p = patcher_cast(box_patcher(b));
    return p ? p->boxes : nullptr;
}

bool is_background(void *x)
{
    // A list entry that box_cast accepts is answered from its field; another non-null entry is
    // asked through jbox_get_background, and null counts as not background.
    if (kiv_jbox *b = box_cast(x))
        return b->b_background != 0;
    return x && jbox_get_background(x);
}

// The background layer of the list, leaving out one box: its size and the
// first box after it (null at the end).
struct Layer {
    kiv_atom_long count = 0;
    void *first_after = nullptr;
};

// Counts the leading run of background entries and stops at the first other one, so it relies on
// the list keeping its background boxes together at the head. With [bgA, bgB, f1] and bgA left
// out, the count is 1 and first_after is f1. Leaving a box out gives the index that ends the layer
// once that box has been unlinked.
Layer background_layer(kiv_linklist *l, void *except)
{
    struct Walk {
        Layer layer;
        void *except;
    } w{{}, except};
    linklist_funall_break(
        l,
        [](void *x, void *arg) -> kiv_atom_long {
            auto *w = static_cast<Walk *>(arg);
            if (x == w->except)
                return 0;
            if (!is_background(x)) {
                w->layer.first_after = x;
                return 1;
            }
            w->layer.count++;
            return 0;
        },
        &w);
    return w.layer;
}

using MoveFn = void *(*)(kiv_jbox *);

void deferred_move(void *x, kiv_symbol *, short ac, kiv_atom *av)
{
    // The box may be freed between the deferral and this call, so the serial number taken at
    // deferral must still match before the pointer is used.
    if (ac < 2 || !object_islive(x, uint64_t(atom_getlong(av + 1))))
        return;
    // The whole method runs again and looks up list, index and layer afresh; no position from the
    // time of the deferral is carried over.
    reinterpret_cast<MoveFn>(atom_getobj(av))(static_cast<kiv_jbox *>(x));
}

// The list is walked: the move runs again later on the main thread.
bool defer_if_walked(kiv_jbox *b, kiv_linklist *l, MoveFn fn)
{
    // True means the move has been queued, and the caller must return without changing the list.
    if (!linklist_isiterating(l))
        return false;
    kiv_atom av[2];
    atom_setobj(&av[0], reinterpret_cast<void *>(fn));
    atom_setlong(&av[1], kiv_atom_long(object_serial(b)));
    defer_low(b, deferred_move, nullptr, 2, av);
    return true;
}

// The methods return a pointer, so the status travels as an integer inside it: 0 becomes a null
// pointer. The two "canmove" methods use the same route for their 0 or 1 answer.
void *result(kiv_err e)
{
    return reinterpret_cast<void *>(kiv_ptr_int(e));
}

void moved(kiv_jbox *b)
{
    box_notify_views(b, bsym().zorder);
}

// Takes the box out and puts it at index (append when past the end).
void move_to(kiv_linklist *l, kiv_jbox *b, kiv_atom_long index)
{
    // The index refers to the list without the box, so unlinking comes before the size test. In a
    // list of three, index 2 finds two entries left and becomes an append.
    linklist_chuckobject(l, b);
    if (index >= linklist_getsize(l))
        linklist_append(l, b);
    else
        linklist_insertindex(l, b, kiv_int32(index));
}

kiv_atom_long list_index(kiv_linklist *l, kiv_jbox *b)
{
    return l ? linklist_objptr2index(l, b) : -1;
}

// The head is where a background box goes, and a front box when the head is
// a front box other than itself.
bool goes_first(void *head, void *obj)
{
    if (static_cast<kiv_jbox *>(obj)->b_background)
        return true;
    // The head is compared with the new box first, so that a box already at the head is not taken
    // as its own neighbour. A head that box_cast rejects gives false here, and link_in_order goes
    // on to examine it.
    kiv_jbox *h = head != obj ? box_cast(head) : nullptr;
    return h && !h->b_background;
}

// Puts a new box in its patcher's list: a front box goes before the first
// box after the background layer, a background box at the head.
void link_in_order(kiv_patcher *pp, void *box)
{
    auto *b = static_cast<kiv_jbox *>(box);
    // The quick case looks at the head alone; the layer is walked only when this does not place
    // the box.
    if (kiv_linklist_insert_first_if(pp->boxes, b, goes_first))
        return;
    void *before = linklist_getindex(pp->boxes, 0);
    // A background box keeps the head as its target. A front box does so only when the head is a
    // front entry other than itself; otherwise the layer is walked. For [bg1, bg2, f1] that walk
    // yields f1, and the new box lands between bg2 and f1.
    if (!b->b_background && !(before && before != b && !is_background(before)))
        before = background_layer(pp->boxes, b).first_after;
    // With no entry to go before, as in an empty list or one holding only background boxes, the
    // box is appended.
    if (!before || !linklist_insertbeforeobjptr(pp->boxes, b, before))
        linklist_append(pp->boxes, b);
}

} // namespace

namespace kiv::boxes {

kiv_atom_long box_bgcount(void *patcher)
{
    kiv_patcher *p = patcher_cast(patcher);
    return p && p->boxes ? background_layer(p->boxes, nullptr).count : 0;
}

void box_insert_into_patcher(kiv_jbox *b)
{
    void *p = box_patcher(b);
    kiv_patcher *pp = patcher_cast(p);
    if (!pp || !pp->boxes)
        return;
    patcher_addbox_linked(pp, b, link_in_order, nullptr);
}

void box_palette_color(kiv_atom_long index, kiv_jrgba *c)
{
    // An index outside the table gives opaque white instead of an error. Inside it, a byte of 204
    // becomes 0.8, and alpha is always 1.
    if (index < 0 || index > 15) {
        *c = {1.0, 1.0, 1.0, 1.0};
        return;
    }
    *c = {kPalette[index][0] / 255.0, kPalette[index][1] / 255.0, kPalette[index][2] / 255.0, 1.0};
}

// ---- order ----

void *box_m_sendtoback(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    if (list_index(l, b) < 0)
        return result(KIV_ERR_GENERIC);
    // The 0 returned here means the move was accepted, not that it has happened yet.
    if (defer_if_walked(b, l, box_m_sendtoback))
        return result(0);
    // A front box goes no further back than the end of the background layer: f2 in [bg, f1, f2]
    // gives [bg, f2, f1].
    move_to(l, b, b->b_background ? 0 : background_layer(l, b).count);
    moved(b);
    return result(0);
}

void *box_m_bringtofront(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    if (list_index(l, b) < 0)
        return result(KIV_ERR_GENERIC);
    if (defer_if_walked(b, l, box_m_bringtofront))
        return result(0);
    if (b->b_background) {
        // A background box comes forward only within its own layer: bgA in [bgA, bgB, f] goes to
        // index 1, giving [bgB, bgA, f].
        move_to(l, b, background_layer(l, b).count);
    } else {
        linklist_chuckobject(l, b);
        linklist_append(l, b);
    }
    moved(b);
    return result(0);
}

void *box_m_sendbackward(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    kiv_atom_long i = list_index(l, b);
    if (i < 0)
        return result(KIV_ERR_GENERIC);
    if (defer_if_walked(b, l, box_m_sendbackward))
        return result(0);
    if (i == 0)
        return result(KIV_ERR_GENERIC);
    // A front box directly after the background layer stays where it is, so the layers don't mix.
    // In [bg, f1, f2], f1 has index 1 and the count is 1, so nothing is swapped, yet the views are
    // notified and 0 is returned.
    if (b->b_background || i > background_layer(l, b).count)
        linklist_swap(l, kiv_int32(i), kiv_int32(i - 1));
    moved(b);
    return result(0);
}

void *box_m_bringforward(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    kiv_atom_long i = list_index(l, b);
    if (i < 0)
        return result(KIV_ERR_GENERIC);
    if (defer_if_walked(b, l, box_m_bringforward))
        return result(0);
    // The box itself is counted here, unlike in sendbackward, because the limit is compared with
    // its present index. In [bgA, bgB, f] the limit for bgB is 2, and index 1 is already the last
    // place.
    kiv_atom_long limit = b->b_background ? background_layer(l, nullptr).count : linklist_getsize(l);
    if (i < limit - 1)
        linklist_swap(l, kiv_int32(i), kiv_int32(i + 1));
    moved(b);
    return result(0);
}

void *box_m_orderbefore(kiv_jbox *b, kiv_jbox *other)
{
    kiv_linklist *l = box_list(b);
    if (list_index(l, b) < 0)
        return result(KIV_ERR_GENERIC);
    // No neighbour to go before means the front of the box's own layer.
    if (!other)
        return box_m_bringtofront(b);
    if (list_index(l, other) < 0 || other == b)
        return result(KIV_ERR_GENERIC);
    kiv_atom_long was = list_index(l, b);
    linklist_movebeforeobjptr(l, b, other);
    // An unchanged index means that nothing moved, which is reported as an error and not announced
    // to the views. Moving a before b in [a, b, c] ends this way.
    if (list_index(l, b) == was)
        return result(KIV_ERR_GENERIC);
    moved(b);
    return result(0);
}

void *box_m_orderafter(kiv_jbox *b, kiv_jbox *other)
{
    kiv_linklist *l = box_list(b);
    if (list_index(l, b) < 0)
        return result(KIV_ERR_GENERIC);
    // The mirror of orderbefore: no neighbour to go after means the back of the box's layer.
    if (!other)
        return box_m_sendtoback(b);
    if (list_index(l, other) < 0 || other == b)
        return result(KIV_ERR_GENERIC);
    kiv_atom_long was = list_index(l, b);
    linklist_moveafterobjptr(l, b, other);
    if (list_index(l, b) == was)
        return result(KIV_ERR_GENERIC);
    moved(b);
    return result(0);
}

void *box_m_orderdecrement(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    kiv_atom_long i = list_index(l, b);
    // Covers both a box that is not in the list (-1) and one already at the head (0), so the index
    // below is never negative.
    if (i < 1)
        return result(KIV_ERR_GENERIC);
    return box_m_orderbefore(b, static_cast<kiv_jbox *>(linklist_getindex(l, kiv_int32(i - 1))));
}

void *box_m_orderincrement(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    kiv_atom_long i = list_index(l, b);
    if (i < 0 || i + 1 >= linklist_getsize(l))
        return result(KIV_ERR_GENERIC);
    return box_m_orderafter(b, static_cast<kiv_jbox *>(linklist_getindex(l, kiv_int32(i + 1))));
}

void *box_m_canmoveforward(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    kiv_atom_long i = list_index(l, b);
    if (i < 0)
        return result(0);
    // The same limit as in box_m_bringforward; the two must change together for the answer to
    // match what the move does.
    kiv_atom_long limit = b->b_background ? background_layer(l, nullptr).count : linklist_getsize(l);
    return result(i < limit - 1 ? 1 : 0);
}

void *box_m_canmovebackward(kiv_jbox *b)
{
    kiv_linklist *l = box_list(b);
    kiv_atom_long i = list_index(l, b);
    if (i < 1)
        return result(0);
    // A background box past index 0 has another entry before it to swap with, so the layer need
    // not be counted.
    if (b->b_background)
        return result(1);
    return result(i > background_layer(l, b).count ? 1 : 0);
}

// ---- small services ----

// The palette entry an atom names, clamped to 0 ... 15 before any conversion
// (a float past the whole-number range, or NaN, is never cast).
static kiv_atom_long palette_index(const kiv_atom *a)
{
    if (a->type != KIV_A_FLOAT)
        return std::clamp<kiv_atom_long>(atom_getlong(a), 0, 15);
    const double v = atom_getfloat(a);
    // Written as a negated comparison so that NaN, for which every ordered comparison is false,
    // also gives 0.
    if (!(v > 0.0))
        return 0;
    // The value is now above 0 and the cast is reached only below 15, so it drops the fraction
    // within range: 7.9 gives 7.
    return v >= 15.0 ? 15 : kiv_atom_long(v);
}

void *box_m_color(kiv_jbox *b, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_jrgba c{};
    // One argument is a palette index and three or more are colour components; none or two leave
    // the color unchanged.
    if (ac == 1 && av) {
        box_palette_color(palette_index(av), &c);
    } else if (ac >= 3 && av) {
        double v[3];
        for (int i = 0; i < 3; i++) {
            v[i] = atom_getfloat(av + i);
            // Each component is judged by itself: above 1.0 it is read on the 0 to 255 scale, so
            // 255 becomes 1.0, while 1 stays full intensity. Alpha, taken below, is not scaled.
            if (v[i] > 1.0)
                v[i] /= 255.0;
        }
        c = {v[0], v[1], v[2], ac > 3 ? atom_getfloat(av + 3) : 1.0};
    } else {
        return nullptr;
    }
    object_attr_setcolor(b, bsym().color, &c);
    return nullptr;
}

void *box_m_startprogress(kiv_jbox *b, void *value)
{
    void *p = box_patcher(b);
    return p ? object_method(p, bsym().startprogress, b, value) : nullptr;
}

void *box_m_stopprogress(kiv_jbox *b)
{
    void *p = box_patcher(b);
    return p ? object_method(p, bsym().stopprogress, b) : nullptr;
}

void *box_m_boxdump(kiv_jbox *b)
{
    post("jbox: varname=[%s] kivclass=[%s] background=[%d]", b->b_varname ? b->b_varname->name : "",
         object_classname(box_object(b))->name, int(b->b_background));
    return nullptr;
}

void *box_m_bpupdate(kiv_jbox *b, void *arg)
{
    // The message is forwarded only to an object that has a method for it; otherwise the result is
    // null.
    if (b->b_object && zgetfn(b->b_object, bsym().pupdate))
        return object_method(b->b_object, bsym().pupdate, arg);
    return nullptr;
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT void jbox_hide_caption(kiv_jbox *b)
{
    box_notify_views(b, bsym().hidecaption);
}

extern "C" KIV_EXPORT void jbox_show_caption(kiv_jbox *b)
{
    box_notify_views(b, bsym().showcaption);
}

extern "C" KIV_EXPORT void jbox_askreplace(kiv_jbox *b, void *object)
{
    void *p = b ? box_patcher(b) : nullptr;
    if (!p || !object)
        return;
    kiv_atom av[2];
    atom_setobj(&av[0], object);
    atom_setobj(&av[1], b);
    object_method_typed(p, bsym().replace, 2, av, nullptr);
}

namespace {

// The size includes the terminating zero. Both output buffers handed to jbox_gethelpname must have
// room for this many bytes.
constexpr std::size_t kHelpNameSize = 512;

// Copies at most 511 bytes of src (of at most n bytes) into a buffer of 512,
// cutting before a UTF-8 continuation byte so that no sequence is split.
void copy_helpname(char *dst, const char *src, std::size_t n)
{
    std::size_t len = 0;
    while (len < n && src[len])
        len++;
    if (len > kHelpNameSize - 1) {
        len = kHelpNameSize - 1;
        // src[len] is the first byte left out. If a two-byte character occupies bytes 510 and 511,
        // the cut at 511 falls on its continuation byte and moves back to 510, dropping the whole
        // character.
        while (len > 0 && (static_cast<unsigned char>(src[len]) & 0xC0) == 0x80)
            len--;
    }
    std::memcpy(dst, src, len);
    dst[len] = 0;
}

void copy_helpname(char *dst, const std::string &src)
{
    copy_helpname(dst, src.c_str(), src.size());
}

} // namespace

extern "C" KIV_EXPORT void jbox_gethelpname(kiv_jbox *b, kiv_symbol *name_space, char *name, char *displayname)
{
    // Cleared before the checks, so the caller reads an empty string on each path that finds no
    // display name.
    if (displayname)
        displayname[0] = 0;
    if (!b || !name)
        return;
    name[0] = 0;
    const BoxSyms &s = bsym();
    if (name_space && name_space != s.box) {
        if (b->b_textfield) {
            char *text = nullptr;
            kiv_int32 size = 0;
            object_method(b->b_textfield, s.gettextptr, &text, &size);
            std::string t = text ? text : "";
            // The first word of the text is the name: "abc 1 2" gives "abc". Without a space, find
            // returns npos and substr takes the whole text.
            copy_helpname(name, t.substr(0, t.find(' ')));
        } else {
            copy_helpname(name, object_classname(box_object(b))->name);
        }
        return;
    }
    void *obj = box_object(b);
    // the methods write into cleared buffers of the stated size, never the caller's
    char buf[kHelpNameSize + 1] = {};
    if (object_classname_compare(obj, s.jpatcher)) {
        object_method(obj, s.helpname, buf);
        copy_helpname(name, buf, kHelpNameSize);
        return;
    }
    kiv_class *c = object_class(obj);
    if (kiv_method hd = class_method_unlessfalse(c, s.helpdisplayname); hd && displayname) {
        fn_as<void *(*)(void *, char *)>(hd)(obj, buf);
        copy_helpname(displayname, buf, kHelpNameSize);
        // The buffer is used again for the help name; without clearing it, a helpname method that
        // writes nothing would leave the display name to be copied as the name.
        std::memset(buf, 0, sizeof buf);
    }
    if (kiv_method hn = class_method_unlessfalse(c, s.helpname)) {
        fn_as<void *(*)(void *, char *)>(hn)(obj, buf);
        copy_helpname(name, buf, kHelpNameSize);
        return;
    }
    // Last resort, when the class offers no helpname method: the box's description attribute, or
    // an empty name.
    kiv_symbol *d = object_attr_getsym(b, s.description);
    copy_helpname(name, d ? d->name : "");
}

extern "C" KIV_EXPORT void jbox_setvarname(kiv_jbox *b, kiv_symbol *name)
{
    if (!b)
        return;
    const BoxSyms &s = bsym();
    if (!name)
        name = s.empty;
    // Symbols are unique per string, so comparing pointers compares names. Returning here also
    // keeps a box from colliding with itself and being renumbered.
    if (name == b->b_varname)
        return;
    void *p = box_patcher(b);
    kiv_symbol *given = name;
    // The empty name is exempt from the search for a holder, so many boxes can go without a name.
    if (p && name != s.empty && jpatcher_getboxbyvarname(p, name)) {
        kiv_symbol *c = name;
        for (long k = 1;; k++) {
            std::string t = c->name;
            size_t open = t.rfind('[');
            // An earlier bracketed ending is removed before the new one is added, so numbers
            // replace each other instead of piling up: "osc" is tried as "osc[1]", then "osc[2]",
            // and a taken "osc[7]" also starts again at "osc[1]".
            if (!t.empty() && t.back() == ']' && open != std::string::npos)
                t.resize(open);
            const std::string suffix = "[" + std::to_string(k) + "]";
            // (a base at the longest name a symbol keeps is cut so that the
            // suffix fits)
            if (t.size() + suffix.size() > kiv::symtab::kMaxNameLength)
                t.resize(kiv::symtab::kMaxNameLength - suffix.size());
            t += suffix;
            c = gensym(t.c_str());
            void *holder = jpatcher_getboxbyvarname(p, c);
            if (!holder)
                break;
            // The box already holds this candidate, so its present name is kept and no view is
            // notified.
            if (holder == b)
                return;
        }
        given = c;
    }
    // Sent while b_varname still holds the old name; the matching varname_set follows only after
    // the new one is stored.
    if (b->b_varname && b->b_varname != s.empty)
        box_notify_views(b, s.varname_unset);
    b->b_varname = given;
    box_notify_views(b, s.varname_set);
}

extern "C" KIV_EXPORT void jbox_setrect_scalefontsize(kiv_jbox *b, kiv_symbol *which, const kiv_rect *r)
{
    kiv_rect *cur = b && r ? box_rect(b, which) : nullptr;
    if (!cur)
        return;
    // a box no measurer has lined yet has no height to scale from
    if (b->b_textfield && !b->b_growboth && cur->height > 0) {
        long lines = 0;
        // The lines are counted while the old font size and rectangle are still in place;
        // box_reline gets this count after both have changed.
        box_measure_text(b, cur->width, cur->height, nullptr, nullptr, &lines, nullptr, nullptr);
        // The font follows the height alone: size 12 in a box going from height 20 to 30 becomes
        // 18.
        object_attr_setfloat(b, bsym().fontsize, b->b_fontsize * r->height / cur->height);
        object_attr_set_rect(b, which, r);
        box_reline(b, which, lines);
        return;
    }
    object_attr_set_rect(b, which, r);
}
