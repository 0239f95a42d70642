// Standard MIDI files for the MIDI event list: reading into the list (times
// in seconds) and writing at 960 ticks per quarter note, as one track made
// from the list or as the tracks of the last file read plus the recorded
// events split by channel. A write goes to a temporary file beside the
// target, moved over it only when the whole file was written.
#include "audio/jmidifile_private.h"

#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_path.h>

#include "files/path_files_min.h"
#include "kernel/builtin.h"
#include "platform/toolkit_stream.h"
#include "platform/toolkit_text.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace {

constexpr kiv_uint32 kTypeMidi = KIV_FOURCC('M', 'i', 'd', 'i');
constexpr int kTicksPerQuarter = 960;

void *result(kiv_atom_long v)
{
    return reinterpret_cast<void *>(intptr_t(v));
}

// The native absolute path of a file: a name in the folder of a path id, or
// with path id 0 a full name (a name that does not split is taken as it is).
// False when there is none; with must_exist also when the file is missing.
bool full_path(const char *name, kiv_atom_long path, bool must_exist, char out[KIV_PATH_MAX])
{
    char file[KIV_PATH_MAX];
    short folder = short(path);
    if (folder == 0) {
        if (path_frompotentialpathname(name, &folder, file) != 0) {
            folder = 0;
            if (!path_copyname_min(file, sizeof file, name))
                return false;
        }
    } else if (!path_copyname_min(file, sizeof file, name)) {
        return false;
    }
    char joined[KIV_PATH_MAX];
    if (folder != 0) {
        kiv_pathrecord *rec = path_indexlookup(folder);
        if (!rec || path_joinname(rec->name, file, joined, must_exist ? 1 : 0) != 0)
            return false;
    } else if (!path_copyname_min(joined, sizeof joined, file)) {
        return false;
    }
    return path_nameconform(joined, out, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) == 0;
}

bool is_meta(const juce::MidiMessage &m)
{
    return m.getRawDataSize() >= 1 && m.getRawData()[0] == 0xFF;
}

bool is_end_of_track(const juce::MidiMessage &m)
{
    return m.getRawDataSize() >= 2 && m.getRawData()[0] == 0xFF && m.getRawData()[1] == 0x2F;
}

// Microseconds per quarter note of a tempo event (FF 51 03 t1 t2 t3), else 0.
kiv_uint32 tempo_of(const juce::MidiMessage &m)
{
    const unsigned char *d = m.getRawData();
    if (m.getRawDataSize() < 6 || d[0] != 0xFF || d[1] != 0x51 || d[2] != 3)
        return 0;
    return kiv_uint32(d[3]) << 16 | kiv_uint32(d[4]) << 8 | kiv_uint32(d[5]);
}

// The time divisor of a file's time format is not zero.
bool usable_time_format(short format)
{
    if (format > 0)
        return (format & 0x7FFF) != 0;
    if (format < 0)
        return (format >> 8) != 0 && (format & 0xFF) != 0;
    return false;
}

// ---- tempo map and the conversion to ticks ----

struct TempoMark {
    double time;          // seconds
    double ms_per_tick;
};
using TempoMap = std::vector<TempoMark>;

void add_tempos(TempoMap &map, const juce::MidiMessageSequence &seq)
{
    for (auto *e : seq) {
        const kiv_uint32 us = tempo_of(e->message);
        if (us) // a tempo of 0 would divide by zero: it changes nothing
            map.push_back({e->message.getTimeStamp(), 60000.0 / (60000000.0 / double(us)) / kTicksPerQuarter});
    }
    // equal times keep the order they were found in
    std::stable_sort(map.begin(), map.end(), [](const TempoMark &a, const TempoMark &b) { return a.time < b.time; });
}

// Seconds to ticks: each event's gap from the one before, at the tempo in
// force at the event (the last mark strictly before it).
void to_ticks(juce::MidiMessageSequence &seq, const TempoMap &map)
{
    double ms_per_tick = 60000.0 / 120 / kTicksPerQuarter;
    double ticks = 0, previous = 0;
    for (auto *e : seq) {
        const double t = e->message.getTimeStamp();
        auto mark = std::lower_bound(map.begin(), map.end(), t,
                                     [](const TempoMark &m, double v) { return m.time < v; });
        if (mark != map.begin())
            ms_per_tick = std::prev(mark)->ms_per_tick;
        ticks += (t - previous) * 1000.0 / ms_per_tick;
        previous = t;
        e->message.setTimeStamp(ticks);
    }
    seq.updateMatchedPairs();
}

void remove_final_end_of_track(juce::MidiMessageSequence &seq)
{
    const int n = seq.getNumEvents();
    if (n > 0 && is_end_of_track(seq.getEventPointer(n - 1)->message))
        seq.deleteEvent(n - 1, false);
}

void add_events(juce::MidiMessageSequence &to, const juce::MidiMessageSequence &from)
{
    for (auto *e : from)
        to.addEvent(e->message);
}

bool holds_channel(const juce::MidiMessageSequence &seq, int channel)
{
    for (auto *e : seq)
        if (e->message.isForChannel(channel))
            return true;
    return false;
}

// A source track as written: paired, in ticks, without its closing event.
juce::MidiMessageSequence converted(const juce::MidiMessageSequence &track, const TempoMap &map)
{
    juce::MidiMessageSequence copy(track);
    copy.updateMatchedPairs();
    to_ticks(copy, map);
    remove_final_end_of_track(copy);
    return copy;
}

// The tracks of the other layouts: the kept file's, then the recorded events
// by channel, each joining the first kept track that holds its channel.
std::vector<juce::MidiMessageSequence> kept_and_recorded(const t_jmidifile *x)
{
    std::vector<juce::MidiMessageSequence> tracks;
    TempoMap map;
    const int kept = x->kept ? x->kept->getNumTracks() : 0;
    for (int i = 0; i < kept; i++)
        add_tempos(map, *x->kept->getTrack(i));
    for (int i = 0; i < kept; i++)
        tracks.push_back(converted(*x->kept->getTrack(i), map));
    if (!x->recorded)
        return tracks;
    juce::MidiMessageSequence rec(*x->recorded);
    rec.updateMatchedPairs();
    add_tempos(map, rec);
    to_ticks(rec, map);
    juce::MidiMessageSequence meta;
    for (auto *e : rec)
        if (is_meta(e->message))
            meta.addEvent(e->message);
    if (meta.getNumEvents()) {
        meta.updateMatchedPairs();
        if (kept == 0) {
            remove_final_end_of_track(meta);
            tracks.push_back(meta);
        } else {
            add_events(tracks[0], meta);
        }
    }
    for (int channel = 1; channel <= 16; channel++) {
        juce::MidiMessageSequence part;
        rec.extractMidiChannelMessages(channel, part, false);
        if (!part.getNumEvents())
            continue;
        part.updateMatchedPairs();
        int home = -1;
        for (int i = 0; kept > 0 && i < kept && home < 0; i++)
            if (holds_channel(tracks[size_t(i)], channel))
                home = i;
        if (home >= 0) {
            add_events(tracks[size_t(home)], part);
        } else {
            remove_final_end_of_track(part);
            tracks.push_back(part);
        }
    }
    return tracks;
}

// The toolkit writes each time as a whole tick and each gap as a variable-
// length number of at most 28 bits; tracks whose times do not fit would come
// out corrupt, so they are not written at all.
bool fits_in_file(const std::vector<juce::MidiMessageSequence> &tracks)
{
    constexpr double kMaxTick = 2147483647.0;
    constexpr int64_t kMaxGap = 0x0FFFFFFF;
    for (const auto &t : tracks) {
        int64_t last = 0;
        for (auto *e : t) {
            const double ts = e->message.getTimeStamp();
            if (!std::isfinite(ts) || ts > kMaxTick || ts < -kMaxTick)
                return false;
            const int64_t tick = std::llround(ts);
            if (tick - last > kMaxGap)
                return false;
            last = tick;
        }
    }
    return true;
}

} // namespace

void *jmidifile_read(t_jmidifile *x, const char *name, kiv_atom_long path)
{
    char full[KIV_PATH_MAX];
    if (!name || !*name || !full_path(name, path, true, full))
        return result(-1);
    const std::unique_ptr<juce::InputStream> in = kiv::platform::toolkit_file_stream(full);
    if (!in)
        return result(-1);
    auto file = std::make_unique<juce::MidiFile>();
    if (!file->readFrom(*in, false) || !usable_time_format(file->getTimeFormat()))
        return result(-1);
    file->convertTimestampTicksToSeconds();
    auto seq = std::make_unique<juce::MidiMessageSequence>();
    for (int i = 0; i < file->getNumTracks(); i++)
        seq->addSequence(*file->getTrack(i), 0.0);
    for (int i = seq->getNumEvents(); --i >= 0;) {
        const juce::MidiMessage &m = seq->getEventPointer(i)->message;
        if (!std::isfinite(m.getTimeStamp()))
            return result(-1);
        if (is_meta(m))
            seq->deleteEvent(i, false);
    }
    seq->updateMatchedPairs();
    delete x->events;
    x->events = seq.release();
    delete x->kept;
    x->kept = file->getNumTracks() >= 2 ? file.release() : nullptr;
    return result(0);
}

void *jmidifile_write(t_jmidifile *x, const char *name, kiv_atom_long path, kiv_atom_long layout)
{
    char full[KIV_PATH_MAX];
    if (!x->events || !name || !*name || !full_path(name, path, false, full))
        return result(-1);
    std::vector<juce::MidiMessageSequence> tracks;
    if (layout == 0) {
        TempoMap map;
        add_tempos(map, *x->events);
        juce::MidiMessageSequence merged;
        merged.addSequence(converted(*x->events, map), 0.0);
        tracks.push_back(merged);
    } else {
        tracks = kept_and_recorded(x);
    }
    if (!fits_in_file(tracks))
        return result(-1);
    juce::MidiFile out;
    out.setTicksPerQuarterNote(kTicksPerQuarter);
    for (const auto &t : tracks)
        out.addTrack(t);
    juce::MemoryOutputStream bytes;
    if (!out.writeTo(bytes, 1))
        return result(-1);
    return result(kiv_file_save_replacing(full, 0, kTypeMidi, static_cast<const char *>(bytes.getData()),
                                          bytes.getDataSize(), false, true) == 0
                      ? 0
                      : -1);
}
