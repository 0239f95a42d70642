// Opening text in editor windows from a file or a message buffer, with the
// read errors posted as the program always has; and the stand-ins for the
// text editor object's window and for the font panel.
#include "ui/dialogs/text_editors.h"

#include "platform/utf8.h"
#include "ui/floating/floating_testing.h"
#include "ui/floating/fontpanel.h"
#include "ui/windows/jwind.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cerrno>
#include <memory>
#include <string>
#include <vector>

namespace {

// Turns a file or a message buffer into text and shows it in a new editor window. Files sniffed as
// binary message data are converted through a binbuf, and other files are read as raw bytes; both
// then pass through a step that makes the text valid UTF-8. Every route ends in
// texteditor_window_seam, which records the title and text in these two strings, sets the font
// panel and stores the window in a shared list. The test getters return pointers into the strings,
// good until the next window is made.
std::string g_title, g_text;

// The stand-in editor: a plain text editor in a document window of its own.
class EditorWindow final : public juce::DocumentWindow {
public:
    // The window goes on the desktop only when a display exists, so it can also be built without a
    // screen. The editor is a member, hence the non-owned content.
    EditorWindow(const juce::String &title, const juce::String &text)
        : juce::DocumentWindow(title, juce::Colours::white, juce::DocumentWindow::allButtons,
                               juce::Desktop::getInstance().getDisplays().displays.size() > 0)
    {
        editor_.setMultiLine(true, true);
        editor_.setReturnKeyStartsNewLine(true);
        editor_.setText(text, false);
        editor_.setSize(640, 480);
        setContentNonOwned(&editor_, true);
        setResizable(true, false);
        setTopLeftPosition(0, 0);
    }
    // Closing only hides the window; the object stays in the editors() list.
    void closeButtonPressed() override { setVisible(false); }

private:
    juce::TextEditor editor_;
};

std::vector<std::unique_ptr<EditorWindow>> &editors()
{
    static auto *v = new std::vector<std::unique_ptr<EditorWindow>>;
    return *v;
}

// The text as UTF-8 when it is, else read as Latin-1.
juce::String as_text(const std::string &bytes)
{
    // The choice is made for the text as a whole: one invalid sequence sends every byte down the
    // Latin-1 path, where each becomes the character of the same number, so 0xE9 becomes U+00E9.
    if (kiv::utf8::valid(bytes))
        return juce::String::fromUTF8(bytes.data(), int(bytes.size()));
    juce::String s;
    // The loop variable must be unsigned, or bytes from 0x80 up could turn into negative character
    // codes.
    for (unsigned char c : bytes)
        s += juce::juce_wchar(c);
    return s;
}

void open_editor(const char *title, const std::string &bytes)
{
    // The converted string is a temporary that lives until this call returns, which is enough
    // because the seam copies the text.
    texteditor_window_seam(title, as_text(bytes).toRawUTF8(), 0);
}

} // namespace

extern "C" KIV_EXPORT void texteditor_window_seam(const char *title, const char *text, int hidden)
{
    g_title = title ? title : "";
    g_text = text ? text : "";
    kiv_symbol *face = gensym("Courier");
    fontpanel_client_setfont(nullptr, face, 12, 0);
    auto w = std::make_unique<EditorWindow>(juce::String::fromUTF8(g_title.c_str()), juce::String::fromUTF8(g_text.c_str()));
    // A hidden window is still built, recorded and kept; it is just not made visible.
    if (!hidden)
        w->setVisible(true);
    editors().push_back(std::move(w));
}

extern "C" KIV_EXPORT int kiv_dialogs_test_fontpanel_calls(const char **font, double *size)
{
    return kiv_floating_test_setfont_calls(font, size);
}

extern "C" KIV_EXPORT const char *kiv_dialogs_test_editor_title(void)
{
    return g_title.c_str();
}

extern "C" KIV_EXPORT const char *kiv_dialogs_test_editor_text(void)
{
    return g_text.c_str();
}

// Returns 0 once an editor is opened. Failures after the name check post a message, release what
// was acquired so far and return -1; a null name returns -1 silently.
extern "C" KIV_EXPORT kiv_err textfile_readwithmessages(const char *name, short path)
{
    if (!name)
        return -1;
    kiv_uint32 type = 0;
    fileformat_sniffname(name, path, &type);
    // The type code packs its four letters with the first in the highest byte, giving 0x6B697662.
    const kiv_uint32 kivb = kiv_uint32('k') << 24 | kiv_uint32('i') << 16 | kiv_uint32('v') << 8 | kiv_uint32('b');
    if (type == kivb) {
        kiv_binbuf *b = binbuf_new();
        if (kiv_err e = binbuf_read(b, name, path, 1)) {
            error("%s: read failed error %d", name, int(e));
            freeobject(b);
            return -1;
        }
        kiv_handle h = sysmem_newhandle(0);
        kiv_atom_long n = 0;
        if (!h || binbuf_totext(b, h, &n) != 0) {
            ouchstring("Out of memory");
            if (h)
                sysmem_freehandle(h);
            freeobject(b);
            return -1;
        }
        kiv_symbol *ext = nullptr;
        const bool untitled = fileformat_matchsuffix(name, &ext, nullptr, 0) != 0;
        // A nonzero suffix match gives the window a fresh untitled name in place of the file's
        // own. The string copies h->data, so the handle can be freed straight after.
        open_editor(untitled ? jwind_nextuntitled()->name : name, std::string(h->data, size_t(n)));
        sysmem_freehandle(h);
        freeobject(b);
        return 0;
    }
    kiv_filehandle fh = nullptr;
    kiv_ptr_int size = 0;
    if (kiv_err e = path_opensysfile(name, path, &fh, KIV_READ_PERM)) {
        error("%s: can't open, error %d", name, int(e));
        return -1;
    }
    std::string bytes;
    // The size must stay below 2^31 because as_text passes the length as an int. An empty file
    // skips the read and opens an empty editor.
    if (sysfile_geteof(fh, &size) == 0 && size > 0 && size < (kiv_ptr_int(1) << 31)) {
        bytes.resize(size_t(size));
        kiv_ptr_int got = size;
        if (kiv_err e = sysfile_read(fh, &got, bytes.data()); e != 0) {
            error("%s: can't open, error %d", name, int(e));
            sysfile_close(fh);
            return -1;
        }
        // The read reports in got how many bytes arrived, and the string is trimmed to that so no
        // padding zeros reach the editor.
        bytes.resize(size_t(got));
    }
    sysfile_close(fh);
    open_editor(name, bytes);
    return 0;
}

extern "C" KIV_EXPORT void textfile_openbuffer(kiv_binbuf *b)
{
    if (!b)
        return;
    kiv_handle h = sysmem_newhandle(0);
    kiv_atom_long n = 0;
    if (!h || binbuf_totext(b, h, &n) != 0) {
        ouchstring("Out of memory");
        if (h)
            sysmem_freehandle(h);
        return;
    }
    std::string text(h->data, size_t(n));
    // The text ends at the first NUL, should the reported length take one in.
    if (const size_t nul = text.find('\0'); nul != std::string::npos)
        text.resize(nul);
    sysmem_freehandle(h);
    texteditor_window_seam(jwind_nextuntitled()->name, text.c_str(), 0);
}
