/* Export and linkage macros of the Kiv C interface. */
#ifndef KIV_EXPORT_H
#define KIV_EXPORT_H

#if defined(KIV_BUILDING_API)
#define KIV_EXPORT __attribute__((visibility("default")))
#else
#define KIV_EXPORT
#endif

/* The entry point of an external is exported from its module. */
#define KIV_EXT_EXPORT __attribute__((visibility("default")))

#ifdef __cplusplus
#define KIV_BEGIN_DECLS extern "C" {
#define KIV_END_DECLS }
#else
#define KIV_BEGIN_DECLS
#define KIV_END_DECLS
#endif

#if defined(__GNUC__)
#define KIV_PRINTF(fmt_index, first_arg) __attribute__((format(printf, fmt_index, first_arg)))
#else
#define KIV_PRINTF(fmt_index, first_arg)
#endif

#endif
