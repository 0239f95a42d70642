// Opening the documents named on kivrt's command line, and closing them again
// at quit.
#pragma once

// Opens each named document: a file name (relative to the current folder, or
// full), else a name found along the search path. Returns how many opened;
// *failed is set when one could not be found or read (its error is posted).
int kivrt_open_documents(int count, char **names, bool *failed);
// Frees the documents that were opened and are still open.
void kivrt_close_documents();
