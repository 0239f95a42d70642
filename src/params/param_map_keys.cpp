// Source keys and readable names of the "midi" and "key" sources, read by
// one bounded parser over the text (no fixed buffers, numbers saturate).
#include "params/param_map_keys.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cstring>
#include <vector>

using namespace kiv::params;

namespace {

const char *const kCodeNames[] = {
    "<space>",      "<esc>",         "<return>",        "<tab>",           "<delete>",           "<backspace>",
    "<insert>",     "<up>",          "<down>",          "<left>",          "<right>",            "<pageup>",
    "<pagedown>",   "<home>",        "<end>",           "<fn1>",           "<fn2>",              "<fn3>",
    "<fn4>",        "<fn5>",         "<fn6>",           "<fn7>",           "<fn8>",              "<fn9>",
    "<fn10>",       "<fn11>",        "<fn12>",          "<fn13>",          "<fn14>",             "<fn15>",
    "<fn16>",       "<numpad0>",     "<numpad1>",       "<numpad2>",       "<numpad3>",          "<numpad4>",
    "<numpad5>",    "<numpad6>",     "<numpad7>",       "<numpad8>",       "<numpad9>",          "<numpad_add>",
    "<numpad_subtract>", "<numpad_multiply>", "<numpad_divide>", "<numpad_separator>", "<numpad_decimalpoint>",
    "<numpad_equals>", "<numpad_delete>", "<numpad_playpause>", "<numpad_stop>", "<numpad_nextrack>",
    "<numpad_prevtrack>"}; // codes -2 ... -54

struct CharName {
    unsigned code;
    const char *name;
};
const CharName kCharNames[] = {{10, "<enter>"}, {13, "<return>"}, {27, "<esc>"},   {28, "<left>"},      {29, "<right>"},
                               {30, "<up>"},    {31, "<down>"},   {32, "<space>"}, {127, "<backspace>"}};

// A whole number at the front of s (optional '-'), saturated to long; the
// digits are consumed. False when there is no digit.
bool take_long(std::string_view &s, long *out)
{
    size_t i = 0;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) {
        neg = s[i] == '-';
        i++;
    }
    size_t d = i;
    while (d < s.size() && s[d] >= '0' && s[d] <= '9')
        d++;
    if (d == i)
        return false;
    long v = 0;
    auto r = std::from_chars(s.data() + i, s.data() + d, v);
    if (r.ec == std::errc::result_out_of_range)
        v = neg ? LONG_MIN : LONG_MAX;
    else if (neg)
        v = v == LONG_MIN ? LONG_MIN : -v;
    *out = v;
    s.remove_prefix(d);
    return true;
}

std::vector<std::string_view> split(std::string_view s)
{
    std::vector<std::string_view> parts;
    while (true) {
        size_t dot = s.find('.');
        parts.push_back(s.substr(0, dot));
        if (dot == std::string_view::npos || parts.size() > 8)
            break;
        s.remove_prefix(dot + 1);
    }
    return parts;
}

bool whole(std::string_view s, long *out)
{
    return take_long(s, out) && s.empty();
}

bool eat(std::string_view &s, std::string_view lit)
{
    if (s.substr(0, lit.size()) != lit)
        return false;
    s.remove_prefix(lit.size());
    return true;
}

long plus1(long c)
{
    return c == LONG_MAX ? c : c + 1;
}

void append_utf8(std::string &out, unsigned u)
{
    if (u < 0x80) {
        out += char(u);
    } else if (u < 0x800) {
        out += char(0xC0 | (u >> 6));
        out += char(0x80 | (u & 63));
    } else {
        out += char(0xE0 | (u >> 12));
        out += char(0x80 | ((u >> 6) & 63));
        out += char(0x80 | (u & 63));
    }
}

// The first UTF-16 code unit of UTF-8 text (a lead byte alone as itself).
unsigned first_unit(std::string_view s)
{
    auto b = [&](size_t i) { return i < s.size() ? unsigned(static_cast<unsigned char>(s[i])) : 0u; };
    unsigned c = b(0);
    if (c < 0x80)
        return c;
    if ((c & 0xE0) == 0xC0 && (b(1) & 0xC0) == 0x80)
        return ((c & 31) << 6) | (b(1) & 63);
    if ((c & 0xF0) == 0xE0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80)
        return ((c & 15) << 12) | ((b(1) & 63) << 6) | (b(2) & 63);
    if ((c & 0xF8) == 0xF0 && (b(1) & 0xC0) == 0x80 && (b(2) & 0xC0) == 0x80 && (b(3) & 0xC0) == 0x80) {
        unsigned cp = ((c & 7) << 18) | ((b(1) & 63) << 12) | ((b(2) & 63) << 6) | (b(3) & 63);
        return cp >= 0x10000 ? 0xD800 + ((cp - 0x10000) >> 10) : cp;
    }
    return c;
}

const char *kPrefixes[][2] = {{"CC14", "ctrl14"}, {"CC", "ctrl"}, {"NOTE", "note"}};

} // namespace

std::optional<MidiKey> kiv::params::midikey_parse(std::string_view key)
{
    std::vector<std::string_view> t = split(key);
    MidiKey k;
    size_t i = 0;
    if (!t.empty() && t[0] == "bend") {
        k.kind = "bend";
        i = 1;
    } else {
        if (t.size() < 2 || !whole(t[0], &k.number))
            return std::nullopt;
        if (t[1] != "ctrl" && t[1] != "ctrl14" && t[1] != "note")
            return std::nullopt;
        k.kind = std::string(t[1]);
        i = 2;
    }
    if (t.size() == i + 3 && whole(t[i], &k.channel) && t[i + 1] == "chan" && t[i + 2] == "midi")
        return k;
    if (t.size() == i + 5 && whole(t[i], &k.channel) && t[i + 1] == "chan" && whole(t[i + 2], &k.port) &&
        t[i + 3] == "port" && t[i + 4] == "midi")
        return k;
    return std::nullopt;
}

std::string kiv::params::midikey_format(const MidiKey &k)
{
    std::string s = k.kind == "bend" ? "bend" : std::to_string(k.number) + "." + k.kind;
    s += "." + std::to_string(k.channel) + ".chan.";
    if (k.port)
        s += std::to_string(k.port) + ".port.";
    return s + "midi";
}

std::optional<std::string> kiv::params::midi_readablename(std::string_view key)
{
    std::optional<MidiKey> k = midikey_parse(key);
    if (!k || k->port < 0 || k->port > 26)
        return std::nullopt;
    std::string s;
    if (k->kind == "bend")
        s = "BEND/" + std::to_string(plus1(k->channel));
    else
        s = std::string(k->kind == "ctrl" ? "CC" : k->kind == "ctrl14" ? "CC14" : "NOTE") + "#" +
            std::to_string(k->number) + "/" + std::to_string(plus1(k->channel));
    if (k->port)
        s += "/" + std::string(1, char('a' + k->port - 1));
    return s;
}

std::optional<std::string> kiv::params::midi_keyfromreadable(std::string_view readable)
{
    // number (or channel for BEND), then /channel, then /letter: the items read
    auto items = [](std::string_view s, bool bend, long *n, long *c, char *letter) {
        int got = 0;
        if (!bend) {
            if (!take_long(s, n))
                return got;
            got++;
        }
        if (!bend && !eat(s, "/"))
            return got;
        if (!take_long(s, c))
            return got;
        got++;
        if (!eat(s, "/") || s.empty())
            return got;
        *letter = s[0];
        return got + 1;
    };
    for (auto &p : kPrefixes) {
        std::string_view s = readable;
        if (!eat(s, p[0]) || !eat(s, "#"))
            continue;
        long n = 0, c = 1;
        char letter = 0;
        const int got = items(s, false, &n, &c, &letter);
        if (got == 0)
            break;
        if (n < 0 || n > 127 || (got >= 2 && (c < 1 || c > 320)) || (got == 3 && (letter < 'a' || letter > 'z')))
            return std::nullopt;
        MidiKey k{p[1], n, got >= 2 ? c - 1 : 0, got == 3 ? letter - 'a' + 1 : 0};
        return midikey_format(k);
    }
    std::string_view s = readable;
    if (eat(s, "BEND/")) {
        long c = 1;
        char letter = 0;
        const int got = items(s, true, nullptr, &c, &letter);
        if (got > 0) {
            if (c < 1 || c > 320 || (got == 2 && (letter < 'a' || letter > 'z')))
                return std::nullopt;
            return midikey_format(MidiKey{"bend", 0, c - 1, got == 2 ? letter - 'a' + 1 : 0});
        }
    }
    if (readable.substr(0, 4) == "bend")
        return std::string("bend.0.chan.midi");
    return std::nullopt;
}

const char *kiv::params::key_codename(long code)
{
    if (code <= -2 && code >= -54)
        return kCodeNames[-code - 2];
    return nullptr;
}

std::string kiv::params::key_readablename(std::string_view key)
{
    std::vector<std::string_view> t = split(key);
    long n = 0;
    if (t.size() != 3 || !whole(t[0], &n) || t[2] != "key")
        return std::string(key);
    if (t[1] == "char") {
        if (n < 0 || n > 0xFFFF || (n >= 0xD800 && n <= 0xDFFF))
            return std::string(key);
        std::string text;
        append_utf8(text, unsigned(n));
        for (const CharName &c : kCharNames)
            if (static_cast<unsigned char>(text[0]) == c.code)
                return c.name;
        return text;
    }
    if (t[1] == "code") {
        if ((n >= 'a' && n <= 'z') || (n >= 'A' && n <= 'Z'))
            return std::string(1, char(n));
        if (const char *name = key_codename(n))
            return name;
    }
    return std::string(key);
}

std::optional<std::string> kiv::params::key_keyfromreadable(std::string_view readable)
{
    if (readable.empty())
        return std::nullopt;
    for (long code = -2; code >= -54; code--)
        if (readable == kCodeNames[-code - 2])
            return std::to_string(code) + ".code.key";
    for (const CharName &c : kCharNames)
        if (readable == c.name)
            return std::to_string(c.code) + ".char.key";
    return std::to_string(first_unit(readable)) + ".char.key";
}

bool kiv::params::midi_keysequal(kiv_symbol *existing, kiv_symbol *incoming)
{
    if (existing == incoming)
        return true;
    if (!existing || !incoming || !existing->name || !incoming->name)
        return false;
    std::string_view a = existing->name, b = incoming->name;
    if (a.find(".ctrl14.") == std::string_view::npos || b.find(".ctrl.") == std::string_view::npos)
        return false;
    // "%ld.ctrl14.%ld." and "%ld.ctrl.%ld.": number and channel at the front
    auto front = [](std::string_view s, std::string_view kind, long *n, long *c) {
        return take_long(s, n) && eat(s, ".") && eat(s, kind) && eat(s, ".") && take_long(s, c) && eat(s, ".");
    };
    long n1 = 0, c1 = 0, n2 = 0, c2 = 0;
    return front(a, "ctrl14", &n1, &c1) && front(b, "ctrl", &n2, &c2) && n1 == n2 && c1 == c2;
}

std::optional<FeedbackStatus> kiv::params::midikey_feedbackstatus(std::string_view key)
{
    std::optional<MidiKey> k = midikey_parse(key);
    if (!k)
        return std::nullopt;
    FeedbackStatus f;
    f.channel = k->channel;
    if (k->kind == "ctrl" || k->kind == "ctrl14") {
        f.status = 176;
        f.data1 = static_cast<unsigned char>(k->number & 127);
    } else if (k->kind == "note") {
        f.status = 144;
        f.data1 = static_cast<unsigned char>(k->number & 127);
        f.data2 = 64;
    } else {
        f.status = 224;
        f.data2 = 64;
    }
    return f;
}
