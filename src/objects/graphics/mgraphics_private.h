// The drawing object "mgraphics" and its companions "mgraphics_path",
// "mgraphics_pattern" and "mgraphics_svg": records, class handles and the
// shared number reading.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>

#include <mutex>

extern "C" {

struct kiv_mgraphics {
    kiv_object ob;
    void *obex;
    kiv_int32 autosketch;
    kiv_int32 autopaint;
    kiv_int32 autofill;
    kiv_int32 relative_coords;
    kiv_jgraphics *context;
    kiv_jsurface *surface;
    void *owner;
    kiv_int32 size[2];
    kiv_int32 sizecount; // the attribute machinery's element count for "size"
    void *view;
    // held by each message's use of the context and by a change of it, never
    // for a whole paint
    std::recursive_mutex *lock;
};

struct kiv_mgraphics_path {
    kiv_object ob;
    kiv_jpath *path;
};

struct kiv_mgraphics_pattern {
    kiv_object ob;
    kiv_jpattern *pattern;
};

struct kiv_mgraphics_svg {
    kiv_object ob;
    kiv_jsvg *image;
    kiv_int32 loaded;
    kiv_jsvg_remap *remap;
    std::mutex *lock; // held while the remap changes, goes, or makes a copy
};

// Registers "mgraphics" and its three companions once (0, or the error).
KIV_EXPORT kiv_err mgraphics_classinit(void);
// The dispatcher of the table messages: checks, reads the numbers, calls.
KIV_EXPORT void mgraphics_dispatch(kiv_mgraphics *x, kiv_symbol *s, kiv_atom_long ac, kiv_atom *av);
// The surface the context draws into; NULL without a context.
KIV_EXPORT kiv_jsurface *mgraphics_get_surface_private(kiv_mgraphics *x);
}

namespace kiv::mgraphics {

// The companion classes (null before registration).
kiv_class *path_class();
kiv_class *pattern_class();
kiv_class *svg_class();
kiv_err companions_classinit();

// A number from an atom as the drawing messages read it: symbols read
// locale-free as single precision ("bad number" warned, 0), anything but a
// number 0, then zero, subnormal, tiny, huge and non-finite values become 0.
double atom_number(const kiv_atom *a);
// The first min(ac, n) atoms into out; the rest of out is left as it is.
void atoms_to_numbers(kiv_atom_long ac, const kiv_atom *av, int n, double *out);

// Answers up to six numbers as a new atomarray of floats (nothing without rv).
void reply_numbers(kiv_atom *rv, const double *d, int n);

// The object in the atom when it is a live object of the class; else null.
void *live_object_of(const kiv_atom *a, kiv_class *c);

// New companions holding what they are given (the reference or copy passes
// to the object; released when nothing could be made).
void *path_holding(kiv_jpath *p);
void *pattern_holding(kiv_jpattern *p);
// A new svg holder from the first atom's text (SVG text or a file name).
kiv_mgraphics_svg *svg_from_atoms(kiv_atom_long ac, kiv_atom *av);

} // namespace kiv::mgraphics
