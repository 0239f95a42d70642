// The file object "obfile": a file name and folder that other objects hand
// around; it has no methods of its own yet.
#include <kiv/kiv_class.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_symbol.h>

namespace {

struct kiv_obfile {
    kiv_object ob;
    short path;
    char name[KIV_FILENAME_MAX];
};

}  // namespace

// Registers "obfile" in the "nobox" name space.
extern "C" KIV_EXPORT kiv_err obfile_initclass(void)
{
    static kiv_class *c = class_new("obfile", nullptr, nullptr, sizeof(kiv_obfile), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    kiv_err e = class_register(gensym("nobox"), c);
    return e == KIV_ERR_DUPLICATE ? KIV_ERR_NONE : e;
}
