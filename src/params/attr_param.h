// The "attr_param" attribute class (an owner's "valueof", carrying the
// parameter settings as attributes of its own) and the naming attributes
// its table shares with the naming file.
#pragma once

#include <kiv/kiv_attr.h>

struct kiv_param_object;

// An "attr_param" instance: an attribute object, one reserved word and the
// owner whose "valueof" it is. While heard is 1 the owner (of that serial,
// with that notify method) hears the instance's notices through the
// instance, its own client.
struct kiv_attr_param {
    kiv_attr a;
    kiv_uint32 reserved;
    void *owner;
    unsigned char heard;
    uint64_t ownerserial;
    kiv_method ownernotify;
    void *obex; // (its store in place: no inlet-chain placeholder to hold it)
};

namespace kiv::params {

// The class, null before its registration.
KIV_EXPORT kiv_class *attr_param_class();
// A new instance for owner: the name interned, type, flags, getter and
// setter kept, no filters. Null when the class is missing.
KIV_EXPORT void *attr_param_new(void *owner, const char *name, kiv_symbol *type, kiv_atom_long flags,
                                kiv_method get, kiv_method set);
void *attr_param_new(void *owner, kiv_symbol *name, kiv_symbol *type, kiv_atom_long flags, kiv_method get,
                     kiv_method set);
// attr_param_showproxies for a live owner x whose "valueof" attribute is va
// and whose record is r (either null when it has none).
void attr_param_showproxies_of(void *x, void *va, kiv_param_object *r);
// The record behind an instance (its owner's "_parameter"), or null.
kiv_param_object *attr_param_record(void *x);
// Makes instance x, registered, its own client, so that its owner hears it;
// heard_by_owner(x, false) ends that.
void heard_by_owner(void *x, bool on);

// While one lives on this thread, owners' inspector proxies that are shown
// but not yet their own stay so: reads of them answer the class's proxy.
extern constinit __attribute__((tls_model("initial-exec"))) thread_local int t_plain_proxies;
struct PlainProxies {
    PlainProxies() { t_plain_proxies++; }
    ~PlainProxies() { t_plain_proxies--; }
    PlainProxies(const PlainProxies &) = delete;
    PlainProxies &operator=(const PlainProxies &) = delete;
};
// The kernel's hook for a class proxy marked as made on first use, read
// through owner x: x's own copy, made with the others owed to x.
void *attr_param_ondemand(void *x, void *attr);
// Makes the type and initial-value proxies owed to owner x (set while its
// "valueof" attribute was made) its own, with the states they were set to.
void attr_param_make_early(void *x, kiv_param_object *r);
// Whether attribute a of owner x is its class's (x has no copy of its own).
bool is_class_proxy(void *x, void *a);
// is_class_proxy for an attribute a that object_attr_get found just now on x
// (x is live then).
bool is_class_proxy_found(void *x, void *a);
// The setters of "parameter_type_enable" and "parameter_initial_editable" on
// r's "valueof" attribute va, for the value v (a whole number), once the
// record is found.
void type_enable_apply(kiv_param_object *r, kiv_atom_long v);
void initial_editable_apply(kiv_param_object *r, void *va, kiv_atom_long v);
// The per-type enum states of owner r's own proxies, once they are made
// (param_object.cpp).
void proxy_enums_apply(kiv_param_object *r);

// One atom for a getter: allocated when the caller gave none (count 0 or
// no atoms); false when that fails.
bool one_answer(kiv_atom_long *ac, kiv_atom **av);

// ---- the naming attributes (param_naming.cpp); x is the instance ----

kiv_err scriptname_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err scriptname_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
// scriptname_set once the record r of instance x is found (attr_param_record).
kiv_err scriptname_apply(kiv_param_object *r, void *x, kiv_atom_long ac, kiv_atom *av);
kiv_err linknames_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err linknames_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
kiv_err path_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err path_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);
// "annotation_name" of an owner class; x is the owner.
kiv_err annotation_get(void *x, void *attr, kiv_atom_long *ac, kiv_atom **av);
kiv_err annotation_set(void *x, void *attr, kiv_atom_long ac, kiv_atom *av);

// The box path of owner o (outermost id first, "::" between, ".k" after a
// host's copy index); the empty symbol when o has no box or the path would
// pass the limit of 2047 characters.
KIV_EXPORT kiv_symbol *param_box_path(void *o);
constexpr size_t kBoxPathLimit = 2047;

} // namespace kiv::params
