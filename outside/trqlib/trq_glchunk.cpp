// GL chunks (a primitive over a vertex and an index matrix): made, copied
// deep and deleted; and the linked-list class "trq_linklist".
#include "trq_internal.h"

#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>

#include <unordered_set>

namespace {

using trq::meth;

// A chain is walked at most this far.
constexpr int kMaxChunks = 1 << 20;

void *new_matrix(kiv_symbol *type, kiv_int32 planes, kiv_int32 count)
{
    trq_matrix_info info;
    trq_matrix_info_default(&info);
    info.type = type;
    info.planecount = planes;
    info.dimcount = 1;
    info.dim[0] = count;
    void *m = trq_object_new_imp(gensym("trq_matrix"), 1, &info);
    if (!m)
        return nullptr;
    // Creation can succeed with other settings than those asked for, so the matrix is asked what
    // it really is before it is handed out.
    trq_matrix_info got{};
    trq_object_method_imp(m, gensym("getinfo"), 1, &got);
    if (got.type != type || got.planecount != planes || got.dim[0] != count) { // refused: the default was made
        trq_object_free(m);
        return nullptr;
    }
    return m;
}

// A new matrix of m's information and cells, or null.
void *copy_matrix(void *m)
{
    if (!m || !trq::matrix_is(m))
        return nullptr;
    trq_matrix_info info{};
    trq_object_method_imp(m, gensym("getinfo"), 1, &info);
    void *c = trq_object_new_imp(gensym("trq_matrix"), 1, &info);
    if (!c)
        return nullptr;
    // A non-null answer counts as failure, and the half-made copy is freed so that the caller sees
    // only null.
    if (trq_object_method_imp(c, gensym("frommatrix"), 2, m, nullptr) != nullptr) {
        trq_object_free(c);
        return nullptr;
    }
    return c;
}

// Accepts a partly built chunk, since null matrices are skipped, as are those already dead. It
// leaves next alone; walking the chain is up to trq_glchunk_delete.
void free_one(trq_glchunk *c)
{
    if (c->m_vertex && !object_isnogood(c->m_vertex))
        trq_object_free(c->m_vertex);
    if (c->m_index && !object_isnogood(c->m_index))
        trq_object_free(c->m_index);
    trq_freebytes(c, sizeof *c);
}

void *linklist_ctor()
{
    // Gives a kernel linked list rather than an instance of the registered class, which is why
    // that class needs no more than the header size.
    return linklist_new();
}

} // namespace

namespace trq {

trq_err linklist_class_init()
{
    if (trq_class_findbyname(gensym("trq_linklist")))
        return 0;
    kiv_class *c = trq_class_new("trq_linklist", meth(linklist_ctor), nullptr, KIV_OBJECT_HEADER_SIZE, KIV_A_CANT, 0);
    if (!c)
        return TRQ_ERR_OUT_OF_MEMORY;
    trq_err e = trq_class_register(c);
    // Registration failed, so the class is still owned here.
    if (e != 0)
        class_free(c);
    return e;
}

} // namespace trq

extern "C" {

TRQ_EXPORT trq_glchunk *trq_glchunk_new(kiv_symbol *prim, kiv_int32 planecount, kiv_int32 vertexcount,
                                        kiv_int32 indexcount)
{
    auto *c = static_cast<trq_glchunk *>(trq_getbytes(sizeof(trq_glchunk)));
    if (!c)
        return nullptr;
    *c = trq_glchunk{};
    c->prim = prim;
    c->m_vertex = new_matrix(gensym("float32"), planecount, vertexcount);
    // An indexcount of 0 or less makes a chunk without an index matrix, and that is no error.
    if (indexcount > 0)
        c->m_index = new_matrix(gensym("long"), 1, indexcount);
    // free_one can clean up after either failure because the chunk was cleared before its matrices
    // were made.
    if (!c->m_vertex || (indexcount > 0 && !c->m_index)) {
        free_one(c);
        return nullptr;
    }
    return c;
}

TRQ_EXPORT trq_glchunk *trq_glchunk_copy(const trq_glchunk *chunk)
{
    trq_glchunk *first = nullptr, **tail = &first;
    std::unordered_set<const trq_glchunk *> seen;
    // Copies the chain from chunk onwards. The set stops a loop: A to B and back to A gives copies
    // of A and B, the second with a null next. A null chunk gives null, the same answer as a
    // failure.
    for (const trq_glchunk *c = chunk; c && seen.insert(c).second && int(seen.size()) <= kMaxChunks; c = c->next) {
        auto *n = static_cast<trq_glchunk *>(trq_getbytes(sizeof(trq_glchunk)));
        if (!n) {
            trq_glchunk_delete(first);
            return nullptr;
        }
        *n = trq_glchunk{};
        n->prim = c->prim;
        n->m_flags = c->m_flags;
        n->m_vertex = copy_matrix(c->m_vertex);
        n->m_index = c->m_index ? copy_matrix(c->m_index) : nullptr;
        *tail = n;
        // The new chunk is linked in before its matrices are checked, so deleting from first also
        // frees the one that failed.
        tail = &n->next;
        if (!n->m_vertex || (c->m_index && !n->m_index)) {
            trq_glchunk_delete(first);
            return nullptr;
        }
    }
    return first;
}

TRQ_EXPORT void trq_glchunk_delete(trq_glchunk *chunk)
{
    std::unordered_set<trq_glchunk *> seen;
    // The chain is gathered before anything is freed, because next must be read from a chunk that
    // still exists. The set also keeps a looped chain from being freed twice. Everything after
    // chunk goes with it, so no pointer to a later chunk may be used afterwards.
    for (trq_glchunk *c = chunk; c && seen.insert(c).second && int(seen.size()) <= kMaxChunks;)
        c = c->next;
    for (trq_glchunk *c : seen)
        free_one(c);
}

} // extern "C"
