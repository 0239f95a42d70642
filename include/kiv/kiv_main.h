/* The program's identity and the calls kept so that modules built against
   earlier releases still load. */
#ifndef KIV_MAIN_H
#define KIV_MAIN_H

#include <kiv/kiv_types.h>

KIV_BEGIN_DECLS

/* The program file's full name, made once. */
KIV_EXPORT const char *main_get_appfilename(void);
/* The program's command line (the program and every argument, joined with
   single blanks), made once. */
KIV_EXPORT const char *main_get_commandline(void);
/* The active top-level window's native handle; 0 without windows. */
KIV_EXPORT void *main_get_frame(void);
KIV_EXPORT void *main_get_client(void);
/* The program's module handle. */
KIV_EXPORT void *main_get_instance(void);
/* One pass of the main thread's qelem service. */
KIV_EXPORT void kfl_idle(void);
/* These do nothing. */
KIV_EXPORT void kfl_init(void);
KIV_EXPORT void plug_init(void);
KIV_EXPORT void plug_free(void);
KIV_EXPORT void appbuilder_keyword(void);
KIV_EXPORT void appbuilder_register(void);
/* Posts that it is no longer supported, whatever it is given. */
KIV_EXPORT void assist_string(void *unused, ...);
/* The start-up file loader's trace: writes nothing. */
KIV_EXPORT void startup_trace(const char *fmt, ...) KIV_PRINTF(1, 2);

/* The toolbar level meter's display law: a peak amplitude raised to the
   power 1 / this exponent gives the meter's position. Set at load. */
KIV_EXPORT extern const double kiv_levelmeter_exponent;

KIV_END_DECLS

#endif
