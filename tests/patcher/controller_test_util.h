// Helpers of the controller command tests: a patcher loaded from a document
// text with its controller, a view that keeps a selection and records what
// it is asked, and a controller message sent with symbol atoms (the saved
// document and the box order come from document_test_util.h).
#pragma once

#include "document_test_util.h"

#include "patcher/controller/jpatchercontroller.h"
#include "patcher/undo/undomanager.h"

#include <kiv/kiv_attr.h>
#include <kiv/kiv_sysmem.h>

#include <string>
#include <vector>

namespace ctest {

using dtest::S;

using dtest::ids_in_order;
using dtest::saved;

// ---- a view that keeps a selection and records what it is asked ----

struct SelView {
    // The object header must come first, because the kernel treats a pointer to the view as a
    // pointer to this field.
    kiv_object ob;
    void *obex;
    kiv_atom_long presentation, locked, gridsnap;
    // The containers are held by pointer because object_alloc runs no C++ constructors.
    // make_selview creates them and selview_free deletes them.
    std::vector<kiv_atom> *boxes, *lines;
    std::vector<std::string> *log;
    kiv_rect visible;
};

inline kiv_err list_get(std::vector<kiv_atom> *l, kiv_atom_long *ac, kiv_atom **av)
{
    *ac = 0;
    // An empty list answers with count 0 and leaves av as the caller passed it.
    if (l->empty())
        return 0;
    return atoms_copy_alloc(kiv_atom_long(l->size()), l->data(), ac, av);
}

inline kiv_err boxes_get(SelView *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return list_get(v->boxes, ac, av);
}

inline kiv_err lines_get(SelView *v, void *, kiv_atom_long *ac, kiv_atom **av)
{
    return list_get(v->lines, ac, av);
}

inline kiv_err boxes_set(SelView *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    // A null av gives an empty range whatever the count says, so setting the attribute to nothing
    // clears the selection.
    v->boxes->assign(av, av + (av ? ac : 0));
    return 0;
}

inline kiv_err lines_set(SelView *v, void *, kiv_atom_long ac, kiv_atom *av)
{
    v->lines->assign(av, av + (av ? ac : 0));
    return 0;
}

inline void *view_visible(SelView *v, kiv_rect *r)
{
    *r = v->visible;
    return nullptr;
}

inline void *view_scroll(SelView *v, kiv_rect *r, void *)
{
    // Only the corner is logged, cut to whole numbers, so a scroll to (200, 20) reads "scroll 200
    // 20" and tests can compare plain text.
    v->log->push_back("scroll " + std::to_string(int(r->x)) + " " + std::to_string(int(r->y)));
    return nullptr;
}

inline void selview_free(SelView *v)
{
    delete v->boxes;
    delete v->lines;
    delete v->log;
}

inline kiv_class *selview_class()
{
    // The static makes the class on first use and registers it once, however many tests ask for a
    // view.
    static kiv_class *c = [] {
        kiv_class *k = class_new("ctest_view", nullptr, kmeth(selview_free), sizeof(SelView), nullptr, 0);
        class_obexoffset_set(k, kiv_int32(offsetof(SelView, obex)));
        for (const char *n : {"presentation", "locked", "gridsnap"}) {
            // The offset must match the name, since the attribute reads and writes the field
            // directly. The three fields share the type kiv_atom_long, so one attribute type
            // serves them.
            const size_t off = std::string(n) == "presentation" ? offsetof(SelView, presentation)
                               : std::string(n) == "locked"     ? offsetof(SelView, locked)
                                                                : offsetof(SelView, gridsnap);
            class_addattr(k, attr_offset_new(n, S("atom_long"), 0, nullptr, nullptr, long(off)));
        }
        class_addattr(k, attribute_new("selectedboxes", S("atom"), 0, kmeth(boxes_get), kmeth(boxes_set)));
        class_addattr(k, attribute_new("selectedlines", S("atom"), 0, kmeth(lines_get), kmeth(lines_set)));
        // Both methods are registered untyped, so their arguments arrive as raw pointers. A caller
        // and these functions must agree on the signature, as nothing checks it.
        class_addmethod(k, kmeth(view_visible), "getvisiblecanvasrect", KIV_A_CANT, 0);
        class_addmethod(k, kmeth(view_scroll), "scrollviewtoshow", KIV_A_CANT, 0);
        class_register(S("nobox"), k);
        return k;
    }();
    return c;
}

inline SelView *make_selview()
{
    auto *v = static_cast<SelView *>(object_alloc(selview_class()));
    v->boxes = new std::vector<kiv_atom>;
    v->lines = new std::vector<kiv_atom>;
    v->log = new std::vector<std::string>;
    // A default area wide enough for the loaded boxes; a test that needs other edges writes the
    // field itself.
    v->visible = kiv_rect{0, 0, 400, 300};
    return v;
}

struct ControllerTest : dtest::DocTest {
    SelView *view = nullptr;

    // The patcher is owned by the fixture. The controller is fetched from it and is not freed
    // separately.
    void *p = nullptr, *c = nullptr;

    void load(const std::vector<std::string> &boxes, const std::vector<std::string> &lines = {},
              const std::string &extra = "")
    {
        // Loading again replaces the patcher and its controller, so box pointers taken earlier
        // become stale. A view is set on one controller only, so call with_view after the load it
        // is meant for.
        if (p)
            freeobject(p);
        p = dtest::from_text(dtest::document_json(boxes, lines, extra));
        ASSERT_NE(p, nullptr);
        c = jpatcher_get_controller(p);
        ASSERT_NE(controller_cast(c), nullptr);
    }
    void TearDown() override
    {
        // The patcher goes before the view, so that its controller can still reach the view while
        // it is torn down.
        if (p)
            freeobject(p);
        p = nullptr;
        if (view)
            freeobject(view);
        view = nullptr;
    }
    // The controller edits from a recording view (its selection, visible area and scrolls).
    void with_view()
    {
        view = make_selview();
        jpatchercontroller_setpatcherview(c, view);
    }
    static std::vector<kiv_atom> syms(const std::vector<std::string> &names)
    {
        std::vector<kiv_atom> av(names.size());
        for (size_t i = 0; i < names.size(); i++)
            atom_setsym(&av[i], S(names[i].c_str()));
        return av;
    }
    // The controller's answer to the message with these atoms (symbols).
    kiv_atom_long send(const char *selector, const std::vector<std::string> &args)
    {
        return send_atoms(selector, syms(args));
    }
    kiv_atom_long send_atoms(const char *selector, std::vector<kiv_atom> av)
    {
        kiv_atom r;
        // Commands answer 0 or -1, so a -99 coming back tells that the message wrote no answer.
        atom_setlong(&r, -99);
        object_method_typed(c, S(selector), kiv_atom_long(av.size()), av.data(), &r);
        return atom_getlong(&r);
    }
    void *box(const char *id) { return jpatcher_getboxbyid(p, S(id)); }
    kiv_rect rect(const char *id)
    {
        // If nothing is read, for example because the id is unknown, the -1 values stay and a
        // comparison fails visibly.
        kiv_rect r{-1, -1, -1, -1};
        object_attr_get_rect(box(id), S("patching_rect"), &r);
        return r;
    }
    void set(const char *id, double x, double y, double w, double h)
    {
        kiv_rect r{x, y, w, h};
        object_attr_set_rect(box(id), S("patching_rect"), &r);
    }
    // Undo gives back the document before, redo the one there is now.
    void expect_undo_redo(const std::string &before)
    {
        // The state to redo to is taken here, so call this directly after the command, with the
        // text saved before it.
        const std::string after = saved(p);
        ASSERT_EQ(jpatchercontroller_undo(c), 0);
        EXPECT_EQ(saved(p), before);
        ASSERT_EQ(jpatchercontroller_redo(c), 0);
        EXPECT_EQ(saved(p), after);
    }
    kiv_undomanager *manager() { return jpatchercontroller_getundomanager(c); }
    // This counts the undo stack only: an undone command is no longer in it.
    kiv_int32 entries() { return linklist_getsize(manager()->undo); }
};

} // namespace ctest
