// A parameter's value as text and text as a value, by its unit style: the
// formatter table, the Custom format over the units, the parser of numbers
// with units and of note names, and the owner's own conversions.
#include <kiv/kiv_atom.h>
#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_regexp.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>

#include "kernel/builtin.h"
#include "params/param_record.h"
#include "params/params_seams.h"

#include <cctype>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <string>

using namespace kiv::params;

namespace {

// Counts the terminator, so a text handed out holds at most 255 bytes.
constexpr size_t kTextSize = 256;
// The index is the semitone above C; note_name reads by it and note_number searches for it, so
// both directions depend on this order and spelling.
constexpr const char *kNoteNames[12] = {"C", "C#", "D", "D#", "E", "F", "F#", "G", "G#", "A", "A#", "B"};

// Formatted in the C locale into a string, as long as it needs.
std::string cfmt(const char *fmt, ...) KIV_PRINTF(1, 2);
std::string cfmt(const char *fmt, ...)
{
    char small[64];
    va_list ap;
    va_start(ap, fmt);
    int n = kiv_vsnprintf_c(small, sizeof small, fmt, ap);
    va_end(ap);
    if (n < 0)
        return {};
    // The returned length leaves out the terminator: 63 characters still fit in small, 64 take the
    // second pass.
    if (size_t(n) < sizeof small)
        return std::string(small, size_t(n));
    // One byte more than the text, for the terminator, which the resize below drops again. The
    // argument list is started afresh because the first pass used it up.
    std::string out(size_t(n) + 1, '\0');
    va_start(ap, fmt);
    kiv_vsnprintf_c(out.data(), out.size(), fmt, ap);
    va_end(ap);
    out.resize(size_t(n));
    return out;
}

int rounded(double v)
{
    return whole32(round_half_away(v));
}

// Three ranges of precision, then thousands of the unit (ms/s, Hz/kHz).
std::string scaled(double v, const char *unit, const char *kunit)
{
    // The limits test the value before rounding, sign included, so negative values take this
    // branch. 250 ms gives "250 ms", 1500 gives "1.50 s" and 12500 gives "12.5 s".
    if (v < 10)
        return cfmt("%.2f %s", v, unit);
    if (v < 100)
        return cfmt("%.1f %s", v, unit);
    if (v < 1000)
        return cfmt("%.0f %s", v, unit);
    const double k = v / 1000;
    return v < 10000 ? cfmt("%.2f %s", k, kunit) : cfmt("%.1f %s", k, kunit);
}

std::string note_name(int n)
{
    if (n < 0)
        return "-";
    if (n >= 128)
        return "+";
    // Octaves are numbered from -2: note 60 has q = 5 and remainder 0, which gives "C3"; note 0 is
    // "C-2" and 127 is "G8".
    const int q = n / 12;
    return std::string(kNoteNames[n - 12 * q]) + std::to_string(q - 2);
}

std::string item_text(const kiv_param_object *r, int n)
{
    if (n < 0 || n >= r->enumcount || !r->enumitems)
        return {};
    char buf[kTextSize];
    buf[0] = 0;
    atoms_totext_sized(buf, sizeof buf, 1, r->enumitems + n);
    return buf;
}

// True when format holds only conversions that one number or one text
// can fill safely: no %n, no '*', width and precision at most 64.
bool checked_format(const char *f)
{
    for (; *f; f++) {
        if (*f != '%')
            continue;
        f++;
        if (*f == '%')
            continue;
        while (*f && std::strchr("-+ #0", *f))
            f++;
        // Reads an optional width or precision. No digits count as 0 and pass; 64 passes, 65 fails
        // by value, and a third digit fails before the number can grow.
        auto number = [&f]() {
            long n = 0;
            int digits = 0;
            while (std::isdigit(static_cast<unsigned char>(*f))) {
                if (++digits > 2)
                    return false;
                n = n * 10 + (*f++ - '0');
            }
            return n <= 64;
        };
        if (!number())
            return false;
        if (*f == '.') {
            f++;
            if (!number())
                return false;
        }
        if (*f == 'l')
            f++;
        // The end of the string is tested first because strchr also finds the terminator, which
        // would let a lone trailing % through.
        if (!*f || !std::strchr("diuxXofFeEgGcs", *f))
            return false;
    }
    return true;
}

// The built-in formatter's text for linear value l.
std::string builtin_text(kiv_param_object *r, double l, bool *unchanged)
{
    const double v = curve(range_of(r), l);
    switch (effective_style(r)) {
    case 0:
        return cfmt("%d", rounded(v));
    case 1:
        return cfmt("%.2f", v);
    case 2:
        return scaled(v, "ms", "s");
    case 3:
        return scaled(v, "Hz", "kHz");
    case 4:
        if (std::fabs(v) < 10)
            return cfmt("%.1f dB", v);
        // Everything from -70 down reads as minus infinity; values within 10 of zero were handled
        // above with one decimal.
        return v > -70 ? cfmt("%.0f dB", v) : std::string("-inf dB");
    case 5:
        if (r->type == kInt)
            return cfmt("%d %%", whole32(v));
        if (std::fabs(v) < 10)
            return cfmt("%.2f %%", v);
        return std::fabs(v) < 100 ? cfmt("%.1f %%", v) : cfmt("%.0f %%", v);
    case 6: {
        // The centre is decided after rounding, so 0.3 to either side still reads "C", while -30
        // reads "30L".
        const int a = rounded(std::fabs(v));
        if (a == 0)
            return "C";
        return v < 0 ? cfmt("%dL", a) : cfmt("%dR", whole32(v + 0.5));
    }
    case 7:
        if (v < 0)
            return cfmt("%d st", whole32(v - 0.5));
        return v == 0 ? std::string("0 st") : cfmt("+%d st", whole32(v + 0.5));
    case 8:
        return note_name(rounded(v));
    // effective_style sends float and int parameters elsewhere, so only an enum has a text here;
    // other types report an error and set unchanged, which tells value_to_text to leave its buffer
    // alone.
    case 10:
        if (r->type == kEnum)
            return item_text(r, rounded(v));
        if (r->owner)
            object_error(static_cast<kiv_object *>(r->owner), "error in native unit style resolution");
        *unchanged = true;
        return {};
    default:
        return {};
    }
}

// The Custom style: the units as a format of the value, or the text, a
// space and the units.
std::string custom_text(kiv_param_object *r, double l, const std::string &text)
{
    const char *units = r->units ? r->units->name : "";
    std::string out;
    // Units that fail the check never reach the formatter and are appended as plain text: with
    // text "12", units of "50% wet" fail at the w and give "12 50% wet".
    if (checked_format(units) && params_sprintf_seam(units, curve(range_of(r), l), text.c_str(), out))
        return out;
    return text + " " + units;
}

void copy_cut(char *dst, const std::string &src)
{
    const size_t n = std::min(src.size(), kTextSize - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = 0;
}

// The owner's own method of a selector, or null.
kiv_method own_method(void *owner, kiv_symbol *name)
{
    // A lookup that yields method_false counts as no method, so the built-in conversion is used.
    kiv_method m = object_getmethod(owner, name);
    return m && m != kmeth(method_false) ? m : nullptr;
}

std::string upper(const char *t)
{
    std::string s(t);
    for (char &c : s)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    return s;
}

// The groups of the first match of pattern in text; false when none.
bool first_groups(const char *pattern, const char *text, kiv_atom *g1, kiv_atom *g2)
{
    kivpcre *re = kivpcre_new(pattern, nullptr);
    if (!re)
        return false;
    kiv_atomarray *m = nullptr;
    bool ok = false;
    if (kivpcre_execute(re, text, &m, nullptr) == 0 && m) {
        kiv_atom_long n = 0;
        kiv_atom *av = nullptr;
        atomarray_getatoms(m, &n, &av);
        // The match's groups sit in a nested array at index 1. With fewer than two groups, or
        // none, g1 and g2 stay unset, so callers must check the result before reading them.
        if (n >= 2 && atom_gettype(av + 1) == KIV_A_OBJ) {
            kiv_atom_long gn = 0;
            kiv_atom *gv = nullptr;
            atomarray_getatoms(static_cast<kiv_atomarray *>(atom_getobj(av + 1)), &gn, &gv);
            if (gn >= 2) {
                *g1 = gv[0];
                *g2 = gv[1];
                ok = true;
            }
        }
    }
    // group texts are symbols or numbers: nothing of the array is kept
    if (m)
        freeobject(m);
    kivpcre_free(re);
    return ok;
}

bool is_number(const kiv_atom *a)
{
    return atom_gettype(a) == KIV_A_LONG || atom_gettype(a) == KIV_A_FLOAT;
}

double note_number(const char *text)
{
    kiv_atom g1, g2;
    if (!first_groups("([0-9]*[A-G,a-g]?#?) *([\\+|-]?\\d|)", text, &g1, &g2))
        return -1;
    // Stays -1 when the name is not in the table. A name starts at 24 because octave -2 begins at
    // note 0: "C3" is 24 + 0 + 36 = 60, the reverse of note_name. A plain number is taken as the
    // note itself.
    kiv_atom_long note = -1;
    if (is_number(&g1)) {
        note = whole32(atom_getfloat(&g1));
    } else if (atom_gettype(&g1) == KIV_A_SYM) {
        std::string name = upper(atom_getsym(&g1)->name).substr(0, 2);
        for (int i = 0; i < 12; i++)
            if (name == kNoteNames[i])
                note = 24 + i;
    }
    const kiv_atom_long octave = is_number(&g2) ? whole32(atom_getfloat(&g2)) : 0;
    return double(note + 12 * octave);
}

} // namespace

// Style 9 is resolved like 10, by type: float gives 1, int gives 0, and an enum is 10 whatever its
// style. The result is therefore never 9, and callers that care about Custom must look at
// unitstyle.
int kiv::params::effective_style(const kiv_param_object *r)
{
    int u = r->unitstyle == 9 ? 10 : r->unitstyle;
    if (r->type == kEnum)
        return 10;
    if (u == 10 && r->type == kFloat)
        return 1;
    if (u == 10 && r->type == kInt)
        return 0;
    return u;
}

void kiv::params::value_to_text(kiv_param_object *r, double linear, char **out)
{
    char scratch[kTextSize]; // (without out: a text no one reads, the owner still asked)
    char *buf = r ? scratch : nullptr;
    if (out) {
        *out = static_cast<char *>(sysmem_newptr(kTextSize));
        // When the allocation fails, *out stays null and the owner's method is not called.
        if (!*out)
            return;
        (*out)[0] = 0;
        buf = *out;
    }
    if (!buf)
        return;
    if (!r || !r->owner) {
        buf[0] = 0;
        return;
    }
    // The owner's conversion replaces the built-in one entirely, units included.
    if (kiv_method m = own_method(r->owner, KIV_PSYM("valuetostring"))) {
        std::memset(buf, 0, kTextSize);
        reinterpret_cast<void *(*)(void *, double, char *, kiv_atom_long)>(m)(r->owner, linear, buf,
                                                                              kiv_atom_long(kTextSize));
        // Keeps the text terminated even if the method filled all 256 bytes.
        buf[kTextSize - 1] = 0;
        return;
    }
    bool unchanged = false;
    std::string text = builtin_text(r, linear, &unchanged);
    // With out given, the buffer already holds an empty text from its first byte being zeroed.
    if (unchanged)
        return;
    if (r->unitstyle == 9 && r->units && r->units != KIV_PSYM(""))
        text = custom_text(r, linear, text);
    copy_cut(buf, text);
}

double kiv::params::text_to_value(kiv_param_object *r, const char *text, double start)
{
    if (!r || !r->owner || !text)
        return 0;
    if (kiv_method m = own_method(r->owner, KIV_PSYM("stringtovalue"))) {
        // The owner's method begins from 0, not from start, so that is the result if it writes
        // nothing.
        double v = 0;
        reinterpret_cast<void *(*)(void *, double *, const char *)>(m)(r->owner, &v, text);
        return v;
    }
    const int s = effective_style(r);
    // Text without a readable number leaves start in place, and the unit rules below then apply to
    // it.
    double v = start;
    std::string unit;
    if (s != 8 && !(s == 10 && r->type == kEnum)) {
        kiv_atom g1, g2;
        // The text is upper-cased first, so "1.5 kHz" gives 1.5 and "KHZ". Both groups may match
        // nothing, which lets a bare number or a bare unit through.
        if (first_groups("([-+]?[0-9]*\\.?[0-9]+|-INF|) *(ST|HZ|KHZ|DB|S|MS|%|L|R|)", upper(text).c_str(), &g1,
                         &g2)) {
            if (is_number(&g1)) {
                v = atom_getfloat(&g1);
            } else if (atom_gettype(&g1) == KIV_A_SYM && atom_getsym(&g1)->name[0]) {
                const char *t = atom_getsym(&g1)->name;
                v = !std::strcmp(t, "-INF") ? -INFINITY : kiv_strtod_c(t, nullptr);
            }
            if (atom_gettype(&g2) == KIV_A_SYM)
                unit = std::string(atom_getsym(&g2)->name).substr(0, 3);
        }
    }
    switch (s) {
    case 0:
        return whole32(v);
    case 2:
        return unit == "S" ? v * 1000 : v;
    case 3:
        return unit == "KHZ" ? v * 1000 : v;
    case 6:
        if (unit == "C")
            return 0;
        // Left is the negative side, as in the formatted text: "30L" gives -30.
        if (unit == "L")
            return -double(rounded(std::fabs(v)));
        return unit == "R" ? std::fabs(v) : v;
    case 8:
        return note_number(text);
    case 10:
        if (r->type == kEnum) {
            // Items are compared exactly, case included; of two items with the same text the first
            // wins, and -1 means no item matched.
            for (kiv_int32 i = 0; i < r->enumcount; i++)
                if (item_text(r, i) == text)
                    return i;
            return -1;
        }
        object_error(static_cast<kiv_object *>(r->owner), "error in native unit style resolution");
        return v;
    default:
        return v;
    }
}
