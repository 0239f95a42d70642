// The test build's view of evaluated strokes (SKETCH_GL_RECORD): while
// recording is on, each evaluation notes the sample count it computed, the
// bytes it asked for, and a copy of every field it made.
#pragma once

#include <cstdint>

#ifdef SKETCH_GL_RECORD

#include <vector>

struct t_stroke_eval;

struct StrokeEvalNote {
    std::int64_t samples = 0; // the sample count computed
    std::int64_t bytes = 0;   // the bytes asked for the evaluated stroke; 0 when none were asked
    bool made = false;
    std::vector<std::vector<double>> fields; // each field's values
    std::vector<int> orders;
};

void stroke_record_note(std::int64_t samples, std::int64_t bytes, const t_stroke_eval *e);
// Clears the notes and starts recording.
void stroke_record_start();
// Stops recording and answers the notes since the start.
std::vector<StrokeEvalNote> stroke_record_stop();

#define STROKE_RECORD(samples, bytes, e) stroke_record_note(samples, bytes, e)
#else
#define STROKE_RECORD(samples, bytes, e) ((void)0)
#endif
