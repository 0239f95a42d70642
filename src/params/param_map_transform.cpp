// The value steps of a mapping: the continuous response (steps, exponent,
// range), the trigger modes of notes and keys, the relative encoder modes
// and the pickup modes, with the names the modes show under.
#include "params/param_map.h"

#include <kiv/kiv_atom.h>
#include <kiv/kiv_parameter.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sysmem.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace kiv::params;

namespace {

// Turns controller input into parameter values. The continuous response and the trigger modes
// produce the value itself, while the relative and pickup steps rewrite a position from 0 to 1 in
// place after comparing it with the parameter's current value. Apart from the continuous response,
// which answers NAN for bad input, the steps return 0 when their output may be used and -1 when
// they give none. Only the pickup step keeps state between calls, in the entry's lastvalue.
bool about0(double v)
{
    return std::fabs(v) <= kMapEpsilon;
}

bool is_finite(double v)
{
    return std::isfinite(v);
}

// The first atom of a value answer as a float; a symbol is read as a number
// ("%s: bad number" when it is none, read as 0).
bool first_float(kiv_atom_long ac, kiv_atom *av, double *out)
{
    if (ac < 1 || !av)
        return false;
    if (av->type == KIV_A_SYM && av->w.s) {
        char *end = nullptr;
        const double v = std::strtod(av->w.s->name, &end);
        // strtod leaves end at the start only when no number was read, so "12abc" counts as 12
        // without a message.
        if (end == av->w.s->name) {
            post("%s: bad number", av->w.s->name);
            *out = 0;
        } else {
            *out = v;
        }
        return true;
    }
    *out = atom_getfloat(av);
    return true;
}

bool read_value(kiv_parameter_map *m, kiv_symbol *name, bool normalised, double *out)
{
    if (!m)
        return false;
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    const kiv_err e = normalised ? param_api_getnormalized(m->patcher, name, &ac, &av)
                                 : param_api_getactual(m->patcher, name, &ac, &av);
    const bool ok = e == 0 && first_float(ac, av, out);
    // The answer's atoms belong to this function and are freed on failure too, so the first one
    // has to be read before this.
    sysmem_freeptr(av);
    return ok && is_finite(*out);
}

bool read_info(kiv_parameter_map *m, kiv_symbol *name, kiv_param_api_info *info)
{
    *info = kiv_param_api_info{};
    return m && param_api_getinfo(m->patcher, name, info) == 0;
}

double clamp01(double v)
{
    // Both tests are negated so that a NaN, for which each comparison is false, ends as 0 instead
    // of passing through.
    if (!(v > 0))
        return 0;
    if (!(v < 1))
        return 1;
    return v;
}

bool range_ok(const MapEntry *e)
{
    return is_finite(e->min) && is_finite(e->max);
}

const char *name_in(const char *const *names, size_t n, kiv_atom_long mode)
{
    return mode >= 0 && size_t(mode) < n ? names[mode] : "INVALID";
}

} // namespace

double kiv::params::parameter_map_continuous(const MapEntry *e, double x)
{
    if (!e || std::isnan(x))
        return NAN;
    if (about0(x))
        x = 0;
    if (e->steps > 1) {
        const double q = 1.0 / double(e->steps);
        // With 4 steps q is 0.25, so 0.3 rounds to 0.25 and the possible results are the five
        // levels 0, 0.25, 0.5, 0.75 and 1. A small x such as 0.1 becomes 0 here, which is why zero
        // is tested again before the logarithm.
        if (x != 0)
            x = std::round(x / q) * q;
    } else if (e->steps == 1) {
        if (x > 0)
            x = 1;
    }
    // Raises x to the power e->scale: 0.5 with scale 2 gives 0.25, which in a range of 0 to 127
    // becomes 31.75. Zero is left out because its logarithm is not finite.
    if (x != 0 && std::fabs(e->scale - 1) > kMapEpsilon)
        x = std::exp(std::log(x) * e->scale);
    return e->min + (e->max - e->min) * x;
}

kiv_err kiv::params::parameter_map_trigger(kiv_parameter_map *m, const MapEntry *e, double x, double *out)
{
    if (!e || !out || std::isnan(x) || !range_ok(e))
        return -1;
    double v = 0;
    // Goes to whichever end lies further from the current value; in a range of 0 to 127, 100 goes
    // to 0 and 10 goes to 127, and a tie goes to min. A release (x about 0) gives no value, so a
    // press and its release toggle once.
    auto toggle = [&]() -> kiv_err {
        if (about0(x) || !read_value(m, e->dstname, false, &v))
            return -1;
        *out = std::fabs(v - e->max) > std::fabs(v - e->min) ? e->max : e->min;
        return 0;
    };
    switch (e->trigger) {
    case 0:
        return toggle();
    case 1:
        *out = about0(x) ? e->min : e->max;
        return 0;
    case 2: {
        kiv_param_api_info info;
        if (!read_info(m, e->dstname, &info) || !read_value(m, e->dstname, false, &v) || about0(x))
            return -1;
        if (info.type == 0)
            return toggle();
        if (info.type == 1 || info.type == 2) {
            // Moves one unit from min towards max and wraps back to min. With min 0 and max 3, 2
            // becomes 3 and 3 becomes 0; with min 3 and max 0, 1 becomes 0 and 0 becomes 3.
            if (std::fabs(e->min - e->max) <= kMapEpsilon)
                *out = v;
            else if (e->max > e->min)
                *out = v + 1 > e->max ? e->min : v + 1;
            else
                *out = v - 1 < e->max ? e->min : v - 1;
            return 0;
        }
        *out = 0;
        return 0;
    }
    case 3:
        if (!read_value(m, e->dstname, false, &v) || about0(x))
            return -1;
        *out = v;
        return 0;
    default:
        return -1;
    }
}

kiv_err kiv::params::parameter_map_relative(kiv_parameter_map *m, const kiv_parameter_map_event *ev,
                                            const MapEntry *e, double *x)
{
    if (!e || !x || !ev)
        return -1;
    if (e->relative == 0)
        return 0;
    if (std::isnan(*x) || !range_ok(e))
        return -1;
    // The raw event value is decoded, not *x. Each mode accepts only moves of 1 to 3 either way:
    // in mode 1, 126 means -2; in mode 2, 62 means -2; in mode 3, 18 means +2. The resting values
    // 64 and 16 are refused, so d is never 0 below and the table row stays within 0 to 2.
    const kiv_atom_long r = atom_getlong(&ev->value);
    kiv_atom_long d = 0;
    switch (e->relative) {
    case 1:
        if (r >= 1 && r <= 3)
            d = r;
        else if (r >= 125 && r <= 127)
            d = r - 128;
        else
            return -1;
        break;
    case 2:
        if ((r >= 61 && r <= 63) || (r >= 65 && r <= 67))
            d = r - 64;
        else
            return -1;
        break;
    case 3:
        if ((r >= 13 && r <= 15) || (r >= 17 && r <= 19))
            d = r - 16;
        else
            return -1;
        break;
    default:
        return -1;
    }
    double v = 0;
    if (!read_value(m, e->dstname, false, &v))
        return 0;
    const double lo = std::min(e->min, e->max), hi = std::max(e->min, e->max), w = hi - lo;
    if (!(w > 0)) {
        *x = 0;
        return 0;
    }
    const double c = (std::clamp(v, lo, hi) - lo) / w;
    const double steps[3][3] = {{10, 1, 0.1}, {5, 0.5, 0.05}, {1, 0.1, 0.01}}; // |d| 3, 2, 1
    const int row = 3 - int(d < 0 ? -d : d), col = w > 20 ? 0 : w > 1 ? 1 : 2;
    // The table holds steps in the parameter's own units, and dividing by w turns them into a
    // share of the range. For 0 to 127 and d = 2, the row is 1 and the column 0, so the step is 5
    // / 127, about 0.039.
    const double step = steps[row][col] / w;
    *x = clamp01(d < 0 ? c - step : c + step);
    return 0;
}

kiv_err kiv::params::parameter_map_pickup(kiv_parameter_map *m, MapEntry *e, double *x)
{
    if (!e || !x || std::isnan(*x) || !range_ok(e))
        return -1;
    double p = 0;
    if (!read_value(m, e->dstname, true, &p)) {
        e->lastvalue = *x;
        return -1;
    }
    kiv_param_api_info info;
    if (!read_info(m, e->dstname, &info)) {
        e->lastvalue = *x;
        return -1;
    }
    const double span = info.maximum - info.minimum;
    if (!is_finite(span) || std::fabs(span) <= kMapEpsilon) {
        e->lastvalue = *x;
        return 0;
    }
    // Places the mapped range within the parameter's full range, so that c below is the current
    // value expressed as a controller position. For a parameter of 0 to 200 mapped to 50 to 150,
    // lo is 0.25 and hi 0.75, and a current value of 100 gives c = 0.5. A reversed mapping works
    // too, as both differences change sign.
    const double lo = clamp01((e->min - info.minimum) / span), hi = clamp01((e->max - info.minimum) / span);
    if (std::fabs(hi - lo) <= kMapEpsilon) {
        e->lastvalue = *x;
        return 0;
    }
    const double c = clamp01((p - lo) / (hi - lo));
    const double a = e->lastvalue - c, b = *x - c;
    // The controller has caught up when it touches c or lands on the other side of it. With c =
    // 0.5, going from 0.2 to 0.3 has not, while going from 0.3 to 0.6 has.
    if (about0(a) || about0(b) || (a < 0) != (b < 0)) {
        e->lastvalue = *x;
        return 0;
    }
    switch (e->pickup) {
    case 1:
        e->lastvalue = *x;
        return -1;
    case 2: {
        const double v = *x, mv = v - e->lastvalue;
        double out;
        if (about0(mv)) {
            out = 0.1 * v + 0.9 * c;
        } else if (mv > 0 && v < c) {
            out = c + 0.002;
        } else if (mv < 0 && v > c) {
            out = c - 0.002;
        } else {
            // Moving away from c follows the controller weakly: for v = 0.8 and c = 0.5, f is
            // 0.837 and out about 0.549. Moves towards c, handled above, nudge the parameter by
            // 0.002 in the direction of the move.
            const double f = (std::fabs(v - c) * 0.1 + 0.9) * 0.9;
            out = (1 - f) * v + f * c;
        }
        e->lastvalue = v;
        *x = out;
        return 0;
    }
    default:
        return 0;
    }
}

extern "C" KIV_EXPORT const char *parameter_map_relativename(kiv_atom_long mode)
{
    // Positions match the mode numbers parameter_map_relative switches on, so a new mode needs its
    // name at the same index and a larger count below. The trigger and pickup names follow the
    // same rule.
    static const char *const names[] = {"Off", "Push User / Arturia REL 2", "Arturia REL 1", "Arturia REL 3"};
    return name_in(names, 4, mode);
}

extern "C" KIV_EXPORT const char *parameter_map_triggername(kiv_atom_long mode)
{
    static const char *const names[] = {"Toggle", "Momentary Switch", "Cycle", "Bang"};
    return name_in(names, 4, mode);
}

extern "C" KIV_EXPORT const char *parameter_map_pickupname(kiv_atom_long mode)
{
    static const char *const names[] = {"Off", "Pickup", "Scale"};
    return name_in(names, 3, mode);
}
