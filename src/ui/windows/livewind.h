// The "livewind" class: the window object of a patcher view shown inside a
// native window of another program (a device in a host sequencer), with its
// device component, and the locked list of every such window. Also the
// device layout as a pure function of the rectangles and scales.
#pragma once

#include <kiv/kiv_object.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include <cstdint>
#include <optional>

namespace kiv::windows {

class LiveDeviceComponent;

// The device's bounds and its view's, in logical pixels, for "devicerects"
// (the device in the host window, then its visible part relative to the
// device) in physical pixels at the platform scale s; and the view's zoom,
// "scalefactor" / s, only for a positive, finite scale factor.
struct DeviceLayout {
    juce::Rectangle<int> component;
    juce::Rectangle<int> view;
    std::optional<double> zoom;
};
DeviceLayout device_layout(const kiv_int32 rects[8], double scalefactor, double s);

} // namespace kiv::windows

struct kiv_livewind {
    kiv_object ob;
    kiv::windows::LiveDeviceComponent *component;
    void *assoc;
    uint64_t assocSerial;
    kiv_atom_long rectcount;
    kiv_int32 devicerects[8];
    float scalefactor;
    void *windowhandle;
};

kiv_err livewind_classinit();

// Test hook: the number of windows in the list.
int livewind_count();
