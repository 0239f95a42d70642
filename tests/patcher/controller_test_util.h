// Helpers of the controller command tests: a patcher loaded from a document
// text with its controller, the saved document as text, the box order, and
// a controller message sent with symbol atoms.
#pragma once

#include "document_test_util.h"

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"

#include <kiv/kiv_sysmem.h>

namespace ctest {

using dtest::S;

// The patcher's saved document as JSON text.
inline std::string saved(void *p)
{
    kiv_dictionary *d = dictionary_new();
    object_method(p, S("appendtodictionary"), d);
    kiv_handle h = nullptr;
    std::string s = dictionary_tojson(d, &h) == 0 && h ? h->data : "<none>";
    if (h)
        sysmem_freehandle(h);
    freeobject(d);
    return s;
}

inline std::vector<std::string> ids_in_order(void *p)
{
    std::vector<std::string> v;
    for (void *b = jpatcher_get_firstobject(p); b; b = jbox_get_nextobject(b))
        v.push_back(jbox_get_id(b)->name);
    return v;
}

struct ControllerTest : dtest::DocTest {
    void *p = nullptr, *c = nullptr;

    void load(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {})
    {
        if (p)
            freeobject(p);
        p = dtest::from_text(dtest::document_json(boxes, lines));
        ASSERT_NE(p, nullptr);
        c = jpatcher_get_controller(p);
        ASSERT_NE(controller_cast(c), nullptr);
    }
    void TearDown() override
    {
        if (p)
            freeobject(p);
        p = nullptr;
    }
    // The controller's answer to the message with these atoms (symbols).
    kiv_atom_long send(const char *selector, const std::vector<std::string> &args)
    {
        std::vector<kiv_atom> av(args.size());
        for (size_t i = 0; i < args.size(); i++)
            atom_setsym(&av[i], S(args[i].c_str()));
        return send_atoms(selector, av);
    }
    kiv_atom_long send_atoms(const char *selector, std::vector<kiv_atom> av)
    {
        kiv_atom r;
        atom_setlong(&r, -99);
        object_method_typed(c, S(selector), kiv_atom_long(av.size()), av.data(), &r);
        return atom_getlong(&r);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    kiv_rect rect(const char *id)
    {
        kiv_rect r{};
        object_attr_get_rect(box(id), S("patching_rect"), &r);
        return r;
    }
    void set(const char *id, double x, double y, double w, double h)
    {
        kiv_rect r{x, y, w, h};
        object_attr_set_rect(box(id), S("patching_rect"), &r);
    }
    kiv_undomanager *manager() { return jpatchercontroller_getundomanager(c); }
    kiv_int32 entries() { return linklist_getsize(manager()->undo); }
};

} // namespace ctest
