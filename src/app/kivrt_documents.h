// Opening the documents named on kivrt's command line, and closing them again
// at quit.
#pragma once

// What one command-line argument is: "/sms" or "kfl_N" ends the list, any
// other argument beginning with "-" is passed over, the rest name documents.
enum class KivrtArgument { document, skip, stop };
KivrtArgument kivrt_argument_kind(const char *arg);

// Opens the documents the arguments name, in order, up to an argument that
// ends the list: a file name (relative to the current folder, or
// full), else a name found along the search path. Returns how many opened;
// *failed is set when one could not be found or read (its error is posted).
int kivrt_open_documents(int count, char **names, bool *failed);
// Opens every file of the start-up folder of that name (in the support
// folder, else beside the program) and of its sub-folders but "disabled"
// ones; how many opened. No such folder opens nothing and says nothing.
int kivrt_open_startup_folder(const char *name);
// Frees the documents that were opened and are still open.
void kivrt_close_documents();
