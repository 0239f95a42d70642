// kivrt: the runtime program. Everything lives in the kernel library.
#include <kiv/kiv_app.h>

int main(int argc, char **argv)
{
    return kivrt_main(argc, argv);
}
