// A minimal 3-D test client: a "torrel" class whose instances keep a 3-D
// object record, join the scenegraph of the context named at creation, record
// their draws, may run an action while drawn, and leave their lists when
// freed; and an owner object of no drawing class.
#pragma once

#include <gtest/gtest.h>

#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <trqlib/trqlib.h>

#include <cstddef>
#include <functional>
#include <map>
#include <vector>

#include "gl_context.h"
#include "kiv_test_console.h"
#include "kiv_test_env.h"
#include "scenegraph.h"

namespace scenetest {

struct Client {
    // The header comes first so that a pointer to the Client is also a pointer to its kiv object,
    // which is how the tests pass clients to the trq_object calls.
    kiv_object header;
    // Allocated in client_new and released in client_free. The scenegraph's lists refer to this
    // record, so it has to leave them before it is released.
    trq_ob3d *ob3d;
    kiv_int32 id;
    kiv_int32 closing, released, dest_changes; // messages received
    void *render;                              // the last "render_ptr"
    kiv_atom_long dim[2];                      // the last "dest_dim"
};

// ids grows in the order of drawing. An action is keyed by client id and runs once, on that
// client's next draw.
struct Drawn {
    std::vector<kiv_int32> ids;
    std::map<kiv_int32, std::function<void()>> actions;
};

// A static local in an inline function is one object for the whole program, so the client methods
// and the test bodies share the same record.
inline Drawn &drawn()
{
    static Drawn d;
    return d;
}

// Returns a reference to the pointer so that ensure_classes can set it. It stays null until the
// class is completely set up.
inline kiv_class *&client_class()
{
    static kiv_class *c = nullptr;
    return c;
}

// The layer and id arrive as integers carried in pointer-sized arguments and are narrowed back to
// 32 bits here.
inline void *client_new(kiv_symbol *name, void *layer, void *id)
{
    auto *x = static_cast<Client *>(trq_object_alloc(client_class()));
    if (!x)
        return nullptr;
    x->id = kiv_int32(reinterpret_cast<kiv_ptr_int>(id));
    x->ob3d = static_cast<trq_ob3d *>(sysmem_newptrclear(sizeof(trq_ob3d)));
    x->ob3d->owner = x;
    x->ob3d->enable = 1;
    x->ob3d->automatic = 1;
    x->ob3d->layer = kiv_int32(reinterpret_cast<kiv_ptr_int>(layer));
    x->ob3d->drawto = name;
    // A name without a bind symbol leaves the client in no list; client_free then has nothing to
    // undo, since bindsym is still zero from the cleared allocation.
    if (kiv_symbol *b = trq_gl_scenegraph_bindsym(name))
        trq_gl_scenegraph_client_add(x->ob3d, b);
    return x;
}

// As the 3-D object's free will: the client leaves its lists first.
inline void *client_free(Client *x)
{
    // Leaving may free the scenegraph too, when this was its last client and it has no owner.
    if (x->ob3d->bindsym)
        trq_gl_scenegraph_client_remove(x->ob3d, x->ob3d->bindsym);
    sysmem_freeptr(x->ob3d);
    x->ob3d = nullptr;
    return nullptr;
}

inline void *client_drawimmediate(Client *x, void *)
{
    drawn().ids.push_back(x->id);
    auto it = drawn().actions.find(x->id);
    if (it != drawn().actions.end()) {
        // The action is moved out of the map before it runs: erasing destroys the stored function,
        // and the action may free x itself. For that reason nothing after the call touches x.
        auto action = it->second;
        drawn().actions.erase(it);
        action();
    }
    return nullptr;
}

inline void *client_dest_changed(Client *x)
{
    x->dest_changes++;
    return nullptr;
}

inline void *client_dest_closing(Client *x)
{
    x->closing++;
    return nullptr;
}

inline void *client_release_implicit(Client *x)
{
    x->released++;
    return nullptr;
}

inline void *client_render_ptr(Client *x, void *render)
{
    x->render = render;
    return nullptr;
}

inline void *client_dest_dim(Client *x, void *w, void *h)
{
    x->dim[0] = reinterpret_cast<kiv_ptr_int>(w);
    x->dim[1] = reinterpret_cast<kiv_ptr_int>(h);
    return nullptr;
}

inline void *owner_new()
{
    // The class is made and registered once, on first use. It adds no methods of its own, so
    // messages such as "setup" have no handler here.
    static kiv_class *c = [] {
        kiv_class *k = trq_class_new("sktest_owner", reinterpret_cast<kiv_method>(+[]() -> void * {
                                         return trq_object_alloc(trq_class_findbyname(gensym("sktest_owner")));
                                     }),
                                     nullptr, sizeof(kiv_object) + sizeof(void *), KIV_A_CANT, 0);
        trq_class_register(k);
        return k;
    }();
    return c ? trq_object_new_imp(gensym("sktest_owner"), 0) : nullptr;
}

// May be called before every test. The class pointer is stored last, after registration and
// ob3d_setup have succeeded, so a failed attempt is not mistaken for a finished one. The ASSERT
// macros require the function to return void.
inline void ensure_classes()
{
    kivtest::ensure_kernel();
    ASSERT_EQ(trq_init(), 0);
    trq_gl_classes_init();
    if (client_class())
        return;
    kiv_class *c = trq_class_new("sktest_client", reinterpret_cast<kiv_method>(&client_new),
                                 reinterpret_cast<kiv_method>(&client_free), sizeof(Client), KIV_A_CANT, 0);
    ASSERT_NE(c, nullptr);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&client_drawimmediate), "drawimmediate", KIV_A_CANT, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&client_dest_changed), "dest_changed", KIV_A_CANT, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&client_dest_closing), "dest_closing", KIV_A_CANT, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&client_release_implicit), "release_implicit", KIV_A_CANT, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&client_render_ptr), "render_ptr", KIV_A_CANT, 0);
    trq_class_addmethod(c, reinterpret_cast<kiv_method>(&client_dest_dim), "dest_dim", KIV_A_CANT, 0);
    ASSERT_EQ(trq_class_register(c), 0);
    // ob3d_setup is told where in a Client the record pointer lies, so this offset has to follow
    // any change to the struct.
    ASSERT_NE(ob3d_setup(c, offsetof(Client, ob3d), 0), nullptr);
    client_class() = c;
}

inline Client *make_client(kiv_symbol *name, kiv_int32 layer, kiv_int32 id)
{
    // The 3 is the number of arguments that follow, matching the parameters of client_new.
    return static_cast<Client *>(trq_object_new_imp(gensym("sktest_client"), 3, name,
                                                    reinterpret_cast<void *>(kiv_ptr_int(layer)),
                                                    reinterpret_cast<void *>(kiv_ptr_int(id))));
}

inline void *word(kiv_atom_long v)
{
    return reinterpret_cast<void *>(kiv_ptr_int(v));
}

// One "draw" of the scenegraph by owner, optionally filtered to a layer.
inline void draw(trq_gl_scenegraph *sg, void *owner, kiv_symbol *name, bool filter = false, kiv_int32 layer = 0)
{
    // The six arguments are the owner, the context name, the size 64 by 48, the filter flag and
    // the layer. With the flag at 0 clients of all layers are drawn, whatever the layer argument
    // says.
    trq_object_method_imp(sg, gensym("draw"), 6, owner, name, word(64), word(48), word(filter ? 1 : 0),
                          word(layer));
}

} // namespace scenetest
