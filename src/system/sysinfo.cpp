// Text conversions for system calls and the description of the machine. The
// UTF-8 and UTF-16 walks are the kernel's character-set converters; this file
// adds the rules of system text (empty in, nothing out) and NFC.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_charset.h>
#include <kiv/kiv_string.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysinfo.h>
#include <kiv/kiv_sysmem.h>

#include "platform/posix_sysinfo.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utf8proc.h>

// Serves text conversions and facts about the machine by checking arguments and passing the work
// to the charset converters, utf8proc and kivplatform. The version calls all rest on
// kivplatform::kernel_release; those that give numbers start from a zeroed kiv_sysversion, so a
// failed lookup reads as 0. Most texts go back as symbols made by gensym, so callers have no
// buffer to free for them.
extern "C" KIV_EXPORT uint16_t *charset_utf8tounicode_impl(const char *text, kiv_int32 *outcount)
{
    if (outcount)
        *outcount = 0;
    if (!text)
        return nullptr;
    return charset_utf8tounicode(text, outcount);
}

extern "C" KIV_EXPORT char *charset_unicodetoutf8_impl(const uint16_t *text, kiv_int32 len, kiv_int32 *outlen)
{
    if (outlen)
        *outlen = 0;
    // A length of 0 is refused only when the first unit is 0 as well; otherwise it is passed on as
    // it is.
    if (!text || len < 0 || (len == 0 && text[0] == 0))
        return nullptr;
    char *out = charset_unicodetoutf8(text, len, nullptr);
    // The count includes the closing NUL: a three-byte result gives 4.
    if (out && outlen)
        *outlen = kiv_int32(std::strlen(out) + 1);
    return out;
}

// A result of 0 means that out and outlen were not touched and the caller goes on with its own
// text; 1 means that out holds a new block.
extern "C" KIV_EXPORT int charset_utf8_normalize(const char *text, kiv_int32 len, char **out, kiv_int32 *outlen)
{
    if (!text || len <= 0)
        return 0;
    bool ascii = true;
    // NFC leaves ASCII unchanged, so such text needs no new block.
    for (kiv_int32 i = 0; i < len && ascii; i++)
        ascii = static_cast<unsigned char>(text[i]) < 0x80;
    if (ascii || !out)
        return 0;
    // utf8proc_NFC reads up to a NUL and is not told len, so text must be NUL-terminated; len only
    // bounds the ASCII scan.
    utf8proc_uint8_t *nfc = utf8proc_NFC(reinterpret_cast<const utf8proc_uint8_t *>(text));
    if (!nfc)
        return 0;
    size_t n = std::strlen(reinterpret_cast<char *>(nfc));
    // utf8proc's result comes from malloc, which sysmem_freeptr would not accept, so it is copied
    // into a sysmem block for the caller to free.
    auto *block = static_cast<char *>(sysmem_newptr(kiv_atom_long(n + 1)));
    if (!block) {
        std::free(nfc);
        return 0;
    }
    std::memcpy(block, nfc, n + 1);
    std::free(nfc);
    if (outlen)
        *outlen = kiv_int32(n + 1);
    *out = block;
    return 1;
}

extern "C" KIV_EXPORT void sysinfo_getkernelversion(kiv_sysversion *v)
{
    kivplatform::KernelRelease r;
    // On failure v keeps what it held, which is why the callers below zero it first.
    if (!v || !kivplatform::kernel_release(r))
        return;
    v->major = r.major;
    v->minor = r.minor;
    v->build = r.patch;
}

// On this system the name is the kernel's: "Linux 6.1.0-13-amd64 (x86_64)".
extern "C" KIV_EXPORT int sysinfo_getwindowsversion(char *buf)
{
    if (!buf)
        return 0;
    buf[0] = '\0';
    kivplatform::KernelRelease r;
    if (!kivplatform::kernel_release(r) || r.sysname.empty())
        return 0;
    // buf must have room for 256 bytes; a longer text is cut and still terminated.
    std::snprintf(buf, 256, "%s %s (%s)", r.sysname.c_str(), r.release.c_str(), r.machine.c_str());
    return 1;
}

namespace {
kiv_int32 bcd(kiv_int32 x)
{
    // Adds 6 for each ten, so that the hex digits read as the decimal ones: 12 becomes 18, which
    // is 0x12. This holds from 0 to 99.
    return x + (x / 10) * 6;
}
} // namespace

extern "C" KIV_EXPORT kiv_int32 sysinfo_getsysv(void)
{
    kiv_sysversion v{};
    sysinfo_getkernelversion(&v);
    // One byte each for major, minor and build: 6.1.0 gives 0x060100. The masks keep a large part
    // from spilling into its neighbour.
    return (bcd(v.major) & 0xFF) << 16 | (bcd(v.minor) & 0xFF) << 8 | (bcd(v.build) & 0xFF);
}

// Each pointer may be null; the build is also the return value.
extern "C" KIV_EXPORT kiv_int32 sysinfo_getsysvers(kiv_int32 *major, kiv_int32 *minor, kiv_int32 *build)
{
    kiv_sysversion v{};
    sysinfo_getkernelversion(&v);
    if (major)
        *major = v.major;
    if (minor)
        *minor = v.minor;
    if (build)
        *build = v.build;
    return v.build;
}

extern "C" KIV_EXPORT kiv_symbol *sysinfo_getsystemversionsym(void)
{
    char buf[256];
    return sysinfo_getwindowsversion(buf) ? gensym(buf) : gensym("");
}

extern "C" KIV_EXPORT kiv_symbol *sysinfo_getprocessname(void)
{
    return gensym(kivplatform::executable_path().c_str());
}

extern "C" KIV_EXPORT kiv_atomarray *sysinfo_getarguments(void)
{
    // A null answer means either that there are no arguments or that the array could not be made.
    auto args = kivplatform::process_arguments();
    if (args.empty())
        return nullptr;
    kiv_atomarray *a = atomarray_new(0, nullptr);
    if (!a)
        return nullptr;
    atomarray_flags(a, 1);
    for (const std::string &arg : args) {
        kiv_atom at;
        atom_setobj(&at, string_new(arg.c_str()));
        atomarray_appendatom(a, &at);
    }
    return a;
}

extern "C" KIV_EXPORT kiv_symbol *sysinfo_gethostname(void)
{
    return gensym(kivplatform::host_name().c_str());
}

extern "C" KIV_EXPORT uint64_t sysinfo_getphysicalmemory(void)
{
    return kivplatform::physical_memory();
}

extern "C" KIV_EXPORT kiv_symbol *sysinfo_getuserlanguage(void)
{
    return gensym(kivplatform::user_language().c_str());
}

extern "C" KIV_EXPORT const char *sysinfo_languagename(const char *code)
{
    return kivplatform::language_name(code);
}
