// A small standard-MIDI-file writer and reader for the tests, so that files
// are built and checked byte by byte without the code under test.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace smf {

struct Event {
    uint32_t tick; // absolute
    std::vector<uint8_t> bytes; // status first; a meta event is FF type data... (length added)
    bool operator==(const Event &o) const { return tick == o.tick && bytes == o.bytes; }
};
using Track = std::vector<Event>;

struct File {
    int format = 1;
    int tpq = 960;
    std::vector<Track> tracks;
};

inline void put_vlq(std::string &out, uint32_t v)
{
    char b[5];
    int n = 0;
    b[n++] = char(v & 0x7F);
    while (v >>= 7)
        b[n++] = char(0x80 | (v & 0x7F));
    while (n)
        out += b[--n];
}

inline void put_be(std::string &out, uint32_t v, int bytes)
{
    for (int i = bytes - 1; i >= 0; i--)
        out += char((v >> (8 * i)) & 0xFF);
}

// Events in tick order; meta events are given as FF type data (the length
// is written here); an end-of-track event is added.
inline std::string write(const File &f)
{
    std::string out = "MThd";
    put_be(out, 6, 4);
    put_be(out, uint32_t(f.format), 2);
    put_be(out, uint32_t(f.tracks.size()), 2);
    put_be(out, uint32_t(f.tpq), 2);
    for (const Track &t : f.tracks) {
        std::string body;
        uint32_t last = 0;
        for (const Event &e : t) {
            put_vlq(body, e.tick - last);
            last = e.tick;
            if (e.bytes[0] == 0xFF) {
                body += char(0xFF);
                body += char(e.bytes[1]);
                put_vlq(body, uint32_t(e.bytes.size() - 2));
                body.append(e.bytes.begin() + 2, e.bytes.end());
            } else {
                body.append(e.bytes.begin(), e.bytes.end());
            }
        }
        body += std::string("\x00\xFF\x2F\x00", 4);
        out += "MTrk";
        put_be(out, uint32_t(body.size()), 4);
        out += body;
    }
    return out;
}

inline uint32_t get_be(const std::string &s, size_t at, int bytes)
{
    uint32_t v = 0;
    for (int i = 0; i < bytes; i++)
        v = v << 8 | uint8_t(s.at(at + size_t(i)));
    return v;
}

inline uint32_t get_vlq(const std::string &s, size_t &at)
{
    uint32_t v = 0;
    for (int i = 0; i < 4; i++) {
        const uint8_t b = uint8_t(s.at(at++));
        v = v << 7 | (b & 0x7F);
        if (!(b & 0x80))
            break;
    }
    return v;
}

// Parses a file; meta events come back as FF type data, without the
// end-of-track event. Throws std::out_of_range on a cut file.
inline File read(const std::string &s)
{
    File f;
    if (s.compare(0, 4, "MThd") != 0)
        return f;
    f.format = int(get_be(s, 8, 2));
    const uint32_t n = get_be(s, 10, 2);
    f.tpq = int(get_be(s, 12, 2));
    size_t at = 8 + get_be(s, 4, 4);
    for (uint32_t t = 0; t < n; t++) {
        const uint32_t len = get_be(s, at + 4, 4);
        size_t p = at + 8;
        const size_t end = p + len;
        Track track;
        uint32_t tick = 0;
        uint8_t running = 0;
        while (p < end) {
            tick += get_vlq(s, p);
            uint8_t status = uint8_t(s.at(p));
            if (status & 0x80)
                p++;
            else
                status = running;
            Event e{tick, {status}};
            if (status == 0xFF) {
                const uint8_t type = uint8_t(s.at(p++));
                const uint32_t m = get_vlq(s, p);
                e.bytes.push_back(type);
                e.bytes.insert(e.bytes.end(), s.begin() + long(p), s.begin() + long(p + m));
                p += m;
                if (type == 0x2F)
                    continue;
            } else if (status == 0xF0 || status == 0xF7) {
                const uint32_t m = get_vlq(s, p);
                e.bytes.insert(e.bytes.end(), s.begin() + long(p), s.begin() + long(p + m));
                p += m;
            } else {
                running = status;
                const int data = (status & 0xF0) == 0xC0 || (status & 0xF0) == 0xD0 ? 1 : 2;
                for (int i = 0; i < data; i++)
                    e.bytes.push_back(uint8_t(s.at(p++)));
            }
            track.push_back(e);
        }
        f.tracks.push_back(track);
        at = end;
    }
    return f;
}

} // namespace smf
