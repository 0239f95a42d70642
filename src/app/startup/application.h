// The application object: the program's life cycle from the early start-up
// to the shutdown, driven by kivrt's entry.
#pragma once

#include <kiv/kiv_export.h>

#include <string>
#include <vector>

class KIV_EXPORT KivApplication {
public:
    // The earliest work, before any document: the early start-up. False: a
    // second instance is allowed only for helper processes, and there are
    // none here.
    bool moreThanOneInstanceAllowed();
    // System initialisation, the receiver and the pump, then the documents.
    void initialise(const std::vector<std::string> &parameters);
    // Documents handed over by a second start of the program.
    void anotherInstanceStarted(const std::vector<std::string> &parameters);
    // The system asks to quit: "quit" to "kiv".
    void systemRequestedQuit();
    // After the loop: documents closed, the system shut down, then the
    // receiver freed (nothing that runs on other threads reads it by then).
    void shutdown();
    // True when a document could not be opened.
    bool documentFailed() const { return failed_; }

private:
    bool initialised_ = false;
    bool failed_ = false;
};

// Opens the documents named by command-line arguments; false when one could
// not be opened.
KIV_EXPORT bool app_opendocuments(const std::vector<std::string> &parameters);
