// Regular-expression internals the tests reach: the substitution walk and the
// template expansion.
#pragma once

#include <kiv/kiv_atomarray.h>
#include <kiv/kiv_regexp.h>

#include <cstddef>
#include <string>
#include <vector>

namespace kiv::regexp {

// Appends to out the subject with match k (byte offsets positions[2k],
// positions[2k+1]) replaced by the template expanded with its groups, taken
// from the match atoms (whole match, then its groups array if any); -1 with
// "substring result array malformed\n" posted for x when the count is odd.
KIV_EXPORT kiv_err substitute(void *x, const char *tmpl, const char *subject, size_t len,
                              const std::vector<size_t> &positions, kiv_atomarray *matches, std::string &out);

// Appends the expanded template: "%%" a percent sign, "%N" group N (N >= 1),
// "%0" nothing. -1 (after "only %d backreferences in result\n") when N names
// a missing group; the rest of the template is then appended as text.
KIV_EXPORT kiv_err expand_template(const char *tmpl, kiv_atomarray *groups, std::string &out);

} // namespace kiv::regexp
