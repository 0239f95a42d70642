// The file dialogs on screen: the toolkit's own (not the system's) file
// chooser, run modally on the main thread.
#include "ui/dialogs/file_dialogs.h"

#include "graphics/input/jinput_shared.h"
#include "kernel/hooks.h"

#include <kiv/kiv_post.h>
#include <kiv/kiv_systhread.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstring>

namespace kiv::dialogs {

namespace {

juce::String text_of(const char *s)
{
    return juce::String::fromUTF8(s ? s : "");
}

// Where the chooser starts: the proposed name in the folder, the folder
// alone, or the name in the working folder.
juce::File start_of(const juce::String &folder, const juce::String &name)
{
    juce::File dir;
    if (folder.isNotEmpty() && juce::File::isAbsolutePath(folder) && juce::File(folder).isDirectory())
        dir = juce::File(folder);
    if (name.isEmpty())
        return dir;
    const juce::String bare = name.fromLastOccurrenceOf("/", false, false);
    return (dir == juce::File() ? juce::File::getCurrentWorkingDirectory() : dir).getChildFile(bare);
}

} // namespace

int show_file_dialog(int mode, const char *prompt, const char *folder, const char *name, const char *patterns,
                     char *out, int size)
{
    if (!out || size <= 0 || !systhread_ismainthread() || !graphics::toolkit_has_display())
        return -1;
    out[0] = 0;
    const juce::String filter = text_of(patterns).isEmpty() ? juce::String("*") : text_of(patterns);
    juce::FileChooser chooser(text_of(prompt), start_of(text_of(folder), text_of(name)), filter, false);
    bool chosen = false;
    if (mode == 1)
        chosen = chooser.browseForFileToSave(true);
    else if (mode == 2)
        chosen = chooser.browseForDirectory();
    else
        chosen = chooser.browseForFileToOpen();
    if (!chosen)
        return 0;
    const std::string full = chooser.getResult().getFullPathName().toStdString();
    if (full.empty() || full.size() >= size_t(size)) {
        error("file dialog: the name chosen is too long");
        return 0;
    }
    std::memcpy(out, full.c_str(), full.size() + 1);
    return 1;
}

} // namespace kiv::dialogs

void file_dialogs_fill_hooks()
{
    kiv::kernel_hooks.file_dialog = kiv::dialogs::show_file_dialog;
}
