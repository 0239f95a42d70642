// A 3-D object's geometry chunks: drawn through the render, or given out as
// matrices (notified, and sent out of the outlet), in mode 2 as a copy moved
// by the object's world transform.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_symbol.h>

#include <cstring>
#include <vector>

#include "gl_context.h"
#include "gl_symbols.h"
#include "ob3d_parts.h"

namespace {

using namespace ob3d;

// Chunks linked after one another, each once, at most this many.
constexpr int kMaxChunks = 4096;

std::vector<trq_glchunk *> chain(trq_glchunk *first)
{
    std::vector<trq_glchunk *> out;
    for (trq_glchunk *c = first; c && int(out.size()) < kMaxChunks; c = c->next) {
        bool seen = false;
        for (trq_glchunk *k : out)
            seen = seen || k == c;
        if (seen)
            break;
        out.push_back(c);
    }
    return out;
}

// The name a matrix of the chunk goes by, registered under a unique one the
// first time.
kiv_symbol *matrix_name(void *matrix, kiv_symbol *&name)
{
    if (!name || !trq_object_findregistered(name)) {
        kiv_symbol *n = trq_symbol_unique();
        if (trq_object_register(matrix, n) == 0)
            name = n;
    }
    return name;
}

// The chunk's message atoms: vertex matrix, index matrix, primitive, and the
// words of the flags that are set.
std::vector<kiv_atom> chunk_atoms(trq_glchunk *c)
{
    std::vector<kiv_atom> atoms;
    kiv_atom a;
    if (c->m_vertex) {
        atom_setsym(&a, matrix_name(c->m_vertex, c->m_vertex_name));
        atoms.push_back(a);
    }
    if (c->m_index) {
        atom_setsym(&a, matrix_name(c->m_index, c->m_index_name));
        atoms.push_back(a);
    }
    atom_setsym(&a, c->prim ? c->prim : S().nothing);
    atoms.push_back(a);
    const trq_gl_symbols &g = trq_gl_syms();
    kiv_symbol *const words[4] = {g.ignore_textures, g.ignore_normals, g.ignore_colors, g.ignore_edges};
    for (int i = 0; i < 4; i++)
        if (c->m_flags & (1 << i)) {
            atom_setsym(&a, words[i] ? words[i] : S().nothing);
            atoms.push_back(a);
        }
    return atoms;
}

trq_err output(trq_ob3d *o, trq_glchunk *chunk)
{
    o->outchunk = chunk;
    trq_object_notify(o->owner, gensym("draw_chunk"), chunk);
    kiv_symbol *typedmess = gensym("typedmess");
    kiv_atom head;
    atom_setsym(&head, gensym("matrixoutput"));
    for (trq_glchunk *c : chain(chunk)) {
        std::vector<kiv_atom> atoms = chunk_atoms(c);
        atoms.insert(atoms.begin(), head);
        kiv_atomarray *message = atomarray_new(kiv_atom_long(atoms.size()), atoms.data());
        trq_object_notify(o->owner, typedmess, message);
        if (message)
            object_free(message);
    }
    return 0;
}

// Moves the positions (the first three planes of each cell) of a float32
// vertex matrix of at least three planes; any other matrix is left as it is.
void move_vertices(void *matrix, const float *m)
{
    trq_matrix_info info{};
    if (!matrix || trq_object_method_imp(matrix, S().getinfo, 1, &info) != nullptr)
        return;
    if (info.type != S().float32 || info.planecount < 3 || info.dimcount < 1 || info.dimcount > TRQ_MATRIX_MAXDIMS)
        return;
    for (kiv_int32 d = 0; d < info.dimcount; d++)
        if (info.dim[d] < 1 || info.dimstride[d] < 1)
            return;
    if (info.dimstride[0] < kiv_int32(3 * sizeof(float)))
        return;
    auto *data = static_cast<char *>(trq_object_method_imp(matrix, S().getdata, 0));
    if (!data)
        return;
    void *was = trq_object_method_imp(matrix, S().lock, 1, reinterpret_cast<void *>(kiv_ptr_int(1)));
    std::vector<kiv_int32> at(size_t(info.dimcount), 0);
    for (;;) {
        size_t offset = 0;
        for (kiv_int32 d = 0; d < info.dimcount; d++)
            offset += size_t(at[size_t(d)]) * size_t(info.dimstride[d]);
        float p[3], q[3];
        std::memcpy(p, data + offset, sizeof p);
        trq_mat4_mult_vec3(q, m, p);
        std::memcpy(data + offset, q, sizeof q);
        kiv_int32 d = 0;
        while (d < info.dimcount && ++at[size_t(d)] == info.dim[d])
            at[size_t(d++)] = 0;
        if (d == info.dimcount)
            break;
    }
    trq_object_method_imp(matrix, S().lock, 1, was);
}

void unregister(void *matrix)
{
    if (matrix && trq_object_findregisteredbyptr(matrix))
        trq_object_unregister(matrix);
}

// Mode 2: a copy of the chunk under the previous copy's names, moved by the
// world transform.
trq_err output_transformed(trq_ob3d *o, trq_glchunk *chunk)
{
    trq_glchunk *copy = trq_glchunk_copy(chunk);
    if (!copy)
        return TRQ_ERR_OUT_OF_MEMORY;
    std::vector<trq_glchunk *> before = chain(static_cast<trq_glchunk *>(o->chunk));
    for (trq_glchunk *c : before) {
        unregister(c->m_vertex);
        unregister(c->m_index);
    }
    std::vector<trq_glchunk *> after = chain(copy);
    for (size_t i = 0; i < after.size(); i++) {
        after[i]->m_vertex_name = after[i]->m_index_name = nullptr;
        if (i >= before.size())
            continue;
        kiv_symbol *vn = before[i]->m_vertex_name, *in = before[i]->m_index_name;
        if (vn && after[i]->m_vertex && trq_object_register(after[i]->m_vertex, vn) == 0)
            after[i]->m_vertex_name = vn;
        if (in && after[i]->m_index && trq_object_register(after[i]->m_index, in) == 0)
            after[i]->m_index_name = in;
    }
    if (o->chunk)
        trq_glchunk_delete(static_cast<trq_glchunk *>(o->chunk));
    o->chunk = copy;
    void *node = node_of(o);
    const bool flagged = node && trq_class_attr_get(object_class(node), gensym("matrixoutput"));
    if (flagged)
        trq_attr_setlong(node, gensym("matrixoutput"), 1);
    trq_ob3d_update_transform(o, nullptr, 1);
    if (flagged)
        trq_attr_setlong(node, gensym("matrixoutput"), 0);
    for (trq_glchunk *c : after)
        move_vertices(c->m_vertex, o->worldtransform);
    return output(o, copy);
}

} // namespace

trq_err ob3d_draw_chunk(trq_ob3d *o, trq_glchunk *chunk)
{
    if (!o || !chunk)
        return TRQ_ERR_INVALID_PTR;
    switch (o->matrixoutput) {
    case 0: {
        if (o->boundcalc)
            ob3d_calcbounds(o->owner, nullptr, chunk);
        kiv_symbol *draw = trq_gl_syms().trq_glchunk ? trq_gl_syms().trq_glchunk : gensym("trq_glchunk");
        if (o->render_ptr && trq_object_getmethod(o->render_ptr, draw))
            trq_object_method_imp(o->render_ptr, draw, 2, chunk, o);
        return 0;
    }
    case 1:
        return output(o, chunk);
    default:
        return output_transformed(o, chunk);
    }
}

namespace ob3d {

void *m_chunk_notify(void *x)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o || !o->outlet)
        return nullptr;
    kiv_symbol *msg = gensym("trq_matrix");
    for (trq_glchunk *c : chain(static_cast<trq_glchunk *>(o->outchunk))) {
        std::vector<kiv_atom> atoms = chunk_atoms(c);
        outlet_anything(o->outlet, msg, short(atoms.size()), atoms.data());
    }
    return nullptr;
}

} // namespace ob3d
