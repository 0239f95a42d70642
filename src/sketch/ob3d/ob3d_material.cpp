// Material files of 3-D objects: export of the material state as a
// dictionary file, import into a material object, and the "matfile" setter.
#include <kiv/kiv_attr.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_sysmem.h>

#include <cstring>
#include <initializer_list>
#include <string>

#include "gl_context.h"
#include "ob3d_parts.h"

namespace {

using namespace ob3d;

constexpr kiv_uint32 kTypeMaterial = 0x546D746C; // 'Tmtl'
constexpr size_t kMaxGivenName = 2048;

// The seven state values, in the file's order.
kiv_symbol *const *state_names()
{
    // Built on the first call, because the symbols come from S() at run time. Export and import
    // both go through this order.
    static kiv_symbol *const names[] = {S().color,        S().mat_emission, S().mat_ambient, S().mat_diffuse,
                                        S().mat_specular, S().shininess,    S().fog_params};
    return names;
}
// Must equal the number of entries in state_names(): the loops below index the table with it, and
// a larger value would read past its end.
constexpr int kStateCount = 7;

bool is_material(void *x)
{
    return trq_object_classname(x) == S().trq_gl_material;
}

// Null stands for "no name given", which makes export and import open a dialog. A first atom that
// is not a symbol, "nothing" and the empty symbol all count as that.
kiv_symbol *given_name(kiv_atom_long ac, kiv_atom *av)
{
    kiv_symbol *s = ac > 0 && av && av->type == KIV_A_SYM ? av->w.s : nullptr;
    return s && s != S().nothing && s != S().empty ? s : nullptr;
}

// The name cut to the given-name limit.
std::string bounded(kiv_symbol *s)
{
    std::string n(s->name);
    if (n.size() > kMaxGivenName)
        n.resize(kMaxGivenName);
    return n;
}

// The folder and file of a conformed full name: 0, else non-zero.
kiv_err split_conformed(const std::string &given, std::string &full, short &path, std::string &file)
{
    char conformed[4096] = "";
    // The >= leaves room for the terminating zero, so at most 4095 characters reach the call.
    if (given.size() >= sizeof conformed ||
        path_nameconform(given.c_str(), conformed, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE) != 0)
        return KIV_ERR_GENERIC;
    full = conformed;
    char name[KIV_FILENAME_MAX] = "";
    if (path_frompotentialpathname(conformed, &path, name) != 0)
        return KIV_ERR_GENERIC;
    file = name;
    return 0;
}

// Copies the object's state values into the dictionary under their attribute names. A value that
// can't be read or is empty is left out rather than written as a blank entry.
void append_state(kiv_dictionary *d, void *x)
{
    for (int i = 0; i < kStateCount; i++) {
        kiv_symbol *n = state_names()[i];
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (object_attr_getvalueof(x, n, &ac, &av) == 0 && ac > 0)
            dictionary_appendatoms(d, n, ac, av);
        // av starts as null in each round, so the getter supplies the memory and it has to be
        // freed here, also when no atoms were appended.
        if (av)
            sysmem_freeptr(av);
    }
}

// The counterpart of append_state. A key the file lacks leaves that attribute as it is, so a
// partial file changes only what it names.
void apply_state(kiv_dictionary *d, void *to)
{
    for (int i = 0; i < kStateCount; i++) {
        kiv_symbol *n = state_names()[i];
        kiv_atom_long ac = 0;
        kiv_atom *av = nullptr;
        if (dictionary_getatoms(d, n, &ac, &av) == 0 && ac > 0)
            object_attr_setvalueof(to, n, ac, av);
    }
}

// An entry whose first atom is a dictionary object.
kiv_dictionary *sub_dictionary(kiv_dictionary *d, kiv_symbol *key)
{
    // Null for a missing key, an empty entry, a first atom that is no object, or an object of
    // another class. The result is still part of d: it must not be freed on its own or used after
    // d.
    kiv_atom_long ac = 0;
    kiv_atom *av = nullptr;
    if (dictionary_getatoms(d, key, &ac, &av) != 0 || ac < 1 || av[0].type != KIV_A_OBJ)
        return nullptr;
    void *o = atom_getobj(av);
    return o && object_classname(o) == gensym("dictionary") ? static_cast<kiv_dictionary *>(o) : nullptr;
}

// Loads the file into target, the material, and the state values also into x when x is another
// object. Nothing is changed if the file can't be read. Otherwise the order is reset, models,
// state, parameters, textures, then generate.
trq_err read_into(void *x, trq_ob3d *o, void *target, const char *file, short path, const std::string &shown)
{
    kiv_dictionary *d = nullptr;
    if (dictionary_read(file, path, &d) != 0 || !d) {
        trq_gl_post_error(post_target(o), "unable to load Torrel material file %s", shown.c_str());
        return TRQ_ERR_GENERIC;
    }
    kiv_dictionary *params = sub_dictionary(d, S().params);
    kiv_dictionary *textures = sub_dictionary(d, S().textures);
    // The reset comes before the settings from the file, so that it can't undo them.
    trq_object_method_imp(target, S().reset_generator, 0);
    for (kiv_symbol *k : {S().diffuse_model, S().specular_model, S().fog, S().heightmap_mode}) {
        kiv_symbol *v = nullptr;
        if (dictionary_getsym(d, k, &v) == 0 && v)
            trq_attr_setsym(target, k, v);
    }
    if (target != x)
        apply_state(d, x);
    apply_state(d, target);
    if (params) {
        kiv_atom_long n = 0;
        kiv_symbol **keys = nullptr;
        dictionary_getkeys(params, &n, &keys);
        for (kiv_atom_long i = 0; i < n; i++) {
            kiv_atom_long ac = 0;
            kiv_atom *av = nullptr;
            if (dictionary_getatoms(params, keys[i], &ac, &av) != 0)
                continue;
            // The parameter's name takes the first of the 64 atoms, which leaves 63 for values: an
            // entry with 100 values is passed on with its first 63.
            kiv_atom args[64];
            atom_setsym(args, keys[i]);
            const kiv_atom_long m = ac < 63 ? ac : 63;
            std::memcpy(args + 1, av, sizeof(kiv_atom) * size_t(m));
            trq_object_method_typed(target, S().param, m + 1, args, nullptr);
        }
        if (keys)
            dictionary_freekeys(params, n, keys);
    }
    if (textures) {
        // The textures are handed over with the material file's own folder as a full path.
        char folder[4096] = "", conformed[4096] = "";
        path_topathname(path, "", folder);
        path_nameconform(folder, conformed, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE);
        trq_object_method_imp(target, S().set_textures, 2, gensym(conformed), textures);
    }
    // Generation waits until the models, state, parameters and textures are in place, so that it
    // runs once for the whole file.
    trq_object_method_imp(target, S().generate, 0);
    trq_object_notify(target, S().import_material, nullptr);
    // d goes last because params and textures were taken out of it.
    object_free(d);
    return 0;
}

} // namespace

namespace ob3d {

// Writes to the given name, or asks for one. The content starts from a material's description
// where there is one, and the file name and the object's state values are then added.
trq_err m_export_material(void *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    std::string full, file;
    short path = 0;
    if (kiv_symbol *given = given_name(ac, av)) {
        if (split_conformed(bounded(given), full, path, file) != 0) {
            trq_gl_post_error(post_target(o), "unable to save Torrel material file %s", given->name);
            return TRQ_ERR_GENERIC;
        }
    } else {
        char name[KIV_FILENAME_MAX] = "untitled.trqmtl";
        kiv_uint32 type = kTypeMaterial;
        saveas_promptset("Save Materials...");
        saveas_autoextension(1);
        // A cancelled dialog is not an error, so it returns 0 without writing or posting.
        if (saveasdialog_extended(name, &path, &type, &type, 1) != 0)
            return 0;
        char at[4096] = "", conformed[4096] = "";
        path_topotentialname(path, name, at, 0);
        path_nameconform(at, conformed, KIV_PATH_STYLE_NATIVE, KIV_PATH_TYPE_ABSOLUTE);
        full = conformed;
        file = name;
    }
    kiv_symbol *fullsym = gensym(full.c_str());
    kiv_dictionary *d = nullptr;
    // A material describes itself; another object uses the registered material it names. A name
    // that finds no object, or one that is no material, falls through to the empty dictionary
    // below.
    if (is_material(x)) {
        d = static_cast<kiv_dictionary *>(trq_object_method_imp(x, S().get_description, 1, fullsym));
    } else if (named(o->material)) {
        void *m = trq_object_findregistered(o->material);
        if (m && is_material(m))
            d = static_cast<kiv_dictionary *>(trq_object_method_imp(m, S().get_description, 1, fullsym));
    }
    if (!d)
        d = dictionary_new();
    if (!d)
        return TRQ_ERR_OUT_OF_MEMORY;
    dictionary_appendsym(d, S().filename, fullsym);
    // The state is read from x even when the description came from a separate material.
    append_state(d, x);
    const kiv_err e = dictionary_write(d, file.c_str(), path);
    // Freed before the result is looked at, so that both outcomes release it.
    object_free(d);
    if (e != 0) {
        trq_gl_post_error(post_target(o), "unable to save Torrel material file %s", full.c_str());
        return TRQ_ERR_GENERIC;
    }
    return 0;
}

// Finds the file, settles which material receives it, then lets read_into load it. A material
// imports into itself; any other object uses a private one kept in material_object.
trq_err m_import_material(void *x, kiv_symbol *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return TRQ_ERR_INVALID_PTR;
    char name[KIV_FILENAME_MAX] = "";
    short path = 0;
    kiv_uint32 type = 0;
    kiv_symbol *given = given_name(ac, av);
    if (given) {
        const std::string n = bounded(given);
        // A name too long for the buffer is refused here, not cut, since a cut name could match
        // another file. The copy below includes the terminating zero.
        if (n.size() >= sizeof name)
            return TRQ_ERR_GENERIC;
        std::memcpy(name, n.c_str(), n.size() + 1);
        if (locatefile_extended(name, &path, &type, nullptr, 0) != 0)
            return TRQ_ERR_GENERIC;
    } else {
        kiv_uint32 want = kTypeMaterial;
        if (open_dialog(name, &path, &type, &want, 1) != 0)
            return 0;
    }
    // Records the name as it was given, or the one picked in the dialog. This comes before the
    // file is read, so it stays even if reading fails.
    o->matfile = given ? given : gensym(name);
    void *target = x;
    if (is_material(x)) {
        trq_attr_setlong(x, S().override_, 1);
    } else {
        // The private material is made on the first import and reused by later ones. It starts
        // with the object's current context, and set_drawto passes later changes on to it.
        if (!o->material_object) {
            if (!trq_class_findbyname(S().trq_gl_material))
                return TRQ_ERR_GENERIC;
            o->material_object = trq_object_new_imp(S().trq_gl_material, 1, o->drawto);
            if (!o->material_object)
                return TRQ_ERR_GENERIC;
        }
        target = o->material_object;
        // In set_material, "nothing" clears the bound flag, so the object no longer refers to a
        // named material when the imported one takes over. Binding a named one later clears the
        // imported flag in turn.
        trq_attr_setsym(x, S().material, S().nothing);
        o->material_flags |= TRQ_OB3D_IMPORTED_MATERIAL;
        trq_attr_setlong(x, S().lighting_enable, 1);
        trq_attr_setlong(x, S().auto_material, 0);
        trq_attr_setlong(x, S().fog, 1);
    }
    return read_into(x, o, target, name, path, o->matfile->name);
}

// Stores the name and imports the file at once. The import's result is not passed on, so the
// setter returns 0 and keeps the name even when the file fails to load. "nothing" only clears the
// name.
kiv_err set_matfile(void *x, void *, kiv_atom_long ac, kiv_atom *av)
{
    trq_ob3d *o = ob3d_get(x);
    if (!o)
        return KIV_ERR_INVALID_PTR;
    kiv_symbol *s = sym_or_nothing(ac, av);
    o->matfile = s;
    if (s != S().nothing) {
        kiv_atom a;
        atom_setsym(&a, s);
        m_import_material(x, S().import_material, 1, &a);
    }
    return 0;
}

} // namespace ob3d
