// A view that keeps the box and component a box hands it, and a client that
// records the notifications it hears other than "attr_modified".
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"

#include <string>
#include <vector>

namespace graphicstest {

struct ContainerView {
    kiv_object ob;
    void *box;
    void *component;
};

// Keeps both pointers exactly as handed over and takes no reference to either. Returning the view
// itself gives the caller a non-null result.
inline void *containerview_setcontained(ContainerView *v, void *box, void *component)
{
    v->box = box;
    v->component = component;
    return v;
}

inline kiv_class *containerview_class()
{
    // The lambda runs on the first call alone, so the name is registered once and later calls
    // return the same class.
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_containerview", nullptr, nullptr, sizeof(ContainerView), nullptr, 0);
        class_addmethod(k, kmeth(containerview_setcontained), "setcontainedcomponent", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

struct NotifyClient {
    kiv_object ob;
    // Points to a list kept elsewhere. A test must set it before the client hears a notification,
    // because the notify method dereferences it unchecked.
    std::vector<std::string> *heard;
};

inline void *notifyclient_notify(NotifyClient *l, kiv_symbol *, kiv_symbol *msg, void *, void *)
{
    // Wrapping the literal in std::string compares characters; two char pointers would compare
    // addresses.
    if (msg->name != std::string("attr_modified"))
        l->heard->push_back(msg->name);
    return nullptr;
}

inline kiv_class *notifyclient_class()
{
    static kiv_class *c = [] {
        kiv_class *k = class_new("gtest_notifyclient", nullptr, nullptr, sizeof(NotifyClient), nullptr, 0);
        class_addmethod(k, kmeth(notifyclient_notify), "notify", KIV_A_CANT, 0);
        class_register(gensym("nobox"), k);
        return k;
    }();
    return c;
}

} // namespace graphicstest
