// Stand-ins of "seq" for parts not built yet.
#pragma once

// Shows the text of "dump" in a new text-editor window (the code editors).
void seq_dump_window_pending(const char *text, const char *encoding);
