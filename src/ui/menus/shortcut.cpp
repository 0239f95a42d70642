// Keyboard shortcuts of commands: the grammar of their texts, and the text
// menus show for them.
#include "ui/menus/menus_internal.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

namespace kiv::menus {

namespace {

// The whole number "%d" reads at text, when there is one and it fits the
// record's 16-bit field.
bool read_number(const char *text, long &out)
{
    char *end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE would otherwise reject a good number.
    // Text after the digits is ignored; 40000 is refused as too large for 16 bits.
    errno = 0;
    const long n = std::strtol(text, &end, 10);
    if (end == text || errno == ERANGE || n < SHRT_MIN || n > SHRT_MAX)
        return false;
    out = n;
    return true;
}

} // namespace

// Matching is case-sensitive. "shift F5" gives kind 2, fkey 5 with shift; "shift N" gives kind 1
// with key 'N'. Control is never recorded here: shortcut_text adds Ctrl to kind 1 by itself.
kiv_jshortcut shortcut_parse(const char *text)
{
    kiv_jshortcut s{};
    if (!text || !*text)
        return s;
    kiv_uint32 mods = 0;
    if (std::strstr(text, "shift"))
        mods |= KIV_SHORTCUT_SHIFT;
    if (std::strstr(text, "alt") || std::strstr(text, "opt"))
        mods |= KIV_SHORTCUT_ALT;
    const char *f = std::strchr(text, 'F');
    // An F at the very end is the letter key. An F followed by anything but a nonzero number
    // yields the empty shortcut, without modifiers.
    if (f && f[1]) {
        long n = 0;
        if (!read_number(f + 1, n) || n == 0)
            return s;
        s.key = KIV_SHORTCUT_FKEY;
        s.kind = 2;
        s.fkey = kiv_int32(n);
        s.modifiers = mods;
        return s;
    }
    s.kind = 1;
    s.modifiers = mods;
    s.key = std::strstr(text, "del") ? static_cast<unsigned char>(KIV_SHORTCUT_DELETE)
                                     : static_cast<unsigned char>(text[std::strlen(text) - 1]);
    return s;
}

// Kind 1 with 'N' and shift gives a tab, then Ctrl+Shift+N. Delete shows as a bare Del whatever
// its modifiers, and function keys get Ctrl only from the modifier bit.
std::string shortcut_text(const kiv_jshortcut &s)
{
    if (s.kind == 0 || s.key == 0)
        return {};
    std::string t = "\t";
    if (s.kind == 1 && s.key == KIV_SHORTCUT_DELETE)
        return t + "Del";
    if (s.kind == 1 || (s.modifiers & KIV_SHORTCUT_CONTROL))
        t += "Ctrl+";
    if (s.modifiers & KIV_SHORTCUT_SHIFT)
        t += "Shift+";
    if (s.modifiers & KIV_SHORTCUT_ALT)
        t += "Alt+";
    if (s.kind == 2)
        t += "F" + std::to_string(s.fkey);
    else
        t += char(s.key);
    return t;
}

// Marks the first exact match only: "Save As" with 'A' becomes "Save &As". A key that does not
// occur leaves the text unchanged.
std::string with_mnemonic(const char *text, char navkey)
{
    std::string t = text ? text : "";
    if (navkey) {
        const size_t at = t.find(navkey);
        if (at != std::string::npos)
            t.insert(at, "&");
    }
    return t;
}

} // namespace kiv::menus

extern "C" KIV_EXPORT void jmenu_parseshortcut(kiv_jcommand *command, kiv_symbol *text)
{
    // A null text clears the shortcut.
    if (kiv_jcommand *c = kiv::menus::as_command(command))
        c->shortcut = kiv::menus::shortcut_parse(text ? text->name : nullptr);
}

extern "C" KIV_EXPORT kiv_jshortcut jcommand_getshortcut(kiv_jcommand *command)
{
    kiv_jcommand *c = kiv::menus::as_command(command);
    return c ? c->shortcut : kiv_jshortcut{};
}
