/* trqlib: the video library's objects, attributes, atoms, memory and maths.

   Its objects are kernel objects of classes registered in the kernel's name
   space "torrel", so registration, attachment and notification are the
   kernel's own. Registration by name uses the registration name space
   "torrel" too. trq_init registers the library's own classes; it is called
   once after the kernel has started (kernel_init), before attributes are
   made or objects are.

   Results of type trq_err are 0 or a four-character code read as one
   big-endian number. They are a pointer-size word, so a function answering
   one can be a method called through trq_object_method_imp.

   Matrices are 16 floats in column-major order (as glLoadMatrixf takes
   them): element 4 * column + row; the translation is elements 12, 13, 14. */
#ifndef TRQLIB_H
#define TRQLIB_H

#include <kiv/kiv_class.h>
#include <kiv/kiv_types.h>

#if defined(TRQ_BUILDING_LIB)
#define TRQ_EXPORT __attribute__((visibility("default")))
#else
#define TRQ_EXPORT
#endif

KIV_BEGIN_DECLS

typedef kiv_ptr_int trq_err;

#define TRQ_FOURCC(a, b, c, d) \
    ((trq_err)(((kiv_uint32)(a) << 24) | ((kiv_uint32)(b) << 16) | ((kiv_uint32)(c) << 8) | (kiv_uint32)(d)))

#define TRQ_ERR_NONE ((trq_err)0)
#define TRQ_ERR_GENERIC TRQ_FOURCC('E', 'R', 'O', 'R')
#define TRQ_ERR_INVALID_PTR TRQ_FOURCC('I', 'N', 'V', 'P')
#define TRQ_ERR_INVALID_OBJECT TRQ_FOURCC('I', 'N', 'O', 'B')
#define TRQ_ERR_OUT_OF_MEMORY TRQ_FOURCC('O', 'M', 'E', 'M')
#define TRQ_ERR_DUPLICATE TRQ_FOURCC('D', 'U', 'P', 'L')

/* Most plain arguments of trq_object_method_imp and trq_object_new_imp. */
#define TRQ_MAXARGS 8

/* Registers the library's classes ("trq_attr_offset", "trq_attr_offset_array",
   "trq_matrix", "trq_matrix_wrapper", "trq_uyvy2argb", "trq_anim_node",
   "trq_linklist")
   in "torrel": 0, also when they already are; 'EROR' before the kernel has
   started (nothing is kept then, and a later call tries again). */
TRQ_EXPORT trq_err trq_init(void);

/* ---- classes ----

   Type codes are the kernel's argument codes. Constructors: 7 one optional
   symbol, 8 an atom list (the class symbol, a count, the atoms), 9 plain
   arguments. Methods: 9 private, called with plain arguments through
   trq_object_method_imp; 8 and 67 messages with atoms (both called at once
   by typed calls); 14 a typed wrapper (atoms in, one atom out). Each list of
   codes ends with 0. */

/* A new class, or null. Its instances have the kernel's full object header. */
TRQ_EXPORT kiv_class *trq_class_new(const char *name, kiv_method mnew, kiv_method mfree, kiv_atom_long size, ...);
TRQ_EXPORT trq_err trq_class_addmethod(kiv_class *c, kiv_method m, const char *name, ...);
/* The typed entry of a private method of the same name:
   m(x, selector, count, atoms, result atom) -> trq_err. */
TRQ_EXPORT trq_err trq_class_addtypedwrapper(kiv_class *c, kiv_method m, const char *name, ...);
/* Adds an attribute made as a "trq_attr_offset" or "trq_attr_offset_array". */
TRQ_EXPORT trq_err trq_class_addattr(kiv_class *c, void *attr);
/* The object pointer at byte offset `offset` of each instance answers for
   the class: messages the class lacks go to it, by plain and by typed call,
   and so do the attributes the trq_attr_* calls do not find on the object.
   With several interfaces the first whose object answers takes a message.
   interface_class names what the field holds (it may be null: the field's
   object itself decides what it answers); flags must be 0. 'INVP' for a
   null class or an offset outside the instance. */
TRQ_EXPORT trq_err trq_class_addinterface(kiv_class *c, kiv_class *interface_class, kiv_atom_long offset,
                                          kiv_atom_long flags);
/* Registers the class in "torrel": 0, 'DUPL' when the name is taken,
   'EROR' before the kernel has started. */
TRQ_EXPORT trq_err trq_class_register(kiv_class *c);
/* A class registered in "torrel", or null. */
TRQ_EXPORT kiv_class *trq_class_findbyname(kiv_symbol *name);
/* The class's attribute object of that name, or null. */
TRQ_EXPORT void *trq_class_attr_get(kiv_class *c, kiv_symbol *name);

/* ---- attribute descriptors ----

   Made with trq_object_new_imp, each argument one pointer-size word:
     "trq_attr_offset": 6 arguments (name text, type symbol, flags, getter,
       setter, byte offset of the field);
     "trq_attr_offset_array": 8 arguments (name text, type symbol, maximum
       count, flags, getter, setter, byte offset of the count field or 0,
       byte offset of the field).
   A null getter or setter reads or writes the field itself. The descriptor
   answers "getoffset", "getoffsetcount" (arrays), "gettype", "getsize" and
   "getname" through trq_object_method_imp.

   Flags are the kernel's attribute bits (kiv_attr.h), kept as given:
     0x08040000  ordinary: users read and write it;
     0x202       read-only: users read it, nobody sets it by message;
     0x08040302  read-only and hidden from users;
     0x08040300, 0x300  hidden: users neither read nor write it;
     0x302       hidden and read-only.
   The code's own trq_attr_set* calls write every attribute. */

/* ---- objects ---- */

/* A new instance of the class (zeroed, header written), or null. */
TRQ_EXPORT void *trq_object_alloc(kiv_class *c);
/* Makes an object of a "torrel" class: its constructor gets the argc
   pointer-size arguments that follow (the rest null). Null when the class or
   its constructor is missing, or argc is outside 0..8 (posted). */
TRQ_EXPORT void *trq_object_new_imp(kiv_symbol *classname, long argc, ...);
/* Frees a live object: 0, 'INVP' for null, 'INOB' for anything else. */
TRQ_EXPORT trq_err trq_object_free(void *x);
/* Calls the method with the argc pointer-size arguments that follow (the
   rest null) and answers its result. argc outside 0..8 is refused with
   'EROR' as the result (posted), and nothing is called. Messages the class
   lacks go to its interfaces. Null for a null or dead object. */
TRQ_EXPORT void *trq_object_method_imp(void *x, kiv_symbol *s, long argc, ...);
/* A message with atoms, the reply in rv when the method gives one. The
   target is resolved first, so an interface answers what the class lacks.
   0 or the method's code; 'INVP' for a null object or selector, 'INOB' for a
   dead one, 'EROR' when nothing could be called. */
TRQ_EXPORT trq_err trq_object_method_typed(void *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av,
                                           kiv_atom *rv);
/* The class's function for the selector, or null when it has none (or x is
   no live object). */
TRQ_EXPORT kiv_method trq_object_getmethod(void *x, kiv_symbol *s);
/* The class name; the empty symbol for anything but a live object. */
TRQ_EXPORT kiv_symbol *trq_object_classname(void *x);

/* Registers x under name: 0, also when x already has that name; 'DUPL' when
   another object has it (the first stays, x is left alone and unregistered);
   'INVP' for a null object or a null or empty name; 'INOB' for a dead one. */
TRQ_EXPORT trq_err trq_object_register(void *x, kiv_symbol *name);
/* 0; 'INOB' for anything but a live object. */
TRQ_EXPORT trq_err trq_object_unregister(void *x);
TRQ_EXPORT void *trq_object_findregistered(kiv_symbol *name);
/* The name x is registered under, or null (also for a freed object). */
TRQ_EXPORT kiv_symbol *trq_object_findregisteredbyptr(void *x);
/* Attaches client to the object registered under name, which then reaches
   the client's "notify" method:
   notify(client, sender's name, message, sender, data). The registered
   object, or null when the name has none. */
TRQ_EXPORT void *trq_object_attach(kiv_symbol *name, void *client);
TRQ_EXPORT trq_err trq_object_detach(kiv_symbol *name, void *client);
/* Sends message and data to every client attached to x: 0, or 'INOB'. */
TRQ_EXPORT trq_err trq_object_notify(void *x, kiv_symbol *message, void *data);
/* A name no object is registered under. */
TRQ_EXPORT kiv_symbol *trq_symbol_unique(void);
/* Post to the console under x's class name. */
TRQ_EXPORT void trq_object_post(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);
TRQ_EXPORT void trq_object_error(void *x, const char *fmt, ...) KIV_PRINTF(2, 3);

/* ---- attributes by name ----

   An attribute x lacks is looked for on its interfaces. Reading one that is
   nowhere answers 0, or the empty symbol; the array readers answer the count
   read. Writers notify the object's clients with "attr_modified". */
TRQ_EXPORT kiv_atom_long trq_attr_getlong(void *x, kiv_symbol *name);
TRQ_EXPORT trq_err trq_attr_setlong(void *x, kiv_symbol *name, kiv_atom_long v);
TRQ_EXPORT double trq_attr_getfloat(void *x, kiv_symbol *name);
TRQ_EXPORT trq_err trq_attr_setfloat(void *x, kiv_symbol *name, double v);
TRQ_EXPORT kiv_symbol *trq_attr_getsym(void *x, kiv_symbol *name);
TRQ_EXPORT trq_err trq_attr_setsym(void *x, kiv_symbol *name, kiv_symbol *v);
TRQ_EXPORT kiv_atom_long trq_attr_getlong_array(void *x, kiv_symbol *name, kiv_atom_long max, kiv_atom_long *v);
TRQ_EXPORT trq_err trq_attr_setlong_array(void *x, kiv_symbol *name, kiv_atom_long count, const kiv_atom_long *v);
TRQ_EXPORT kiv_atom_long trq_attr_getfloat_array(void *x, kiv_symbol *name, kiv_atom_long max, float *v);
TRQ_EXPORT trq_err trq_attr_setfloat_array(void *x, kiv_symbol *name, kiv_atom_long count, const float *v);
/* Tells the object's clients the attribute changed, as a user's change does. */
TRQ_EXPORT trq_err trq_attr_user_touch(void *x, kiv_symbol *name);
/* Sets the attribute as a user would: 'EROR' when users may not set it. */
TRQ_EXPORT trq_err trq_attr_user_setvalueof(void *x, kiv_symbol *name, kiv_atom_long ac, kiv_atom *av);
/* proc(x, attr, count, atoms) sees every value on its way in. */
TRQ_EXPORT trq_err trq_attr_addfilterset_proc(void *attr, kiv_method proc);
/* Values on their way in are clipped to min (when usemin) and max (when usemax). */
TRQ_EXPORT trq_err trq_attr_addfilterset_clip(void *attr, double min, double max, kiv_atom_long usemin,
                                              kiv_atom_long usemax);

/* ---- atoms ---- */

TRQ_EXPORT trq_err trq_atom_setlong(kiv_atom *a, kiv_atom_long v);
TRQ_EXPORT trq_err trq_atom_setfloat(kiv_atom *a, double v);
TRQ_EXPORT trq_err trq_atom_setsym(kiv_atom *a, kiv_symbol *v);
TRQ_EXPORT trq_err trq_atom_setobj(kiv_atom *a, void *v);
TRQ_EXPORT kiv_atom_long trq_atom_getlong(const kiv_atom *a);
TRQ_EXPORT double trq_atom_getfloat(const kiv_atom *a);
TRQ_EXPORT kiv_symbol *trq_atom_getsym(const kiv_atom *a);
TRQ_EXPORT void *trq_atom_getobj(const kiv_atom *a);

/* ---- memory ----

   Blocks of the kernel's memory. trq_freebytes takes the size the block was
   asked with (a debug build checks it); trq_newptr and trq_disposeptr are the
   same blocks without the size. */
TRQ_EXPORT void *trq_getbytes(kiv_atom_long size);
TRQ_EXPORT void trq_freebytes(void *p, kiv_atom_long size);
TRQ_EXPORT void *trq_newptr(kiv_atom_long size);
TRQ_EXPORT void trq_disposeptr(void *p);

/* ---- the library object inside a kernel box object ---- */

/* The library object stored in the box object, or null. */
TRQ_EXPORT void *kiv_trq_obex_trqob_get(void *x);
/* Stores it (null clears it); the box does not own it. 0, 'INVP' or 'INOB'. */
TRQ_EXPORT trq_err kiv_trq_obex_trqob_set(void *x, void *trqob);

/* ---- maths on single-precision arrays ----

   Every output may be one of the inputs. */

TRQ_EXPORT float trq_math_sin(float x);
TRQ_EXPORT float trq_math_cos(float x);
TRQ_EXPORT float trq_math_tan(float x);
TRQ_EXPORT float trq_math_atan(float x);
/* The least power of two not below n (1 for n below 2, 2^62 at most). */
TRQ_EXPORT kiv_atom_long trq_math_roundup_poweroftwo(kiv_atom_long n);

TRQ_EXPORT void trq_vec3_add(float *out, const float *a, const float *b);
TRQ_EXPORT void trq_vec3_sub(float *out, const float *a, const float *b);
TRQ_EXPORT void trq_vec3_scale(float *out, const float *v, float k);
TRQ_EXPORT float trq_vec3_dot(const float *a, const float *b);
TRQ_EXPORT void trq_vec3_cross(float *out, const float *a, const float *b);
TRQ_EXPORT float trq_vec3_length(const float *v);
/* v scaled to length 1; the zero vector stays zero. Answers v's length. */
TRQ_EXPORT float trq_vec3_normalize(float *out, const float *v);

/* 3x3 matrices: 9 floats, column-major. */
TRQ_EXPORT void trq_mat3_identity(float *m);
TRQ_EXPORT void trq_mat3_mult(float *out, const float *a, const float *b);
TRQ_EXPORT void trq_mat3_mult_vec3(float *out, const float *m, const float *v);
/* The upper-left 3x3 of a 4x4 matrix. */
TRQ_EXPORT void trq_mat3_from_mat4(float *out, const float *m4);

/* Quaternions: x, y, z, w. */
TRQ_EXPORT void trq_quat_identity(float *q);
/* The rotation by angle (radians) about axis (normalised here). */
TRQ_EXPORT void trq_quat_from_axisangle(float *q, const float *axis, float angle);
/* The product a * b: the rotation by b, then by a. */
TRQ_EXPORT void trq_quat_mult(float *out, const float *a, const float *b);
TRQ_EXPORT void trq_quat_normalize(float *out, const float *q);
/* Writes the rotation into the upper-left 3x3 of m; the rest is kept. */
TRQ_EXPORT void trq_quat_to_mat4(float *m, const float *q);

TRQ_EXPORT void trq_mat4_identity(float *m);
/* out = a x b: b applied first, as GL multiplies the top of a stack by a new matrix. */
TRQ_EXPORT void trq_mat4_mult(float *out, const float *a, const float *b);
/* out = the inverse of m: 0, or 'EROR' for a singular m (out untouched). */
TRQ_EXPORT trq_err trq_mat4_get_inverse(float *out, const float *m);
/* The matrices of glOrtho, glFrustum, gluOrtho2D (near -1, far 1),
   gluPerspective (fovy in degrees) and gluLookAt, written whole. Degenerate
   ranges (left = right, near = far, ...) leave an identity. */
TRQ_EXPORT void trq_mat4_ortho(float *m, float left, float right, float bottom, float top, float znear, float zfar);
TRQ_EXPORT void trq_mat4_frustum(float *m, float left, float right, float bottom, float top, float znear, float zfar);
TRQ_EXPORT void trq_mat4_ortho_view(float *m, float left, float right, float bottom, float top);
TRQ_EXPORT void trq_mat4_perspective(float *m, float fovy, float aspect, float znear, float zfar);
TRQ_EXPORT void trq_mat4_look_at(float *m, const float *eye, const float *center, const float *up);
/* Write the rotation (radians about axis, normalised here) into the upper-left
   3x3, the scale into the diagonal, the translation into 12, 13, 14; the rest
   of m is kept (start from an identity for the plain matrix). */
TRQ_EXPORT void trq_mat4_from_axisangle(float *m, const float *axis, float angle);
TRQ_EXPORT void trq_mat4_set_scale(float *m, float x, float y, float z);
TRQ_EXPORT void trq_mat4_set_translation(float *m, float x, float y, float z);
/* m applied to the point (v, 1); _pos then divides by the resulting w (not
   when w is 0). */
TRQ_EXPORT void trq_mat4_mult_vec3(float *out, const float *m, const float *v);
TRQ_EXPORT void trq_mat4_mult_vec3_pos(float *out, const float *m, const float *v);

/* Whether the ray from origin along dir meets the box (6 floats: the lower
   corner, then the upper one): 1 with the distance along dir to where it
   enters (0 from inside) in *t when t is given, else 0. dir need not be
   normalised; t is then in units of its length. */
TRQ_EXPORT int trq_ray_intersects_box(const float *origin, const float *dir, const float *box, float *t);


/* ---- matrices ----

   "trq_matrix" holds cells of dimcount dimensions, each of planecount
   planes of one element type ("char", "long", "float32", "float64"), rows
   packed: stride 0 is the element size times the plane count, stride i the
   stride before it times dimension i - 1. A side is at most
   TRQ_MATRIX_MAX_SIDE. trq_object_new_imp makes one with an optional
   information record (null: the default one).

   Its private methods (plain arguments, through trq_object_method_imp or
   the kernel's object_method):
     "getinfo" (record): fills the record; 0.
     "setinfo", "setinfo_ex" (record): takes the type, flags, dimensions and
       plane count; the record's strides are ignored and derived. The same
       shape keeps the data, another one is zeroed. 'EROR' for a bad type,
       count or plane count, 'OMEM' for a side over the cap or a size that
       does not fit; the matrix is left as it was then. The two are one.
     "getdata": the first byte of the cells, or null.
     "class_trq_matrix": 1 (what is no matrix answers nothing).
     "lock" (state): takes the lock state, answers the one before.
     "frommatrix" (source, copy description): copies cells, see below.
     "from_image_surface" (surface): takes the surface's size and pixels as
       a 2-dimension char matrix of 4 planes: alpha, red, green, blue, in
       straight (not premultiplied) colour.
   And the message "exprfill" with atoms: [plane] expression. The expression
   (a symbol or a number) is evaluated for every cell into that plane, or
   into all planes when none is given; see trq_expr_eval. Char cells take
   clamp(v, 0, 1) x 255 rounded.

   "frommatrix": destination plane i takes source plane planemap[i]; a plane
   index outside the source's planes refuses the copy ('EROR'). Copy flag
   TRQ_COPY_USE_SRCDIM takes the source ranges, TRQ_COPY_USE_DSTDIM the
   destination ranges; without them a range is the whole dimension. Ranges
   are inclusive, clamped to the matrix's bounds; a range whose end is below
   its start runs backwards (a flip); a destination range of another length
   than its source range picks the nearest source cell. Dimensions the
   source lacks read its cell 0. Elements of another type are converted
   (char to float as c / 255, float to char as above). */

#define TRQ_MATRIX_MAXDIMS 32
#define TRQ_MATRIX_MAXPLANES 32
#define TRQ_MATRIX_MAX_SIDE 16384
/* Information flag of the engine's own matrices. */
#define TRQ_MATRIX_FLAG_ENGINE 8
#define TRQ_COPY_USE_SRCDIM 4
#define TRQ_COPY_USE_DSTDIM 8

typedef struct trq_matrix_info {
    kiv_int32 unused;
    kiv_symbol *type;
    kiv_int32 flags;
    kiv_int32 dimcount;
    kiv_int32 dim[TRQ_MATRIX_MAXDIMS];
    kiv_int32 dimstride[TRQ_MATRIX_MAXDIMS];
    kiv_int32 planecount;
} trq_matrix_info;

typedef struct trq_matrix_copy_info {
    kiv_int32 flags;
    kiv_int32 planemap[TRQ_MATRIX_MAXPLANES];
    kiv_int32 srcdimstart[TRQ_MATRIX_MAXDIMS];
    kiv_int32 srcdimend[TRQ_MATRIX_MAXDIMS];
    kiv_int32 dstdimstart[TRQ_MATRIX_MAXDIMS];
    kiv_int32 dstdimend[TRQ_MATRIX_MAXDIMS];
} trq_matrix_copy_info;

/* The default record: char, flags 0, 2 dimensions of 1 x 1, 4 planes,
   strides 4 and 4. 'INVP' for null. */
TRQ_EXPORT trq_err trq_matrix_info_default(trq_matrix_info *info);
/* Test hook: the next n matrices made fail as if memory ran out (their
   trq_object_new_imp answers null). */
TRQ_EXPORT void trq_matrix_fail_next_makes(int n);
/* The copy description of a whole copy with the identity plane map. */
TRQ_EXPORT trq_err trq_matrix_copy_info_default(trq_matrix_copy_info *info);

/* The expressions of "exprfill": numbers, cell[n] and dim[n] (n a whole
   number), parentheses, unary - and !, the operators * / % + - < <= > >=
   == != && || (C's precedence; / and % by 0 give 0, % is fmod). True is 1.
   Text of at most 4096 characters, nested at most 64 deep. The value at
   the cell (cell, dim of count dimensions) in *out: 0, or 'EROR' for text
   it cannot read (*out untouched). */
TRQ_EXPORT trq_err trq_expr_eval(const char *text, const kiv_int32 *cell, const kiv_int32 *dim, kiv_int32 count,
                                 double *out);

/* "trq_uyvy2argb": "matrix_calc" (input, output) reads a char matrix of 4
   planes u, y0, v, y1 per pixel pair and makes output a char matrix of 4
   planes alpha, red, green, blue, twice as wide (BT.601, studio range;
   alpha 255). Attribute "noalpha" (long) is kept; alpha is 255 either way. 

   "trq_matrix_wrapper": holds a char matrix of 4 planes, registered under a
   unique name (its "name" attribute) while the wrapper lives. "getmatrix"
   answers the matrix; attribute "dim" (2 longs) re-shapes it; "importmovie"
   (a file name symbol, as a plain argument or the typed message's atom)
   reads a still image file (PNG, JPEG, GIF) along the search path into it,
   straight colour, the matrix taking the image's size. Movie files are
   refused with an error. 0 (also in the result atom), or a code. */

/* ---- GL chunks ----

   A chunk is a primitive over a vertex matrix (float32, one cell per
   vertex, its planes the vertex's position, texture coordinates, normal,
   colour ...) and an optional index matrix (long, one plane), with flag
   bits 1, 2, 4, 8 (ignore textures, normals, colours, edges); chunks may be
   linked through next. Their names are the names the matrices are
   registered under, or null. */
typedef struct trq_glchunk {
    kiv_symbol *prim;
    void *m_vertex;
    kiv_symbol *m_vertex_name;
    void *m_index;
    kiv_symbol *m_index_name;
    kiv_int32 m_flags;
    struct trq_glchunk *next;
} trq_glchunk;

/* A chunk of vertexcount cells of planecount planes, with an index matrix
   of indexcount cells when indexcount is above 0; null when either matrix
   can't be made. */
TRQ_EXPORT trq_glchunk *trq_glchunk_new(kiv_symbol *prim, kiv_int32 planecount, kiv_int32 vertexcount,
                                        kiv_int32 indexcount);
/* A deep copy of the chunk and every chunk linked after it: new matrices of
   the same information and cells, unnamed; the same primitive and flags.
   Null for null or when a matrix can't be made (nothing is left over). */
TRQ_EXPORT trq_glchunk *trq_glchunk_copy(const trq_glchunk *chunk);
/* Frees the chunk, the chunks linked after it and their matrices (each
   chunk once, also when the links close a loop). */
TRQ_EXPORT void trq_glchunk_delete(trq_glchunk *chunk);

/* "trq_linklist": made by name, an object of the kernel's linked lists
   (kiv_linklist.h), used with the linklist_* calls and freed as any object. */

/* Builds the table of 16-bit floats: 0. */
TRQ_EXPORT trq_err trq_half_init(void);
/* A 16-bit float's value. */
TRQ_EXPORT float trq_half_to_float(unsigned short h);

/* "trq_anim_node": a transform node. Attributes (float32 arrays) position,
   quat (x y z w), rotate (degrees, axis), rotatexyz (degrees), scale and
   anchor (the point rotation and scale keep), rotate_order (a symbol: xyz,
   xzy, yxz, yzx, zxy, zyx; "xyz" turns about x first), animmode, type. Its
   local transform is T(position) T(anchor) R S T(-anchor); its world
   transform the parents' times its own. Private methods: "anim" (parent
   node or null: 0; 'EROR' when the node would be its own ancestor),
   "getanim", "worldtransform" (16 floats out), "target" (object),
   "gettarget", "set_type" (symbol), "clone" (a new node of the same local
   state and parent), "dirty", "update", "anim_reset"; messages "anim_move"
   (dx dy dz), "anim_turn" (degrees about x y z in the rotate order) and
   "anim_grow" (factors). Every walk up the parents stops after 256. */

KIV_END_DECLS

#endif
