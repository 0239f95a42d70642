// The bracket around every input event: a kernel event context opened
// before the event is handled and closed after it, so that code run from a
// user action knows what kind of action it is. One for the whole program.
#pragma once

#include <kiv/kiv_types.h>

class PatcherviewEventContextListener {
public:
    // The toolkit's event kinds: 0 mouse, 1 keyboard, 2 menu-bar action, 3
    // and 4 the two window events, anything else asynchronous calls.
    void begin(int kind, void *data);
    // The same with the context code itself (the input scopes of the surface).
    void beginCode(kiv_uint32 code, void *data);
    void end();

    static kiv_uint32 codeFor(int kind);
    static PatcherviewEventContextListener &instance();
};
