// Entry points of older versions kept so that old externals still load, the
// modifier-key state in the older interface's codes, two small class
// functions and the global event notifier.
#include <kiv/kiv_legacy.h>
#include <kiv/kiv_notify.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_post.h>

#include "kernel/objects/class_private.h"
#include "kernel/symbols/kernel_syms.h"
#include "platform/keystate.h"

using kiv::plat::Key;

namespace {
void unsupported(const char *name)
{
    object_bug(nullptr, "%s: unsupported in this version", name);
}

inline short down(bool d)
{
    return d ? short(0x8000) : 0;
}
} // namespace

extern "C" KIV_EXPORT void plug_setloopfun(void *, kiv_method)
{
    object_bug(nullptr, "plug_setloopfun: no longer supported in kiv 5.");
}

extern "C" KIV_EXPORT void drawstr(const char *)
{
    object_bug(nullptr, "drawstr: no longer supported");
}

extern "C" KIV_EXPORT void GWorldFromPict(void *, void *)
{
    object_bug(nullptr, "GWorldFromPict: no longer supported");
}

extern "C" KIV_EXPORT void CopyFromGWorld(void *, void *)
{
    object_bug(nullptr, "CopyFromGWorld: no longer supported on windows");
}

extern "C" KIV_EXPORT kiv_int32 handle2tempfile(void *, void *, short *)
{
    unsupported("handle2tempfile");
    return -1;
}

extern "C" KIV_EXPORT void *qti_extra_new(void)
{
    unsupported("qti_extra_new");
    return nullptr;
}

extern "C" KIV_EXPORT void qti_extra_free(void *)
{
    unsupported("qti_extra_free");
}

extern "C" KIV_EXPORT kiv_int32 qti_extra_flags_set(void *, kiv_int32)
{
    unsupported("qti_extra_flags_set");
    return 0;
}

extern "C" KIV_EXPORT kiv_int32 qti_extra_flags_get(void *, kiv_int32 *)
{
    unsupported("qti_extra_flags_get");
    return 0;
}

#define KIV_QTI_STUB(name, ...)                                                                                       \
    extern "C" KIV_EXPORT kiv_int32 name(__VA_ARGS__)                                                                  \
    {                                                                                                                  \
        unsupported(#name);                                                                                            \
        return -1;                                                                                                     \
    }

KIV_QTI_STUB(qti_extra_time_set, void *, double)
KIV_QTI_STUB(qti_extra_time_get, void *, double *)
KIV_QTI_STUB(qti_extra_scalemode_set, void *, kiv_int32)
KIV_QTI_STUB(qti_extra_scalemode_get, void *, kiv_int32 *)
KIV_QTI_STUB(qti_extra_rect_set, void *, void *)
KIV_QTI_STUB(qti_extra_rect_get, void *, void *)
KIV_QTI_STUB(qti_extra_pixelformat_set, void *, kiv_int32)
KIV_QTI_STUB(qti_extra_pixelformat_get, void *, kiv_int32 *)
KIV_QTI_STUB(qti_extra_matrix_set, void *, void *)
KIV_QTI_STUB(qti_extra_matrix_get, void *, void *)
KIV_QTI_STUB(qtimage_getrect, void *, void *, void *)
KIV_QTI_STUB(qtimage_open, void *, void *, void *, void *)

#undef KIV_QTI_STUB

// ---- key state ----

extern "C" KIV_EXPORT short CmdKeyDown(void)
{
    return down(kiv::plat::key_down(Key::Ctrl));
}

extern "C" KIV_EXPORT short ShiftKeyDown(void)
{
    return down(kiv::plat::key_down(Key::Shift));
}

extern "C" KIV_EXPORT short OptionKeyDown(void)
{
    return down(kiv::plat::key_down(Key::Alt));
}

extern "C" KIV_EXPORT short CtrlKeyDown(void)
{
    return down(kiv::plat::key_down(Key::RightButton));
}

extern "C" KIV_EXPORT short IsKeyDown(short code)
{
    switch (code) {
    case 55: return down(kiv::plat::key_down(Key::Ctrl));
    case 56: return down(kiv::plat::key_down(Key::Shift));
    case 57: {
        bool pressed = kiv::plat::key_pressed_since_last(Key::CapsLock);
        return down(kiv::plat::key_down(Key::CapsLock) || pressed);
    }
    case 58: return down(kiv::plat::key_down(Key::Alt));
    case 59: return down(kiv::plat::key_down(Key::RightButton));
    default: return 0;
    }
}

extern "C" KIV_EXPORT kiv_int32 CurrentOptionKeysDown(void)
{
    kiv_int32 bits = 0;
    if (kiv::plat::key_down(Key::Ctrl))
        bits += KIV_KEY_CMD;
    if (kiv::plat::key_down(Key::Shift))
        bits += KIV_KEY_SHIFT;
    bool caps_pressed = kiv::plat::key_pressed_since_last(Key::CapsLock);
    if (kiv::plat::key_down(Key::CapsLock) || caps_pressed)
        bits += KIV_KEY_CAPS;
    if (kiv::plat::key_down(Key::Alt))
        bits += KIV_KEY_OPTION;
    if (kiv::plat::key_down(Key::RightButton))
        bits += KIV_KEY_CONTROL;
    return bits;
}

extern "C" KIV_EXPORT short AnyKeyDown(void)
{
    return kiv::plat::any_key_down() ? 1 : 0;
}

// ---- class functions ----

extern "C" KIV_EXPORT void stdinletinfo(void *, void *, kiv_atom_long index, char *type)
{
    if (index != 0 && type)
        *type = 1;
}

extern "C" KIV_EXPORT kiv_int32 patcher_boxname(void *, void *box, kiv_symbol **name)
{
    if (!box || !name)
        return -1;
    *name = jbox_get_varname(box);
    return 0;
}

// ---- the global event notifier ----

namespace {

// Hands a message and its data on to the notifier's clients.
void *eventnotifier_notifymethod(kiv_object *x, kiv_symbol *, kiv_symbol *msg, void *, void *data)
{
    object_notify(x, msg, data);
    return nullptr;
}

} // namespace

extern "C" KIV_EXPORT void eventnotifier_notify(kiv_symbol *msg, kiv_int32 a, kiv_int32 b, kiv_int32 c, kiv_int32 d)
{
    kiv_object *n = gensym("##eventnotifier##")->thing;
    if (!n || object_isnogood(n) || !msg)
        return;
    kiv_int32 v[4] = {a, b, c, d};
    object_notify(n, msg, v);
}

kiv_err global_eventnotifier_init()
{
    kiv_class *c = class_new("##global_eventnotifier##", nullptr, nullptr, sizeof(kiv_object), nullptr, 0);
    if (!c)
        return KIV_ERR_OUT_OF_MEM;
    class_addmethod(c, reinterpret_cast<kiv_method>(eventnotifier_notifymethod), "notify", KIV_A_CANT, 0);
    class_register(ksyms().nobox, c);
    void *x = object_alloc(c);
    if (!x)
        return KIV_ERR_OUT_OF_MEM;
    gensym("##eventnotifier##")->thing = static_cast<kiv_object *>(x);
    return 0;
}
