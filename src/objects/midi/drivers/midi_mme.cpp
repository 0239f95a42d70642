// The system MIDI driver "midi_mme": one port per MIDI device of the system
// (ALSA sequencer ports), reached through the kernel library's MIDI device
// calls. Incoming messages are queued stamped with the reader's time; bytes
// written one at a time are assembled into whole messages before sending.
// Without a sequencer it publishes no ports and is still available.
#include <kiv/kiv_class.h>
#include <kiv/kiv_defer.h>
#include <kiv/kiv_midi.h>
#include <kiv/kiv_midiio.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "midi_driver.h"

#include <vector>

namespace {

// One device port. Output ports assemble single bytes into messages.
struct Device {
    kiv_midiport *port = nullptr;
    kiv_midiio *io = nullptr;
    char ident[256] = {};
    bool input = false;
    std::vector<unsigned char> pending; // message being assembled
    size_t expect = 0;                  // its full length, 0 for system exclusive
};

struct t_mme {
    kiv_mididriver d;
    std::vector<Device *> *devices;
};

kiv_class *s_class = nullptr;

size_t message_length(unsigned char status)
{
    if (status < 0xF0)
        return (status & 0xE0) == 0xC0 ? 2 : 3;
    switch (status) {
    case 0xF1: case 0xF3: return 2;
    case 0xF2: return 3;
    case 0xF0: return 0;
    default: return 1;
    }
}

void send(Device *dev, const unsigned char *b, size_t n)
{
    if (dev->io)
        midiio_send(dev->io, b, kiv_int32(n));
}

// A byte of a stream: real-time bytes go at once, others complete a message.
void put_byte(Device *dev, unsigned char c)
{
    if (c >= 0xF8) {
        send(dev, &c, 1);
        return;
    }
    if (c & 0x80) {
        if (!dev->pending.empty() && dev->pending[0] == 0xF0 && c == 0xF7) {
            dev->pending.push_back(c);
            send(dev, dev->pending.data(), dev->pending.size());
            dev->pending.clear();
            return;
        }
        dev->pending.assign(1, c);
        dev->expect = message_length(c);
    } else if (dev->pending.empty()) {
        return; // no status
    } else {
        dev->pending.push_back(c);
    }
    if (dev->expect && dev->pending.size() == dev->expect) {
        send(dev, dev->pending.data(), dev->pending.size());
        if (dev->pending[0] < 0xF0)
            dev->pending.resize(1); // running status
        else
            dev->pending.clear();
    }
}

void mme_write(kiv_mididriver *, kiv_midiport *p, kiv_int32 count, kiv_int32 b1, kiv_int32 b2, kiv_int32 b3)
{
    auto *dev = p ? static_cast<Device *>(p->data1) : nullptr;
    if (!dev || dev->input || count < 1 || count > 3)
        return;
    const unsigned char bytes[3] = {static_cast<unsigned char>(b1), static_cast<unsigned char>(b2),
                                    static_cast<unsigned char>(b3)};
    if (count == 1) {
        put_byte(dev, bytes[0]);
        return;
    }
    send(dev, bytes, size_t(count));
}

void incoming(void *arg, const unsigned char *bytes, kiv_int32 length)
{
    auto *dev = static_cast<Device *>(arg);
    sysmidi_enqbigpacket(dev->port, bytes, 0.0, length, 1);
}

void close_all(t_mme *x)
{
    for (Device *dev : *x->devices) {
        midiio_close(dev->io);
        dev->io = nullptr;
    }
}

void *mme_new()
{
    auto *x = static_cast<t_mme *>(object_alloc(s_class));
    if (x)
        x->devices = new std::vector<Device *>;
    return x;
}

void mme_free(t_mme *x)
{
    close_all(x);
    for (Device *dev : *x->devices)
        delete dev;
    delete x->devices;
}

void *mme_info(t_mme *x)
{
    driver_announce(&x->d, "midi_mme", mme_write);
    return nullptr;
}

void *mme_setup(t_mme *x, void *)
{
    if (!midiio_available()) {
        // said once the program runs, after its start-up lines
        defer_low(nullptr, [](void *, kiv_symbol *, short, kiv_atom *) {
            post("midi_mme: no MIDI sequencer on this system: no system MIDI ports");
        }, nullptr, 0, nullptr);
        return nullptr;
    }
    for (int input = 1; input >= 0; input--) {
        kiv_int32 n = midiio_devicecount(input);
        for (kiv_int32 i = 0; i < n; i++) {
            auto *dev = new Device;
            char name[256];
            if (midiio_deviceinfo(input, i, name, sizeof name, dev->ident, sizeof dev->ident) != 0) {
                delete dev;
                continue;
            }
            dev->input = input != 0;
            dev->port = sysmidi_createport(sysmidi_uniqueid(), i, gensym(name), &x->d, input,
                                           KIV_MIDIPORT_ENABLED | KIV_MIDIPORT_SAVED);
            if (!dev->port) {
                delete dev;
                continue;
            }
            dev->port->data1 = dev;
            x->devices->push_back(dev);
        }
    }
    return nullptr;
}

void *mme_openports(t_mme *x)
{
    for (Device *dev : *x->devices)
        if (!dev->io)
            dev->io = dev->input ? midiio_openinput(dev->ident, incoming, dev) : midiio_openoutput(dev->ident);
    return nullptr;
}

void *mme_stop(t_mme *x)
{
    close_all(x);
    return nullptr;
}

void *mme_nothing(t_mme *)
{
    return nullptr;
}

void *mme_portenable(t_mme *, kiv_midiport *, kiv_atom_long)
{
    return nullptr;
}

void *mme_saveprefs(t_mme *, kiv_symbol *, void *)
{
    return nullptr; // no settings of its own
}

} // namespace

extern "C" KIV_EXT_EXPORT void ext_main(void *)
{
    if (s_class)
        return;
    kiv_class *c = class_new("midi_mme", driver_method(mme_new), driver_method(mme_free), sizeof(t_mme), nullptr, 0);
    class_addmethod(c, driver_method(mme_info), "mididriverinfo", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(mme_setup), "setup", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(mme_openports), "openports", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(mme_stop), "stop", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(mme_nothing), "setupdialog", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(mme_portenable), "portenable", KIV_A_CANT, 0);
    class_addmethod(c, driver_method(mme_saveprefs), "saveprefs", KIV_A_CANT, 0);
    class_register(gensym("nobox"), c);
    s_class = c;
}
