// Box text: the text field of text boxes, its text from the box's atoms, the
// text methods, fonts and justification, widths around the text, and whether
// an attribute holds its default value.
//
// The thread-safe text updates turn the atoms into text under the lock the
// caller asks for and set the text field on the main thread; from another
// thread the text travels as a copy with the box named by its patcher's id
// and its own, and is dropped when either is gone by then.
#include "boxes/box_methods.h"
#include "boxes/box_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_font.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_style.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "boxes/box_seams.h"
#include "kernel/builtin.h"
#include "patcher/patcher_shared.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>

using namespace kiv::boxes;

namespace {

// Must run on the main thread. The redraw is separate from the field check: a box that draws
// through an image buffer is redrawn even when it has no usable text field.
void set_text_now(kiv_jbox *b, const char *text)
{
    if (b->b_textfield && !object_isnogood(b->b_textfield))
        method_text(b->b_textfield, bsym().settext, text);
    if (b->b_useimagebuffer)
        jbox_redraw(b);
}

// The copy of the text, waiting for the main thread.
void set_text_later(void *, kiv_symbol *, short ac, kiv_atom *av)
{
    if (ac < 3)
        return;
    // The third atom carries a heap string as an integer. This function owns it from here, so the
    // delete below runs whether or not the box was found.
    auto *text = reinterpret_cast<std::string *>(intptr_t(atom_getlong(av + 2)));
    // The box is looked up again by ids because it may have been freed between the deferral and
    // this call; a stored pointer could dangle.
    void *p = patcher_fromid(atom_getsym(av));
    kiv_jbox *b = p ? box_cast(jpatcher_getboxbyid(p, atom_getsym(av + 1))) : nullptr;
    if (b)
        set_text_now(b, text->c_str());
    delete text;
}

std::string box_text(kiv_jbox *b)
{
    kiv_atombuf *ab = b->b_textatoms;
    if (!ab)
        return {};
    return atoms_text(atombuf_count(ab) & 0xFFFF, ab->a_argv, b->b_objectbox ? 3 : 0);
}

// Whether a symbol written with c in it is not its plain name (quoted or
// with a backslash).
bool plain_unsafe(char c)
{
    switch (c) {
    case '"': case '\\': case ',': case ';': case '$': case ' ': case '\t': case '\n': case '\v': case '\f':
    case '\r':
        return true;
    default:
        return false;
    }
}

// Whether box_text(b) is text, found without writing it: each atom a long or
// a symbol written as its plain name, one blank between words and "," and
// ";" right after the word before; false for anything else.
bool box_text_is(kiv_jbox *b, const char *text)
{
    // False means "not proven equal", not "different". A box without atoms gives false although
    // box_text returns an empty string for it, so callers must keep the slower route ready.
    kiv_atombuf *ab = b->b_textatoms;
    if (!ab || !text)
        return false;
    const kiv_atom_long n = atombuf_count(ab) & 0xFFFF;
    const char *p = text;
    for (kiv_atom_long i = 0; i < n; i++) {
        const kiv_atom &a = ab->a_argv[i];
        if (a.type == KIV_A_SEMI || a.type == KIV_A_COMMA) {
            // Stepping p past the character cannot leave the string: at the terminator the
            // comparison fails and the function returns first.
            if (*p++ != (a.type == KIV_A_SEMI ? ';' : ','))
                return false;
            continue;
        }
        // A blank is due before each word except at the very start of the text. The atoms 1 , 2
        // must therefore read "1, 2": no blank before the comma, one after it.
        if (p != text && *p++ != ' ')
            return false;
        if (a.type == KIV_A_LONG) {
            char num[24];
            // The longest 64-bit value takes 20 characters, so the buffer always suffices.
            // to_chars writes no terminator, hence the loop runs up to r.ptr.
            const auto r = std::to_chars(num, num + sizeof num, static_cast<long long>(a.w.l));
            for (const char *c = num; c != r.ptr; c++, p++)
                if (*c != *p)
                    return false;
        } else if (a.type == KIV_A_SYM && a.w.s && a.w.s->name && a.w.s->name[0]) {
            for (const char *c = a.w.s->name; *c; c++, p++)
                if (*c != *p || plain_unsafe(*c))
                    return false;
        } else {
            // Floats, objects and empty symbols end up here, since their written form is not
            // worked out in this function.
            return false;
        }
    }
    // All atoms matched, but the text may still go on; it is equal only if it ends here too.
    return *p == 0;
}

// The text field's low justification bits for the box's justification v
// (0 left, 1 centre, 2 right); any other v becomes 0.
unsigned char justification_bits(kiv_atom_long *v)
{
    // The bits are not in the order of the values: 0 gives 1, 1 gives 4 and 2 gives 2. The
    // caller's value is corrected in place, so passing 7 leaves v at 0 and returns 1.
    if (*v == 1)
        return 4;
    if (*v == 2)
        return 2;
    *v = 0;
    return 1;
}

// lock: 0 none, 1 the box's scheduler, 2 the mutex.
void update_textfield(kiv_jbox *b, int lock, kiv_mutex mutex)
{
    if (!b || !b->b_textatoms)
        return;
    kiv_critical section = nullptr;
    if (lock == 2 && mutex) {
        systhread_mutex_lock(mutex);
    } else if (lock == 1) {
        // A box that yields no scheduler of its own falls back to the global one, so there is
        // still a lock to take.
        kiv_scheduler *s = scheduler_fromobject(b);
        section = static_cast<kiv_critical>(scheduler_getlock(s ? s : scheduler_getglobal()));
        critical_enter(section);
    }
    // Only the reading of the atoms happens under the lock. The result is a local string, so the
    // lock is released before the text field or a redraw is called, which could otherwise run
    // foreign code while it is held.
    std::string text = box_text(b);
    if (lock == 2 && mutex)
        systhread_mutex_unlock(mutex);
    else if (lock == 1)
        critical_exit(section);
    if (systhread_ismainthread()) {
        set_text_now(b, text.c_str());
        return;
    }
    // Off the main thread the box can only be named by ids. Without a patcher or a box id,
    // set_text_later could not find it, so the update is dropped before anything is allocated.
    kiv_patcher *p = patcher_cast(b->b_patcher);
    if (!p || !b->b_id || b->b_id == bsym().empty)
        return;
    kiv_atom av[3];
    atom_setsym(&av[0], p->patcherid);
    atom_setsym(&av[1], b->b_id);
    // Ownership of the new string passes to set_text_later, which deletes it.
    atom_setlong(&av[2], kiv_atom_long(intptr_t(new std::string(std::move(text)))));
    defer_low(nullptr, set_text_later, nullptr, 3, av);
}

kiv_symbol *rect_from_args(kiv_jbox *b, kiv_atom_long ac, kiv_atom *av, void **view)
{
    const BoxSyms &s = bsym();
    *view = nullptr;
    // A symbol is taken as the name of the rectangle without a check. An object is taken as a
    // patcherview, and its presentation state picks the rectangle. With no arguments the patching
    // rectangle is used and view stays null.
    if (ac > 0 && av && av->type == KIV_A_SYM)
        return av->w.s;
    if (ac > 0 && av && av->type == KIV_A_OBJ && av->w.o) {
        *view = av->w.o;
        return patcherview_get_presentation(av->w.o) ? s.presentation_rect : s.patching_rect;
    }
    (void)b;
    return s.patching_rect;
}

// The text field's "fixwidth": the box's width between the two limits around
// its text on one line.
void textfield_fixwidth(kiv_jbox *b, kiv_symbol *which, double minwidth, double maxwidth)
{
    kiv_rect *r = box_rect(b, which);
    if (!r)
        return;
    double w = 0, h = 0, mw = 0, mh = 0;
    // The huge width keeps the text from wrapping, so the measured width is that of the unbroken
    // text.
    if (!box_measure_text(b, 1e9, r->height, &w, &h, nullptr, &mw, &mh))
        return;
    // The upper limit is applied last and wins if the two conflict. A text 83.2 wide with limits
    // 40 and 600 makes the box 84 wide, as the result is rounded up.
    double width = std::max(std::max(w, mw), minwidth);
    width = std::min(width, maxwidth);
    jbox_setrect(b, which, r->x, r->y, std::ceil(width), r->height);
}

// What textfit_begin records about the text before a font change, so that textfit_end can restore
// the same proportions. A ratio is text width divided by box width.
struct Measures {
    kiv_int32 lines, presentation_lines;
    double ratio, presentation_ratio;
    unsigned char presentation;
};

} // namespace

namespace kiv::boxes {

// Call before the font fields change, because the ratios must describe the text in the old font.
// Returns null if the layout is not ready, the class lacks the measuring method or memory runs
// out; textfit_end accepts that null and does nothing.
void *textfit_begin(kiv_jbox *b)
{
    const BoxSyms &s = bsym();
    kiv_class *c = object_class(b);
    Measures *m = nullptr;
    if ((b->b_layoutstate & KIV_JBOX_LAYOUT_READY) && class_method_unlessfalse(c, s.measuretext)) {
        m = static_cast<Measures *>(sysmem_newptrclear(sizeof(Measures)));
        if (m) {
            object_method(b, s.measuretext, s.patching_rect, nullptr, &m->ratio);
            if (b->b_presentation) {
                object_method(b, s.measuretext, s.presentation_rect, nullptr, &m->presentation_ratio);
                m->presentation = 1;
            }
            // The block is stored in the box's obex under a sysmem flag, which is why textfit_end
            // removes the entry instead of freeing the pointer itself.
            object_obex_storeflags(b, s.boxtextmeasurements, m, KIV_HT_SYSMEM);
        }
    }
    return m;
}

void textfit_end(kiv_jbox *b, void *kept)
{
    const BoxSyms &s = bsym();
    auto *m = static_cast<Measures *>(kept);
    if (!m)
        return;
    // The line count is a 32-bit field, so it is widened to pointer size before it goes through
    // the untyped method call.
    object_method(b, s.fontfixwidth, s.patching_rect, reinterpret_cast<void *>(kiv_ptr_int(m->lines)), &m->ratio);
    if (m->presentation)
        object_method(b, s.fontfixwidth, s.presentation_rect,
                      reinterpret_cast<void *>(kiv_ptr_int(m->presentation_lines)), &m->presentation_ratio);
    // kept must not be used after this, as the entry that holds it is gone.
    obex_delete(b, s.boxtextmeasurements);
}

// Needs b_textatoms and b_textjustification to be set already. If the box has atoms, they decide
// the text and the argument merely offers a shortcut when it matches them; without atoms the
// argument is the text.
void box_make_textfield(kiv_jbox *b, kiv_dictionary *d, const char *text)
{
    const BoxSyms &s = bsym();
    const bool recorded = d && dictionary_hasentry(d, s.textjustification);
    // the field made, justified and given its text in one step, when the
    // record leaves the justification to the box and the text goes in as it
    // stands (then after the record's text, the box redraws as below)
    int step = 0;
    // The quick route is closed when the record has its own justification, which must go through
    // the attribute, or when atoms exist that the given text does not provably match.
    if (!recorded && (!b->b_textatoms || (systhread_ismainthread() && box_text_is(b, text)))) {
        kiv_atom_long v = b->b_textjustification;
        const unsigned char bits = justification_bits(&v);
        const char *given = !b->b_textatoms && !(text && text[0]) ? nullptr : text;
        void *made = nullptr;
        // The result steers the rest: 0 means the field still has to be created the general way, 2
        // that justification and text are done as well, and any other value that the field exists
        // but both remain to be set below.
        step = textfield_new_quiet(b, bits, given, &made);
        if (step)
            b->b_textfield = made;
        if (step == 2 && made) {
            b->b_textjustification = static_cast<unsigned char>(v);
            // Matches the general route, where set_text_now redraws for a box with atoms, while
            // text given to a box without atoms goes straight to the field.
            if (b->b_textatoms && b->b_useimagebuffer) {
                // with no views at all, jbox_redraw only marks the box
                if (box_views_none())
                    b->b_redrawlevel = 2;
                else
                    jbox_redraw(b);
            }
            if (d && dictionary_hasentry(d, s.textcolor))
                dictionary_getattribute(d, s.textcolor, s.textcolor, b);
            return;
        }
    }
    if (!step) {
        kiv_atom a;
        atom_setobj(&a, b);
        b->b_textfield = object_new_typed(s.nobox, s.textfield, 1, &a);
    }
    if (!b->b_textfield)
        return;
    // The field has to exist by now: jbox_settextjustification stores the value in the box but can
    // pass it on only to a field already in place.
    if (d && dictionary_hasentry(d, s.textjustification))
        dictionary_getattribute(d, s.textjustification, s.textjustification, b);
    else
        jbox_settextjustification(b, b->b_textjustification);
    if (!b->b_textatoms) {
        if (text && text[0])
            method_text(b->b_textfield, s.settext, text);
    } else if (systhread_ismainthread() && box_text_is(b, text)) {
        // the record's text is the box text written again: no need to write it
        set_text_now(b, text);
    } else {
        // Rebuilds the text from the atoms and also copes with being off the main thread, where
        // the field is set later.
        jbox_updatetextfield(b);
    }
    if (d && dictionary_hasentry(d, s.textcolor))
        dictionary_getattribute(d, s.textcolor, s.textcolor, b);
}

void box_fixwidth(kiv_jbox *b, kiv_symbol *which, void *)
{
    if (!b->b_textfield)
        return;
    textfield_fixwidth(b, which, jbox_minwidthforlets(b), 600.0);
    box_notify_views(b, bsym().textchanged);
}

// Adjusts the box so that its text fills n lines in the current font, by measuring at trial
// widths. Fields that use an ellipsis are left alone.
void box_reline(kiv_jbox *b, kiv_symbol *which, long n)
{
    kiv_rect *r = box_rect(b, which);
    if (!r || !b->b_textfield || object_attr_getchar(b->b_textfield, bsym().useellipsis))
        return;
    // A count of 0, as textfit_end passes when none was recorded, is treated as one line.
    if (n == 0)
        n = 1;
    const double w0 = r->width, h0 = r->height;
    double w = 0, h = 0, mw = 0;
    long lines = 0;
    box_measure_text(b, w0, h0, &w, &h, &lines, &mw, nullptr);
    double width = w0, height = h0;
    // The line count is already right, or nothing was measured. The box may then grow to hold the
    // text, but it does not shrink.
    if (lines == n || lines == 0) {
        bool changed = false;
        if (w > w0) {
            width = w;
            changed = true;
        }
        if (h > h0) {
            height = h;
            changed = true;
        }
        if (changed)
            jbox_setrect(b, which, r->x, r->y, width, height);
        return;
    }
    // For a single line only a near miss is repaired: text that wrapped onto two lines is tried at
    // 1.2 times the width, 120 for a box of 100. If it no longer takes two lines the box gets the
    // measured width; otherwise it stays as it was.
    if (n == 1) {
        if (lines != 2)
            return;
        box_measure_text(b, w0 * 1.2, h0, &w, &h, &lines, nullptr, nullptr);
        if (lines != 2)
            jbox_setrect(b, which, r->x, r->y, w, h0);
        return;
    }
    // Too many lines call for a wider box, too few for a narrower one. With a width of 100, a
    // smaller mw and 4 lines where 3 are wanted, the trials run 102, 104, 106 and so on.
    const double step = lines > n ? 2.0 : -2.0;
    double wp = std::max(mw, w0) + step;
    box_measure_text(b, wp, h0, &w, &h, &lines, &mw, nullptr);
    bool found = true;
    while (lines != n) {
        // Ends the search when the trial width falls below the measured mw or passes 1200. Without
        // these bounds it might not end, since a step can jump over n, for instance from 4 lines
        // to 2.
        if (mw > wp || wp > 1200.0) {
            found = false;
            break;
        }
        wp += step;
        box_measure_text(b, wp, h0, &w, &h, &lines, &mw, nullptr);
    }
    width = found ? wp : std::max(mw, w0);
    height = h;
    jbox_setrect(b, which, r->x, r->y, width, height);
    box_notify_views(b, bsym().textchanged);
}

// ---- the text methods ----

void *box_m_settext(kiv_jbox *b, const char *text)
{
    // Null is sent as an empty string, which clears the field. The box's atoms are not touched.
    if (b->b_textfield)
        method_text(b->b_textfield, bsym().settext, text ? text : "");
    if (b->b_useimagebuffer)
        jbox_redraw(b);
    return nullptr;
}

void *box_m_bfont(kiv_jbox *b, kiv_atom_long fontnum, kiv_atom_long size)
{
    // An unknown font number or a size of 0 or less leaves that setting as it is; the fontchanged
    // message is sent in either case.
    kiv_symbol *name = fontinfo_getname(int16_t(fontnum));
    if (name && name != bsym().empty)
        b->b_fontname = name;
    if (size > 0)
        b->b_fontsize = double(size);
    object_method(b, bsym().fontchanged, bsym().fontsize);
    return nullptr;
}

void *box_m_fontchanged(kiv_jbox *b, kiv_symbol *attr)
{
    jbox_validaterects(b);
    // Other font changes need no message to the field here, but the justification is kept in the
    // field's own flags and has to be copied there.
    if (attr == bsym().textjustification)
        jbox_settextjustification(b, b->b_textjustification);
    jbox_redraw(b);
    return nullptr;
}

void *box_m_reline(kiv_jbox *b, kiv_symbol *which, kiv_atom_long n)
{
    box_reline(b, which, long(n));
    return nullptr;
}

void *box_m_measuretext(kiv_jbox *b, kiv_symbol *which, void *, double *ratio)
{
    kiv_rect *r = box_rect(b, which);
    double w = 0;
    // The ratio is written only after a successful measurement in a box of non-zero width, so the
    // caller's initial value otherwise survives. textfit_begin starts it at 0, which
    // box_m_fontfixwidth reads as "no ratio".
    if (r && ratio && r->width != 0 && box_measure_text(b, r->width, r->height, &w, nullptr, nullptr, nullptr, nullptr))
        *ratio = w / r->width;
    return nullptr;
}

void *box_m_fontfixwidth(kiv_jbox *b, kiv_symbol *which, kiv_atom_long n, double *ratio)
{
    kiv_rect *r = box_rect(b, which);
    if (!r || !b->b_textfield)
        return nullptr;
    // The lines are settled first, because this may change the width against which the text is
    // then measured.
    box_reline(b, which, long(n));
    double w = 0;
    box_measure_text(b, r->width, r->height, &w, nullptr, nullptr, nullptr, nullptr);
    double width = r->width;
    // Restores the old proportion. If the text took 80 of 100 before, the ratio is 0.8; if it now
    // measures 120, the box becomes 150 wide.
    if (ratio && *ratio != 0)
        width = std::ceil(w / *ratio);
    if (object_attr_getchar(b->b_textfield, bsym().isediting))
        object_method(b->b_textfield, bsym().textchanged);
    jbox_setrect(b, which, r->x, r->y, width, r->height);
    return nullptr;
}

void *box_m_bfixwidth_text(kiv_jbox *b, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!b->b_textfield)
        return nullptr;
    void *view = nullptr;
    kiv_symbol *which = rect_from_args(b, ac, av, &view);
    // A box that is not in presentation and has no positive presentation size has no rectangle
    // there to adjust.
    if (which == bsym().presentation_rect && !b->b_presentation &&
        !(b->b_presentation_rect.width > 0 && b->b_presentation_rect.height > 0))
        return nullptr;
    double limit = 600.0;
    if (view) {
        kiv_rect visible{};
        // Keeps the box inside the visible part of the view with 5 to spare. A canvas visible from
        // 0 to 800 and a box at x 300 give a limit of 495. If the attribute cannot be read, 600
        // stands.
        if (object_attr_get_rect(view, gensym("visiblecanvasrect"), &visible) == 0)
            limit = visible.x + visible.width - box_rect(b, which)->x - 5.0;
    }
    textfield_fixwidth(b, which, jbox_minwidthforlets(b), limit);
    box_notify_views(b, bsym().textchanged);
    return nullptr;
}

void *box_m_bfixwidth(kiv_jbox *b, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    void *view = nullptr;
    kiv_symbol *which = rect_from_args(b, ac, av, &view);
    const BoxSyms &s = bsym();
    if (which == s.presentation_rect && !b->b_presentation &&
        !(b->b_presentation_rect.width > 0 && b->b_presentation_rect.height > 0))
        return nullptr;
    // Unlike box_m_bfixwidth_text, this returns the box to the size in its class prototype and
    // measures no text.
    kiv_dictionary *proto = dictionary_prototypefromclass(object_class(b));
    auto usable = [&](kiv_symbol *key, double *w, double *h) {
        kiv_atom_long rc = 0;
        kiv_atom *rv = nullptr;
        // The rectangle is stored as x, y, width, height, so fewer than four atoms hold no size. A
        // zero width or height also counts as unusable and lets the next key be tried.
        if (!proto || dictionary_getatoms(proto, key, &rc, &rv) != 0 || rc < 4)
            return false;
        *w = atom_getfloat(rv + 2);
        *h = atom_getfloat(rv + 3);
        return *w != 0 && *h != 0;
    };
    double w = 0, h = 0;
    // The search goes from the requested rectangle to the patching one, if presentation was asked
    // for, and then to the plain rect. Each call overwrites w and h, so values from a rejected key
    // do not linger.
    bool ok = usable(which, &w, &h);
    if (!ok && which == s.presentation_rect)
        ok = usable(s.patching_rect, &w, &h);
    if (!ok)
        ok = usable(s.rect, &w, &h);
    if (!ok)
        return nullptr;
    kiv_atom v[2];
    atom_setfloat(&v[0], w);
    atom_setfloat(&v[1], h);
    // Sets the size attribute rather than the whole rectangle, so no position is taken from the
    // prototype.
    object_attr_setvalueof(b, which == s.presentation_rect ? s.presentation_size : s.patching_size, 2, v);
    return nullptr;
}

} // namespace kiv::boxes

// ---- exported ----

extern "C" KIV_EXPORT void jbox_updatetextfield(kiv_jbox *b)
{
    // Takes no lock, so the caller must make sure that no other thread changes the atoms
    // meanwhile.
    update_textfield(b, 0, nullptr);
}

extern "C" KIV_EXPORT void jbox_updatetextfield_safe(kiv_jbox *b, kiv_atom_long lock)
{
    // Any non-zero value asks for the scheduler's lock.
    update_textfield(b, lock ? 1 : 0, nullptr);
}

extern "C" KIV_EXPORT void jbox_updatetextfield_lockmutex(kiv_jbox *b, void *mutex)
{
    // A null mutex means no locking at all, not a fallback to the scheduler's lock.
    update_textfield(b, mutex ? 2 : 0, static_cast<kiv_mutex>(mutex));
}

extern "C" KIV_EXPORT void jbox_settextjustification(kiv_jbox *b, kiv_atom_long v)
{
    if (!b)
        return;
    const unsigned char flag = justification_bits(&v);
    // Stores the corrected value, so the box holds 0, 1 or 2 from here on. This happens even
    // without a field; box_make_textfield applies it once one exists.
    b->b_textjustification = static_cast<unsigned char>(v);
    if (!b->b_textfield)
        return;
    const BoxSyms &s = bsym();
    void *tf = b->b_textfield;
    // When the direct route succeeds, all that remains is to tell a field being edited about the
    // change.
    if (bool quiet_editing = false; textfield_justify_quiet(tf, flag, &quiet_editing)) {
        if (quiet_editing)
            object_method(tf, s.textchanged);
        return;
    }
    unsigned char j = 0, editing = 0;
    if (!textfield_getflag(tf, TextFieldFlag::justification, &j))
        j = object_attr_getchar(tf, s.justification);
    // Replaces the low three bits and keeps the others. A field value of 9 with centre requested
    // becomes 8 | 4, which is 12.
    const auto set = static_cast<unsigned char>((j & ~7u) | flag);
    if (!textfield_setflag(tf, TextFieldFlag::justification, set))
        object_attr_setchar(tf, s.justification, set);
    if (!textfield_getflag(tf, TextFieldFlag::isediting, &editing))
        editing = object_attr_getchar(tf, s.isediting);
    if (editing)
        object_method(tf, s.textchanged);
}

extern "C" KIV_EXPORT double jbox_minwidthforlets(kiv_jbox *b)
{
    void *p = b ? box_patcher(b) : nullptr;
    // Without a box or patcher there is no lower limit, so the callers' width then depends on the
    // text alone.
    if (!p)
        return 0;
    kiv_atom_long records = jbox_countinlets(b) - (b->b_drawfirstin ? 1 : 0);
    // The longer row of inlets or outlets decides, since both have to fit along the same width.
    kiv_atom_long n = std::max(records, jbox_countoutlets(b));
    const double w = patcher_double(p, bsym().inlettargetwidth, 0.0);
    const double inset = patcher_double(p, bsym().inletinset, 0.0);
    // The n targets, the inset on both sides and a gap of half a target between neighbours. With n
    // 3, target width 10 and inset 5 this is 30 + 10 + 10 = 50.
    return double(n) * w + 2 * inset + w * 0.5 * double(n - 1);
}

extern "C" KIV_EXPORT void jbox_setfont(kiv_jbox *b, kiv_symbol *attrname, kiv_symbol *fontname, double size,
                                        unsigned char face, unsigned char justification)
{
    if (!b)
        return;
    const BoxSyms &s = bsym();
    // The order matters: measure in the old font, change the fields, then let textfit_end fit the
    // box to the new font. Measuring any later would lose the old proportion.
    void *fit = textfit_begin(b);
    b->b_fontface = face;
    b->b_textjustification = justification;
    b->b_fontsize = size;
    // A null font name keeps the current font, whereas size, face and justification are always
    // overwritten.
    if (fontname)
        b->b_fontname = fontname;
    // Leaves the inherited mark alone when the change comes from the style or parent style itself,
    // or when no attribute is named.
    if (attrname && attrname != s.style && attrname != s.parentstyle && object_attr_isstyled(b, attrname))
        style_attr_setinherited_internal(b, attrname, nullptr, 1, 0);
    textfit_end(b, fit);
    box_m_fontchanged(b, attrname);
}

extern "C" KIV_EXPORT void jbox_setfontsize(kiv_jbox *b, double size)
{
    if (!b)
        return;
    void *p = box_patcher(b);
    // Applies only if the patcher has a fileversion attribute and its value is 0; a missing
    // attribute does not count as 0.
    if (p && object_attr_get(p, bsym().fileversion) && object_attr_getlong(p, bsym().fileversion) == 0)
        size = size * 1.333333333333 * font_metrics().height_to_points({b->b_fontname, size, b->b_fontface});
    // The minimum comes after the conversion, so it limits the size actually stored: a result of 2
    // becomes 4.
    size = std::max(size, 4.0);
    jbox_setfont(b, bsym().fontsize, b->b_fontname, size, b->b_fontface, b->b_textjustification);
}

namespace kiv::boxes {

// Collects what value_is_default needs to know about the attribute. A null attribute gives marks
// in their initial state.
DefaultMarks default_marks(void *attr)
{
    const BoxSyms &s = bsym();
    DefaultMarks m;
    if (!attr)
        return m;
    if (object_attr_get(attr, s.stylealias))
        m.alias = object_attr_getsym(attr, s.stylealias);
    m.def = attr_value(attr, s.deflt);
    return m;
}

} // namespace kiv::boxes

extern "C" KIV_EXPORT kiv_atom_long jbox_isdefaultattribute(void *x, kiv_symbol *name)
{
    // A null object, a null name or an attribute the object does not have all answer 0, meaning
    // not at its default.
    void *attr = x && name ? object_attr_get(x, name) : nullptr;
    return attr && value_is_default(x, name, attr, default_marks(attr)) ? 1 : 0;
}
