// What the library's files share: its symbols, the kernel's codes as the
// library's, and the interfaces of classes.
#pragma once

#include <trqlib/trqlib.h>

#include <kiv/kiv_symbol.h>

namespace trq {

template <typename F> kiv_method meth(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

struct Syms {
    kiv_symbol *torrel, *empty, *decorator;
};
const Syms &syms();

// A kernel result as the library's: 0 stays 0.
trq_err from_kernel(kiv_err r);

// The object that answers for x's class when it lacks the message s: the
// first interface whose object answers, else the first live interface
// object. Null when the class has no interface or no live one.
void *interface_for_message(void *x, kiv_symbol *s);
// x when it has the attribute, else the first interface object that has it,
// else x.
void *attr_holder(void *x, kiv_symbol *name);

} // namespace trq
