// Pixel-format descriptions, their attribute lists in EGL's names, the choice
// of one config, the relaxing loop and setting the config on a surface.
#include <EGL/egl.h>
#include <EGL/eglext.h>

#include <kiv/kiv_post.h>

#include <vector>

#include "gl_context.h"
#include "gl_egl.h"
#include "glext_table.h"

namespace {

// Turns a pixel-format description into an EGL config number and then into a surface.
// glpixelformat_attributes writes the description as a list, and glpixelformat_choose_native hands
// it to the looked-up chooser or takes the classic descriptor instead. Context creation keeps its
// state in a glpixelformat_work: glpixelformat_select makes the first choice, glpixelformat_relax
// weakens the description while the number is 0, and glpixelformat_set needs the final number.
// Lists are freed by a size worked out from their count, so pointer and count must change
// together.
constexpr EGLint kPairsMax = 32;

// The byte size is rebuilt from nattrs, four bytes a word. Both fields are cleared, so a second
// call does nothing.
void free_list(glpixelformat_work *work)
{
    if (work->attrs)
        trq_freebytes(work->attrs, kiv_atom_long(work->nattrs) * 4);
    work->attrs = nullptr;
    work->nattrs = 0;
}

// The float kind the current support record decides, as the attribute list
// takes it.
void float_kind_from_caps(glpixelformat *pf)
{
    // Without a current context or its support record the kind already in the description stands.
    glcontext *cur = glcontext_getcurrent();
    if (!cur || !cur->caps)
        return;
    const glcapabilities *caps = cur->caps;
    // Float colour buffer support settles the kind for windows and bitmaps; pixel buffers go on to
    // their own support word.
    if (caps->word[TRQ_GL_SUPPORT_COLOR_BUFFER_FLOAT] && pf->drawable != 2) {
        pf->floatkind = 1;
        return;
    }
    // The support word is translated, not copied: 3 gives kind 2, 2 gives kind 4, 4 gives kind 8,
    // and other values give kind 1.
    switch (pf->drawable == 2 ? caps->word[TRQ_GL_SUPPORT_PBUFFER_FLOAT_TARGET]
                                : caps->word[TRQ_GL_SUPPORT_PIXEL_FLOAT_TARGET]) {
    case 3:
        pf->floatkind = 2;
        break;
    case 2:
        pf->floatkind = 4;
        break;
    case 4:
        pf->floatkind = 8;
        break;
    default:
        pf->floatkind = 1;
        break;
    }
}

} // namespace

trq_err glpixelformat_failure()
{
    trq_gl_report_error("trq.gl.context: error creating pixel format");
    object_error(nullptr, "trq.gl.context: unable to get a valid pixel format!");
    return TRQ_ERR_GENERIC;
}

glpixelformat *glpixelformat_new()
{
    // The block comes back raw, so glpixelformat_init has to fill it. The caller owns it and gives
    // it back with glpixelformat_free, which relies on the same size.
    auto *pf = static_cast<glpixelformat *>(trq_getbytes(sizeof(glpixelformat)));
    if (pf)
        glpixelformat_init(pf);
    return pf;
}

void glpixelformat_init(glpixelformat *pf)
{
    if (!pf)
        return;
    *pf = glpixelformat{};
    pf->texture_format = 4;
    pf->colorbits = 32;
    pf->floatkind = 1;
    // Negative counts stay out of the attribute list, which takes only values above 0.
    pf->depthbits = pf->stencilbits = -1;
    pf->accumredbits = pf->accumgreenbits = pf->accumbluebits = pf->accumalphabits = -1;
    pf->doublebuffer = 1;
    pf->accelerated = 1;
    pf->rectangle = 1;
}

void glpixelformat_free(glpixelformat *pf)
{
    if (pf)
        trq_freebytes(pf, sizeof(glpixelformat));
}

trq_err glpixelformat_fromflags(glpixelformat *pf, kiv_int32 flags)
{
    if (!pf)
        return TRQ_ERR_INVALID_PTR;
    // Each field is written whether its flag is set or not: flags of 0 also clear the doublebuffer
    // and accelerated defaults of glpixelformat_init. Fields without a flag, such as stencilbits
    // and colorbits, keep their values.
    pf->doublebuffer = (flags & GLCONTEXT_DOUBLEBUFFER) ? 1 : 0;
    pf->accelerated = (flags & GLCONTEXT_ACCELERATED) ? 1 : 0;
    // Antialiasing starts at 4 samples in one sample buffer; glpixelformat_relax lowers the
    // samples from there.
    pf->samples = (flags & GLCONTEXT_FSAA) ? 4 : 0;
    pf->samplebuffers = pf->samples ? 1 : 0;
    pf->depthbits = (flags & GLCONTEXT_DEPTHBUFFER) ? 16 : 0;
    pf->stereo = (flags & GLCONTEXT_STEREO) ? 1 : 0;
    return 0;
}

trq_err glpixelformat_attributes(glpixelformat *pf, kiv_int32 **list, kiv_int32 *count)
{
    if (!pf)
        return TRQ_ERR_GENERIC;
    std::vector<EGLint> a;
    auto add = [&a](EGLint k, EGLint v) {
        a.push_back(k);
        a.push_back(v);
    };
    add(EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT);
    // A bitmap (drawable 1) adds no surface type here, because glpixelformat_choose_native serves
    // it from the descriptor and not from this list.
    if (pf->drawable == 0)
        add(EGL_SURFACE_TYPE, EGL_WINDOW_BIT);
    else if (pf->drawable == 2)
        add(EGL_SURFACE_TYPE, EGL_PBUFFER_BIT);
    // EGL binds only RGB and RGBA pixel buffers to 2-D textures
    if ((pf->options & GLPIXELFORMAT_BIND_TEXTURE) && pf->texture_format != 5 &&
        !(pf->rectangle && pf->isfloat && pf->floatkind == 2)) {
        if (pf->texture_format == 3)
            add(EGL_BIND_TO_TEXTURE_RGB, EGL_TRUE);
        else if (pf->texture_format == 4)
            add(EGL_BIND_TO_TEXTURE_RGBA, EGL_TRUE);
    }
    if (pf->isfloat)
        float_kind_from_caps(pf);
    // Texture formats 1, 2 and 5 name no buffer type, which leaves EGL's default, an RGB buffer.
    // So does a float RGB or RGBA format of kind 8.
    if (pf->texture_format == 0) {
        add(EGL_COLOR_BUFFER_TYPE, EGL_LUMINANCE_BUFFER);
    } else if (pf->texture_format == 3 || pf->texture_format == 4) {
        if (!pf->isfloat) {
            add(EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER);
        } else if (pf->floatkind == 1 || pf->floatkind == 4 || pf->floatkind == 2) {
            add(EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER);
            add(EGL_COLOR_COMPONENT_TYPE_EXT, EGL_COLOR_COMPONENT_TYPE_FLOAT_EXT);
        }
    }
    // Admits only configs without a caveat, which shuts out the slow and non-conformant ones.
    // Leaving the pair out accepts them all.
    if (pf->accelerated)
        add(EGL_CONFIG_CAVEAT, EGL_NONE);
    const std::pair<EGLint, kiv_int32> counts[] = {
        {EGL_BUFFER_SIZE, pf->colorbits}, {EGL_RED_SIZE, pf->redbits},     {EGL_GREEN_SIZE, pf->greenbits},
        {EGL_BLUE_SIZE, pf->bluebits},    {EGL_ALPHA_SIZE, pf->alphabits}, {EGL_DEPTH_SIZE, pf->depthbits},
        {EGL_STENCIL_SIZE, pf->stencilbits},
    };
    // EGL treats these sizes as minimums, so colorbits 32 asks for 32 or more. Leaving out a count
    // of 0 or less hands it to EGL's default.
    for (const auto &c : counts)
        if (c.second > 0)
            add(c.first, c.second);
    // accumulation and auxiliary buffers and double buffering are no config
    // attributes of EGL
    if (pf->stereo)
        add(GL_EGL_STEREO, 1);
    if (pf->samplebuffers > 0) {
        add(EGL_SAMPLE_BUFFERS, pf->samplebuffers);
        add(EGL_SAMPLES, pf->samples);
    }
    // The zero keeps the list in whole pairs. A list with nothing but this end has a count of 2,
    // which is what the callers' test for count <= 2 turns away.
    add(EGL_NONE, 0);
    static_assert(sizeof(EGLint) == sizeof(kiv_int32));
    const kiv_int32 n = kiv_int32(a.size());
    // The limit is 64 words, end pair included. The longest list the steps above can build is 17
    // pairs, or 34 words.
    if (n > kPairsMax * 2)
        return TRQ_ERR_GENERIC;
    auto *block = static_cast<kiv_int32 *>(trq_getbytes(kiv_atom_long(n) * 4));
    if (!block) {
        object_error(nullptr, "trq.gl: error creating pixel format attributes: out of memory!");
        return TRQ_ERR_INVALID_PTR;
    }
    for (kiv_int32 i = 0; i < n; i++)
        block[i] = a[size_t(i)];
    // The block passes to the caller, who must free it by the same count. Without a place to put
    // it, it is freed here and only the count is reported.
    if (list)
        *list = block;
    else
        trq_freebytes(block, kiv_atom_long(n) * 4);
    if (count)
        *count = n;
    return 0;
}

glpixelformat_descriptor glpixelformat_descriptor_of(const glpixelformat *pf)
{
    glpixelformat_descriptor d{};
    d.size = 40;
    d.version = 1;
    // Pixel buffers are marked as bitmaps too; glpixelformat_choose_classic turns that flag back
    // into a pixel buffer request.
    d.flags = GLPFD_SUPPORT_OPENGL | (pf->drawable != 0 ? GLPFD_DRAW_TO_BITMAP : GLPFD_DRAW_TO_WINDOW);
    if (!pf->accelerated)
        d.flags |= GLPFD_GENERIC_FORMAT;
    if (pf->doublebuffer)
        d.flags |= GLPFD_DOUBLEBUFFER;
    d.pixeltype = 0; // RGBA
    d.colorbits = static_cast<unsigned char>(pf->colorbits & 0xff);
    d.depthbits = static_cast<unsigned char>(pf->depthbits & 0xff);
    return d;
}

kiv_int32 glpixelformat_choose_classic(const glpixelformat_descriptor &pfd)
{
    // a bitmap is drawn offscreen: a pixel buffer here
    const EGLint surface = (pfd.flags & GLPFD_DRAW_TO_WINDOW) ? EGL_WINDOW_BIT : EGL_PBUFFER_BIT;
    std::vector<EGLint> a = {EGL_RENDERABLE_TYPE, EGL_OPENGL_BIT, EGL_SURFACE_TYPE, surface,
                             EGL_COLOR_BUFFER_TYPE, EGL_RGB_BUFFER};
    if (pfd.colorbits) {
        a.push_back(EGL_BUFFER_SIZE);
        a.push_back(pfd.colorbits);
    }
    if (pfd.depthbits) {
        a.push_back(EGL_DEPTH_SIZE);
        a.push_back(pfd.depthbits);
    }
    // The generic flag works as a permission: without it only configs free of caveats match, with
    // it the condition is dropped.
    if (!(pfd.flags & GLPFD_GENERIC_FORMAT)) {
        a.push_back(EGL_CONFIG_CAVEAT);
        a.push_back(EGL_NONE);
    }
    a.push_back(EGL_NONE);
    int format = 0;
    unsigned n = 0;
    // The chooser also answers true when nothing matched, so the count has to be checked as well.
    if (!gl_egl_choose(nullptr, a.data(), nullptr, 1, &format, &n) || n < 1)
        return 0;
    return format;
}

bool glpixelformat_choose_native(void *window, void *dc, glpixelformat *pf, const kiv_int32 *list,
                                 kiv_int32 *format, kiv_int32 *legacy)
{
    using chooser_fn = glext_fn<glext_slot::wglChoosePixelFormatARB>::type;
    // Stays null without a window or when the entry is missing; both cases lead to the descriptor
    // road below.
    chooser_fn choose = nullptr;
    if (window)
        choose = reinterpret_cast<chooser_fn>(gl_egl_lookup_entry("wglChoosePixelFormatARB"));
    // Written into the caller's description, so later lists built from it ask for 32 bits too.
    if (pf->colorbits < 1)
        pf->colorbits = 32;
    if (pf->drawable != 1 && choose) {
        int chosen = 0;
        UINT n = 0;
        const BOOL ok = choose(static_cast<HDC>(dc), list, nullptr, 1, &chosen, &n);
        // A successful call without a match stores 0, the value that keeps glpixelformat_relax
        // going.
        if (ok && format)
            *format = n > 0 ? chosen : 0;
        if (legacy)
            *legacy = 0;
        return ok != 0;
    }
    glpixelformat_descriptor pfd = glpixelformat_descriptor_of(pf);
    kiv_int32 chosen = glpixelformat_choose_classic(pfd);
    // The second try sets the generic flag, which accepts slow configs where the strict search
    // found none.
    if (!chosen) {
        pfd.flags |= GLPFD_GENERIC_FORMAT;
        chosen = glpixelformat_choose_classic(pfd);
    }
    if (format)
        *format = chosen;
    // The descriptor cannot ask for samples, so none are claimed. This also spares
    // glpixelformat_relax its sample steps.
    pf->samples = 0;
    if (legacy)
        *legacy = 1;
    // True even when chosen is 0: on this road callers have to look at the number.
    return true;
}

trq_err glpixelformat_select(glpixelformat_work *work)
{
    kiv_int32 *list = nullptr, count = 0;
    if (glpixelformat_attributes(work->desc, &list, &count) != 0 || count <= 2) {
        if (list)
            trq_freebytes(list, kiv_atom_long(count) * 4);
        return glpixelformat_failure();
    }
    kiv_int32 chosen = 0, legacy = 0;
    const bool ok = glpixelformat_choose_native(work->window, work->dc, work->desc, list, &chosen, &legacy);
    *work->format = chosen;
    // The record keeps the list only when the chooser used it, and its earlier list is freed
    // first. On the classic road the list is dropped and the record's own fields stay as they
    // were.
    if (!legacy) {
        free_list(work);
        work->attrs = list;
        work->nattrs = count;
    } else {
        trq_freebytes(list, kiv_atom_long(count) * 4);
    }
    return ok ? 0 : TRQ_ERR_GENERIC;
}

trq_err glpixelformat_relax(glpixelformat_work *work)
{
    glpixelformat *pf = work->desc;
    for (;;) {
        if (*work->format != 0)
            return 0;
        // One thing is given up per round, in a fixed order: samples, then float components, then
        // acceleration.
        if (pf->samples > 0) {
            // Two at a time: 4 goes to 2 and then to 0, each tried in its own round.
            pf->samples -= 2;
        } else if (pf->isfloat && pf->floatkind != 0) {
            kiv_int32 *ch[] = {&pf->redbits, &pf->greenbits, &pf->bluebits, &pf->alphabits};
            // Float channels come in 16 or 32 bits, so other sizes are raised to 32 and absent
            // ones stay 0: 8, 8, 8, 0 becomes 32, 32, 32, 0 with colorbits 96.
            for (kiv_int32 *c : ch)
                if (*c != 0 && *c != 16 && *c != 32)
                    *c = 32;
            pf->colorbits = pf->redbits + pf->greenbits + pf->bluebits + pf->alphabits;
            if (pf->floatkind == 1) {
                pf->floatkind = 8;
            } else {
                // Gives up float and falls back to 8-bit integer channels: 32, 32, 32, 0 becomes
                // 8, 8, 8, 0 with colorbits 24. With isfloat cleared, this branch is not entered
                // again.
                pf->isfloat = pf->floatkind = 0;
                for (kiv_int32 *c : ch)
                    if (*c != 0)
                        *c = 8;
                pf->colorbits = pf->redbits + pf->greenbits + pf->bluebits + pf->alphabits;
            }
        } else if (pf->accelerated) {
            pf->accelerated = 0;
        } else {
            // Nothing is left to give up. The answer is 0 although *work->format is still 0, so
            // the caller must check the number.
            return 0;
        }
        // Freed first because the next call overwrites the pointer. The new list describes the
        // relaxed format for the record; glpixelformat_choose builds one of its own.
        free_list(work);
        if (glpixelformat_attributes(pf, &work->attrs, &work->nattrs) != 0 || work->nattrs <= 2) {
            free_list(work);
            return glpixelformat_failure();
        }
        // The old block is replaced only when a new one exists, so the test at the top of the loop
        // always has a number to read.
        if (kiv_int32 *block = glpixelformat_choose(pf, work->dc, work->window)) {
            trq_freebytes(work->format, sizeof(kiv_int32));
            work->format = block;
        }
    }
}

kiv_int32 *glpixelformat_choose(glpixelformat *pf, void *dc, void *window)
{
    kiv_int32 *list = nullptr, count = 0;
    if (glpixelformat_attributes(pf, &list, &count) != 0 || count <= 2) {
        if (list)
            trq_freebytes(list, kiv_atom_long(count) * 4);
        trq_gl_report_error("trq.gl: error creating pixel format");
        object_error(nullptr, "trq.gl: unable to get a valid pixel format!");
        return nullptr;
    }
    kiv_int32 chosen = 0, legacy = 0;
    const bool ok = glpixelformat_choose_native(window, dc, pf, list, &chosen, &legacy);
    trq_freebytes(list, kiv_atom_long(count) * 4);
    // Finding no config counts as a failure here, unlike in glpixelformat_select, so a returned
    // block never holds 0.
    if (!ok || !chosen) {
        trq_gl_report_error("trq.gl.pbuffer: error creating pixel format");
        object_error(nullptr, "trq.gl.pbuffer: unable to get a valid pixel format!");
        return nullptr;
    }
    auto *block = static_cast<kiv_int32 *>(trq_getbytes(sizeof(kiv_int32)));
    if (block)
        *block = chosen;
    return block;
}

trq_err glpixelformat_set(glpixelformat_work *work)
{
    // every record draws on a surface of its own, made here with its config:
    // a surface never has another config already
    if (work->dc != EGL_NO_SURFACE)
        return 0;
    work->dc = gl_egl_create_surface(*work->format, static_cast<const glnativewindow *>(work->window));
    if (work->dc == EGL_NO_SURFACE) {
        // Read before any other EGL call, since each call replaces the thread's error code.
        const EGLint code = eglGetError();
        object_error(nullptr, "trq.gl.context: SetPixelFormat failed - %d (%s)", code, gl_egl_error_name(code));
        return TRQ_ERR_GENERIC;
    }
    return 0;
}
