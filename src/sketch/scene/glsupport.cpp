// The support record and its probe, and the extension-name test.
#include "glsupport.h"

#include <GL/gl.h>
#include <GL/glext.h>

#include <cstdio>

#include "gl_context.h"
#include "glext_table.h"

namespace {

// Blank, tab, newline and carriage return all end a name. The null terminator does not count, so
// loops over a list must test for it separately.
bool separator(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

// glGetIntegerv writes nothing when it rejects the enum, so the zero start makes an unsupported
// query read as 0 instead of stack garbage.
GLint integer(GLenum what)
{
    GLint v = 0;
    glGetIntegerv(what, &v);
    return v;
}

// The group names what has just been queried, so a reported error can be placed within the probe.
// A label longer than 95 characters is cut, not overrun.
void check(const char *group)
{
    char label[96];
    std::snprintf(label, sizeof label, "trq_gl_support_init: %s", group);
    trq_gl_report_error(label);
}

// The list the window-system names are tested against: the one the
// extension-string function answers when the loader supplies it.
const char *wsys_list(const char *gl_list)
{
    using Fn = glext_fn<glext_slot::wglGetExtensionsStringARB>::type;
    // The window-system list is reached through a loader entry that may be absent. If the entry is
    // missing, or the function returns null, the caller's GL list is used instead.
    if (auto fn = reinterpret_cast<Fn>(glext_lookup("wglGetExtensionsStringARB"))) {
        // The function takes a device context. Without a current context record it is handed a
        // null one.
        glcontext *rec = glcontext_getcurrent();
        if (const char *s = fn(reinterpret_cast<HDC>(rec ? rec->dc : nullptr)))
            return s;
    }
    return gl_list;
}

} // namespace

bool trq_gl_extension_supported(const char *list, const char *name)
{
    // An empty name is refused here because the loop below would count it as matched before
    // reading a character.
    if (!list || !name || !name[0])
        return false;
    for (size_t i = 0; list[i]; i++) {
        // Passes over separators and anything that is not the first character of a token, so a
        // name is only tried from position 0 or right after a separator.
        if (separator(list[i]) || (i > 0 && !separator(list[i - 1])))
            continue;
        size_t j = i;
        const char *n = name;
        while (list[j] && !separator(list[j])) {
            if (*n && list[j] == *n)
                n++;
            j++;
        }
        // a token at the second character is never taken; one that ends the
        // list without a separator never matches
        if (i != 1 && !*n && list[j])
            return true;
        // The scan has reached the terminator. Carrying on would set i to it, and the loop's i++
        // would then read beyond the string.
        if (!list[j])
            break;
        // j stands on the separator after this token, and the loop's i++ moves on to the character
        // behind it.
        i = j;
    }
    return false;
}

trq_gl_support *trq_gl_support_get()
{
    // Static storage starts as zeros, so word 0 reads as "not probed yet" until the probe has run
    // to its end.
    static trq_gl_support record{};
    return &record;
}

// Needs a current GL context, since the limits come from live queries. Every name goes through the
// passed test, so two runs with different tests differ only in how names are matched and in what
// depends on that. Later words build on earlier ones, so the order of the blocks matters.
void trq_gl_support_probe(trq_gl_support *r, const char *ext, trq_gl_extension_test test)
{
    kiv_int32 *w = r->word;
    auto has = [&](const char *name) { return test(ext, name) ? 1 : 0; };
    check("initial");
    w[1] = has("GL_ARB_color_buffer_float");
    if (w[1]) {
        GLboolean b = GL_FALSE;
        glGetBooleanv(GL_RGBA_FLOAT_MODE_ARB, &b);
        if (!b) {
            // Second try with the other enum when the first query gave false. A driver that does
            // not know it raises an error and leaves b unchanged. The loop below drains that
            // expected error so it is not reported under the next label.
            glGetBooleanv(0x888E /* GL_FLOAT_RGBA_MODE_NV */, &b);
            while (glGetError() != GL_NO_ERROR) {
            }
        }
        w[2] = b ? 1 : 0;
    }
    w[3] = integer(GL_RED_BITS);
    w[4] = integer(GL_GREEN_BITS);
    w[5] = integer(GL_BLUE_BITS);
    w[6] = integer(GL_ALPHA_BITS);
    check("color buffer");
    w[8] = integer(GL_ACCUM_RED_BITS);
    w[9] = integer(GL_ACCUM_GREEN_BITS);
    w[10] = integer(GL_ACCUM_BLUE_BITS);
    w[11] = integer(GL_ACCUM_ALPHA_BITS);
    check("accumulation buffer");
    w[13] = integer(GL_DEPTH_BITS);
    check("depth buffer");
    w[12] = integer(GL_STENCIL_BITS);
    check("stencil buffer");
    w[14] = integer(GL_AUX_BUFFERS);
    check("aux buffers");
    w[19] = integer(GL_MAX_LIGHTS);
    check("maximum lights");

    char version[64] = {0};
    // glGetString may return null. The buffer then stays empty, sscanf converts nothing and all
    // three version words are 0.
    if (const char *v = reinterpret_cast<const char *>(glGetString(GL_VERSION)))
        std::snprintf(version, sizeof version, "%s", v);
    int major = 0, minor = 0, release = 0;
    // Parsing stops at the first part that does not fit: "2.1 Mesa" gives 2, 1 and release 0,
    // while text that does not begin with a number leaves 0, 0, 0.
    std::sscanf(version, "%d.%d.%d", &major, &minor, &release);
    w[75] = major, w[76] = minor, w[77] = release;

    w[15] = has("GL_ARB_multitexture");
    if (w[15]) {
        w[20] = integer(GL_MAX_TEXTURE_UNITS);
        w[21] = integer(GL_MAX_TEXTURE_IMAGE_UNITS);
    } else {
        // Without multitexture there is still the one basic texture unit, so the counts are 1 and
        // not 0.
        w[20] = w[21] = 1;
    }
    w[16] = has("GL_ARB_multisample");
    // The sample enums are only queried when the extension is named; otherwise they could raise a
    // GL error.
    w[17] = w[16] ? integer(GL_SAMPLE_BUFFERS) : 0;
    w[18] = w[16] ? integer(GL_SAMPLES) : 0;
    w[22] = integer(GL_MAX_TEXTURE_SIZE);
    check("maximum texture size");

    // Rectangle textures win over power-of-two-free 2D textures when both are named. Word 39 holds
    // the target to bind, or -1 for none, and word 40 is 0 only for the rectangle target.
    if (has("GL_NV_texture_rectangle") || has("GL_ARB_texture_rectangle") || has("GL_EXT_texture_rectangle"))
        w[38] = 1, w[39] = GL_TEXTURE_RECTANGLE, w[40] = 0;
    else if (has("GL_ARB_texture_non_power_of_two"))
        w[38] = 1, w[39] = GL_TEXTURE_2D, w[40] = 1;
    else
        w[38] = 0, w[39] = -1, w[40] = 1;
    // The ARB family is preferred, and the chosen prefix is used for all four tails below, so the
    // two families are never mixed.
    const char *env = has("GL_ARB_texture_env") ? "GL_ARB_texture_env" : has("GL_EXT_texture_env") ? "GL_EXT_texture_env" : nullptr;
    w[28] = env ? 1 : 0;
    if (env) {
        const char *tails[4] = {"_add", "_combine", "_crossbar", "_dot3"};
        for (int i = 0; i < 4; i++) {
            char name[64];
            std::snprintf(name, sizeof name, "%s%s", env, tails[i]);
            // Tail i lands in word 29 + i: "_add" in 29, "_combine" in 30, "_crossbar" in 31 and
            // "_dot3" in 32. Reordering the tails would move the meaning of these words.
            w[29 + i] = has(name);
        }
        // Character 3 is the first one after "GL_", so 'A' means the ARB prefix was chosen and
        // gives 5; the EXT prefix gives 8.
        w[33] = env[3] == 'A' ? 5 : 8;
    } else {
        w[29] = w[30] = w[31] = w[32] = 0;
        w[33] = -1;
    }
    w[59] = has("GL_ARB_shader_objects");
    w[60] = has("GL_ARB_vertex_shader");
    w[61] = has("GL_ARB_fragment_shader");
    w[62] = has("GL_ARB_shading_language_100");
    w[63] = has("GL_ARB_vertex_program");
    w[64] = has("GL_ARB_fragment_program");
    w[65] = has("GL_NV_vertex_program");
    w[66] = !w[65] ? 0 : has("GL_NV_vertex_program3") ? 3 : has("GL_NV_vertex_program2") ? 2 : 1;
    w[67] = has("GL_NV_fragment_program");
    w[68] = !w[67] ? 0 : has("GL_NV_fragment_program3") ? 3 : has("GL_NV_fragment_program2") ? 2 : 1;
    w[69] = has("GL_ARB_fragment_program_shadow");
    // Holds the highest generation found, tested from the top down: 0 without the base extension,
    // 1 for the base alone, else 2 or 3.
    w[70] = has("GL_EXT_geometry_shader4");
    w[71] = has("GL_NV_gpu_program4");
    w[72] = has("GL_EXT_transform_feedback");
    w[73] = has("GL_EXT_gpu_program_parameters");
    w[74] = has("GL_EXT_gpu_shader4");
    w[24] = has("GL_ARB_texture_cube_map");
    w[41] = has("GL_ARB_texture_compression");
    // A chain: s3tc counts only with general compression, and vtc only with s3tc.
    w[42] = w[41] ? has("GL_EXT_texture_compression_s3tc") : 0;
    w[43] = w[42] ? has("GL_NV_texture_compression_vtc") : 0;
    w[34] = has("GL_ARB_texture_border_clamp");
    w[35] = has("GL_ARB_texture_mirrored_repeat");
    w[25] = has("GL_ARB_depth_texture");
    w[26] = has("GL_ARB_shadow");
    w[36] = has("GL_EXT_texture_filter_anisotropic");
    w[37] = w[36] ? integer(GL_MAX_TEXTURE_MAX_ANISOTROPY_EXT) : 0;
    if (has("GL_EXT_texture3D"))
        w[23] = 1;
    else
        w[23] = trq_gl_version_atleast(1, 2, 0) && integer(GL_MAX_3D_TEXTURE_SIZE) > 0 ? 1 : 0;
    w[49] = has("GL_EXT_pixel_buffer_object") || has("GL_ARB_pixel_buffer_object") ? 1 : 0;
    w[44] = has("GL_APPLE_texture_range");
    w[45] = has("GL_APPLE_client_storage");
    check("apple texture features");

    // The first family named wins, and word 48 records which: 1 for ARB, 3 for NV, 2 for ATI, 4
    // for APPLE, 0 for none. Word 46 is tested by name for ARB and NV but fixed at 1 for ATI and 0
    // for APPLE.
    if (has("GL_ARB_texture_float"))
        w[46] = has("GL_ARB_half_float_pixel"), w[47] = 1, w[48] = 1;
    else if (has("GL_NV_float_buffer"))
        w[46] = has("GL_NV_half_float_pixel"), w[47] = 1, w[48] = 3;
    else if (has("GL_ATI_texture_float"))
        w[46] = 1, w[47] = 1, w[48] = 2;
    else if (has("GL_APPLE_float_pixels"))
        w[46] = 0, w[47] = 1, w[48] = 4;
    else
        w[46] = w[47] = w[48] = 0;
    w[27] = w[47] ? 1 : 0;
    check("floating point texture targets");
    w[50] = has("GL_EXT_framebuffer_object");
    check("frame buffer objects");
    w[51] = has("GL_ARB_vertex_buffer_object");
    check("vertex buffer objects");
    check("float pixel formats");

    const char *wsys = wsys_list(ext);
    auto wsys_has = [&](const char *name) { return test(wsys, name) ? 1 : 0; };
    // Overwrites the answer stored for GL_ARB_color_buffer_float, so word 1 ends up describing the
    // window-system pixel formats. Word 2 was decided by the earlier value and must be read before
    // this point.
    w[1] = wsys_has("WGL_ARB_pixel_format_float") ? 1 : wsys_has("WGL_ATI_pixel_format_float");
    w[52] = wsys_has("WGL_ARB_pbuffer");
    // Float pbuffers need pbuffers first. Word 54 uses the same family numbers as word 48, 3 for
    // NV and 2 for ATI.
    if (w[52] && wsys_has("WGL_NV_float_buffer"))
        w[53] = 1, w[54] = 3;
    else if (w[52] && wsys_has("WGL_ATI_pixel_format_float"))
        w[53] = 1, w[54] = 2;
    else
        w[53] = w[54] = 0;
    if (w[52] && wsys_has("WGL_ARB_render_texture")) {
        w[55] = 1;
        if (wsys_has("WGL_NV_render_texture_rectangle"))
            w[56] = 1, w[57] = 0x20A2;
        else if (wsys_has("WGL_ATI_render_texture_rectangle"))
            w[56] = 1, w[57] = 0x21A5;
        else
            w[56] = 0, w[57] = -1;
        w[58] = wsys_has("WGL_NV_render_depth_texture");
    } else {
        w[55] = w[56] = 0;
        w[58] = 0;
    }
    if (w[62]) {
        long gmajor = 0, gminor = 0;
        // Only the first two numbers are kept, so "1.20 vendor text" gives major 1 and minor 20.
        if (const char *s = reinterpret_cast<const char *>(glGetString(GL_SHADING_LANGUAGE_VERSION)))
            std::sscanf(s, "%ld.%ld", &gmajor, &gminor);
        w[78] = kiv_int32(gmajor), w[79] = kiv_int32(gminor);
    } else {
        w[78] = w[79] = 0;
    }
    // Set last, so the record only counts as filled once the other words have been written.
    w[0] = 1;
    check("end");
}

trq_err trq_gl_support_init(trq_gl_support *record, const char *extensions)
{
    if (!record || !extensions || !extensions[0])
        return TRQ_ERR_INVALID_PTR;
    // Later calls return here without touching GL, even when they pass a different extension
    // string.
    if (record->word[0])
        return 0;
    trq_gl_support_probe(record, extensions, &trq_gl_extension_supported);
    return 0;
}
