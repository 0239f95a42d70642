// The outside video library, reached through the object bound to "torrel".
#pragma once

#include <kiv/kiv_types.h>

// The library's functions, in the order they are fetched.
enum kiv_trq_fn {
    KIV_TRQ_OBJECT_METHOD,
    KIV_TRQ_OBJECT_GETMETHOD,
    KIV_TRQ_OBJECT_FINDREGISTERED,
    KIV_TRQ_OBEX_TRQOB_GET,
    KIV_TRQ_METHOD_IS_ATTR,
    KIV_TRQ_METHOD_IS_UNDOCUMENTED,
    KIV_TRQ_METHOD_IS_GROUPREFERENCE,
    KIV_TRQ_OBEX_ATTRLIST_GET,
    KIV_TRQ_MOP_IOPROC_TOSYM,
    KIV_TRQ_CLASSEX_GET,
    KIV_TRQ_DEFER_METHOD,
    KIV_TRQ_USURP_METHOD,
    KIV_TRQ_FN_COUNT
};

// Binds the library's functions: 1 when all twelve were found (then kept for
// good), else 0, and the next call tries again.
KIV_EXPORT int trqlib_bind_methods(void);
// A bound function (null while the library is unbound).
KIV_EXPORT kiv_method trqlib_fn(kiv_trq_fn which);
