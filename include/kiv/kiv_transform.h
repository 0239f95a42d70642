/* Transforms: methods of a box class that answer the description of a box
   to replace a box with (one box record of a patcher document). */
#ifndef KIV_TRANSFORM_H
#define KIV_TRANSFORM_H

#include "kiv_class.h"
#include "kiv_dictionary.h"

KIV_BEGIN_DECLS

/* Adds the transform method under the selector name (the default method,
   which answers the dictionary text transform, when method is null), with the
   label it is offered under and, when given, the name of the message that
   says whether it applies. A transform method is called as
   method(object, name, &dictionary) and sets dictionary, or leaves it null
   to refuse. 0, or an error. */
KIV_EXPORT kiv_err class_addtransform(kiv_class *c, kiv_method method, const char *name, const char *enabler,
                                      const char *label, const char *transform);
/* Runs the transform name on the box (on its object when that has it): 0 and
   *result = {"boxes": [{"box": answer}]} (the caller's), or an error and
   *result null when there is no answer. */
KIV_EXPORT kiv_err transform_run(void *box, kiv_symbol *name, kiv_dictionary **result);
/* "Changed Attributes to Arguments" of object boxes: the box's text with the
   attributes the user changed written in as attribute arguments. */
KIV_EXPORT void transform_changedattrs(void *box, kiv_symbol *name, kiv_dictionary **d);

KIV_END_DECLS

#endif
