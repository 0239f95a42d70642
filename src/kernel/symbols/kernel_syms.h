// Symbols the class and dispatch code compares against, made once.
#pragma once

#include <kiv/kiv_symbol.h>

struct KernelSyms {
    kiv_symbol *anything, *free, *list, *classname, *sendbox, *decorator;
    kiv_symbol *getvalueof, *setvalueof, *box, *nobox, *newobj_receiver, *empty;
    kiv_symbol *patcher, *p, *newobj, *torrel, *object_clone, *getname, *setname;
    kiv_symbol *getmesslist, *setmesslist, *parameter_enable, *newest;
};

inline const KernelSyms &ksyms()
{
    static const KernelSyms syms = {
        gensym("anything"), gensym("free"), gensym("list"), gensym("classname"),
        gensym("sendbox"), gensym("decorator"), gensym("getvalueof"), gensym("setvalueof"),
        gensym("box"), gensym("nobox"), gensym("#N"), gensym(""),
        gensym("patcher"), gensym("p"), gensym("newobj"), gensym("torrel"),
        gensym("object_clone"), gensym("getname"), gensym("setname"),
        gensym("getmesslist"), gensym("setmesslist"), gensym("parameter_enable"),
        gensym("g_kiv_newest"),
    };
    return syms;
}
