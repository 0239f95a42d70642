/* Compiled as strict C11 against every public header, and calls a few
   entry points so the link against the C interface is checked too. */
#include <kiv/kiv_types.h>
#include <stdio.h>

int kiv_c_headers_check(void);

int main(void)
{
    kiv_atom a;
    if (sizeof(kiv_atom) != 16)
        return 1;
    a.type = KIV_A_LONG;
    a.w.l = 7;
    return kiv_c_headers_check() + (a.w.l == 7 ? 0 : 1);
}
