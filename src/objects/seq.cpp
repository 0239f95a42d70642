// The "seq" box: records raw MIDI bytes with their times and plays them
// back at the recorded times, faster, slower or driven by "tick".
#include "objects/seq_classes.h"
#include "objects/seq_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <cstdio>
#include <mutex>

namespace {

// Connects the seq box to the sequence engine: small m_ methods convert a message's arguments and
// call the seq_ function behind them, and played bytes come back through sink_outlet, which
// seq_new gives to seq_setup. The kMessages table drives registration for this class and, in part,
// for a second one. class_make runs once through g_once, and seq_new triggers it before it
// allocates.
kiv_class *g_class = nullptr;
std::once_flag g_once;

void sink_outlet(t_seq *x, kiv_atom_long byte)
{
    outlet_int(x->byteout, byte);
}

void seq_free(t_seq *x)
{
    seq_teardown(x);
}

void *m_int(t_seq *x, kiv_atom_long n) { seq_byte(x, n); return nullptr; }
// Drops the fraction, so 60.9 is taken as the byte 60.
void *m_float(t_seq *x, double f) { seq_byte(x, flow_trunc(f)); return nullptr; }
// The same as "start 1024".
void *m_bang(t_seq *x) { seq_start(x, 1024); return nullptr; }
void *m_start(t_seq *x, kiv_atom_long tempo) { seq_start(x, tempo); return nullptr; }
void *m_tick(t_seq *x) { seq_tick(x); return nullptr; }
void *m_stop(t_seq *x) { seq_stop(x); return nullptr; }
void *m_record(t_seq *x) { seq_record(x); return nullptr; }
void *m_append(t_seq *x) { seq_append(x); return nullptr; }
void *m_clear(t_seq *x) { seq_clear(x); return nullptr; }
void *m_delay(t_seq *x, kiv_atom_long ms) { seq_delay(x, double(ms)); return nullptr; }
void *m_addeventdelay(t_seq *x, double ms) { seq_addeventdelay(x, ms); return nullptr; }
void *m_hook(t_seq *x, double f) { seq_hook(x, f); return nullptr; }
void *m_read(t_seq *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av) { seq_read(x, s, ac, av); return nullptr; }
void *m_write(t_seq *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av) { seq_write(x, s, ac, av); return nullptr; }
void *m_print(t_seq *x) { seq_print(x); return nullptr; }
void *m_dump(t_seq *x) { seq_dump(x); return nullptr; }

// The messages of seq, in order; "follow" has those marked shared.
const struct {
    const char *name;
    kiv_method fn;
    // The one argument type, or 0 for none. It is passed before the closing 0, so a row can
    // describe one argument at most.
    int type;
    bool shared;
} kMessages[] = {
    {"int", kmeth(m_int), KIV_A_LONG, false},
    {"float", kmeth(m_float), KIV_A_FLOAT, false},
    {"bang", kmeth(m_bang), 0, true},
    {"start", kmeth(m_start), KIV_A_OPTLONG, true},
    {"tick", kmeth(m_tick), 0, false},
    {"stop", kmeth(m_stop), 0, true},
    {"record", kmeth(m_record), 0, true},
    {"append", kmeth(m_append), 0, true},
    {"clear", kmeth(m_clear), 0, false},
    {"delay", kmeth(m_delay), KIV_A_LONG, true},
    {"addeventdelay", kmeth(m_addeventdelay), KIV_A_FLOAT, false},
    {"hook", kmeth(m_hook), KIV_A_FLOAT, false},
    {"read", kmeth(m_read), KIV_A_GIMME, true},
    {"write", kmeth(m_write), KIV_A_GIMME, true},
    {"print", kmeth(m_print), 0, true},
    {"dump", kmeth(m_dump), 0, true},
};

void *m_assist(t_seq *, void *, kiv_atom_long m, kiv_atom_long a, char *s)
{
    if (!s)
        return nullptr;
    if (m == 1)
        std::snprintf(s, 512, " MIDI Data In, Many Other Messages");
    else if (a == 0)
        std::snprintf(s, 512, " MIDI Data Out When Playing");
    else
        std::snprintf(s, 512, " bang When Sequence Done");
    return nullptr;
}

void class_make()
{
    // File types come first because seq_new can read a file as soon as the class exists.
    seq_fileformats_init();
    kiv_class *c = class_new("seq", kmeth(seq_new), kmeth(seq_free), sizeof(t_seq), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    seq_addmethods(c, false);
    class_addmethod(c, kmeth(m_assist), "assist", KIV_A_CANT, 0);
    if (class_register(ksyms().box, c) == 0)
        g_class = c;
}

} // namespace

void seq_addmethods(kiv_class *c, bool shared_only)
{
    // With shared_only false all 16 rows are added, with true only the 10 marked ones, which
    // leaves out "int" and "tick" for instance.
    for (const auto &m : kMessages)
        if (m.shared || !shared_only)
            class_addmethod(c, m.fn, m.name, m.type, 0);
}

extern "C" KIV_EXPORT void *seq_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    seq_initclass();
    auto *x = static_cast<t_seq *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    // Outlets are added from right to left, so the byte outlet, made last, is outlet 0 in
    // m_assist.
    x->doneout = bangout(x);
    x->byteout = intout(x);
    // On failure freeobject leads to seq_free, so seq_teardown must cope with an object that
    // seq_setup left half done.
    if (!seq_setup(x, sink_outlet)) {
        freeobject(x);
        return nullptr;
    }
    if (ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s) {
        // Kept even if the file is not found; seq_write and seq_dump offer it as the name in their
        // dialogs.
        x->filename = av[0].w.s;
        // Only notfound is reported here, since the readers post their own message when a file
        // fails to load.
        if (seq_locate_and_read(x, x->filename->name) == seq_readresult::notfound)
            object_error(x, "could not locate %s", x->filename->name);
    }
    return x;
}

extern "C" KIV_EXPORT void seq_initclass(void)
{
    std::call_once(g_once, class_make);
}
