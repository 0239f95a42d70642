// Opening a document file by its kind: patcher documents in the JSON form
// are loaded as patchers; the other patcher forms and kinds are refused with
// the reason.
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_fileload.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

extern "C" KIV_EXPORT void *fileload_internal(const char *filename, short path, kiv_uint32 typefilter, kiv_int32)
{
    if (!filename || !filename[0])
        return nullptr;
    kiv_uint32 type = 0;
    if (path_getpatchertype(filename, path, &type) != 0) {
        error("%s: not a document that can be opened", filename);
        return nullptr;
    }
    if (typefilter && type != typefilter)
        return nullptr;
    if (type != KIV_TYPE_JSON) {
        error("%s: patcher documents of this form are not read yet", filename);
        return nullptr;
    }
    return jpatcher_load_namespace(filename, path, 0, nullptr, gensym("box"));
}
