// Locale-free number formatting and parsing.
#include "kernel/symbols/cformat.h"

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <locale.h>

namespace {

// Formats and parses numbers the same way whatever locale the program runs in. The "C" locale
// object is made once and shared; parsing passes it directly, and formatting switches the calling
// thread to it through CLocaleScope.
locale_t c_locale()
{
    static const locale_t loc = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return loc;
}

// Switches the calling thread to the "C" locale for its lifetime.
class CLocaleScope {
public:
    CLocaleScope() : m_old(c_locale() ? uselocale(c_locale()) : static_cast<locale_t>(0)) {}
    // uselocale returned the thread's earlier locale, which is put back here on every way out.
    // Zero means that no switch took place.
    ~CLocaleScope()
    {
        if (m_old)
            uselocale(m_old);
    }
    CLocaleScope(const CLocaleScope &) = delete;
    CLocaleScope &operator=(const CLocaleScope &) = delete;

private:
    locale_t m_old;
};

} // namespace

int kiv_vsnprintf_c(char *buf, size_t size, const char *fmt, va_list ap)
{
    CLocaleScope scope;
    return std::vsnprintf(buf, size, fmt, ap);
}

int kiv_snprintf_c(char *buf, size_t size, const char *fmt, ...)
{
    va_list ap;
    va_start(ap, fmt);
    int n = kiv_vsnprintf_c(buf, size, fmt, ap);
    va_end(ap);
    return n;
}

double kiv_strtod_c(const char *s, char **end)
{
    // Naming the locale in the call spares the switch of the thread.
    if (c_locale())
        return strtod_l(s, end, c_locale());
    CLocaleScope scope;
    return std::strtod(s, end);
}

float kiv_strtof_c(const char *s, char **end)
{
    if (c_locale())
        return strtof_l(s, end, c_locale());
    CLocaleScope scope;
    return std::strtof(s, end);
}
