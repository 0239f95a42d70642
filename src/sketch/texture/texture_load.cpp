// Loading the texture from outside pictures: a 2-D image surface, and files
// read through the matrix wrapper's "importmovie" (still images) or, for
// ".exr" names, through the OpenEXR reader class when one is loaded.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include <cstring>

#include "gl_context.h"
#include "texture_parts.h"

namespace {

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

bool ends_in_exr(kiv_symbol *name)
{
    const size_t n = name && name->name ? std::strlen(name->name) : 0;
    return n >= 4 && std::strcmp(name->name + n - 4, ".exr") == 0;
}

// Once per process: an instance of "trq.openexr" made by name loads the
// reader's class; the flag is set only after one was made.
void trq_gl_texture_openexr_load()
{
    static bool loaded = false;
    if (loaded)
        return;
    void *instance = newinstance(sym("trq.openexr"), 0, nullptr);
    if (!instance)
        return;
    class_findbyname(sym("torrel"), sym("trq_openexr"));
    freeobject(instance);
    loaded = true;
}

trq_err fail(trq_gl_texture *x, void *wrapper, void *reader, const char *text)
{
    if (reader)
        trq_object_free(reader);
    if (wrapper)
        trq_object_free(wrapper);
    trq_gl_post_error(x, "%s", text);
    return TRQ_ERR_GENERIC;
}

// The OpenEXR reader fills the wrapper's matrix: 0, or 'EROR' (posted).
trq_err read_exr(trq_gl_texture *x, void *wrapper, kiv_atom_long ac, kiv_atom *av)
{
    trq_gl_texture_openexr_load();
    void *reader = trq_object_new_imp(sym("trq_openexr"), 0);
    if (!reader)
        return fail(x, wrapper, nullptr,
                    "trq.gl.texture: unable to load OpenEXR file. requires trq.openexr in search path");
    trq_attr_setlong(reader, sym("verbose"), 0);
    trq_object_method_typed(reader, sym("read"), ac, av, nullptr);
    void *inputs = trq_object_new_imp(sym("trq_linklist"), 0);
    void *outputs = trq_object_new_imp(sym("trq_linklist"), 0);
    if (!outputs) {
        if (inputs)
            trq_object_free(inputs);
        return fail(x, wrapper, reader, "trq.gl.texture: unable to load file: out of memory!");
    }
    linklist_append(static_cast<kiv_linklist *>(outputs), trq_object_method_imp(wrapper, sym("getmatrix"), 0));
    trq_object_method_imp(reader, sym("matrix_calc"), 2, inputs, outputs);
    for (void *list : {inputs, outputs})
        if (list)
            linklist_chuck(static_cast<kiv_linklist *>(list));
    trq_object_free(reader);
    return 0;
}

// The wrapper's "importmovie" with the arguments: its code (0 when read).
trq_err import(void *wrapper, kiv_atom_long ac, kiv_atom *av)
{
    kiv_atom rv;
    atom_setlong(&rv, 0);
    const kiv_err e = object_method_typed(wrapper, sym("importmovie"), ac, av, &rv);
    if (atom_gettype(&rv) == KIV_A_OBJ) {
        freeobject(atom_getobj(&rv));
        return e;
    }
    return e ? e : trq_err(atom_getlong(&rv));
}

} // namespace

trq_err trq_gl_texture_fromsurface(trq_gl_texture *x, kiv_jsurface *surface)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    if (!surface)
        return TRQ_ERR_GENERIC;
    // the surface's cells (alpha, red, green, blue) go in as any matrix does,
    // so they take the upload's plane order
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    info.flags = TRQ_MATRIX_FLAG_ENGINE;
    void *cells = trq_object_new_imp(sym("trq_matrix"), 1, &info);
    if (!cells)
        return fail(x, nullptr, nullptr, "trq.gl.texture: unable to create cache: out of memory!");
    trq_err e = trq_err(trq_object_method_imp(cells, sym("from_image_surface"), 1, surface));
    if (e == 0)
        e = trq_gl_texture_load_matrix(x, cells);
    trq_object_free(cells);
    x->data_pending = 1;
    return e;
}

trq_err trq_gl_texture_read(trq_gl_texture *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    void *wrapper = trq_object_new_imp(sym("trq_matrix_wrapper"), 0);
    if (!wrapper)
        return fail(x, nullptr, nullptr, "trq.gl.texture: unable to load file: out of memory!");
    kiv_symbol *name = ac >= 1 && av ? atom_getsym(av) : nullptr;
    if (ends_in_exr(name)) {
        if (trq_err e = read_exr(x, wrapper, ac, av))
            return e;
    } else if (trq_err e = import(wrapper, ac, av)) {
        // nothing was read: the texture keeps its picture
        trq_object_free(wrapper);
        return e;
    }
    kiv_atom a;
    atom_setsym(&a, trq_attr_getsym(wrapper, sym("name")));
    trq_gl_texture_trq_matrix(x, sym("trq_matrix"), 1, &a);
    trq_object_free(wrapper);
    if (ac >= 1 && av)
        x->file = name;
    return 0;
}

trq_err trq_gl_texture_read_typed(trq_gl_texture *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av, kiv_atom *rv)
{
    if (!x)
        return TRQ_ERR_INVALID_PTR;
    kiv_atom args[2];
    kiv_atom_long n = ac < 2 ? ac : 2;
    if (n < 1 || !av) {
        atom_setsym(args, sym(""));
        n = 1;
    } else {
        std::memcpy(args, av, sizeof(kiv_atom) * size_t(n));
    }
    const trq_err e = trq_gl_texture_read(x, s, n, args);
    if (rv) {
        kiv_atom answer[2];
        answer[0] = args[0];
        atom_setlong(answer + 1, e == 0 ? 1 : 0);
        atom_setobj(rv, atomarray_new(2, answer));
    }
    return e;
}
