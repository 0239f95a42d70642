// The module's symbols: the kernel's common-symbol table and every name the
// sketch commands compare their arguments with, made once at load.
#pragma once

#include <kiv/kiv_common_symbols.h>
#include <kiv/kiv_types.h>

struct SketchSymbols {
    kiv_common_symbols_table *common; // the kernel's table, fetched once by ext_main
    kiv_symbol *nobox, *sketch, *sketch_stroke_line, *sketch_stroke_basic2d;
    // the commands, in the order the class registers them
    kiv_symbol *getsurface, *nofsaa, *swap, *patcherview, *leavecontext;
    kiv_symbol *default2d, *default3d, *ortho3d, *setcontext, *restorecontext;
    kiv_symbol *worldtoscreen, *screentoworld, *depthatpixel;
    kiv_symbol *move, *moveto, *point, *line, *lineto, *linesegment, *quad, *framequad, *tri, *frametri;
    kiv_symbol *shapeorient, *shapeslice, *shapeprim;
    kiv_symbol *circle, *framecircle, *ellipse, *frameellipse;
    kiv_symbol *sphere, *cylinder, *torus, *cube, *plane, *roundedplane;
    kiv_symbol *text, *textalign, *gettextinfo, *font, *fontsize;
    kiv_symbol *beginstroke, *endstroke, *strokepoint, *strokeparam;
    kiv_symbol *copypixels, *getpixel, *setpixel;
    kiv_symbol *glbegin, *glbindtexture, *glblendfunc, *glclear, *glclearcolor, *glcleardepth, *glclipplane;
    kiv_symbol *glcolor, *glcolormask, *glcolormaterial, *glcullface, *gldepthmask, *gldepthrange, *gldisable;
    kiv_symbol *gledgeflag, *glenable, *glend, *glfinish, *glflush, *glfog, *glfrustum, *glhint, *gllightmodel;
    kiv_symbol *gllight, *gllinestipple, *gllinewidth, *glloadidentity, *glloadmatrix, *gllogicop, *glmaterial;
    kiv_symbol *glmatrixmode, *glmultmatrix, *glnormal, *glortho, *glpointsize, *glpolygonmode, *glpolygonoffset;
    kiv_symbol *glpopattrib, *glpopmatrix, *glpushattrib, *glpushmatrix, *glrect, *glrotate, *glscale, *glscissor;
    kiv_symbol *glshademodel, *gltexcoord, *gltexenv, *gltexgen, *gltexparameter, *gltranslate, *glvertex;
    kiv_symbol *glviewport, *glulookat, *gluortho2d, *gluperspective;
};

// The module's symbols; complete once ext_main has run.
const SketchSymbols &sketch_syms();
// Keeps the kernel's common-symbol table for the module's life.
void sketch_common_fetch();
// Makes the module's own symbols; later calls do nothing.
void sketch_symbols_init();
