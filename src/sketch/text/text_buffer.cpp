// The GL text object's text from atoms and from char matrices.
#include "text_buffer.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_symbol.h>

#include <algorithm>
#include <charconv>
#include <cstring>

namespace {

// Cuts at the limit: with 1020 characters held, adding "hello" keeps "hel". The size test also
// keeps the unsigned subtraction from wrapping.
void add(std::string &buffer, const std::string &s)
{
    if (buffer.size() < SKETCH_TEXT_CHARS)
        buffer.append(s, 0, SKETCH_TEXT_CHARS - buffer.size());
}

void add_blank(std::string &buffer)
{
    if (buffer.size() < SKETCH_TEXT_CHARS)
        buffer.push_back(' ');
}

// A fixed list, so the result does not hang on the current locale as isspace would.
bool blank(unsigned char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

} // namespace

std::string sketch_text_float(double value, kiv_int32 places, bool chomp)
{
    // Large enough for the longest double: 309 digits, a sign, the point and 32 places make 343
    // characters.
    char b[512];
    const auto r = std::to_chars(b, b + sizeof b, value, std::chars_format::fixed, std::clamp<kiv_int32>(places, 0, 32));
    std::string s = r.ec == std::errc() ? std::string(b, r.ptr) : std::string();
    // Whole numbers without a point are left alone, so 100 at 0 places stays "100". Otherwise the
    // point stops the loop: "2.500000" becomes "2.5" and "3.000000" becomes "3.".
    if (chomp && s.find('.') != std::string::npos)
        while (!s.empty() && s.back() == '0')
            s.pop_back();
    return s;
}

void sketch_text_from_atoms(std::string &buffer, bool append, kiv_atom_long ac, const kiv_atom *av,
                            kiv_int32 places, bool chomp)
{
    if (!append) {
        buffer.clear();
        // The count is tested first, so av is not read when there are no atoms.
        if (ac < 1 || (atom_gettype(av) == KIV_A_SYM && atom_getsym(av) == gensym("nothing"))) {
            buffer.push_back(' ');
            return;
        }
    } else if (!buffer.empty()) {
        add_blank(buffer);
    }
    const kiv_atom_long n = std::min(ac, SKETCH_TEXT_ATOMS);
    for (kiv_atom_long i = 0; i < n; i++) {
        if (i > 0)
            add_blank(buffer);
        const kiv_atom *a = av + i;
        switch (atom_gettype(a)) {
        case KIV_A_SYM:
            if (kiv_symbol *s = atom_getsym(a))
                add(buffer, s->name);
            break;
        case KIV_A_LONG:
            add(buffer, std::to_string(atom_getlong(a)));
            break;
        case KIV_A_FLOAT:
            add(buffer, sketch_text_float(atom_getfloat(a), places, chomp));
            break;
        default:
            break;
        }
    }
}

std::string sketch_text_from_matrix(const unsigned char *data, kiv_int32 columns, kiv_int32 rows, kiv_int32 colstride,
                                    kiv_int32 rowstride, kiv_int32 plane)
{
    std::string out;
    if (!data)
        return out;
    columns = std::clamp<kiv_int32>(columns, 0, SKETCH_TEXT_MATRIX_SIDE);
    rows = std::clamp<kiv_int32>(rows, 0, SKETCH_TEXT_MATRIX_SIDE);
    out.reserve(size_t(rows) * size_t(columns + 1));
    for (kiv_int32 r = 0; r < rows; r++) {
        // The plane is added once per row, so at() steps by whole cells: with strides 4 and 16,
        // plane 1, row 2 and cell 3 it reads byte 32 + 1 + 12 = 45.
        const unsigned char *row = data + size_t(r) * size_t(rowstride) + size_t(plane);
        auto at = [&](kiv_int32 c) { return row[size_t(c) * size_t(colstride)]; };
        kiv_int32 length = 0;
        while (length < columns && at(length) != 0)
            length++;
        while (length > 0 && blank(at(length - 1)))
            length--;
        // Breaks go between rows only, so an empty row still yields an empty line and the last row
        // adds none.
        if (r > 0)
            out += '\n';
        for (kiv_int32 c = 0; c < length; c++)
            out += char(at(c));
    }
    return out;
}
