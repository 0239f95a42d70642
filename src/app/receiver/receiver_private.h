// The application receiver "kiv" inside the application shell: its instance,
// the rows of its method table and the helpers its handlers share.
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_types.h>

#include <span>

// The receiver's instance: the fields its attributes read and write, in the
// order they are laid out. Preferences added to the class later keep their
// values through their own accessors, so this record does not grow for them.
struct kiv_app {
    kiv_object ob;
    void *activewindow;
    void *activenonfloatingwindow;
    kiv_int32 eventinterval;
    kiv_symbol *fontpanelfontname;
    float fontpanelfontsize;
    double mixerlatency;
    double mixerramptime;
    double fontpanelfontcolor[4];
    kiv_int32 locked;
    char fontpanelfontface;
    char mixerparallel;
    char mixerasyncmode;
    char mixergbitmode;
    char openkivzip;
    char scrollbarmode;
    char quitting;
    char isruntime;
    char islib;
    kiv_symbol *kivurlproxy;
    kiv_symbol *pbs;
    char disablevirtualmidisources;
    char disablevirtualmididestinations;
};

namespace kiv::app {

// How a method's "undocumented" attribute comes about: the sticky 1 while
// the table is registered, an explicit 0 or 1 added to the entry, or none
// (registered after the sticky attribute is cleared).
enum class Doc : char { Sticky, Shown, Hidden, After };

// One row of the method table: selector, handler, argument codes (0-ended).
struct Method {
    const char *name;
    kiv_method fn;
    char codes[7];
    Doc doc;
};

// Argument codes as the rows write them.
constexpr char L = KIV_A_LONG, F = KIV_A_FLOAT, S = KIV_A_SYM, OL = KIV_A_OPTLONG, OS = KIV_A_OPTSYM,
               G = KIV_A_GIMME, C = KIV_A_CANT, GB = KIV_A_GIMMEBACK;

// The rows of each family of messages.
std::span<const Method> settings_methods();
std::span<const Method> diagnostics_methods();
std::span<const Method> nametab_methods();
std::span<const Method> listing_methods();
std::span<const Method> document_methods();
std::span<const Method> service_methods();
std::span<const Method> kernel_methods();
std::span<const Method> menu_methods();
std::span<const Method> window_methods();
std::span<const Method> folder_menu_methods();
std::span<const Method> app_command_methods();
std::span<const Method> key_command_methods();

// Sends a reply to the object bound to the name (nothing when it is unbound).
void reply(kiv_symbol *to, kiv_symbol *selector, kiv_atom_long ac, kiv_atom *av);
void reply_long(kiv_symbol *to, kiv_atom_long v);
void reply_float(kiv_symbol *to, double v);

// The symbol of an atom that is a symbol or a string object; else the empty symbol.
kiv_symbol *atom_namesym(const kiv_atom *a);

// The main-thread rule: true when the caller is on the main thread and may
// go on; otherwise the call is queued for it with defer_low and false returned.
bool on_main_thread(void *x, void (*fn)(void *, kiv_symbol *, short, kiv_atom *), kiv_symbol *s,
                    kiv_atom_long ac, kiv_atom *av);

} // namespace kiv::app
