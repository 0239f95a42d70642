// The legacy creator's named constructors of the built-in classes made
// through it: "f", "float", "swap", "fswap", "stripnote", "seq", "setclock",
// "select", "sel", "thispatcher", "opened", "picture".
// A message to the creator is called without a receiver, as a constructor.
#include "objects/creator_messages.h"

#include <kiv/kiv_legacy.h>
#include <kiv/kiv_symbol.h>

#include "kernel/builtin.h"
#include "objects/objects_classes.h"
#include "objects/seq_classes.h"

namespace {

struct Message {
    const char *name;
    kiv_method fn;
    int code; // 0 for none
};

const Message kMessages[] = {
    {"f", kmeth(float_new), KIV_A_OPTFLOAT},    {"float", kmeth(float_new), KIV_A_OPTFLOAT},
    {"swap", kmeth(swap_new), KIV_A_GIMME},     {"fswap", kmeth(fswap_new), KIV_A_GIMME},
    {"stripnote", kmeth(stripnote_new), 0},     {"seq", kmeth(seq_new), KIV_A_GIMME},
    {"setclock", kmeth(setclock_new), KIV_A_GIMME},
    {"select", kmeth(select_new), KIV_A_GIMME}, {"sel", kmeth(select_new), KIV_A_GIMME},
    {"thispatcher", kmeth(thispatcher_new), 0}, {"opened", kmeth(opened_new), KIV_A_GIMME},
    {"picture", kmeth(picture_new), 0},
};

} // namespace

void objects_creator_messages()
{
    for (const Message &m : kMessages)
        classdef_addmess(m.fn, gensym(m.name), m.code, 0);
}
