// Shared by the MIDI driver modules: the method cast of their class tables
// and the answer to "mididriverinfo".
#pragma once

#include <kiv/kiv_class.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_symbol.h>

template <class F>
kiv_method driver_method(F f)
{
    return reinterpret_cast<kiv_method>(f);
}

// Names the driver, says it is available and gives its write function.
inline void driver_announce(kiv_mididriver *d, const char *name, kiv_mididriver_writefn write)
{
    d->name = gensym(name);
    d->available = 1;
    d->write = write;
    d->readnotify = nullptr;
}
