// Draw-time capture: the drawing information of an object, beginning and
// ending capture into named textures or the object's capture list, binding
// and unbinding textures by name, and reading a texture's facts.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cstring>

#include "fbo.h"
#include "gl_context.h"
#include "gl_symbols.h"
#include "gl_view.h"
#include "ob3d.h"
#include "texture_facts.h"

namespace {

bool names_nothing(kiv_symbol *name)
{
    return !name || name == gensym("nothing") || name == trq_gl_syms().none || name->name[0] == 0;
}

// The registered texture of that name, or null.
void *find_texture(kiv_symbol *name, bool cubemaps)
{
    // Returns null also when the name belongs to an object of another class. Cube maps are
    // accepted for bind and unbind only; the capture calls pass false.
    if (names_nothing(name))
        return nullptr;
    void *o = trq_object_findregistered(name);
    if (!o)
        return nullptr;
    kiv_symbol *c = trq_object_classname(o);
    const trq_gl_symbols &s = trq_gl_syms();
    return c == s.trq_gl_texture_sketch || (cubemaps && c == s.trq_gl_cubemap) ? o : nullptr;
}

void *owner_of(trq_gl_drawinfo *info)
{
    return info && info->ob3d ? info->ob3d->owner : nullptr;
}

// The single form: the named texture begins or ends its capture.
trq_err capture_one(trq_gl_drawinfo *info, kiv_symbol *name, kiv_symbol *selector, const char *label)
{
    // A name that finds no texture sends nothing, yet the GL error state is still reported under
    // the label.
    if (void *tex = find_texture(name, false))
        trq_object_method_imp(tex, selector, 0);
    return trq_gl_report_error_for(owner_of(info), label);
}

// The entries of the capture list a count may reach.
kiv_int32 list_reach(const trq_ob3d *o, kiv_int32 count)
{
    // Both limits hold at once: the object's own list, bounded by its array, and the number of
    // targets a framebuffer may have. A count of 3 on a list of 2 gives 2, and a negative count
    // gives 0.
    const kiv_int32 length = std::clamp<kiv_int32>(o->capture_count, 0, TRQ_OB3D_MAX_TEXTURES);
    return std::clamp<kiv_int32>(std::min(count, length), 0, TRQ_GL_FBO_MAX_TARGETS);
}

kiv_symbol *texture_context(void *texture)
{
    // A texture with its own ob3d part names its context there; otherwise the drawto attribute is
    // asked.
    if (trq_ob3d *t = ob3d_get(texture))
        return t->drawto;
    return trq_attr_getsym(texture, trq_gl_syms().drawto);
}

// The texture bind and unbind have in common: the texture, when the object
// may use it now.
void *usable_texture(trq_ob3d *o, kiv_symbol *name)
{
    void *tex = find_texture(name, true);
    if (!tex || !o)
        return nullptr;
    // A texture that is capturing is accepted without the context test below. Any other must
    // belong to a context that shares with the object's.
    if (trq_attr_getlong(tex, trq_gl_syms().capturing) != 0)
        return tex;
    return trq_gl_contexts_share(texture_context(tex), o->drawto) ? tex : nullptr;
}

void send_unit(void *texture, kiv_symbol *selector, kiv_int32 unit)
{
    kiv_atom a;
    // The unit travels as an atom because the selector is called through the typed method
    // interface.
    trq_atom_setlong(&a, unit);
    trq_object_method_typed(texture, selector, 1, &a, nullptr);
}

} // namespace

bool trq_gl_texture_facts_of(void *texture, trq_gl_texture_facts *facts)
{
    if (!facts)
        return false;
    // Cleared before anything can fail, so with a valid facts pointer a false result leaves all
    // fields zero instead of stale.
    std::memset(facts, 0, sizeof *facts);
    static kiv_symbol *const ask = gensym("get_texture_facts");
    // The method is looked up first, so objects that do not answer it are turned away rather than
    // called.
    if (!texture || !trq_object_getmethod(texture, ask))
        return false;
    trq_object_method_imp(texture, ask, 1, facts);
    return true;
}

trq_err trq_gl_drawinfo_setup(void *object, trq_gl_drawinfo *drawinfo)
{
    if (!drawinfo) {
        trq_gl_post_error(object, "trq_gl_drawinfo_setup: invalid drawinfo pointer");
        return TRQ_ERR_INVALID_PTR;
    }
    // The fields are filled in order and a failure stops there: without an ob3d the context is
    // already written, so callers must go by the returned error.
    drawinfo->context = glcontext_getcurrent();
    if (!drawinfo->context) {
        trq_gl_post_error(object, "trq_gl_drawinfo_setup: no context");
        return TRQ_ERR_GENERIC;
    }
    drawinfo->ob3d = ob3d_get(object);
    if (!drawinfo->ob3d) {
        trq_gl_post_error(object, "trq_gl_drawinfo_setup: no ob3d");
        return TRQ_ERR_GENERIC;
    }
    return 0;
}

trq_err trq_gl_begin_capture(trq_gl_drawinfo *drawinfo, kiv_symbol *name, kiv_int32 count)
{
    const trq_gl_symbols &s = trq_gl_syms();
    // A given name takes precedence, and count and the capture list are then ignored.
    if (name)
        return capture_one(drawinfo, name, s.begin_capture, "trq_gl_begin_capture");
    if (!drawinfo || !drawinfo->ob3d)
        return TRQ_ERR_INVALID_PTR;
    trq_ob3d *o = drawinfo->ob3d;
    // A single target goes through the same path as a named texture, with the first list entry as
    // the name.
    if (count == 1)
        return capture_one(drawinfo, o->capture_count > 0 ? o->capture[0] : nullptr, s.begin_capture,
                           "trq_gl_begin_capture");
    const kiv_int32 n = list_reach(o, count);
    if (n < 1)
        return trq_gl_report_error_for(o->owner, "trq_gl_begin_capture");
    // Cleared so that an entry without a valid texture stays an empty atom in its own place and
    // the later ones keep their index.
    auto *atoms = static_cast<kiv_atom *>(sysmem_newptrclear(sizeof(kiv_atom) * n));
    if (!atoms)
        return TRQ_ERR_OUT_OF_MEMORY;
    void *lead = nullptr;
    for (kiv_int32 i = 0; i < n; i++) {
        void *found = names_nothing(o->capture[i]) ? nullptr : trq_object_findregistered(o->capture[i]);
        if (i == 0)
            lead = found;
        if (found && trq_object_classname(found) == s.trq_gl_texture_sketch)
            trq_atom_setobj(atoms + i, found);
        else
            trq_gl_post_error(o->owner, "trq_gl_begincapture: invalid texture");
    }
    // Only the first entry gets the message; it receives the others as a count and an atom array.
    // With three entries it is sent 2 and the atoms of entries 1 and 2. If the first name finds no
    // object, no capture begins.
    if (lead)
        trq_object_method_imp(lead, s.begin_capture, 2, reinterpret_cast<void *>(kiv_ptr_int(n - 1)), atoms + 1);
    const trq_err r = trq_gl_report_error_for(o->owner, "trq_gl_begin_capture");
    // The atoms live only for the call above, so the receiver has to copy whatever it wants to
    // keep.
    sysmem_freeptr(atoms);
    return r;
}

trq_err trq_gl_end_capture(trq_gl_drawinfo *drawinfo, kiv_symbol *name, kiv_int32 count)
{
    const trq_gl_symbols &s = trq_gl_syms();
    if (name)
        return capture_one(drawinfo, name, s.end_capture, "trq_gl_end_capture");
    if (!drawinfo || !drawinfo->ob3d)
        return TRQ_ERR_INVALID_PTR;
    trq_ob3d *o = drawinfo->ob3d;
    trq_err r = 0;
    const kiv_int32 n = list_reach(o, count);
    // Unlike the start, which addresses the first texture alone, every reachable entry gets its
    // own end message. An error does not stop the loop, so later textures still end their capture;
    // the first error is the one returned.
    for (kiv_int32 i = 0; i < n; i++)
        if (trq_err e = capture_one(drawinfo, o->capture[i], s.end_capture, "trq_gl_end_capture"); e && !r)
            r = e;
    return r;
}

trq_err trq_gl_bind_texture(trq_ob3d *ob3d, kiv_symbol *name, kiv_int32 unit)
{
    const trq_gl_symbols &s = trq_gl_syms();
    if (void *tex = find_texture(name, true); tex && ob3d) {
        // The texture is told whether a shader is in play before it is bound, and this is set even
        // if the context test then prevents the bind.
        const bool bound = (ob3d->flags & 0x8000) || (ob3d->shader && ob3d->shader != gensym("nothing"));
        trq_attr_setlong(tex, s.shader_bound, bound ? 1 : 0);
        if (void *use = usable_texture(ob3d, name))
            send_unit(use, s.bind, unit);
    }
    // Reached on every path, so a missing texture still reports pending GL errors, with no owner
    // when ob3d is null.
    return trq_gl_report_error_for(ob3d ? ob3d->owner : nullptr, "trq_gl_bind_texture");
}

trq_err trq_gl_unbind_texture(trq_ob3d *ob3d, kiv_symbol *name, kiv_int32 unit)
{
    // Applies the same test as binding, including the null check on ob3d, but leaves the GL error
    // state unread.
    if (void *use = usable_texture(ob3d, name))
        send_unit(use, trq_gl_syms().unbind, unit);
    return 0;
}
