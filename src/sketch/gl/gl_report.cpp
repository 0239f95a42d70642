// The engine's small GL utilities: error reports and posts, the debug print,
// the version test, blend factors, information strings, error codes and
// getters' answer arrays.
#include <GL/gl.h>
#include <GL/glu.h>

#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <limits>

#include "gl_context.h"
#include "gl_seams.h"
#include "ob3d.h"

namespace {

// Reads GL errors and turns them into posts, beside a few GL queries and number conversions.
// trq_gl_report_error gets its code from trq_gl_geterror, which asks the installed reader or else
// glGetError, and posts known errors to the thread's report target or else to the drawing owner.
// trq_gl_report_error_for sets that target for the length of one report.
unsigned int driver_geterror()
{
    return glGetError();
}

std::atomic<trq_gl_geterror_fn> g_geterror{nullptr};

// The object trq_gl_report_error_for posts to while it runs.
thread_local void *t_report_target = nullptr;

} // namespace

trq_gl_geterror_fn trq_gl_set_geterror(trq_gl_geterror_fn f)
{
    // Answers the reader it replaces, null when the driver's was in use; handing that answer back
    // restores the earlier state.
    return g_geterror.exchange(f);
}

unsigned int trq_gl_geterror()
{
    // Loaded once into a local, so that another thread resetting the reader between the test and
    // the call cannot cause a call through null.
    trq_gl_geterror_fn read = g_geterror.load();
    return read ? read() : driver_geterror();
}

const char *trq_gl_error_text(unsigned int code)
{
    switch (code) {
    case GL_INVALID_ENUM:
        return "Invalid enumeration";
    case GL_INVALID_VALUE:
        return "Invalid value";
    case GL_INVALID_OPERATION:
        return "Invalid operation";
    case GL_STACK_OVERFLOW:
        return "Stack overflow";
    case GL_STACK_UNDERFLOW:
        return "Stack underflow";
    case GL_OUT_OF_MEMORY:
        return "Out of memory";
    }
    // Null, also for GL_NO_ERROR, tells trq_gl_report_error to take its text from GLU.
    return nullptr;
}

trq_err trq_gl_report_error(const char *label)
{
    // glGetError is not defined without a current context, so nothing is read and the answer is 0.
    if (!glcontext_getcurrent())
        return 0;
    // Reading clears the error it returns, so one error is reported once, by the first check after
    // it.
    const unsigned int err = trq_gl_geterror();
    if (err == GL_NO_ERROR)
        return 0;
    const char *what = err == 0x506 ? "Invalid Framebuffer Operation" // GL_INVALID_FRAMEBUFFER_OPERATION
                                    : trq_gl_error_text(err);
    if (what) {
        void *to = t_report_target ? t_report_target : ob3d_drawing_owner();
        object_post(to, "%s: GL Error: %s", label, what);
        // Known errors come back as their GL code, such as 1280 for GL_INVALID_ENUM; others give
        // TRQ_ERR_GENERIC.
        return trq_err(err);
    }
    const char *text = reinterpret_cast<const char *>(gluErrorString(err));
    object_error(nullptr, "%s : opengl error %d : %s", label, int(err), text ? text : "unknown");
    return TRQ_ERR_GENERIC;
}

trq_err trq_gl_report_error_for(void *object, const char *label)
{
    void *owner = gl_ob3d_owner(object);
    // Saved and put back afterwards, so that a report made inside another one does not lose the
    // outer target.
    void *before = t_report_target;
    t_report_target = owner ? owner : object;
    const trq_err r = trq_gl_report_error(label);
    t_report_target = before;
    return r;
}

void trq_gl_post_error(void *object, const char *fmt, ...)
{
    char text[2048];
    va_list ap;
    va_start(ap, fmt);
    std::vsnprintf(text, sizeof text, fmt, ap);
    va_end(ap);
    void *owner = ob3d_drawing_owner();
    // The text, cut at 2047 characters, goes through "%s" so that a percent sign in it is not read
    // as a format again.
    trq_object_error(owner ? owner : object, "%s", text);
}

void trq_gl_debug_print(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    std::vfprintf(stdout, fmt, ap);
    va_end(ap);
    std::fflush(stdout);
}

bool trq_gl_version_atleast(kiv_int32 major, kiv_int32 minor, kiv_int32 release)
{
    const char *v = reinterpret_cast<const char *>(glGetString(GL_VERSION));
    int have[3] = {0, 0, 0};
    if (!v)
        return false;
    // Parts the driver's string lacks stay 0, so one that starts "3.1 " counts as 3.1.0.
    std::sscanf(v, "%d.%d.%d", &have[0], &have[1], &have[2]);
    const kiv_int32 want[3] = {major, minor, release};
    // The first part that differs decides: 4.1 satisfies 3.3 because 4 > 3 ends the test before
    // the minors are compared. Equal versions pass.
    for (int i = 0; i < 3; i++)
        if (have[i] != want[i])
            return have[i] > want[i];
    return true;
}

kiv_uint32 trq_gl_blend_factor(kiv_int32 index)
{
    static const GLenum table[] = {GL_ZERO,
                                   GL_ONE,
                                   GL_DST_COLOR,
                                   GL_SRC_COLOR,
                                   GL_ONE_MINUS_DST_COLOR,
                                   GL_ONE_MINUS_SRC_COLOR,
                                   GL_SRC_ALPHA,
                                   GL_ONE_MINUS_SRC_ALPHA,
                                   GL_DST_ALPHA,
                                   GL_ONE_MINUS_DST_ALPHA,
                                   GL_SRC_ALPHA_SATURATE};
    // Index 6 gives GL_SRC_ALPHA and 10, the last, GL_SRC_ALPHA_SATURATE. Indexes out of range
    // give GL_ZERO, as 0 does.
    return index >= 1 && index <= 10 ? table[index] : GL_ZERO;
}

trq_err trq_gl_errcode(kiv_int32 code)
{
    switch (code) {
    case 0:
        return 0;
    case -4:
        return TRQ_ERR_OUT_OF_MEMORY;
    case -3:
        return TRQ_ERR_DUPLICATE;
    case -2:
        return TRQ_ERR_INVALID_PTR;
    default:
        return TRQ_ERR_GENERIC;
    }
}

kiv_int32 trq_gl_truncate(double v)
{
    // Tested first because NaN fails both comparisons below and would reach the cast.
    if (std::isnan(v))
        return 0;
    // Converting a double out of range is undefined in C++, so it is clamped: 3e9 gives
    // 2147483647. In range the fraction is dropped towards zero, -2.7 to -2.
    if (v >= double(std::numeric_limits<kiv_int32>::max()))
        return std::numeric_limits<kiv_int32>::max();
    if (v <= double(std::numeric_limits<kiv_int32>::min()))
        return std::numeric_limits<kiv_int32>::min();
    return kiv_int32(std::trunc(v));
}

kiv_err trq_gl_answer_atoms(kiv_atom_long *ac, kiv_atom **av, kiv_atom_long n)
{
    if (!ac || !av)
        return KIV_ERR_INVALID_PTR;
    // A caller's array that is large enough is reused: room for 4 and n of 2 keeps it and sets *ac
    // to 2. Otherwise *av is replaced by a new block, and the array passed in is not freed here.
    // When memory runs out, *av is null and *ac is unchanged.
    if (*ac < n || !*av) {
        *av = static_cast<kiv_atom *>(sysmem_newptr(n * kiv_atom_long(sizeof(kiv_atom))));
        if (!*av)
            return KIV_ERR_OUT_OF_MEM;
    }
    *ac = n;
    return 0;
}

const char *trq_gl_get_extensions()
{
    // GL owns the string, so it must not be freed. Asking for all extensions at once works in the
    // compatibility profile that gl_egl_create_context requests; a core context answers null.
    return reinterpret_cast<const char *>(glGetString(GL_EXTENSIONS));
}

const char *trq_gl_get_glsl_version()
{
    return reinterpret_cast<const char *>(glGetString(0x8B8C)); // GL_SHADING_LANGUAGE_VERSION
}

const char *trq_gl_get_renderer()
{
    return reinterpret_cast<const char *>(glGetString(GL_RENDERER));
}

const char *trq_gl_get_vendor()
{
    return reinterpret_cast<const char *>(glGetString(GL_VENDOR));
}

const char *trq_gl_get_version()
{
    return reinterpret_cast<const char *>(glGetString(GL_VERSION));
}

const char *trq_gl_get_glu_version()
{
    // This describes the GLU library rather than the driver, so it does not depend on a current
    // context.
    return reinterpret_cast<const char *>(gluGetString(GLU_VERSION));
}
