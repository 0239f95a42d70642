// The parameter map of a top-level patcher, the registry of mapping
// sources and the value steps a controller's input goes through.
#pragma once

#include <kiv/kiv_atom.h>
#include <kiv/kiv_export.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_parametermap.h>
#include <kiv/kiv_qelem.h>
#include <kiv/kiv_systhread.h>

#include <deque>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <utility>
#include <vector>

struct kiv_dictionary;
struct kiv_hashtab;
struct kiv_midimappedevent;

namespace kiv::params {

using MapEntry = kiv_parameter_map_entry;

// The parameters one source key drives (references to the type's records).
struct SourceSet {
    std::vector<std::pair<kiv_symbol *, MapEntry *>> params;
};

// The mappings of one source type: parameter -> record (owned blocks), and
// the source index, key -> the parameters it drives. Insertion order kept.
struct TypeTable {
    kiv_symbol *type = nullptr;
    std::vector<std::pair<kiv_symbol *, MapEntry *>> params;
    std::vector<std::pair<kiv_symbol *, std::unique_ptr<SourceSet>>> sources;
};

} // namespace kiv::params

struct kiv_parameter_map_source {
    kiv_object ob;
    void *object;
    kiv_symbol *name;
    kiv_method getreadablename, setreadablename, custommap, isequal;
    kiv_int32 style;
    double color[3];
};

struct kiv_parameter_map_global {
    kiv_object ob;
    // type name -> source, registration order, owned; the mutex guards it
    std::vector<kiv_parameter_map_source *> *sources;
    std::mutex *lock;
    void *midisource;
    void *keysource;
};

struct kiv_parameter_map {
    kiv_object ob;
    void *patcher;
    std::vector<kiv::params::TypeTable> *bytype;
    kiv_rwlock lock;
    kiv_qelem *updateqelem;
    char mappingmode;
    kiv_symbol *mappingsource;
    kiv_hashtab *feedback;
    // the last lookup of findsource, under a mutex of its own (readers share
    // the read lock)
    struct {
        kiv_symbol *type, *key;
        kiv::params::SourceSet *set;
    } lookupcache;
    std::mutex *cachelock;
    // creations made off the main thread, recorded in order on the main thread
    std::mutex *recordlock;
    std::deque<kiv_dictionary *> *pending;
    kiv_qelem *recordqelem;
    // the parameter records the map is a client of, with their serials
    std::unordered_map<void *, uint64_t> *attached;
};

// One incoming controller event.
struct kiv_parameter_map_event {
    kiv_symbol *srctype;
    kiv_symbol *srcname;
    void *midievent;
    kiv_atom value;
    double normalised;
    kiv_parameter_map_source *source;
    kiv_int32 style;
    kiv_int32 handled;
};

namespace kiv::params {

inline constexpr double kMapEpsilon = 2.220446049250313e-16;

// Registers the map, source and registry classes (once); 0.
KIV_EXPORT kiv_err parameter_map_classinit();
// The map as a live map, or null.
KIV_EXPORT kiv_parameter_map *parameter_map_cast(void *x);
// The registered source of a type, or null.
KIV_EXPORT kiv_parameter_map_source *parameter_map_findsourcetype(kiv_symbol *type);

// Storage, with (lock true) or without taking the write lock. addentry takes
// the block (freed on failure).
kiv_err parameter_map_addentry(kiv_parameter_map *m, MapEntry *e, bool lock);
kiv_err parameter_map_removeentry(kiv_parameter_map *m, const MapEntry *e, bool lock);
// Lookups: call with the read lock held.
KIV_EXPORT MapEntry *parameter_map_findentry(kiv_parameter_map *m, kiv_symbol *type, kiv_symbol *param);
KIV_EXPORT SourceSet *parameter_map_findsource(kiv_parameter_map *m, kiv_symbol *type, kiv_symbol *key);
// The "midi" records of all maps (counted by the storage calls).
KIV_EXPORT kiv_atom_long parameter_map_midicount();
// Schedules the refresh of windows and views.
void parameter_map_refresh(kiv_parameter_map *m);
// The undoable deletion of one record through the controller.
kiv_err parameter_map_deleteentry(kiv_parameter_map *m, const MapEntry *e);
// Attaches the map to the records of every mapped parameter (main thread).
void parameter_map_follow(kiv_parameter_map *m);
// A new record block, a copy of e.
MapEntry *parameter_map_copyentry(const MapEntry *e);
// What the parameter hub calls as a record registers (main thread): makes
// the map and attaches it to the record when its parameter is mapped.
void param_map_registered(void *patcher, void *record);
// The model param_map_registered finds for patcher (made when missing), and
// its step once that model is found.
kiv_parameter_map *param_map_of(void *patcher);
void param_map_registered_in(kiv_parameter_map *m, void *record);
// Drains the creations recorded off the main thread (param_map_undo.cpp).
void parameter_map_drain(kiv_parameter_map *m);
// Sends a message with arguments to every view of the top-level patcher and
// of every subpatcher.
void parameter_map_tellviews(kiv_parameter_map *m, kiv_symbol *msg, kiv_atom_long on, kiv_symbol *type,
                             const double *rgba);

// ---- controller events (param_map_events.cpp, param_map_feedback.cpp) ----
// The built-in sources' methods on their class.
void parameter_map_sourcemethods(kiv_class *c, bool midi);
// Looks the source up (2 when it is not registered), tells every map
// "event" and answers the handled flags; the switch form with a style.
KIV_EXPORT kiv_atom_long parameter_map_dispatchevent(kiv_symbol *type, kiv_symbol *key, void *raw, kiv_atom *value,
                                                     double normalised);
KIV_EXPORT kiv_atom_long parameter_map_dispatchswitchevent(kiv_symbol *type, kiv_symbol *key, void *raw,
                                                           kiv_atom *value, double normalised, kiv_int32 style);
KIV_EXPORT void parameter_map_midievent(const ::kiv_midimappedevent *e);
KIV_EXPORT void parameter_map_keycodeevent(kiv_atom_long code, char down);
KIV_EXPORT void parameter_map_keycharevent(kiv_atom_long character, char down);
// What the registry hears from "##eventnotifier##": "key", "keyup", "midi".
void parameter_map_registrynotify(kiv_symbol *msg, void *data);
// One map's learning or applying of an event.
void parameter_map_handleevent(kiv_parameter_map *m, kiv_parameter_map_event *ev);
// Shows the parameter's box as the learning focus (mapping mode only).
KIV_EXPORT void parameter_map_focusparameter(void *patcher, kiv_symbol *name);
// Feedback after an event set a parameter, and after another change (0).
void parameter_map_schedulefeedback(kiv_parameter_map *m, const MapEntry *e, const kiv_parameter_map_event *ev);
KIV_EXPORT kiv_err parameter_map_sendfeedback(void *patcher, kiv_symbol *name);

// ---- the value steps: 0 accept (x possibly changed), -1 refuse ----
KIV_EXPORT double parameter_map_continuous(const MapEntry *e, double x);
KIV_EXPORT kiv_err parameter_map_trigger(kiv_parameter_map *m, const MapEntry *e, double x, double *out);
KIV_EXPORT kiv_err parameter_map_relative(kiv_parameter_map *m, const kiv_parameter_map_event *ev, const MapEntry *e,
                               double *x);
KIV_EXPORT kiv_err parameter_map_pickup(kiv_parameter_map *m, MapEntry *e, double *x);

} // namespace kiv::params
