// Alert dialogs: the record, the modal dialog (a toolkit alert window under a
// display, printed and cancelled without one), and the notices that worker
// threads hand to the main thread.
#include "app/startup/alert_private.h"
#include "app/startup/app_startup.h"

#include <kiv/kiv_alert.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_systhread.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "platform/toolkit_text.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <cctype>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>

namespace {

bool g_nocancel = false;
kiv_alert_answerer g_answerer = nullptr;
void *g_answerer_arg = nullptr;

// The notice a worker thread left for the main thread; empty when none waits.
std::mutex g_pending_lock;
bool g_pending_set = false;
char g_pending[256] = "";

// Formats into a field of size bytes: bounded, and cut on a UTF-8 character
// boundary when the text is longer.
void format_field(char *field, size_t size, const char *fmt, va_list ap)
{
    field[0] = 0;
    if (!fmt)
        return;
    const int n = std::vsnprintf(field, size, fmt, ap);
    if (n < 0)
        field[0] = 0;
    else if (size_t(n) >= size)
        field[kiv_utf8_cutlength(field, size - 1)] = 0;
}

// Without a display: the alert's texts on the console, answered with Cancel.
int print_alert(const kiv_alert_record &r)
{
    std::string line = r.message;
    if (r.explanation[0])
        line += std::string(" ") + r.explanation;
    post("%s (%s)", line.c_str(), r.button[2][0] ? r.button[2] : "no answer");
    return 3;
}

// The toolkit's alert window, run modally. Its escape key answers Cancel;
// without a third button the box cannot be closed that way. A disabled
// button is left out (the toolkit's box cannot grey one).
int show_alert(const kiv_alert_record &r)
{
    using juce::String;
    auto window = std::make_unique<juce::AlertWindow>("Kiv", kiv::platform::toolkit_text(r.message),
                                                      juce::MessageBoxIconType::NoIcon);
    if (r.explanation[0])
        window->addTextBlock(kiv::platform::toolkit_text(r.explanation));
    for (int i = 0; i < 3; i++)
        if (r.button[i][0] && r.enabled[i]) {
            juce::KeyPress key = i == 2 ? juce::KeyPress(juce::KeyPress::escapeKey) : juce::KeyPress();
            if (i != 2)
                if (const int letter = alert_buttonkey(r.button[i]))
                    key = juce::KeyPress(letter);
            window->addButton(kiv::platform::toolkit_text(r.button[i]).removeCharacters("&"), i + 1, key);
        }
#if JUCE_MODAL_LOOPS_PERMITTED
    const int got = window->runModalLoop();
#else
    const int got = KIV_ALERT_CLOSEBOX;
#endif
    return got;
}

// The answer a close box gives: Cancel when there is one, else the first
// button (a box without Cancel has no close box).
int answer_of(const kiv_alert_record &r, int got)
{
    if (got >= 1 && got <= 3 && r.button[got - 1][0] && r.enabled[got - 1])
        return got;
    return r.button[2][0] ? 3 : 1;
}

short alert_vformat(const char *b1, const char *b2, const char *b3, const char *fmt, va_list ap)
{
    char message[512];
    format_field(message, sizeof message, fmt, ap);
    return advise_dialog(message, nullptr, b1, b2, b3, 1);
}

// On the main thread: the notice a worker left, shown and then cleared.
void show_pending(void *, kiv_symbol *, short, kiv_atom *)
{
    char text[256];
    {
        std::lock_guard<std::mutex> lk(g_pending_lock);
        std::memcpy(text, g_pending, sizeof text);
    }
    ouchstring("%s", text);
    std::lock_guard<std::mutex> lk(g_pending_lock);
    g_pending_set = false;
}

} // namespace

extern "C" KIV_EXPORT int app_has_display(void)
{
    const char *d = std::getenv("DISPLAY");
    return d && d[0] ? 1 : 0;
}

extern "C" KIV_EXPORT void alert_copyfield(char *field, size_t size, const char *text)
{
    if (!field || size == 0)
        return;
    size_t n = text ? std::strlen(text) : 0;
    if (n >= size)
        n = kiv_utf8_cutlength(text, size - 1);
    if (n)
        std::memcpy(field, text, n);
    field[n] = 0;
}

extern "C" KIV_EXPORT void alert_setanswerer(kiv_alert_answerer fn, void *arg)
{
    g_answerer = fn;
    g_answerer_arg = arg;
}

extern "C" KIV_EXPORT short advise_dialog(const char *message, const char *explanation, const char *button1,
                                          const char *button2, const char *button3, char button1enabled)
{
    kiv_alert_record r{};
    alert_copyfield(r.message, sizeof r.message, message);
    alert_copyfield(r.explanation, sizeof r.explanation, explanation);
    alert_copyfield(r.button[0], sizeof r.button[0], button1);
    alert_copyfield(r.button[1], sizeof r.button[1], button2);
    if (!g_nocancel)
        alert_copyfield(r.button[2], sizeof r.button[2], button3);
    r.enabled[0] = button1enabled ? 1 : 0;
    r.enabled[1] = r.enabled[2] = 1;
    g_nocancel = false;
    int got;
    if (g_answerer)
        got = g_answerer(&r, g_answerer_arg);
    else if (!app_has_display())
        got = print_alert(r);
    else
        got = show_alert(r);
    return short(answer_of(r, got));
}

extern "C" KIV_EXPORT short advise(const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    short r = alert_vformat("Yes", "No", "Cancel", fmt, ap);
    va_end(ap);
    return r;
}

extern "C" KIV_EXPORT short wind_advise(void *, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    short r = alert_vformat("&Save", "Do&n't Save", "Cancel", fmt, ap);
    va_end(ap);
    return r;
}

extern "C" KIV_EXPORT void wind_nocancel(void)
{
    g_nocancel = true;
}

extern "C" KIV_EXPORT int alert_buttonkey(const char *text)
{
    const char *amp = text ? std::strchr(text, '&') : nullptr;
    if (!amp || !amp[1] || static_cast<unsigned char>(amp[1]) >= 0x80)
        return 0;
    return std::tolower(static_cast<unsigned char>(amp[1]));
}

void alerts_fill_hooks(void)
{
    kiv::kernel_hooks.alert_clear_nocancel = [] { g_nocancel = false; };
    kiv::kernel_hooks.app_tryquit = app_tryquit;
}

extern "C" KIV_EXPORT short advise_explain(const char *message, const char *explanation, const char *button1,
                                           const char *button2, const char *button3)
{
    return advise_dialog(message, explanation, button1, button2, button3, 1);
}

extern "C" KIV_EXPORT short wind_advise_explain(void *, const char *message, const char *explanation,
                                                const char *button1, const char *button2, const char *button3)
{
    return advise_dialog(message, explanation, button1, button2, button3, 1);
}

extern "C" KIV_EXPORT void ouchstring(const char *fmt, ...)
{
    char text[256];
    va_list ap;
    va_start(ap, fmt);
    format_field(text, sizeof text, fmt, ap);
    va_end(ap);
    if (systhread_ismainthread()) {
        advise_dialog(text, nullptr, "OK", nullptr, nullptr, 1);
        g_nocancel = false;
        return;
    }
    {
        std::lock_guard<std::mutex> lk(g_pending_lock);
        if (g_pending_set)
            return;
        g_pending_set = true;
        std::memcpy(g_pending, text, sizeof g_pending);
    }
    defer_low(nullptr, show_pending, nullptr, 0, nullptr);
}
