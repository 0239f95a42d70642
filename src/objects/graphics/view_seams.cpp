// Stand-in for the patcher view's drawing context, until the patcher view
// replaces it: a view that paints answers "getjgraphics" with its context.
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>

extern "C" KIV_EXPORT kiv_jgraphics *patcherview_get_jgraphics(void *v)
{
    if (!v || object_isnogood(v))
        return nullptr;
    static kiv_symbol *const sel = gensym("getjgraphics");
    if (!zgetfn(v, sel))
        return nullptr;
    return static_cast<kiv_jgraphics *>(object_method(v, sel));
}
