// Merging the text object's chunks: triangles from fans and strips, then one
// vertex matrix holding every chunk's vertices in order.
#include "text_chunks.h"

#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace {

using Vertex = std::array<float, 8>;

kiv_symbol *sym(const char *s)
{
    return gensym(s);
}

// The chunk's vertices, each its first eight planes (the rest 0).
std::vector<Vertex> vertices_of(const trq_glchunk *c)
{
    std::vector<Vertex> out;
    if (!c || !c->m_vertex)
        return out;
    trq_matrix_info info{};
    trq_object_method_imp(c->m_vertex, sym("getinfo"), 1, &info);
    auto *data = static_cast<const unsigned char *>(trq_object_method_imp(c->m_vertex, sym("getdata"), 0));
    // The empty result makes the merge pass over this chunk and carry on with the others.
    if (!data || info.type != sym("float32") || info.dimcount < 1)
        return out;
    // Bounds the copy on both sides: it neither reads past a cell with fewer planes nor writes
    // past the eight floats of a Vertex.
    const kiv_int32 planes = std::min<kiv_int32>(info.planecount, 8);
    const kiv_int32 across = info.dim[0], down = info.dimcount > 1 ? info.dim[1] : 1;
    for (kiv_int32 j = 0; j < down; j++)
        for (kiv_int32 i = 0; i < across; i++) {
            // Cells are found through the strides, as rows may be padded; a one-dimensional matrix
            // counts as a single row.
            const unsigned char *cell = data + size_t(j) * size_t(info.dimcount > 1 ? info.dimstride[1] : 0) +
                                        size_t(i) * size_t(info.dimstride[0]);
            Vertex v{};
            std::memcpy(v.data(), cell, size_t(planes) * sizeof(float));
            out.push_back(v);
        }
    return out;
}

// n vertices of a fan or a strip as n - 2 triangles; none below 3.
std::vector<Vertex> triangles_of(const std::vector<Vertex> &v, bool fan)
{
    std::vector<Vertex> out;
    if (v.size() < 3)
        return out;
    // Five vertices give three triangles: as a fan 0 1 2, 0 2 3, 0 3 4, and as a strip 0 1 2, 2 1
    // 3, 2 3 4. Odd strip triangles swap their first two vertices so that all keep the same
    // winding.
    for (size_t i = 0; i + 2 < v.size(); i++) {
        if (fan) {
            out.push_back(v[0]);
            out.push_back(v[i + 1]);
            out.push_back(v[i + 2]);
        } else if (i % 2 == 0) {
            out.push_back(v[i]);
            out.push_back(v[i + 1]);
            out.push_back(v[i + 2]);
        } else {
            out.push_back(v[i + 1]);
            out.push_back(v[i]);
            out.push_back(v[i + 2]);
        }
    }
    return out;
}

} // namespace

// Takes over the list and frees it whatever the outcome, so callers must pass chunks they own.
// Null means either no vertices at all or no memory for the merged chunk.
trq_glchunk *sketch_text_merge_chunks(trq_glchunk *list, void *owner)
{
    std::vector<Vertex> all;
    for (trq_glchunk *c = list; c; c = c->next) {
        const std::vector<Vertex> v = vertices_of(c);
        const bool fan = c->prim == sym("tri_fan") || c->prim == sym("triangle_fan");
        const bool strip = c->prim == sym("tri_strip") || c->prim == sym("triangle_strip");
        if (fan || strip) {
            const std::vector<Vertex> t = triangles_of(v, fan);
            all.insert(all.end(), t.begin(), t.end());
        } else {
            all.insert(all.end(), v.begin(), v.end());
        }
        // Ends the walk on a list whose last chunk links back to the first, which would otherwise
        // never reach null.
        if (c->next == list)
            break;
    }
    // The vertices are already copied into all, so nothing below refers to the old chunks.
    trq_glchunk_delete(list);
    if (all.empty())
        return nullptr;
    // The 8 planes match the size of Vertex, which the copy below relies on, and all vertices lie
    // in one row.
    trq_glchunk *merged = trq_glchunk_new(sym("triangles"), 8, kiv_int32(all.size()), 0);
    if (!merged) {
        trq_object_error(owner, "trq.gl.text: out of memory!");
        return nullptr;
    }
    trq_matrix_info info{};
    trq_object_method_imp(merged->m_vertex, sym("getinfo"), 1, &info);
    auto *data = static_cast<unsigned char *>(trq_object_method_imp(merged->m_vertex, sym("getdata"), 0));
    // Steps by the matrix's own stride, which may be wider than the 32 bytes written for each
    // vertex.
    if (data)
        for (size_t i = 0; i < all.size(); i++)
            std::memcpy(data + i * size_t(info.dimstride[0]), all[i].data(), sizeof(Vertex));
    return merged;
}
