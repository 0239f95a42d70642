// The module's symbols, made once so that commands compare names by pointer.
#include <kiv/kiv_symbol.h>

#include "sketch_symbols.h"

namespace {

// Static storage starts zeroed, so every pointer in the table is null until the function that
// fills it has run.
SketchSymbols g_syms;
bool g_made = false;

} // namespace

// Returns a reference to the one table, so a caller that keeps it also sees fields filled in
// later.
const SketchSymbols &sketch_syms()
{
    return g_syms;
}

void sketch_common_fetch()
{
    // A table already held is kept; if the kernel gave null, the next call asks again.
    if (!g_syms.common)
        g_syms.common = common_symbols_gettable();
}

// Fills the name fields only; common belongs to sketch_common_fetch, so neither function depends
// on the other having run.
void sketch_symbols_init()
{
    if (g_made)
        return;
    g_made = true;
    SketchSymbols &s = g_syms;
// The field name is also the symbol's text: SKETCH_SYM(line) becomes s.line = gensym("line"). A
// new name needs a field in SketchSymbols and an entry here; a field without an entry stays null
// and matches no symbol.
#define SKETCH_SYM(n) s.n = gensym(#n)
    // The macro expands to an expression without a semicolon, which lets commas chain several.
    // sketch_beginstroke needs these stroke names to make its object.
    SKETCH_SYM(nobox), SKETCH_SYM(sketch), SKETCH_SYM(sketch_stroke_line), SKETCH_SYM(sketch_stroke_basic2d);
    SKETCH_SYM(getsurface), SKETCH_SYM(nofsaa), SKETCH_SYM(swap), SKETCH_SYM(patcherview), SKETCH_SYM(leavecontext);
    SKETCH_SYM(default2d), SKETCH_SYM(default3d), SKETCH_SYM(ortho3d), SKETCH_SYM(setcontext);
    SKETCH_SYM(restorecontext);
    SKETCH_SYM(worldtoscreen), SKETCH_SYM(screentoworld), SKETCH_SYM(depthatpixel);
    SKETCH_SYM(move), SKETCH_SYM(moveto), SKETCH_SYM(point), SKETCH_SYM(line), SKETCH_SYM(lineto);
    SKETCH_SYM(linesegment), SKETCH_SYM(quad), SKETCH_SYM(framequad), SKETCH_SYM(tri), SKETCH_SYM(frametri);
    SKETCH_SYM(shapeorient), SKETCH_SYM(shapeslice), SKETCH_SYM(shapeprim);
    SKETCH_SYM(circle), SKETCH_SYM(framecircle), SKETCH_SYM(ellipse), SKETCH_SYM(frameellipse);
    SKETCH_SYM(sphere), SKETCH_SYM(cylinder), SKETCH_SYM(torus), SKETCH_SYM(cube), SKETCH_SYM(plane);
    SKETCH_SYM(roundedplane);
    SKETCH_SYM(text), SKETCH_SYM(textalign), SKETCH_SYM(gettextinfo), SKETCH_SYM(font), SKETCH_SYM(fontsize);
    SKETCH_SYM(beginstroke), SKETCH_SYM(endstroke), SKETCH_SYM(strokepoint), SKETCH_SYM(strokeparam);
    SKETCH_SYM(copypixels), SKETCH_SYM(getpixel), SKETCH_SYM(setpixel);
    // The text keeps the field's lower-case spelling, so the symbol for glBegin reads glbegin.
    SKETCH_SYM(glbegin), SKETCH_SYM(glbindtexture), SKETCH_SYM(glblendfunc), SKETCH_SYM(glclear);
    SKETCH_SYM(glclearcolor), SKETCH_SYM(glcleardepth), SKETCH_SYM(glclipplane), SKETCH_SYM(glcolor);
    SKETCH_SYM(glcolormask), SKETCH_SYM(glcolormaterial), SKETCH_SYM(glcullface), SKETCH_SYM(gldepthmask);
    SKETCH_SYM(gldepthrange), SKETCH_SYM(gldisable), SKETCH_SYM(gledgeflag), SKETCH_SYM(glenable);
    SKETCH_SYM(glend), SKETCH_SYM(glfinish), SKETCH_SYM(glflush), SKETCH_SYM(glfog), SKETCH_SYM(glfrustum);
    SKETCH_SYM(glhint), SKETCH_SYM(gllightmodel), SKETCH_SYM(gllight), SKETCH_SYM(gllinestipple);
    SKETCH_SYM(gllinewidth), SKETCH_SYM(glloadidentity), SKETCH_SYM(glloadmatrix), SKETCH_SYM(gllogicop);
    SKETCH_SYM(glmaterial), SKETCH_SYM(glmatrixmode), SKETCH_SYM(glmultmatrix), SKETCH_SYM(glnormal);
    SKETCH_SYM(glortho), SKETCH_SYM(glpointsize), SKETCH_SYM(glpolygonmode), SKETCH_SYM(glpolygonoffset);
    SKETCH_SYM(glpopattrib), SKETCH_SYM(glpopmatrix), SKETCH_SYM(glpushattrib), SKETCH_SYM(glpushmatrix);
    SKETCH_SYM(glrect), SKETCH_SYM(glrotate), SKETCH_SYM(glscale), SKETCH_SYM(glscissor);
    SKETCH_SYM(glshademodel), SKETCH_SYM(gltexcoord), SKETCH_SYM(gltexenv), SKETCH_SYM(gltexgen);
    SKETCH_SYM(gltexparameter), SKETCH_SYM(gltranslate), SKETCH_SYM(glvertex), SKETCH_SYM(glviewport);
    SKETCH_SYM(glulookat), SKETCH_SYM(gluortho2d), SKETCH_SYM(gluperspective);
#undef SKETCH_SYM
}
