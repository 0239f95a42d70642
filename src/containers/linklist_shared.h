// For the rooms above the containers that order a list as they link into it
// (a patcher's boxes): the conditional link at the head.
#pragma once

#include <kiv/kiv_linklist.h>

KIV_BEGIN_DECLS
// Links obj at the head, under one write lock, when the list is empty or
// first(head object, obj) holds for a head that is neither pending nor held
// again by the cache; otherwise (or when memory fails) links nothing: false.
KIV_EXPORT bool kiv_linklist_insert_first_if(kiv_linklist *x, void *obj, bool (*first)(void *head, void *obj));
KIV_END_DECLS
