/* The legacy class and object interface, object freeing, quit tasks, the
   obsolete stubs, the key state and the kernel's random generator. */
#ifndef KIV_LEGACY_H
#define KIV_LEGACY_H

#include "kiv_class.h"

KIV_BEGIN_DECLS

/* ---- class-definition contexts ---- */

KIV_EXPORT void classdef_begin(kiv_messlist *newentry, kiv_symbol *classname, short pathid, kiv_symbol *filename);
KIV_EXPORT kiv_atom_long classdef_end(void **classvar);
KIV_EXPORT void classdef_setup(kiv_symbol *classname, kiv_method freefn, kiv_atom_long size, int shortheader);
KIV_EXPORT void setup(void **classvar, kiv_method newfn, kiv_method freefn, kiv_atom_long size, kiv_method menufn,
                      int type, ...);
KIV_EXPORT kiv_symbol *addmess(kiv_method fn, const char *name, int type, ...);
KIV_EXPORT kiv_symbol *classdef_addmess(kiv_method fn, kiv_symbol *selector, int type, ...);
KIV_EXPORT void addbang(kiv_method fn);
KIV_EXPORT void addint(kiv_method fn);
KIV_EXPORT void addfloat(kiv_method fn);
KIV_EXPORT kiv_symbol *addinx(kiv_method fn, int n);
KIV_EXPORT kiv_symbol *addftx(kiv_method fn, int n);
KIV_EXPORT kiv_symbol *class_setname(const char *classname, const char *filename);
KIV_EXPORT kiv_symbol *alias(const char *name);
KIV_EXPORT kiv_class *class_noinlet(kiv_messlist *messlist);

/* ---- memory and freeing ---- */

KIV_EXPORT void *getbytes(kiv_atom_long size);
KIV_EXPORT void freebytes(void *ptr, kiv_atom_long size);
/* freeobject calls past their release step and not yet finished. */
KIV_EXPORT kiv_atom_long object_within_freeobject_count(void);

/* ---- quit tasks (newest first) ---- */

typedef void (*kiv_quittask_fn)(void *arg);
KIV_EXPORT void *quittask_install(kiv_quittask_fn fn, void *arg);
KIV_EXPORT void quittask_remove(kiv_quittask_fn fn);
KIV_EXPORT void quittask_remove2(kiv_quittask_fn fn, void *arg);
KIV_EXPORT void quittask_runall(void);

/* ---- legacy objects ---- */

KIV_EXPORT kiv_atom_long evnum_get(void);
KIV_EXPORT kiv_symbol *evnum_incr(void);
/* The logical time of the scheduler in effect on the calling thread, in
   milliseconds cut to 32 bits (getexttime: the scheduler's external time). */
KIV_EXPORT kiv_int32 gettime(void);
KIV_EXPORT kiv_int32 getschedtime(void);
KIV_EXPORT kiv_int32 getexttime(void);
/* The time of the object's scheduler: its current time inside its run, else
   the time it computes for now. */
KIV_EXPORT double gettime_forobject(void *x);
/* The legacy clock calls: fire at an absolute time given as gettime gives
   it, fire after a delay (a negative one taken as 0), cancel. */
struct kiv_clock;
KIV_EXPORT void clock_xset(struct kiv_clock *c, kiv_int32 time);
KIV_EXPORT void clock_xdelay(struct kiv_clock *c, kiv_int32 delay);
KIV_EXPORT void clock_xunset(struct kiv_clock *c);
KIV_EXPORT kiv_int32 clock_getextfmt(void);
KIV_EXPORT kiv_int32 lockout_set(kiv_int32 n);
KIV_EXPORT short defvolume(void);
KIV_EXPORT void *newobject(kiv_messlist *messlist);
KIV_EXPORT void *newinstance(kiv_symbol *classname, short argc, kiv_atom *argv);
KIV_EXPORT short kivversion(void);
KIV_EXPORT void *symobject_new(kiv_symbol *sym);
KIV_EXPORT kiv_atom_long symobject_linklist_match(void *x, void *sym);
KIV_EXPORT void debug_printf(const char *fmt, ...);
KIV_EXPORT void object_zero(void *x);

/* ---- obsolete stubs ---- */

KIV_EXPORT void plug_setloopfun(void *x, kiv_method fn);
KIV_EXPORT void drawstr(const char *text);
KIV_EXPORT void GWorldFromPict(void *pict, void *gworld);
KIV_EXPORT void CopyFromGWorld(void *a, void *b);
KIV_EXPORT kiv_int32 handle2tempfile(void *h, void *name, short *path);
KIV_EXPORT void *qti_extra_new(void);
KIV_EXPORT void qti_extra_free(void *x);
KIV_EXPORT kiv_int32 qti_extra_flags_set(void *x, kiv_int32 v);
KIV_EXPORT kiv_int32 qti_extra_flags_get(void *x, kiv_int32 *v);
KIV_EXPORT kiv_int32 qti_extra_time_set(void *x, double v);
KIV_EXPORT kiv_int32 qti_extra_time_get(void *x, double *v);
KIV_EXPORT kiv_int32 qti_extra_scalemode_set(void *x, kiv_int32 v);
KIV_EXPORT kiv_int32 qti_extra_scalemode_get(void *x, kiv_int32 *v);
KIV_EXPORT kiv_int32 qti_extra_rect_set(void *x, void *r);
KIV_EXPORT kiv_int32 qti_extra_rect_get(void *x, void *r);
KIV_EXPORT kiv_int32 qti_extra_pixelformat_set(void *x, kiv_int32 v);
KIV_EXPORT kiv_int32 qti_extra_pixelformat_get(void *x, kiv_int32 *v);
KIV_EXPORT kiv_int32 qti_extra_matrix_set(void *x, void *m);
KIV_EXPORT kiv_int32 qti_extra_matrix_get(void *x, void *m);
KIV_EXPORT kiv_int32 qtimage_getrect(void *a, void *b, void *c);
KIV_EXPORT kiv_int32 qtimage_open(void *a, void *b, void *c, void *d);

/* ---- key state (modifier codes of the older interface) ---- */

enum {
    KIV_KEY_CMD = 256,
    KIV_KEY_SHIFT = 512,
    KIV_KEY_CAPS = 1024,
    KIV_KEY_OPTION = 2048,
    KIV_KEY_CONTROL = 4096
};
KIV_EXPORT short CmdKeyDown(void);
KIV_EXPORT short ShiftKeyDown(void);
KIV_EXPORT short OptionKeyDown(void);
KIV_EXPORT short CtrlKeyDown(void);
KIV_EXPORT short IsKeyDown(short code);
KIV_EXPORT kiv_int32 CurrentOptionKeysDown(void);
KIV_EXPORT short AnyKeyDown(void);

KIV_EXPORT void stdinletinfo(void *x, void *box, kiv_atom_long index, char *type);
KIV_EXPORT kiv_int32 patcher_boxname(void *patcher, void *box, kiv_symbol **name);

/* ---- random numbers: 1 ... 2147483646 ---- */

KIV_EXPORT kiv_int32 random_shuffled_next(void);
KIV_EXPORT void random_shuffled_next_r(kiv_int32 *seed, kiv_int32 *table, kiv_int32 *last);
/* Seeds the kernel's generator (start-up uses the tick count). */
KIV_EXPORT void random_shuffled_seed(kiv_int32 seed);

KIV_END_DECLS

#endif
