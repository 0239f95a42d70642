// Cord painting and animation: the paint-method registry and its four typed
// painters, the default look, the loose-end dot and the highlight; the
// cord's own animations (wiggle, landing, retraction); and the curved-cord
// animator that bends every cord when the preference changes.
//
// A replaced paint method is kept for the rest of the run: cords that chose
// it keep pointing at it.
#include "patcher/cords/cord_paint.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_eventcontext.h>
#include <kiv/kiv_jmouse.h>
#include <kiv/kiv_obex.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_patchertraversal.h>
#include <kiv/kiv_preferences.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "boxes/animator.h"
#include "boxes/box_seams.h"
#include "graphics/context/jgraphics_shared.h"
#include "kernel/builtin.h"
#include "patcher/patcher_private.h"
#include "settings/defaults.h"

#include <cmath>
#include <memory>
#include <numbers>
#include <unordered_map>
#include <vector>

namespace {

struct PaintMethod {
    kiv_cordpaintfn fn;
    double a, b;
};

// byType points at entries that `all` owns. Each one is a separate heap object, so growing the
// vector never moves a method that a cord's paintmethod still points at.
struct Registry {
    std::unordered_map<kiv_symbol *, PaintMethod *> byType;
    std::vector<std::unique_ptr<PaintMethod>> all; // replaced ones too
};

Registry &registry()
{
    static Registry r;
    return r;
}

struct Syms {
    kiv_symbol *signal, *multichannelsignal, *matrix, *texture, *patchlinecolor, *sigcolor, *mccolor, *matrixcolor,
        *linechanged, *empty;
};

const Syms &ps()
{
    // Built at the first call instead of at program start, so gensym is not run during static
    // initialisation.
    static const Syms s{gensym("signal"),
                        gensym("multichannelsignal"),
                        gensym("trq_matrix"),
                        gensym("trq_gl_texture"),
                        gensym("patchlinecolor"),
                        gensym("default_sigplcolor"),
                        gensym("default_multichannelplcolor"),
                        gensym("default_matrixplcolor"),
                        gensym("linechanged"),
                        gensym("")};
    return s;
}

kiv_jpatchline *self(void *x)
{
    return static_cast<kiv_jpatchline *>(x);
}

kiv_jrgba patcher_linecolour(kiv_jpatchline *l)
{
    // A light grey set beforehand, which stands if the attribute lookup leaves c unwritten.
    kiv_jrgba c{0.8, 0.8, 0.8, 0.9};
    object_attr_getcolor(l->patcher, ps().patchlinecolor, &c);
    return c;
}

// A colour default of the cord's patcher: its per-patcher default, else the
// object defaults; false when neither has four values.
bool patcher_colour_default(kiv_jpatchline *l, kiv_symbol *key, kiv_jrgba *c)
{
    kiv_atom room[4];
    // In: the atoms that room can hold. Out: the atoms found, so fewer than four cannot make a
    // colour.
    kiv_atom_long ac = 4;
    if (patcher_getdefault(l->patcher, key, &ac, room) == 0 && ac >= 4) {
        *c = {atom_getfloat(room), atom_getfloat(room + 1), atom_getfloat(room + 2), atom_getfloat(room + 3)};
        return true;
    }
    kiv_atom *av = nullptr;
    char alloc = 0;
    ac = 0;
    bool found = false;
    if (patcher_defaults_get(l->patcher, key, &ac, &av, &alloc) == 0 && ac >= 4) {
        *c = {atom_getfloat(av), atom_getfloat(av + 1), atom_getfloat(av + 2), atom_getfloat(av + 3)};
        found = true;
    }
    // A non-zero alloc means the values came in memory handed over to this function, so it is
    // freed even when there were too few of them.
    if (alloc)
        sysmem_freeptr(av);
    return found;
}

// Looks for a colour in a fixed order: the cord's own, then the patcher default under key, then
// the patcher's line colour. A null key skips the middle step, as paint_default needs.
kiv_jrgba own_or(kiv_jpatchline *l, kiv_symbol *key)
{
    if (l->colorset)
        return {l->color[0], l->color[1], l->color[2], l->color[3]};
    kiv_jrgba c{};
    if (key && patcher_colour_default(l, key, &c))
        return c;
    return patcher_linecolour(l);
}

kiv_jrgba contrasting(const kiv_jrgba &c, double amount)
{
    kiv_jrgba out{};
    jgraphics_jrgba_contrasting(&out, &c, amount);
    return out;
}

kiv_jpath *path_of(kiv_jpatchline *l)
{
    return static_cast<kiv_jpath *>(l->path);
}

// The outline stroked to a band of width 2.0, made once per path.
kiv_jpath *filled_path(kiv_jpatchline *l)
{
    // The band is kept in l->fillpath beside the path it was stroked from. Painters only borrow it
    // and must not destroy it.
    if (!l->fillpath && l->path)
        l->fillpath = jpath_create_stroked(path_of(l), 2.0, 0, 1);
    return static_cast<kiv_jpath *>(l->fillpath);
}

// Replaces whatever outline the context held. With a null path the context is left empty, so the
// next stroke or fill has no outline left over from an earlier step.
void use_path(kiv_jgraphics *g, kiv_jpath *p)
{
    jgraphics_new_path(g);
    if (p)
        jgraphics_append_path(g, p);
}

// ---- the typed painters ----

enum class Look { Audio, Multichannel, Matrix, Texture };

// Strokes the cord twice along the same outline, first solid and then dashed in a second colour,
// and ends with a thin border. Audio cords have their own colour underneath and the contrasting
// one in the dashes; matrix and texture cords have it the other way round.
void paint_typed(kiv_jpatchline *l, kiv_jgraphics *g, Look look)
{
    kiv_jrgba c{};
    // Texture cords have no default key to look up: without a colour of their own they take this
    // fixed blue.
    if (look == Look::Texture)
        c = l->colorset ? kiv_jrgba{l->color[0], l->color[1], l->color[2], l->color[3]}
                        : kiv_jrgba{142 / 255.0, 198 / 255.0, 243 / 255.0, 1.0};
    else
        c = own_or(l, look == Look::Audio ? ps().sigcolor : look == Look::Multichannel ? ps().mccolor : ps().matrixcolor);
    const bool audio = look == Look::Audio || look == Look::Multichannel;
    const kiv_jrgba other = contrasting(c, 0.75);
    jgraphics_set_line_width(g, look == Look::Multichannel ? 3.5 : 2.0);
    use_path(g, path_of(l));
    jgraphics_set_source_jrgba(g, audio ? &c : &other);
    // The preserving call keeps the outline in the context, so the dashed stroke below can use it
    // without appending it again.
    jgraphics_stroke_preserve_with_alpha(g, 1.0);
    // Sized for the longest pattern cord_probedashes writes, which has 32 entries.
    double dashes[32];
    int n = 2;
    if (audio) {
        n = cord_probedashes(l->probephase, dashes);
    } else {
        dashes[0] = 4;
        dashes[1] = 2;
    }
    jgraphics_set_dash(g, dashes, n, 0);
    jgraphics_set_source_jrgba(g, audio ? &other : &c);
    jgraphics_stroke_preserve_with_alpha(g, 1.0);
    // The border is drawn with the same context, so the dashes must be off before it.
    jgraphics_set_dash(g, nullptr, 0, 0);
    kiv_jpath *border = nullptr;
    bool own_border = false;
    // The multichannel stroke is 3.5 wide, so the shared band of 2.0 would lie inside it. A band
    // of 3.0 is made for this one paint and destroyed at the end, while the shared band stays with
    // the cord.
    if (look == Look::Multichannel) {
        border = jpath_create_stroked(path_of(l), 3.0, 0, 1);
        own_border = true;
    } else {
        border = filled_path(l);
    }
    use_path(g, border);
    jgraphics_set_line_width(g, 0.5);
    const kiv_jrgba grey{180 / 255.0, 180 / 255.0, 180 / 255.0, 1.0};
    jgraphics_set_source_jrgba(g, audio ? &grey : &other);
    jgraphics_stroke_with_alpha(g, 1.0);
    if (own_border)
        jgraphics_path_destroy(border);
}

void paint_audio(void *l, kiv_cordpaintrecord *r, kiv_atom_long, kiv_atom_long)
{
    paint_typed(self(l), r->graphics, Look::Audio);
}

void paint_multichannel(void *l, kiv_cordpaintrecord *r, kiv_atom_long, kiv_atom_long)
{
    paint_typed(self(l), r->graphics, Look::Multichannel);
}

void paint_matrix(void *l, kiv_cordpaintrecord *r, kiv_atom_long, kiv_atom_long)
{
    paint_typed(self(l), r->graphics, Look::Matrix);
}

void paint_texture(void *l, kiv_cordpaintrecord *r, kiv_atom_long, kiv_atom_long)
{
    paint_typed(self(l), r->graphics, Look::Texture);
}

// Fills the stroked band instead of stroking the centre line, so the same shape can then be
// outlined in a slightly contrasting colour.
void paint_default(kiv_jpatchline *l, kiv_jgraphics *g)
{
    const kiv_jrgba c = own_or(l, nullptr);
    use_path(g, filled_path(l));
    jgraphics_set_source_jrgba(g, &c);
    jgraphics_fill_preserve(g);
    const kiv_jrgba border = contrasting(c, 0.3);
    jgraphics_set_source_jrgba(g, &border);
    jgraphics_set_line_width(g, 0.5);
    jgraphics_stroke(g);
}

// ---- paint ----

void *m_paint(kiv_jpatchline *l, kiv_cordpaintrecord *r, kiv_atom_long highlight, kiv_atom_long mouseover)
{
    kiv_jgraphics *g = r ? r->graphics : nullptr;
    if (!g)
        return nullptr;
    const CordCurvedState &cs = cord_curved_state();
    // The cached path is dropped when it may no longer match: the curved setting differs from the
    // one it was built with, or an animation is moving it. The 0.3 is the full curvature of
    // cord_path.cpp; a cord built flatter than that, being nearly level, is laid out again at each
    // paint.
    if (l->builtcurvature != 0.3 || (l->builtcurved != 0) != cs.curved || cs.animating() || l->animation)
        jpatchline_freecaches(l);
    if (!l->path)
        jpatchline_updatepath(l);
    // updatepath leaves no path when the start is unknown or a coordinate is out of range; such a
    // cord is not drawn.
    if (!l->path)
        return nullptr;
    if (auto *m = static_cast<PaintMethod *>(l->paintmethod))
        m->fn(l, r, highlight, mouseover);
    else
        paint_default(l, g);
    void *b1 = cord_box1(l), *b2 = cord_box2(l);
    // True when exactly one end is attached. The dot goes to the other end: with a source box that
    // is the end point, otherwise the start point.
    if ((b1 != nullptr) != (b2 != nullptr)) {
        double x = 0, y = 0;
        if ((b1 ? jpatchline_calcendpoint(l, &x, &y) : jpatchline_calcstartpoint(l, &x, &y)) == 0) {
            jgraphics_new_path(g);
            jgraphics_arc(g, x, y, 3.0, 0, 2 * std::numbers::pi);
            jgraphics_set_source_rgba(g, 0.7, 0.7, 0.7, 1.0);
            jgraphics_fill(g);
        }
    }
    // Drawn last, as a wide translucent stroke over the finished cord, and left out while
    // editactive is set.
    if (highlight && !l->editactive) {
        use_path(g, path_of(l));
        jgraphics_set_line_width(g, 5.0);
        jgraphics_set_source_rgba(g, 0.0, 0.2, 0.8, 0.35);
        jgraphics_stroke(g);
    }
    return nullptr;
}

// ---- the cord's own animations ----

struct AnimationRecord {
    // Must stay the first member: l->animation points at the whole record, and cord_path.cpp reads
    // that pointer as a plain kiv_cordanimation.
    kiv_cordanimation a;
    uint64_t serial; // of the cord, taken when it started
};

void *animator_of(kiv_jpatchline *l)
{
    return l->patcher ? jpatcher_getanimator(l->patcher) : nullptr;
}

void *m_animate(kiv_jpatchline *l, void *record, double progress, kiv_atom_long done)
{
    auto *rec = static_cast<AnimationRecord *>(record);
    // The pointer is compared before anything is read through it, so a call for a record that was
    // since replaced or stopped does nothing.
    if (!rec || rec != l->animation)
        return nullptr;
    rec->a.progress = progress;
    if (!done) {
        cord_changed(l);
        return nullptr;
    }
    // Both values are copied out because the record is freed before they are used. l->animation is
    // cleared first, so when freeobject leads to cord_animation_free there is no record left to
    // free twice.
    const bool doomed = rec->a.deletewhendone;
    const uint64_t serial = rec->serial;
    l->animation = nullptr;
    sysmem_freeptr(rec);
    if (doomed) {
        // The cord is freed only if object_islive still accepts it with the serial taken at the
        // start of the animation.
        if (object_islive(l, serial))
            freeobject(l);
        return nullptr;
    }
    cord_changed(l);
    return nullptr;
}

// ---- the curved-cord animator ----

// The timer runs only while an animation does, and goes back to the timer
// service that made it.
struct CurvedAnimator {
    kiv_object ob;
    void *timer;
    kiv::boxes::AnimatorTimer *maker;
    kiv_qelem *redraw;
};

kiv_class *g_animator_class = nullptr;
CurvedAnimator *g_animator = nullptr;
double g_timebase = 0;

// Milliseconds since a base fixed at the first call. If the clock reads 5000 then, the base
// becomes 4999 and the result is 1; curved_tick relies on this, as it takes a start of 0 for "not
// running".
double now_ms()
{
    const double t = kiv::boxes::animator_timer().now_ms();
    if (g_timebase == 0)
        g_timebase = t - 1; // so that a start time is above 0
    return t - g_timebase;
}

kiv_atom_long redraw_patcher(void *x, void *)
{
    // (one pass over the list: asking each cord for the next would walk it again)
    if (kiv_patcher *p = patcher_cast(x))
        for (void *l : patcher_items(p->lines))
            jpatchline_changed(l, nullptr);
    return 0;
}

void redraw_all(void *)
{
    patcher_eachdo(redraw_patcher, nullptr);
}

// Hands the timer back only while its maker is still the current timer service; otherwise the
// pointer is just forgotten. Both fields end up null, so calling it again is harmless.
void drop_timer(CurvedAnimator *a)
{
    if (a->timer && a->maker == &kiv::boxes::animator_timer())
        a->maker->free(a->timer);
    a->timer = nullptr;
    a->maker = nullptr;
}

// One step of the curved-cord animation. Progress comes from elapsed time, not from a count of
// ticks, so a late tick does not stretch it: 250 ms into a duration of 1000 gives 0.25. Each
// unfinished step arms the timer for the next one.
void curved_tick(void *)
{
    CordCurvedState &cs = cord_curved_state();
    if (!g_animator || cs.start <= 0)
        return;
    const double elapsed = now_ms() - cs.start;
    if (elapsed < cs.duration) {
        cs.progress = elapsed / cs.duration;
        g_animator->maker->set(g_animator->timer, 33);
    } else {
        // A start of 0 marks the animation as over, and any further tick returns at the check
        // above.
        cs.start = 0;
        cs.progress = 1.0;
        drop_timer(g_animator);
    }
    // Also reached by the last step, so the cords are redrawn once more in their final shape.
    qelem_set(g_animator->redraw);
}

void curved_animator_free(CurvedAnimator *a)
{
    drop_timer(a);
    if (a->redraw)
        qelem_free(a->redraw);
    // With the global cleared, curved_animator makes a new object when next asked instead of
    // returning a freed one.
    if (g_animator == a)
        g_animator = nullptr;
}

// Makes the single animator at first use. It returns null until cord_paint_register has registered
// the class, and when allocation fails, so callers must check.
CurvedAnimator *curved_animator()
{
    if (g_animator || !g_animator_class)
        return g_animator;
    auto *a = static_cast<CurvedAnimator *>(object_alloc(g_animator_class));
    if (!a)
        return nullptr;
    a->redraw = qelem_new(nullptr, redraw_all);
    g_animator = a;
    return a;
}

kiv_err curved_get(void *, void *, kiv_atom_long *ac, kiv_atom **av)
{
    if (!ac || !av)
        return KIV_ERR_GENERIC;
    // Writes into the caller's atom when there is room for one; otherwise it allocates an atom,
    // which then belongs to the caller.
    if (!*av || *ac < 1) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(sizeof(kiv_atom)));
        if (!*av)
            return KIV_ERR_GENERIC;
    }
    *ac = 1;
    atom_setlong(*av, jpatchline_getcurved());
    return 0;
}

kiv_err curved_set(void *, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac >= 1 && av)
        jpatchline_setcurved(atom_getlong(av));
    return 0;
}

} // namespace

// ---- the registry ----

extern "C" KIV_EXPORT void jpatchline_addpaintmethod(kiv_symbol *type, kiv_cordpaintfn fn, double a, double b)
{
    if (!type)
        return;
    Registry &r = registry();
    auto m = std::make_unique<PaintMethod>(PaintMethod{fn, a, b});
    // The raw pointer is taken before the move below empties m. Only the map entry changes for a
    // type already known; the earlier method stays in `all`.
    r.byType[type] = m.get();
    r.all.push_back(std::move(m));
}

kiv_cordpaintfn cord_paintmethod_fn(kiv_symbol *type)
{
    auto it = registry().byType.find(type);
    return it == registry().byType.end() ? nullptr : it->second->fn;
}

// A null type and the empty symbol both count as "none", for the carried type as well as for
// defpaintmethod, so callers have only null to test.
kiv_symbol *cord_painttype(kiv_jpatchline *l)
{
    kiv_symbol *t = jpatchline_gettype(l);
    if (!t || t == ps().empty)
        t = l->defpaintmethod;
    return t && t != ps().empty ? t : nullptr;
}

extern "C" KIV_EXPORT void jpatchline_resolvepaintmethod(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    // Cleared first, so a cord whose type is missing or unregistered falls back to the default
    // look. The choice is stored in the cord: a later change of type or registry shows only after
    // another call.
    l->paintmethod = nullptr;
    kiv_symbol *t = cord_painttype(l);
    if (!t)
        return;
    auto it = registry().byType.find(t);
    if (it != registry().byType.end())
        l->paintmethod = it->second;
}

void cord_paintcolor(kiv_jpatchline *l, kiv_jrgba *c)
{
    kiv_symbol *t = cord_painttype(l);
    if (l->colorset)
        *c = {l->color[0], l->color[1], l->color[2], l->color[3]};
    else if (t == ps().multichannelsignal)
        *c = own_or(l, ps().mccolor);
    else if (t == ps().signal)
        *c = own_or(l, ps().sigcolor);
    else
        *c = patcher_linecolour(l);
}

// Fills on and off lengths in turn; d needs room for 32. Phase 4 gives f = 0.25: a first dash of
// 2, thirty lengths of 4 and a last gap of 6. The sum is 128 at any non-zero phase, so a rising
// phase slides the dashes along the cord without changing their spacing.
int cord_probedashes(unsigned phase, double *d)
{
    if (phase == 0) {
        d[0] = d[1] = 4;
        return 2;
    }
    double f = double(phase % 16) / 16;
    // Multiples of 16 would give a first dash of no length; 0.01 makes it 0.08 instead.
    if (f == 0)
        f = 0.01;
    d[0] = 8 * f;
    for (int i = 1; i <= 30; i++)
        d[i] = 4;
    d[31] = 8 * (1 - f);
    return 32;
}

// ---- animations ----

extern "C" KIV_EXPORT void jpatchline_startanimation(void *x, double duration)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    void *animator = animator_of(l);
    if (!animator)
        return;
    // The animator is told to let go of the cord before the old record is freed, since it was
    // given that record as its argument.
    if (l->animation) {
        jpatcheranimator_cancel(animator, l);
        sysmem_freeptr(l->animation);
        l->animation = nullptr;
    }
    // Zeroed, so neither end moves and the cord is not freed at the end until the caller sets
    // those fields. Callers read l->animation afterwards to learn whether a record exists.
    auto *rec = static_cast<AnimationRecord *>(sysmem_newptrclear(sizeof(AnimationRecord)));
    if (!rec)
        return;
    rec->serial = object_serial(l);
    // Set before the animator learns of the record, because m_animate ignores a record that is not
    // the cord's current one.
    l->animation = rec;
    jpatcheranimator_add(animator, l, rec, duration);
}

extern "C" KIV_EXPORT void jpatchline_stopanimation(void *x)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    if (void *animator = animator_of(l))
        jpatcheranimator_cancel(animator, l);
    sysmem_freeptr(l->animation);
    l->animation = nullptr;
}

extern "C" KIV_EXPORT void jpatchline_retract(void *x, double duration)
{
    kiv_jpatchline *l = cord_cast(x);
    if (!l)
        return;
    jpatchline_startanimation(l, duration);
    auto *rec = static_cast<AnimationRecord *>(l->animation);
    if (!rec)
        return;
    // An attached source means the destination end is the loose one, and the reverse.
    const bool from_source = cord_box1(l) != nullptr;
    const kiv_uint32 n = l->points ? l->points->count : 0;
    kiv_cordpoint loose{};
    if (n > 0) {
        // The path point at the loose end becomes the start of the flight and is taken out of the
        // cord, so the path runs from the remaining points to the moving end.
        loose = l->points->pt[from_source ? n - 1 : 0];
        cord_removepoint(l, from_source ? kiv_atom_long(n - 1) : 0);
    } else if (from_source) {
        jpatchline_calcendpoint(l, &loose.x, &loose.y);
    } else {
        jpatchline_calcstartpoint(l, &loose.x, &loose.y);
    }
    rec->a.loosex = loose.x;
    rec->a.loosey = loose.y;
    if (from_source)
        rec->a.dstmoves = 1;
    else
        rec->a.srcmoves = 1;
    // The whole duration goes to the movement, with no part left for a wiggle. deletewhendone
    // makes the final m_animate call free the cord.
    rec->a.split = 1.0;
    rec->a.deletewhendone = 1;
    cord_changed(l);
}

void cord_startlanding(kiv_jpatchline *l, kiv_cordpoint loose, bool srcmoved, double duration)
{
    if (duration <= 0)
        return;
    kiv_cordpoint real{};
    // The moved end is already attached here, so this gives its true position. Without one there
    // is nothing to fly to and no animation starts.
    if ((srcmoved ? jpatchline_calcstartpoint(l, &real.x, &real.y) : jpatchline_calcendpoint(l, &real.x, &real.y)) !=
        0)
        return;
    jpatchline_startanimation(l, duration);
    auto *rec = static_cast<AnimationRecord *>(l->animation);
    if (!rec)
        return;
    rec->a.loosex = loose.x;
    rec->a.loosey = loose.y;
    (srcmoved ? rec->a.srcmoves : rec->a.dstmoves) = 1;
    // An end dropped 30 pixels from its pin travels for the first quarter of the time and wiggles
    // for the rest; within 10 pixels it skips the travel and wiggles from the start.
    rec->a.split = std::hypot(real.x - loose.x, real.y - loose.y) > 10 ? 0.25 : 0.0;
    cord_changed(l);
}

void cord_animation_free(kiv_jpatchline *l)
{
    if (!l->animation)
        return;
    // The animator is reached through the patcher, so it is only asked to cancel while the patcher
    // is not itself being freed. Otherwise just the record is released.
    if (kiv_patcher *p = patcher_cast(l->patcher); p && !p->freeing)
        jpatchline_stopanimation(l);
    else {
        sysmem_freeptr(l->animation);
        l->animation = nullptr;
    }
}

// ---- curved cords ----

extern "C" KIV_EXPORT void jpatchline_setcurved(kiv_atom_long v)
{
    const bool shift = (jkeyboard_getcurrentmodifiers() & 2) != 0;
    // In milliseconds: bending takes 1000 and straightening 500, while shift slows either to 2500.
    const double duration = shift ? 2500 : v ? 1000 : 500;
    CurvedAnimator *a = curved_animator();
    CordCurvedState &cs = cord_curved_state();
    // Set before the early returns below, so the setting takes effect even where no animation can
    // run.
    cs.curved = v != 0;
    if (kiv_eventcontext *c = eventcontext_get(); c && c->kind == 1)
        return;
    if (!a)
        return;
    // A change made during a running animation starts over: the old timer goes first, so two never
    // tick at once.
    drop_timer(a);
    a->maker = &kiv::boxes::animator_timer();
    a->timer = a->maker->make(a, curved_tick, nullptr);
    // Must be set before the timer is armed, since curved_tick gives up when start is not above 0.
    cs.start = now_ms();
    cs.duration = duration;
    cs.progress = 0;
    if (a->timer)
        a->maker->set(a->timer, 0);
}

extern "C" KIV_EXPORT kiv_atom_long jpatchline_getcurved(void)
{
    return cord_curved_state().curved ? 1 : 0;
}

void cord_paint_register(kiv_class *c)
{
    class_addmethod(c, kmeth(m_paint), "paint", KIV_A_CANT, 0);
    class_addmethod(c, kmeth(m_animate), "animate", KIV_A_CANT, 0);
    jpatchline_addpaintmethod(ps().signal, paint_audio, 3.0, 3.0);
    jpatchline_addpaintmethod(ps().matrix, paint_matrix, 3.0, 3.0);
    jpatchline_addpaintmethod(ps().texture, paint_texture, 3.0, 3.0);
    jpatchline_addpaintmethod(ps().multichannelsignal, paint_multichannel, 3.0, 3.0);
    // The animator class is made once however often this runs. If registering it fails the pointer
    // stays null, and jpatchline_setcurved then switches the cords without animating them.
    if (!g_animator_class) {
        kiv_class *k = class_new("jpatchlineanimator", nullptr, kmeth(curved_animator_free), sizeof(CurvedAnimator),
                                 nullptr, 0);
        if (k && class_register(gensym("nobox"), k) == 0)
            g_animator_class = k;
    }
    preferences_define("patchline_curved", "long", "Curved Patch Cords", "onoff", "Patching", 0,
                       reinterpret_cast<kiv_method>(curved_get), reinterpret_cast<kiv_method>(curved_set), 0);
}
