// The render object's record and life: creation, the binding symbol, the
// drawto and high_res setters, the implicit destination, the context for the
// destination, release, notifications, and the class.
#include "render.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_attr.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include <cstddef>

#include "gl_context.h"
#include "gl_view.h"
#include "render_parts.h"

namespace trq_render {

// Binds a render object to a named destination and keeps that binding consistent until the object
// is freed. A drawto name leads two ways: trq_gl_render_uniquename turns it into a binding symbol
// that carries a scenegraph, and trq_gl_render_make_context turns it into a context view. Messages
// from that view arrive in trq_gl_render_notify, which reshapes, forwards mouse events or tears
// the binding down. trq_gl_render_finish undoes the context step and has to run while the old name
// is still stored. trq_gl_render_init must have found or registered the class before an object can
// be allocated.
const Syms &S()
{
    // A function-local static is initialised once, on the first call, and C++ guards that against
    // concurrent callers. Symbols are compared by address throughout, which relies on gensym
    // giving one pointer per name.
    static const Syms s = [] {
        Syms r{};
// The macro uses each listed name as both field and string, so drawto becomes r.drawto =
// gensym("drawto"). A name added to TRQ_RENDER_SYMBOLS gets its field and its value together.
#define M(n) r.n = gensym(#n);
        TRQ_RENDER_SYMBOLS(M)
#undef M
        r.tri_grid = gensym("tri_grid");
        // Filled by hand because this string holds characters that cannot be part of a field name.
        r.t_sketch = gensym("###_t_sketch_###");
        r.atomarray_class = gensym("atomarray");
        return r;
    }();
    return s;
}

// Widens an integer to pointer size for the untyped method calls, whose arguments are passed as
// pointer-size words; a plain int literal could be read back at the wrong width.
void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// The cast compiles only while trq_err is an integer type at least as wide as a pointer.
trq_err answer(void *r)
{
    return reinterpret_cast<trq_err>(r);
}

} // namespace trq_render

using namespace trq_render;

namespace {

// Stays null until trq_gl_render_init finds or registers the class; trq_gl_render_new returns null
// as long as it is.
kiv_class *g_class = nullptr;

// Null, the symbol "nothing" and an empty name all count as having no destination. The null test
// comes first because the later ones read through s.
bool is_nothing(kiv_symbol *s)
{
    return !s || s == S().nothing || !s->name || !*s->name;
}

// The render's own view of what its binding is: the 3-D record's drawto and
// context identity follow it (the render never joins a client list).
void mirror_binding(trq_gl_render *x)
{
    if (trq_ob3d *o = x->ob3d) {
        o->drawto = x->drawto;
        // The render marks an unbound state with the symbol "nothing", but the 3-D record gets
        // null, so both unbound forms become one there.
        o->bindsym = is_nothing(x->bindsym) ? nullptr : x->bindsym;
    }
}

// Callers read this before they drop the view and hand it to unbind; without a 3-D record the
// answer is 0, meaning an explicit name.
kiv_int32 implicit_of(trq_gl_render *x)
{
    return x->ob3d ? x->ob3d->implicit_context : 0;
}

// Forgets the view, and an implicitly found name with it.
void unbind(trq_gl_render *x, kiv_int32 implicit)
{
    x->view = nullptr;
    x->dest_matrix = nullptr;
    // A name that was set explicitly survives the loss of its view, so trq_gl_render_make_context
    // can look it up again later.
    if (implicit) {
        x->drawto = S().nothing;
        mirror_binding(x);
    }
}

// Without a binding nothing is sent. With one, trq_gl_render_getscenegraph may first ask for a
// scenegraph if the symbol carries none yet.
void send_scenegraph(trq_gl_render *x, kiv_symbol *msg, long argc = 0, void *a = nullptr)
{
    if (trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(x))
        trq_object_method_imp(sg, msg, argc, a);
}

} // namespace

// The first atom names the destination and the second is the deferred flag. With the atoms "win 1"
// the object comes back with drawto set to win but with bindsym still null.
void *trq_gl_render_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *dest = ac > 0 && av ? trq_atom_getsym(av) : S().nothing;
    if (is_nothing(dest))
        dest = S().nothing;
    const kiv_atom_long deferred = ac > 1 && av ? trq_atom_getlong(av + 1) : 0;
    trq_gl_render_init();
    auto *x = static_cast<trq_gl_render *>(g_class ? trq_object_alloc(g_class) : nullptr);
    if (!x)
        return nullptr;
    x->drawto = dest;
    x->uicache = 1;
    x->report = 1;
    // Has its value before ob3d_new is given the object, because the drawto setter reads it to
    // decide whether implicit_context may be written.
    x->explicit_drawto = 1;
    x->bindsym = nullptr;
    x->shared_context = S().nothing;
    ob3d_new(x, dest);
    const float erase[4] = {0.2f, 0.2f, 0.2f, 1.0f};
    for (int i = 0; i < 4; i++)
        x->erase_color[i] = erase[i];
    x->report = 1;
    x->view = nullptr;
    x->dest_matrix = nullptr;
    x->bindsym = nullptr;
    x->shared_context = S().nothing;
    x->busy = 0;
    x->verbose = 1;
    x->point_atten[0] = 1.0f;
    x->point_atten[1] = 0.0f;
    x->point_atten[2] = 0.1f;
    x->point_fade = 60.0f;
    x->primitive = S().tri_grid;
    x->geom_rows = 0;
    x->explicit_drawto = 1;
    // The name is read back through the attribute, so whatever drawto holds after ob3d_new wins
    // over the argument. An empty answer is stored as "nothing".
    kiv_symbol *back = trq_attr_getsym(x, S().drawto);
    x->drawto = is_nothing(back) ? S().nothing : back;
    x->high_res = 0;
    x->in_setup = x->first_frame = x->rebuild = 0;
    x->is_sketch = 0;
    x->hide_implicit = 0;
    x->worldnode = nullptr;
    // Remembered so that trq_gl_render_make_context can tell this patcher from another object that
    // later occupies the same address.
    x->patcher_serial = x->ob3d && x->ob3d->patcher ? object_serial(x->ob3d->patcher) : 0;
    mirror_binding(x);
    // A deferred object is left unbound on purpose; trq_gl_render_make, or setting drawto,
    // completes it.
    if (deferred)
        return x;
    trq_gl_render_uniquename(x);
    return x;
}

void trq_gl_render_free(trq_gl_render *x)
{
    if (!x)
        return;
    // Runs before ob3d_free because it still reads the implicit flag from the 3-D record and sends
    // close through the binding.
    trq_gl_render_finish(x);
    // the render never joined a client list: nothing to leave
    if (x->ob3d)
        x->ob3d->bindsym = nullptr;
    ob3d_free(x);
}

// The scenegraph is asked for by drawto but read from bindsym, so the two have to belong together,
// as trq_gl_render_uniquename leaves them. The result is null for an unbound render and can be
// null if no scenegraph was put on the symbol.
trq_gl_scenegraph *trq_gl_render_getscenegraph(trq_gl_render *x)
{
    if (!x || is_nothing(x->bindsym))
        return nullptr;
    if (!x->bindsym->thing)
        trq_gl_scenegraph_get(x->drawto);
    return reinterpret_cast<trq_gl_scenegraph *>(x->bindsym->thing);
}

trq_err trq_gl_render_make(trq_gl_render *x)
{
    trq_gl_render_uniquename(x);
    return 0;
}

// Derives bindsym from drawto and must run after each change of drawto. An empty destination gives
// the symbol "nothing" and asks for no scenegraph; a real one is mirrored into the 3-D record
// before its scenegraph is requested.
void trq_gl_render_uniquename(trq_gl_render *x)
{
    if (!x)
        return;
    if (is_nothing(x->drawto)) {
        x->bindsym = S().nothing;
        mirror_binding(x);
        return;
    }
    // the full name: a long one gets a scenegraph of its own
    x->bindsym = trq_gl_scenegraph_bindsym(x->drawto);
    mirror_binding(x);
    trq_gl_scenegraph_get(x->drawto);
}

kiv_err trq_gl_render_drawto(trq_gl_render *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *name = ac > 0 && av ? trq_atom_getsym(av) : S().nothing;
    if (is_nothing(name))
        name = S().nothing;
    x->busy |= TRQ_GL_RENDER_BUSY_DRAWTO;
    // The old name is still in drawto here, and finish needs it to close the old scenegraph and
    // detach from the right registration. Storing the new name first would detach from the wrong
    // one.
    trq_gl_render_finish(x);
    x->drawto = name;
    trq_gl_render_uniquename(x);
    // Re-arms the message about a destination without a context, which is posted once per setting
    // of drawto.
    x->report = 1;
    // A named destination clears the implicit flag and an empty one sets it. While
    // trq_gl_render_find_implicit is the caller, explicit_drawto is 0 and the flag keeps the 1
    // given there.
    if (x->explicit_drawto && x->ob3d)
        x->ob3d->implicit_context = name == S().nothing ? 1 : 0;
    x->busy &= ~TRQ_GL_RENDER_BUSY_DRAWTO;
    return 0;
}

kiv_err trq_gl_render_high_res(trq_gl_render *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    if (ac < 1 || !av)
        return 0;
    const kiv_atom_long v = trq_atom_getlong(av);
    // An equal value returns before the view's attribute is set again.
    if (v == x->high_res)
        return 0;
    x->high_res = v;
    if (x->view)
        trq_attr_setlong(x->view, S().allow_hi_res, v);
    return 0;
}

void trq_gl_render_find_implicit(trq_gl_render *x)
{
    kiv_symbol *name = ob3d_find_window_name(x);
    // Set even when no window name is found, so the render stays marked as one whose destination
    // is implicit.
    if (x->ob3d)
        x->ob3d->implicit_context = 1;
    if (is_nothing(name))
        return;
    // Lowered only around the attribute call, so the setter does not take the found name for an
    // explicit one and reset implicit_context to 0.
    x->explicit_drawto = 0;
    kiv_atom a;
    trq_atom_setsym(&a, name);
    object_attr_setvalueof(x, S().drawto, 1, &a);
    x->explicit_drawto = 1;
    if (trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(x))
        trq_object_method_imp(sg, S().prepare, 2, x, name);
}

// Looks up what is registered under drawto. A context view is used directly, a matrix gets a view
// made for it, and anything else is an error. The render attaches itself to the name only on
// success.
trq_err trq_gl_render_make_context(trq_gl_render *x)
{
    void *found = trq_object_findregistered(x->drawto);
    if (!found) {
        void *patcher = x->ob3d ? x->ob3d->patcher : nullptr;
        // the patcher may be gone (and its place taken): ask only the same one
        if (!patcher || !object_islive(patcher, x->patcher_serial))
            return TRQ_ERR_GENERIC;
        char freeing = 0;
        object_method(patcher, S().getfreed, &freeing);
        // No message is posted while the patcher reports that it is being freed, and clearing
        // report keeps repeated attempts from posting it again.
        if (x->report && !freeing) {
            object_post(nullptr, "trq.gl.render: couldn't get context for destination %s!", x->drawto->name);
            x->report = 0;
        }
        return TRQ_ERR_GENERIC;
    }
    kiv_symbol *cls = trq_object_classname(found);
    // a matrix wrapper stands for the matrix it holds
    if (cls == S().trq_matrix_wrapper)
        if (void *held = trq_object_method_imp(found, S().getmatrix, 0)) {
            // The class is read again from the held object so that the tests below see the matrix.
            // A wrapper that answers null keeps its own class and ends in the error branch.
            found = held;
            cls = trq_object_classname(found);
        }
    if (cls == S().trq_gl_context_view_sketch) {
        x->view = found;
    } else if (cls == S().trq_matrix) {
        // A non-null dest_matrix also records that the view was made here, which is how
        // trq_gl_render_finish knows that it has to free it.
        x->dest_matrix = found;
        x->view = trq_object_new_imp(S().trq_gl_context_view_sketch, 0);
        if (!x->view) {
            x->dest_matrix = nullptr;
            return TRQ_ERR_GENERIC;
        }
        trq_object_method_imp(x->view, S().attach, 1, found);
        trq_matrix_info info{};
        trq_object_method_imp(found, S().getinfo, 1, &info);
        // The frame starts at 0 0 and spans the matrix: 320 by 240 cells give 0 0 320 240. A
        // matrix with one dimension of 320 gets the height 1.
        trq_object_method_imp(x->view, S().set_frame, 4, word(0), word(0), word(info.dim[0]),
                              word(info.dimcount > 1 ? info.dim[1] : 1));
    } else {
        object_error(nullptr, "trq.gl.render: %s is not a valid context, it is a %s", x->drawto->name,
                     cls ? cls->name : "");
        x->view = nullptr;
        return TRQ_ERR_GENERIC;
    }
    // Must be matched by a detach with the same name and object; finish and the willfree branch of
    // notify do that.
    trq_object_attach(x->drawto, x);
    return 0;
}

// Does nothing without a view, and clears the view at the end, so a second call has no effect.
void trq_gl_render_finish(trq_gl_render *x)
{
    if (!x || !x->view)
        return;
    const kiv_int32 implicit = implicit_of(x);
    send_scenegraph(x, S().close);
    trq_object_detach(x->drawto, x);
    // Only a view made for a matrix is freed. A view that was found by name is merely forgotten.
    if (x->dest_matrix && x->view) {
        trq_gl_render_tell_offscreen(x);
        // its offscreen texture asks for the context while the view goes:
        // the view's own context is current then
        void *view = x->view;
        const char was = x->in_setup;
        // Keeps notify from reshaping through a view that is being freed. The earlier value is put
        // back because finish can be called with the flag already set.
        x->in_setup = 1;
        trq_object_free(view);
        x->in_setup = was;
    }
    unbind(x, implicit);
    trq_gl_report_error_for(x, "finish");
}

void trq_gl_render_tell_offscreen(trq_gl_render *x)
{
    if (!x->dest_matrix || !x->view)
        return;
    // The offscreen texture is given this render while the view can still be asked for it; a view
    // without such a texture is skipped.
    if (void *tex = trq_object_method_imp(x->view, S().getoffscreentex, 0))
        trq_object_method_imp(tex, S().render_ptr, 1, x);
}

void *trq_gl_render_notify(trq_gl_render *x, kiv_symbol *sender_name, kiv_symbol *message, void *sender, void *)
{
    // The matrix is not the view, so its message only leaves a flag and the next test then
    // returns.
    if (sender && sender == x->dest_matrix && message == S().rebuilding)
        x->rebuild = 1;
    // From here on only the current view counts; a late message from a view already replaced is
    // ignored.
    if (!sender || sender != x->view)
        return nullptr;
    if (message == S().willfree) {
        if (sender_name == x->drawto) {
            const kiv_int32 implicit = implicit_of(x);
            // The view is going away by its own doing, so it is only detached and forgotten, with
            // no close sent and nothing freed.
            trq_object_detach(x->drawto, x);
            unbind(x, implicit);
        }
    } else if (message == S().dest_closing) {
        if (x->view) {
            // Has to be sent before finish, which closes the scenegraph and may drop the name.
            if (trq_attr_getlong(sender, S().freeing))
                send_scenegraph(x, S().release_implicit);
            trq_gl_render_finish(x);
        }
    } else if (message == S().reshape) {
        // During setup the reshape is left out, which prevents re-entering it from a size change
        // that setup itself causes.
        if (x->view && !x->in_setup) {
            x->first_frame = 1;
            trq_gl_render_reshape(x);
        }
    } else if (message == S().clearbuffers) {
        // Unlike the reshape branch, this notes the first frame even during setup and holds back
        // only the reshape.
        x->first_frame = 1;
        if (x->view && !x->in_setup)
            trq_gl_render_reshape(x);
    } else if (message == S().mouseout || message == S().mouseidleout) {
        // Stays null if the view fills in nothing, so it is tested before use. The atoms of the
        // view's mouse event are then passed on to the scenegraph's do_ui.
        glview_eventinfo *info = nullptr;
        trq_object_method_imp(sender, S().get_mouse_info, 1, &info);
        if (info && (info->event == S().mouse || info->event == S().mouseidle))
            if (trq_gl_scenegraph *sg = trq_gl_render_getscenegraph(x))
                trq_object_method_imp(sg, S().do_ui, 2, info->atoms, word(info->count));
    }
    return nullptr;
}

namespace {

// Erases the signature for the class table, so each registered function must match the way its
// message is called.
kiv_method meth(auto f)
{
    return reinterpret_cast<kiv_method>(f);
}

void *m_getcontextview(trq_gl_render *x)
{
    return x->view;
}

void *m_setworldnode(trq_gl_render *x, void *node)
{
    x->worldnode = node;
    return nullptr;
}

void *m_getworldnode(trq_gl_render *x)
{
    return x->worldnode;
}

void *m_getoffscreentex(trq_gl_render *x)
{
    return x->view ? trq_object_method_imp(x->view, S().getoffscreentex, 0) : nullptr;
}

void *m_setoffscreentex(trq_gl_render *x, void *tex)
{
    // Without a view the texture is dropped, not kept for a later view.
    if (x->view)
        trq_object_method_imp(x->view, S().setoffscreentex, 1, tex);
    return nullptr;
}

void *m_updateclients(trq_gl_render *x, kiv_symbol *, kiv_atom_long, kiv_atom *)
{
    send_scenegraph(x, S().update, 1, x);
    return nullptr;
}

void *m_register(trq_gl_render *x, kiv_symbol *name)
{
    return reinterpret_cast<void *>(trq_object_register(x, name));
}

void *m_free(trq_gl_render *x)
{
    trq_gl_render_free(x);
    return nullptr;
}

constexpr kiv_atom_long kUser = 0x08040000;

// The getter is always null, so reads come straight from the field at the offset. Type and offset
// are passed as untyped words, and the caller must make them agree.
void *attr(const char *name, const char *type, kiv_atom_long flags, kiv_method set, size_t offset)
{
    return trq_object_new_imp(gensym("trq_attr_offset"), 6, name, gensym(type), word(flags), nullptr, set,
                              word(kiv_atom_long(offset)));
}

void *array_attr(const char *name, kiv_atom_long count, size_t offset)
{
    return trq_object_new_imp(gensym("trq_attr_offset_array"), 8, name, gensym("float32"), word(count),
                              word(kUser), nullptr, nullptr, word(0), word(kiv_atom_long(offset)));
}

void add(kiv_class *c, void *a, const char *name, const char *label, const char *style, bool basic,
         bool undocumented = false)
{
    // An attribute that was not made or not accepted gets no label or style, since those are
    // looked up by its name on the class.
    if (!a || trq_class_addattr(c, a) != 0)
        return;
    kiv_symbol *symtype = gensym("symbol");
    if (style)
        class_attr_addattr_format(c, name, "style", symtype, 0, "s", gensym(style));
    if (basic)
        class_attr_addattr_parse(c, name, "basic", gensym("long"), 0, "1");
    if (undocumented)
        class_attr_addattr_parse(c, name, "undocumented", gensym("long"), 0, "1");
    // The label text is parsed, so a label with a space carries its own quotes: "\"Geom Rows\""
    // stays one symbol.
    if (label)
        class_attr_addattr_parse(c, name, "label", symtype, 0, label);
}

} // namespace

trq_err trq_gl_render_init()
{
    if (g_class)
        return 0;
    // A class already registered under this name is adopted, not registered a second time.
    if ((g_class = trq_class_findbyname(gensym("trq_gl_render_sketch"))))
        return 0;
    kiv_class *c = trq_class_new("trq_gl_render_sketch", meth(&trq_gl_render_new), meth(&m_free),
                                 sizeof(trq_gl_render), KIV_A_GIMME, 0);
    if (!c)
        return TRQ_ERR_GENERIC;
    // the render's own drawto and layerless set: the 3-D record adds only
    // what the class does not already have
    add(c, attr("drawto", "symbol", kUser, meth(&trq_gl_render_drawto), offsetof(trq_gl_render, drawto)), "drawto",
        "Drawto", nullptr, true);
    add(c, attr("geom_rows", "long", kUser, nullptr, offsetof(trq_gl_render, geom_rows)), "geom_rows",
        "\"Geom Rows\"", nullptr, false);
    add(c, attr("verbose", "long", kUser, nullptr, offsetof(trq_gl_render, verbose)), "verbose", "Verbose", nullptr,
        false);
    add(c, array_attr("erase_color", 4, offsetof(trq_gl_render, erase_color)), "erase_color", "\"Erase Color\"",
        "rgba", true);
    add(c, attr("primitive", "symbol", kUser, nullptr, offsetof(trq_gl_render, primitive)), "primitive",
        "Primitive", nullptr, false);
    add(c, array_attr("point_atten", 3, offsetof(trq_gl_render, point_atten)), "point_atten", "\"Point Atten\"",
        nullptr, false);
    add(c, attr("point_fade", "float32", kUser, nullptr, offsetof(trq_gl_render, point_fade)), "point_fade",
        "\"Point Fade\"", nullptr, false);
    add(c, attr("uicache", "long", 0x08040302, nullptr, offsetof(trq_gl_render, uicache)), "uicache",
        "\"UI Cache\"", nullptr, false);
    add(c, attr("high_res", "long", kUser, meth(&trq_gl_render_high_res), offsetof(trq_gl_render, high_res)),
        "high_res", "\"High Res\"", "onoff", false);
    add(c, attr("is_sketch", "long", 0x300, nullptr, offsetof(trq_gl_render, is_sketch)), "is_sketch", nullptr,
        nullptr, false);
    add(c, attr("hide_implicit", "long", kUser, nullptr, offsetof(trq_gl_render, hide_implicit)), "hide_implicit",
        nullptr, nullptr, false, true);
    ob3d_setup(c, offsetof(trq_gl_render, ob3d), 0x83808);

    struct Method {
        kiv_method m;
        const char *name;
        kiv_atom_long code;
    };
    const Method methods[] = {
        {meth(&trq_gl_render_setup), "setup", KIV_A_CANT},
        {meth(&m_getcontextview), "getcontextview", KIV_A_CANT},
        {meth(&m_setworldnode), "setworldnode", KIV_A_CANT},
        {meth(&m_getworldnode), "getworldnode", KIV_A_CANT},
        {meth(&trq_gl_render_erase), "erase", KIV_A_DEFER_LOW},
        {meth(&trq_gl_render_drawclients), "drawclients", KIV_A_DEFER_LOW},
        {meth(&trq_gl_render_drawswap), "drawswap", KIV_A_DEFER_LOW},
        {meth(&trq_gl_render_swap), "swap", KIV_A_DEFER_LOW},
        {meth(&trq_gl_render_sketchswap), "sketchswap", KIV_A_CANT},
        {meth(&m_getoffscreentex), "getoffscreentex", KIV_A_CANT},
        {meth(&m_setoffscreentex), "setoffscreentex", KIV_A_CANT},
        {meth(&m_updateclients), "updateclients", KIV_A_DEFER_LOW},
        {meth(&trq_gl_render_worldtoscreen), "worldtoscreen", KIV_A_CANT},
        {meth(&trq_gl_render_screentoworld), "screentoworld", KIV_A_CANT},
        {meth(&trq_gl_render_notify), "notify", KIV_A_CANT},
        {meth(&m_register), "register", KIV_A_CANT},
        {meth(&trq_gl_render_make), "make", KIV_A_CANT},
    };
    for (const Method &m : methods) {
        trq_class_addmethod(c, m.m, m.name, m.code, 0);
        // The two coordinate conversions also get a typed wrapper, which lets them hand a result
        // back through an atom.
        if (m.m == meth(&trq_gl_render_worldtoscreen) || m.m == meth(&trq_gl_render_screentoworld))
            trq_class_addtypedwrapper(c, m.m, m.name, KIV_A_GIMMEBACK, 0);
    }
    if (trq_class_register(c) != 0)
        return TRQ_ERR_GENERIC;
    // Set only after registration succeeds; after a failure it stays null and the next call tries
    // again.
    g_class = c;
    S();
    return 0;
}
