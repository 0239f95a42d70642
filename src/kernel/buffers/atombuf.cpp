// Atom buffers: a counted block of atoms for box and message text.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/buffers/binbuf_private.h"
#include "kernel/symbols/cformat.h"
#include "system/sysmem_slots.h"

#include <cstring>
#include <iterator>
#include <string>
#include <vector>

namespace {

// Holds a fixed count of atoms in one sysmem block, with the count a_argc in front and the atoms
// a_argv behind it. Because the atoms share the block with the count, adding or replacing atoms
// makes a new block and frees the old one, which is why those calls take the address of the
// caller's pointer. Reading text reuses the old block when it is large enough. The other functions
// walk the atoms, change them in place, turn them into text or symbols, or pass them on for
// evaluation.
constexpr kiv_atom_long kMaxAtoms = 0x7FFFFFF;
// An empty buffer has room for a box's usual few atoms, which atombuf_text
// then reads into it in place.
constexpr kiv_atom_long kEmptyRoom = 4;

kiv_atombuf *alloc_atombuf(kiv_atom_long n)
{
    if (n < 0)
        n = 0;
    if (n > kMaxAtoms)
        return nullptr;
    // The 8 bytes are the part in front of the atoms. For n of 0 the block has room for 4 atoms
    // while a_argc stays 0, so the size of the block, not the count, tells how much fits.
    const kiv_atom_long bytes = 8 + kiv_atom_long(sizeof(kiv_atom)) * (n < 1 ? kEmptyRoom : n);
    auto *x = static_cast<kiv_atombuf *>(kiv_sysmem_alloc_slot(bytes, true));
    if (x)
        x->a_argc = kiv_int32(n);
    return x;
}

// A new buffer of the old atoms with ac atoms placed at `at` (the end, the
// front, or replacing all), the added range converted; the old one freed.
kiv_err rebuild(kiv_atombuf **x, kiv_atom_long ac, const kiv_atom *av, int where)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    if (ac < 0 || !av)
        ac = 0;
    // where is 0 to append, 1 to prepend and 2 to replace. Replacing treats the old count as 0, so
    // no old atom is copied.
    const kiv_atom_long old = (*x && where != 2) ? (*x)->a_argc : 0;
    kiv_atombuf *y = alloc_atombuf(old + ac);
    if (!y)
        return KIV_ERR_OUT_OF_MEM;
    // first is where the added atoms start. With 3 old atoms and 2 new ones, appending puts the
    // new ones at 3, while prepending puts them at 0 and the old ones at 2.
    const kiv_atom_long first = where == 1 ? 0 : old;
    if (old)
        std::memcpy(y->a_argv + (where == 1 ? ac : 0), (*x)->a_argv, size_t(old) * sizeof(kiv_atom));
    if (ac)
        std::memcpy(y->a_argv + first, av, size_t(ac) * sizeof(kiv_atom));
    // The test for ac is needed: atombuf_set takes first 0 with count 0 as the whole buffer, so an
    // empty prepend would convert the old atoms too.
    if (ac)
        atombuf_set(y, first, ac);
    // The old buffer goes last, so av may point into it, and a failed allocation leaves the
    // caller's buffer untouched.
    atombuf_free(*x);
    *x = y;
    return KIV_ERR_NONE;
}

} // namespace

extern "C" KIV_EXPORT kiv_atombuf *atombuf_new(kiv_atom_long ac, const kiv_atom *av)
{
    if (ac < 0 || !av)
        ac = 0;
    // The atoms are copied as they are; symbols are not converted as they are when atoms are added
    // to an existing buffer.
    kiv_atombuf *x = alloc_atombuf(ac);
    if (x && ac)
        std::memcpy(x->a_argv, av, size_t(ac) * sizeof(kiv_atom));
    return x;
}

extern "C" KIV_EXPORT void atombuf_free(kiv_atombuf *x)
{
    sysmem_freeptr(x);
}

extern "C" KIV_EXPORT kiv_atom_long atombuf_count(kiv_atombuf *x)
{
    return x ? x->a_argc : 0;
}

extern "C" KIV_EXPORT kiv_err atombuf_text(kiv_atombuf **x, const char *text, kiv_atom_long len)
{
    if (!x)
        return KIV_ERR_INVALID_PTR;
    // a box's few atoms are read on the stack, a longer text spills over
    struct Read {
        kiv_atom local[32];
        size_t n = 0;
        std::vector<kiv_atom> more;
    } atoms;
    auto put = [](void *to, const kiv_atom &a) {
        auto *r = static_cast<Read *>(to);
        if (r->n < std::size(r->local)) {
            r->local[r->n++] = a;
            return true;
        }
        try {
            // Once the 32 local places are full, all of them move to the vector, so more is either
            // empty or holds the complete list. The 33rd atom leaves 33 in more while n stays at
            // 32.
            if (r->more.empty())
                r->more.assign(r->local, r->local + r->n);
            r->more.push_back(a);
        } catch (...) {
            // A failed allocation is reported to the reader as false, so no exception passes
            // through it.
            return false;
        }
        return true;
    };
    // Null text or a length of zero or less counts as a successful read of no atoms, and ends in a
    // new empty buffer.
    const bool read = !(text && len > 0) || kiv_read_atoms_each(text, len, put, &atoms);
    const kiv_atom_long n = kiv_atom_long(atoms.more.empty() ? atoms.n : atoms.more.size());
    const kiv_atom *av = atoms.more.empty() ? atoms.local : atoms.more.data();
    // the old buffer takes the atoms when its block has room for them
    if (read && *x && n > 0 && sysmem_ptrsize(*x) >= 8 + kiv_atom_long(sizeof(kiv_atom)) * n) {
        // The buffer keeps its address here. Only the atoms and the count change, so the block can
        // be larger than the count needs.
        std::memcpy((*x)->a_argv, av, size_t(n) * sizeof(kiv_atom));
        (*x)->a_argc = kiv_int32(n);
        return KIV_ERR_NONE;
    }
    // When the read failed, the old buffer is freed all the same and the caller's pointer is left
    // null.
    atombuf_free(*x);
    *x = nullptr;
    if (!read)
        return KIV_ERR_OUT_OF_MEM;
    *x = atombuf_new(n, av);
    return *x ? KIV_ERR_NONE : KIV_ERR_OUT_OF_MEM;
}

extern "C" KIV_EXPORT kiv_err atombuf_totext(kiv_atombuf *x, kiv_handle h, kiv_atom_long *size)
{
    if (!x || !h)
        return KIV_ERR_INVALID_PTR;
    std::string text;
    try {
        text.reserve(size_t(x->a_argc) * 4);
        kiv_atoms_totext(text, x->a_argc, x->a_argv);
    } catch (...) {
        return KIV_ERR_OUT_OF_MEM;
    }
    const kiv_atom_long n = kiv_atom_long(text.size());
    // Room for a closing zero is made first and the handle is then set back to the text's length:
    // for "ab" it goes to 3 bytes, then to 2. h->data is read after the resize because the block
    // may have moved.
    if (sysmem_resizehandle(h, n + 1) != 0)
        return KIV_ERR_OUT_OF_MEM;
    std::memcpy(h->data, text.data(), size_t(n));
    h->data[n] = 0;
    sysmem_resizehandle(h, n);
    if (size)
        *size = n;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT void atombuf_set(kiv_atombuf *x, kiv_atom_long first, kiv_atom_long count)
{
    if (!x)
        return;
    // Zero for both first and count stands for the whole buffer.
    if (first == 0 && count == 0)
        count = x->a_argc;
    if (first < 0 || first >= x->a_argc || count <= 0)
        return;
    // A count reaching past the end is cut: with 5 atoms, first 3 and count 10, two atoms are
    // converted.
    if (count > x->a_argc - first)
        count = x->a_argc - first;
    kiv_atoms_convert_symbols(count, x->a_argv + first);
}

extern "C" KIV_EXPORT kiv_err atombuf_append(kiv_atombuf **x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av)
{
    (void)s;
    return rebuild(x, ac, av, 0);
}

extern "C" KIV_EXPORT kiv_err atombuf_prepend(kiv_atombuf **x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av)
{
    (void)s;
    return rebuild(x, ac, av, 1);
}

extern "C" KIV_EXPORT kiv_err atombuf_replace(kiv_atombuf **x, kiv_symbol *s, kiv_atom_long ac, const kiv_atom *av)
{
    (void)s;
    return rebuild(x, ac, av, 2);
}

extern "C" KIV_EXPORT kiv_err atombuf_subst(kiv_atombuf *x, const kiv_atom *a, kiv_atom_long index)
{
    if (!x || !a || index < 0 || index >= x->a_argc)
        return KIV_ERR_GENERIC;
    x->a_argv[index] = *a;
    return KIV_ERR_NONE;
}

extern "C" KIV_EXPORT int atombuf_firstatom(kiv_atombuf *x, kiv_atom *a)
{
    // Returns 0 when an atom was given and 1 when there is none, the same way round as
    // atombuf_next.
    if (!x || !a || x->a_argc < 1)
        return 1;
    *a = x->a_argv[0];
    return 0;
}

extern "C" KIV_EXPORT int atombuf_next(kiv_atombuf *x, kiv_atom_long *index, kiv_atom *a)
{
    // The index names the atom read last, so a walk starts with -1. With 2 atoms the calls give
    // atoms 0 and 1, then return 1 with the index still at 1.
    if (!x || !index || !a || *index + 1 >= x->a_argc || *index < -1)
        return 1;
    *index += 1;
    *a = x->a_argv[*index];
    return 0;
}

extern "C" KIV_EXPORT int atombuf_misc(kiv_atombuf *x)
{
    if (!x || x->a_argc < 1)
        return 0;
    const kiv_atom &f = x->a_argv[0];
    static kiv_symbol *s_patcher = gensym("patcher"), *s_p = gensym("p");
    const int p = (f.type == KIV_A_SYM && (f.w.s == s_patcher || f.w.s == s_p)) ? 1 : 0;
    // The last atom is not looked at, so a closing semicolon or comma does not count. The result
    // is 1 for a leading patcher or p, 2 for a separator before the end, and 3 for both.
    for (kiv_int32 i = 0; i < x->a_argc - 1; i++)
        if (x->a_argv[i].type == KIV_A_SEMI || x->a_argv[i].type == KIV_A_COMMA)
            return 2 + p;
    return p;
}

extern "C" KIV_EXPORT kiv_atom_long atombuf_save(kiv_atombuf *x, kiv_atom *out, kiv_atom_long size)
{
    if (!x || !out || size <= 0)
        return 0;
    const kiv_atom_long n = x->a_argc < size ? x->a_argc : size;
    for (kiv_atom_long i = 0; i < n; i++) {
        const kiv_atom &a = x->a_argv[i];
        std::string t;
        switch (a.type) {
        case KIV_A_LONG:
        case KIV_A_FLOAT:
            out[i] = a;
            break;
        case KIV_A_SYM: {
            const char *name = a.w.s && a.w.s->name ? a.w.s->name : "";
            kiv_symbol_totext(t, name, false);
            // The symbol itself is reused when its text form equals its name, which avoids a new
            // lookup.
            atom_setsym(out + i, t == name ? a.w.s : gensym(t.c_str()));
            break;
        }
        case KIV_A_SEMI:
            atom_setsym(out + i, gensym(";"));
            break;
        case KIV_A_COMMA:
            atom_setsym(out + i, gensym(","));
            break;
        case KIV_A_DOLLAR: {
            char buf[32];
            // The number is written behind a dollar sign, so the value 1 becomes the symbol $1.
            kiv_snprintf_c(buf, sizeof buf, "$%lld", static_cast<long long>(a.w.l));
            atom_setsym(out + i, gensym(buf));
            break;
        }
        case KIV_A_DOLLSYM:
            kiv_symbol_totext(t, a.w.s && a.w.s->name ? a.w.s->name : "", true);
            atom_setsym(out + i, gensym(t.c_str()));
            break;
        default:
            break; // the slot is left as it is
        }
    }
    // Counts every slot passed over, including those left as they were, so the caller should fill
    // out beforehand if other atom types may occur.
    return n;
}

extern "C" KIV_EXPORT void *atombuf_eval(kiv_atombuf *x, kiv_atom_long ac, const kiv_atom *av, void *receiver)
{
    if (!x)
        return nullptr;
    if (ac <= 0 || !av)
        return message_eval_atoms(x->a_argc, x->a_argv, 0, nullptr, receiver);
    // A 0 goes in front so that the caller's first atom is argument 1. Without arguments the list
    // is passed as empty, with no such 0.
    std::vector<kiv_atom> args(size_t(ac) + 1);
    atom_setlong(args.data(), 0);
    std::memcpy(args.data() + 1, av, size_t(ac) * sizeof(kiv_atom));
    return message_eval_atoms(x->a_argc, x->a_argv, ac + 1, args.data(), receiver);
}

extern "C" KIV_EXPORT int atombuf_replacepoundargs(kiv_atombuf *x, kiv_atom_long ac, const kiv_atom *av)
{
    if (!x)
        return 0;
    // "#N" is argument N counted from 1: the list gets a 0 in front
    if (ac < 0 || !av)
        ac = 0;
    std::vector<kiv_atom> args(size_t(ac) + 1);
    atom_setlong(args.data(), 0);
    if (ac)
        std::memcpy(args.data() + 1, av, size_t(ac) * sizeof(kiv_atom));
    int any = 0;
    // Each atom is tried even after a substitution; the result only tells whether at least one was
    // replaced.
    for (kiv_int32 i = 0; i < x->a_argc; i++)
        if (atom_substitute_arg(x->a_argv + i, ac + 1, args.data(), '#', 0, 0))
            any = 1;
    return any;
}

extern "C" KIV_EXPORT kiv_atombuf *binbuf_toatombuf(kiv_binbuf *b)
{
    if (!b)
        return nullptr;
    kiv_atombuf *x = alloc_atombuf(b->b_count);
    if (!x)
        return nullptr;
    kiv_atom_long ti = 0, vo = 0, i = 0;
    kiv_atom a;
    // ti and vo are the reading position in b and must be kept from one call to the next. The test
    // on i comes first, so no atom is read or stored beyond the room allocated from b_count.
    while (i < x->a_argc && !binbuf_getatom(b, &ti, &vo, &a))
        x->a_argv[i++] = a;
    return x;
}
