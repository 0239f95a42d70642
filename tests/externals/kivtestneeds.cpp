// A test external that needs the support library "kivtestsupport.so": the
// class "kivtestneeds" answers "answer" with the library's number.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_symbol.h>

extern "C" int kivtestsupport_answer(void);

namespace {

struct kivtestneeds {
    kiv_object ob;
};

kiv_class *s_class = nullptr;

void *needs_new(kiv_symbol *, long, kiv_atom *)
{
    return object_alloc(s_class);
}

void *needs_answer(kivtestneeds *)
{
    return reinterpret_cast<void *>(static_cast<long>(kivtestsupport_answer()));
}

}  // namespace

extern "C" KIV_EXT_EXPORT void ext_main(void *)
{
    kiv_class *c = class_new("kivtestneeds", reinterpret_cast<kiv_method>(needs_new), nullptr,
                             sizeof(kivtestneeds), nullptr, KIV_A_GIMME, 0);
    class_addmethod(c, reinterpret_cast<kiv_method>(needs_answer), "answer", KIV_A_CANT, 0);
    class_register(gensym("box"), c);
    s_class = c;
}
