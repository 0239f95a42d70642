// The well-known compiled-in symbols, for kernel code. The pointers are constant and
// valid before start-up; the kernel uses kiv_s_empty as "no symbol".
#pragma once

#include <kiv/kiv_types.h>

#define KIV_WELLKNOWN_DECL(id) extern __attribute__((visibility("hidden"))) kiv_symbol *const kiv_s_##id;

KIV_BEGIN_DECLS
KIV_WELLKNOWN_DECL(int)
KIV_WELLKNOWN_DECL(float)
KIV_WELLKNOWN_DECL(bang)
KIV_WELLKNOWN_DECL(list)
KIV_WELLKNOWN_DECL(set)
KIV_WELLKNOWN_DECL(in1)
KIV_WELLKNOWN_DECL(in2)
KIV_WELLKNOWN_DECL(ft1)
KIV_WELLKNOWN_DECL(assist)
KIV_WELLKNOWN_DECL(anything)
KIV_WELLKNOWN_DECL(dblclick)
KIV_WELLKNOWN_DECL(update)
KIV_WELLKNOWN_DECL(symbol)
KIV_WELLKNOWN_DECL(monitor)
KIV_WELLKNOWN_DECL(empty)
KIV_WELLKNOWN_DECL(a)
KIV_WELLKNOWN_DECL(b)
KIV_WELLKNOWN_DECL(c)
KIV_WELLKNOWN_DECL(d)
KIV_WELLKNOWN_DECL(e)
KIV_WELLKNOWN_DECL(f)
KIV_END_DECLS

#undef KIV_WELLKNOWN_DECL
