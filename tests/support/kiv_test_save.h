// The text a patcher's save writes (its boxes' and cords' records written
// as they are gathered) against the JSON text of the record dictionary its
// "appendtodictionary" gives: the two must be the same bytes.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "patcher/patcher_private.h"

#include <string>

namespace kivtest {

// The document {"patcher": record} of the patcher's record dictionary as text.
inline std::string record_document_text(void *p)
{
    kiv_dictionary *doc = dictionary_new();
    kiv_dictionary *sub = dictionary_new();
    object_method(p, gensym("appendtodictionary"), sub);
    dictionary_appenddictionary(doc, gensym("patcher"), sub);
    kiv_handle h = nullptr;
    std::string out = dictionary_tojson(doc, &h) == 0 && h && h->data ? h->data : "<none>";
    if (h)
        sysmem_freehandle(h);
    freeobject(doc);
    return out;
}

inline std::string saved_document_text(void *p)
{
    char *text = jpatcher_savetext(p);
    std::string out = text ? text : "<none>";
    sysmem_freeptr(text);
    return out;
}

inline void expect_saves_alike(void *p)
{
    if (!p || object_isnogood(p))
        return;
    const std::string saved = saved_document_text(p);
    EXPECT_EQ(saved, record_document_text(p));
    EXPECT_NE(saved, "<none>");
}

} // namespace kivtest
