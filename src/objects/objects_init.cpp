// Start-up list of the built-in object classes, run once by kernel start-up
// after the kernel's own classes.
#include "objects/objects_init.h"

#include <kiv/kiv_error.h>

#include "kernel/builtin.h"
#include "kernel/hooks.h"
#include "objects/error_internal.h"
#include "objects/midi/midi_private.h"
#include "objects/objects_classes.h"
#include "objects/proxy_internal.h"
#include "objects/seq_classes.h"

// Runs the class-inits one after another, and separately connects the kernel to the functions that
// answer its hooks. Proxies and operators register first, the main list follows, and the float and
// swap classes come last. No result is checked, so the sequence runs to its end whatever a
// class-init meets. The hooks are filled by a function of their own, which registers no class and
// can be called apart from the list.
extern "C" KIV_EXPORT void objects_init(void)
{
    proxy_initclass();
    operators_initclass();
    // The built-in class list, in its order.
    menubar_initclass();
    loadbang_initclass();
    print_initclass();
    abs_initclass();
    accum_initclass();
    active_initclass();
    bag_initclass();
    bangbang_initclass();
    change_initclass();
    closebang_initclass();
    error_initclass();
    expr_initclass();
    freebang_initclass();
    gate_initclass();
    grab_initclass();
    if_initclass();
    int_initclass();
    midiin_objects_initclasses();
    midiout_objects_initclasses();
    midiparse_initclass();
    midiformat_initclass();
    toolfile_initclass();
    switch_initclass();
    stripnote_initclass();
    random_initclass();
    seq_initclass();
    follow_initclass();
    setclock_initclass();
    route_initclass();
    select_initclass();
    pack_initclass();
    send_initclass();
    value_initclass();
    thispatcher_initclass();
    pcontrol_initclass();
    pvar_initclass();
    key_initclass();
    // Classes the legacy creator makes.
    float_initclass();
    swap_initclass();
}

void objects_fill_hooks()
{
    kiv::kernel_hooks.proxy_getinlet_reset = proxy_getinlet_reset;
    kiv::kernel_hooks.proxy_settlsinlet = proxy_settlsinlet;
    // The hook passes three arguments and error_relay takes four, so this wrapper supplies null
    // for the second.
    kiv::kernel_hooks.error_relay = [](void *x, kiv_symbol *selector, const char *text) {
        error_relay(x, nullptr, selector, text);
    };
}
