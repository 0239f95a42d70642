// The application object's life cycle: early start-up, system
// initialisation, the receiver "kivapplication" and the pump, the documents
// of the command line, and the shutdown order.
#include "app/startup/application.h"
#include "app/startup/app_startup.h"

#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_sched.h>
#include <kiv/kiv_symbol.h>

#include "app/kivrt_documents.h"

#include <vector>

// Opens documents, starts the system and shuts it down again. The start-up and shutdown methods
// name a step through app_record_step before doing it, so the record also shows a step that never
// finished. Documents from the command line and from a second start share one opener and one flag,
// failed_, which stays set once any batch fails.
bool app_opendocuments(const std::vector<std::string> &parameters)
{
    std::vector<char *> names;
    // The pointers borrow the strings' own storage, so they hold only while parameters is alive
    // and unchanged.
    for (const std::string &p : parameters)
        names.push_back(const_cast<char *>(p.c_str()));
    bool failed = false;
    kivrt_open_documents(int(names.size()), names.data(), &failed);
    return !failed;
}

bool KivApplication::moreThanOneInstanceAllowed()
{
    app_record_step("early start-up");
    app_earlystartup();
    return false;
}

void KivApplication::initialise(const std::vector<std::string> &parameters)
{
    // Set before the work, since shutdown reads it to decide whether app_sysshutdown runs.
    initialised_ = true;
    app_record_step("system initialisation");
    app_sysinit();
    app_record_step("receiver");
    app_startreceiver();
    post("Kiv runtime started");
    sched_initialenable();
    if (!parameters.empty()) {
        app_record_step("documents");
        // The opener stands left of ||: with failed_ first, an earlier failure would skip opening
        // these documents.
        failed_ = !app_opendocuments(parameters) || failed_;
    }
}

void KivApplication::anotherInstanceStarted(const std::vector<std::string> &parameters)
{
    if (!parameters.empty())
        failed_ = !app_opendocuments(parameters) || failed_;
}

void KivApplication::systemRequestedQuit()
{
    // With nothing bound to "kiv" the request is dropped.
    if (kiv_object *k = gensym("kiv")->thing)
        object_method(k, gensym("quit"));
}

void KivApplication::shutdown()
{
    app_record_step("close documents");
    kivrt_close_documents();
    if (initialised_) {
        app_record_step("system shutdown");
        app_sysshutdown();
    }
    app_record_step("free receiver");
    app_freereceiver();
}
