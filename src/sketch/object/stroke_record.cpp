// The notes of evaluated strokes; empty outside the test build of the
// sketch sources.
#ifdef SKETCH_GL_RECORD

#include "stroke_record.h"

#include "stroke.h"

namespace {

bool g_on = false;
std::vector<StrokeEvalNote> g_notes;

} // namespace

void stroke_record_note(std::int64_t samples, std::int64_t bytes, const t_stroke_eval *e)
{
    // Outside a start and stop pair evaluations leave no trace.
    if (!g_on)
        return;
    StrokeEvalNote n;
    n.samples = samples;
    n.bytes = bytes;
    n.made = e != nullptr;
    // The values are copied because the caller frees the evaluated stroke after drawing. A failed
    // evaluation is noted too, with made false and no fields.
    if (e)
        for (kiv_int32 f = 0; f < e->nfields; f++) {
            const t_stroke_field &fd = e->fields[f];
            n.fields.emplace_back(fd.values, fd.values + fd.count);
            n.orders.push_back(fd.order);
        }
    g_notes.push_back(std::move(n));
}

void stroke_record_start()
{
    g_notes.clear();
    g_on = true;
}

std::vector<StrokeEvalNote> stroke_record_stop()
{
    g_on = false;
    std::vector<StrokeEvalNote> out;
    // Swapping hands the notes over without copying them and leaves the list empty.
    out.swap(g_notes);
    return out;
}

#endif
