// A small external for the loader tests: the class "kivtestext" counts the
// bangs it gets, keeps the last number sent to it and posts an error when asked.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

namespace {

struct kivtestext {
    kiv_object ob;
    kiv_atom_long count;
    kiv_atom_long value;
};

kiv_class *s_class = nullptr;

#ifndef KIV_TEST_EXT_VERSION
#define KIV_TEST_EXT_VERSION "99.0.0"
#endif

// The object properties read without loading the module.
__attribute__((used, section("OSLOBJECTPROPERTIES"))) const char s_properties[] =
    "{ \"oslfactoryexternal\" : \"yes\", \"count\" : 3, \"version\" : \"" KIV_TEST_EXT_VERSION "\" }";

void *ext_new(kiv_symbol *, long, kiv_atom *)
{
    auto *x = static_cast<kivtestext *>(object_alloc(s_class));
    if (x) {
        x->count = 0;
        x->value = 0;
    }
    return x;
}

void ext_bang(kivtestext *x)
{
    x->count++;
}

void ext_int(kivtestext *x, kiv_atom_long n)
{
    x->value = n;
}

// The counted bangs, for the tests.
void *ext_getcount(kivtestext *x)
{
    return reinterpret_cast<void *>(x->count);
}

void *ext_getvalue(kivtestext *x)
{
    return reinterpret_cast<void *>(x->value);
}

// An error posted from the external's own code.
void ext_complain(kivtestext *x)
{
    error("kivtestext: complaint %ld", long(x->count));
}

// The build's version, for the tests that tell two builds apart.
void *ext_getversion(kivtestext *)
{
    return const_cast<char *>(KIV_TEST_EXT_VERSION);
}

}  // namespace

extern "C" KIV_EXT_EXPORT void ext_main(void *)
{
    kiv_class *c = class_new("kivtestext", reinterpret_cast<kiv_method>(ext_new), nullptr, sizeof(kivtestext),
                             nullptr, KIV_A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(ext_bang), "bang", 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(ext_int), "int", KIV_A_LONG, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(ext_getcount), "getcount", KIV_A_CANT, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(ext_getvalue), "getvalue", KIV_A_CANT, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(ext_complain), "complain", 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(ext_getversion), "getversion", KIV_A_CANT, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
