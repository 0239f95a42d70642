// Stand-ins of "seq" for parts not built yet: the text window of "dump"
// waits for the code editors.
#include "objects/seq_seams.h"

void seq_dump_window_pending(const char *, const char *)
{
    // No text-editor window exists yet: the text is not shown.
}
