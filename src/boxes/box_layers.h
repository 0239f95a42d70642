// Cached drawing layers of a box in one view: the "boxlayer" record and the
// table of a box's layers keyed by name, held by whatever shows the box
// (the box component of a view; a test holder until there is one).
#pragma once

#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_object.h>

#include <cstddef>
#include <map>

namespace kiv::boxes {

// A layer: its size in patcher units at its last drawing, the zoom it was
// drawn at and the cached pixels.
struct BoxLayer {
    kiv_object ob;
    kiv_symbol *name;
    double width, height;
    double zoom;
    double effzoom; // zoom, at most 4
    kiv_jsurface *surface;
    kiv_jgraphics *context; // open between start and end
    kiv_int32 invalid;      // 1 at creation
};

// Layers keep the resolution of this zoom and are scaled above it.
constexpr double kLayerMaxZoom = 4.0;

// The layers of one box in one view, made on first request.
class KIV_EXPORT BoxLayerTable {
public:
    BoxLayerTable() = default;
    ~BoxLayerTable();
    BoxLayerTable(const BoxLayerTable &) = delete;
    BoxLayerTable &operator=(const BoxLayerTable &) = delete;

    // The layer of that name, made when missing (null for a null name).
    BoxLayer *getLayer(kiv_symbol *name);
    // The layer if there is one.
    BoxLayer *findLayer(kiv_symbol *name) const;
    // 0, or -1 when there is no such layer.
    kiv_err invalidateLayer(kiv_symbol *name);
    void invalidateAllLayers();
    // Deletes the entry: 0 (also when there was none).
    kiv_err removeLayer(kiv_symbol *name);
    std::size_t size() const { return layers_.size(); }

private:
    std::map<kiv_symbol *, BoxLayer *> layers_;
};

} // namespace kiv::boxes

// Registers "boxlayer".
KIV_EXPORT kiv_err boxlayer_classinit();
