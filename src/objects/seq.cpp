// The "seq" box: records raw MIDI bytes with their times and plays them
// back at the recorded times, faster, slower or driven by "tick".
#include "objects/seq_classes.h"
#include "objects/seq_private.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_outlet.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "kernel/class_private.h"
#include "kernel/kernel_syms.h"
#include "kernel/outlet_convert.h"

#include <cstdio>
#include <mutex>

namespace {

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
void *m_float(t_seq *x, double f) { seq_byte(x, flow_trunc(f)); return nullptr; }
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
    seq_fileformats_init();
    kiv_class *c = class_new("seq", kmeth(seq_new), kmeth(seq_free), sizeof(t_seq), nullptr, KIV_A_GIMME, 0);
    if (!c)
        return;
    class_addmethod(c, kmeth(m_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_float), "float", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_bang), "bang", 0);
    class_addmethod(c, kmeth(m_start), "start", KIV_A_OPTLONG, 0);
    class_addmethod(c, kmeth(m_tick), "tick", 0);
    class_addmethod(c, kmeth(m_stop), "stop", 0);
    class_addmethod(c, kmeth(m_record), "record", 0);
    class_addmethod(c, kmeth(m_append), "append", 0);
    class_addmethod(c, kmeth(m_clear), "clear", 0);
    class_addmethod(c, kmeth(m_delay), "delay", KIV_A_LONG, 0);
    class_addmethod(c, kmeth(m_addeventdelay), "addeventdelay", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_hook), "hook", KIV_A_FLOAT, 0);
    class_addmethod(c, kmeth(m_read), "read", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_write), "write", KIV_A_GIMME, 0);
    class_addmethod(c, kmeth(m_print), "print", 0);
    class_addmethod(c, kmeth(m_dump), "dump", 0);
    class_addmethod(c, kmeth(m_assist), "assist", KIV_A_CANT, 0);
    if (class_register(ksyms().box, c) == 0)
        g_class = c;
}

} // namespace

extern "C" KIV_EXPORT void *seq_new(kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    seq_initclass();
    auto *x = static_cast<t_seq *>(object_alloc(g_class));
    if (!x)
        return nullptr;
    x->doneout = bangout(x);
    x->byteout = intout(x);
    if (!seq_setup(x, sink_outlet)) {
        freeobject(x);
        return nullptr;
    }
    if (ac > 0 && av && av[0].type == KIV_A_SYM && av[0].w.s) {
        x->filename = av[0].w.s;
        if (seq_locate_and_read(x, x->filename->name) == seq_readresult::notfound)
            object_error(x, "could not locate %s", x->filename->name);
    }
    return x;
}

extern "C" KIV_EXPORT void seq_initclass(void)
{
    std::call_once(g_once, class_make);
}
