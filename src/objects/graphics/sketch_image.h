// The image object "sketch_image": class start-up and the by-name image read.
#pragma once

#include <kiv/kiv_export.h>
#include <kiv/kiv_jgraphics.h>

extern "C" {
KIV_EXPORT kiv_err sketch_image_classinit(void);
// A new reference to the surface of a temporary "sketch_image" read from the
// file of that name, which the caller destroys; NULL when there is none.
KIV_EXPORT kiv_jsurface *sketch_image_surface_from_file(kiv_symbol *name);
}

// The outside video library's named-matrix calls. A matrix's information
// record is kSketchImageMatrixInfoSize bytes: element type (a symbol) at byte
// 8, dimension count (32-bit) at 20, dimensions from 24, dimension strides in
// bytes from 152, plane count at 280. "getinfo" and "setinfo" take the record,
// "getdata" answers the data, "lock" takes and answers a lock state.
struct SketchImageMatrixCalls {
    void *(*find)(kiv_symbol *name); // the matrix registered under the name, or null
    void *(*method)(void *matrix, kiv_symbol *selector, void *arg);
};
inline constexpr int kSketchImageMatrixInfoSize = 288;

// The bound calls, else the calls to the library's matrices in "torrel".
const SketchImageMatrixCalls *sketch_image_matrix_library_seam();
// Binds calls in place of the library (tests); null unbinds.
KIV_EXPORT void sketch_image_matrix_library_bind(const SketchImageMatrixCalls *calls);
