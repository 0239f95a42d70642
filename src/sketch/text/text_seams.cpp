// Stand-in for the 3-D object base's "drawraw", which the sketch's text
// command sends: the object's own draw, nothing around it. Added only while
// the base gives the class none; remove with the base's own.
#include <kiv/kiv_class.h>
#include <kiv/kiv_symbol.h>

#include "gltext.h"

namespace {

trq_err drawraw_standin(trq_gl_text *x)
{
    return trq_gl_text_draw(x);
}

} // namespace

void trq_gl_text_standins(kiv_class *c)
{
    if (!class_getmethod_object(c, gensym("drawraw")))
        trq_class_addmethod(c, reinterpret_cast<kiv_method>(&drawraw_standin), "drawraw", KIV_A_CANT, 0);
}
