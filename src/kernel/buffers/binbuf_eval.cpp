// Evaluation of message buffers and atom arrays: each message goes to the
// object bound to its receiver symbol with typedmess.
//
// A semicolon ends a message and clears the receiver, a comma ends it and
// keeps the receiver. With no receiver the next atom names one; when it names
// nothing, the message line up to the next semicolon is skipped.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/buffers/binbuf_private.h"
#include "kernel/symbols/cformat.h"

#include <atomic>
#include <cstring>
#include <string>
#include <vector>

namespace {

std::atomic<kiv_atom_long> g_eval_counter{0};

// Where the atoms come from: a binbuf (read at each step, so a message that
// changes the binbuf never makes the walk read freed memory) or an array.
struct Source {
    kiv_binbuf *b = nullptr;
    const kiv_atom *av = nullptr;
    kiv_atom_long ac = 0;
    kiv_atom_long ti = 0, vo = 0;

    bool next(kiv_atom *a)
    {
        if (b)
            return binbuf_getatom(b, &ti, &vo, a) == 0;
        if (ti >= ac)
            return false;
        *a = av[ti++];
        return true;
    }
};

// The collected atoms of one message: on the stack up to 256, then heap.
class Scratch {
public:
    explicit Scratch(size_t limit) : m_limit(limit) {}
    bool push(const kiv_atom &a)
    {
        if (m_n >= m_limit)
            return false;
        if (m_n < kLocal) {
            m_local[m_n++] = a;
            return true;
        }
        if (m_heap.empty())
            m_heap.assign(m_local, m_local + kLocal);
        m_heap.push_back(a);
        m_n++;
        return true;
    }
    void clear()
    {
        m_n = 0;
        m_heap.clear();
    }
    kiv_atom *data() { return m_n > kLocal ? m_heap.data() : m_local; }
    size_t size() const { return m_n; }

private:
    static constexpr size_t kLocal = 256;
    kiv_atom m_local[kLocal];
    std::vector<kiv_atom> m_heap;
    size_t m_n = 0;
    size_t m_limit;
};

bool is_digit(char c)
{
    return c >= '0' && c <= '9';
}

// "$" + digits + rest: the symbol of argument d's text followed by the rest;
// null when the leading number is not an argument (1 <= d < argc).
kiv_symbol *substitute(kiv_symbol *s, kiv_atom_long argc, const kiv_atom *argv)
{
    if (!s || !s->name || !is_digit(s->name[0]))
        return nullptr;
    const char *p = s->name;
    kiv_atom_long d = 0;
    while (is_digit(*p)) {
        if (d < 1000000)
            d = d * 10 + (*p - '0');
        p++;
    }
    if (d < 1 || d >= argc)
        return nullptr;
    std::string t = atom_string(argv + d);
    t += p;
    return gensym(t.c_str());
}

std::string dollar_text(kiv_atom_long n)
{
    char buf[32];
    kiv_snprintf_c(buf, sizeof buf, "$%lld", static_cast<long long>(n));
    return buf;
}

// The object a receiver atom names, or null after its error.
void *resolve_receiver(const kiv_atom &a, kiv_atom_long argc, const kiv_atom *argv)
{
    kiv_symbol *s = nullptr;
    switch (a.type) {
    case KIV_A_SYM:
        s = a.w.s;
        break;
    case KIV_A_DOLLAR:
        if (a.w.l < 1 || a.w.l >= argc) {
            error("%s: argument out of range", dollar_text(a.w.l).c_str());
            return nullptr;
        }
        if (argv[a.w.l].type != KIV_A_SYM) {
            error("%s: not a symbol", atom_string(argv + a.w.l));
            return nullptr;
        }
        s = argv[a.w.l].w.s;
        break;
    case KIV_A_DOLLSYM:
        s = substitute(a.w.s, argc, argv);
        if (!s) {
            error("$%s: argument out of range", a.w.s && a.w.s->name ? a.w.s->name : "");
            return nullptr;
        }
        break;
    default:
        error("%s: not a symbol", atom_string(&a));
        return nullptr;
    }
    if (!s || !s->thing) {
        error("%s: no such object", s && s->name ? s->name : "");
        return nullptr;
    }
    return s->thing;
}

// Turns one stored atom into a message atom: false when the message must be skipped.
bool convert_arg(kiv_atom &a, kiv_atom_long argc, const kiv_atom *argv, bool atoms_mode)
{
    switch (a.type) {
    case KIV_A_LONG:
    case KIV_A_FLOAT:
        return true;
    case KIV_A_SYM:
        if (atoms_mode && a.w.s && a.w.s->name) {
            const char *t = a.w.s->name;
            if (t[0] == '#' && (t[1] == 'f' || t[1] == 'i') && t[2] >= '1' && t[2] <= '9') {
                if (t[1] == 'f')
                    atom_setfloat(&a, 0.0);
                else
                    atom_setlong(&a, 0);
            }
        }
        return true;
    case KIV_A_DOLLAR: {
        const kiv_atom_long n = a.w.l;
        if (n >= 1 && n < argc) {
            a = argv[n];
            return true;
        }
        if (atoms_mode)
            error("\"$\" variable out of range (%ld)", static_cast<long>(n));
        else
            error("\"$\" variable out of range");
        atom_setsym(&a, gensym(dollar_text(n).c_str()));
        return true;
    }
    case KIV_A_DOLLSYM: {
        if (kiv_symbol *s = substitute(a.w.s, argc, argv)) {
            atom_setsym(&a, s);
            return true;
        }
        if (atoms_mode)
            error("\"$\" symbol variable out of range");
        else
            error("\"$\" variable out of range");
        std::string t = "$";
        t += a.w.s && a.w.s->name ? a.w.s->name : "";
        atom_setsym(&a, gensym(t.c_str()));
        return true;
    }
    default:
        if (atoms_mode)
            error("bad argument (%d)", a.type);
        else
            error("%s: bad argument", atom_string(&a));
        return false;
    }
}

void *send(void *receiver, Scratch &msg, void *previous)
{
    kiv_atom *av = msg.data();
    const kiv_atom_long n = kiv_atom_long(msg.size());
    if (n == 0)
        return previous;
    switch (av[0].type) {
    case KIV_A_SYM:
        return typedmess(receiver, av[0].w.s, n - 1, av + 1);
    case KIV_A_LONG:
        return typedmess(receiver, n == 1 ? gensym("int") : gensym("list"), n, av);
    case KIV_A_FLOAT:
        return typedmess(receiver, n == 1 ? gensym("float") : gensym("list"), n, av);
    default:
        error("badly formed message");
        return previous;
    }
}

void *evaluate(Source &src, kiv_atom_long argc, const kiv_atom *argv, void *receiver, bool atoms_mode,
               size_t limit)
{
    void *result = nullptr;
    void *target = receiver;
    Scratch msg(limit);
    kiv_atom a;
    bool more = true;
    while (more) {
        if (!target) {
            if (!src.next(&a))
                break;
            if (a.type == KIV_A_SEMI || a.type == KIV_A_COMMA)
                continue;
            target = resolve_receiver(a, argc, argv);
            if (!target) {
                // skip the rest of the line
                while ((more = src.next(&a)) && a.type != KIV_A_SEMI) {
                }
                continue;
            }
        }
        msg.clear();
        bool ok = true, clear_target = false, overflow = false;
        for (;;) {
            if (!src.next(&a)) {
                more = false;
                break;
            }
            if (a.type == KIV_A_SEMI) {
                clear_target = true;
                break;
            }
            if (a.type == KIV_A_COMMA)
                break;
            if (!ok)
                continue;
            if (!convert_arg(a, argc, argv, atoms_mode)) {
                ok = false;
                continue;
            }
            if (!msg.push(a)) {
                if (!overflow)
                    error("Message stack overflow");
                overflow = true;
                ok = false;
            }
        }
        if (ok)
            result = send(target, msg, result);
        if (clear_target)
            target = nullptr;
    }
    return result;
}

void *eval_binbuf(kiv_binbuf *b, kiv_atom_long argc, const kiv_atom *argv, void *receiver, size_t limit)
{
    if (!b)
        return nullptr;
    Source src;
    src.b = b;
    return evaluate(src, argc, argv, receiver, false, limit);
}

} // namespace

extern "C" KIV_EXPORT void *binbuf_eval(kiv_binbuf *b, kiv_atom_long ac, const kiv_atom *av, void *receiver)
{
    kiv_atom args[10];
    atom_setlong(args, g_eval_counter.fetch_add(1));
    for (int i = 1; i < 10; i++) {
        if (av && i - 1 < ac)
            args[i] = av[i - 1];
        else
            atom_setlong(args + i, 0);
    }
    return eval_binbuf(b, 10, args, receiver, KIV_BINBUF_MAXMESSAGE);
}

extern "C" KIV_EXPORT void *binbuf_make(kiv_binbuf *b, kiv_atom_long ac, const kiv_atom *av, void *receiver)
{
    if (!av || ac < 0)
        ac = 0;
    return eval_binbuf(b, ac, av, receiver, KIV_BINBUF_MAXMESSAGE);
}

extern "C" KIV_EXPORT void *binbuf_eval_args(kiv_binbuf *b, const kiv_atom *args9, void *receiver)
{
    if (!b)
        return nullptr;
    kiv_atom args[10];
    atom_setlong(args, g_eval_counter.fetch_add(1));
    for (int i = 1; i < 10; i++) {
        if (args9)
            args[i] = args9[i - 1];
        else
            atom_setlong(args + i, 0);
    }
    // every atom of the buffer fits: a message is never longer than the buffer
    return eval_binbuf(b, 10, args, receiver, size_t(b->b_used) + 20);
}

void *message_eval_atoms(kiv_atom_long ac, const kiv_atom *av, kiv_atom_long argc, const kiv_atom *argv,
                         void *receiver)
{
    if (!av || ac <= 0)
        return nullptr;
    if (!argv || argc < 0)
        argc = 0;
    Source src;
    src.av = av;
    src.ac = ac;
    return evaluate(src, argc, argv, receiver, true, size_t(ac) + 1);
}
