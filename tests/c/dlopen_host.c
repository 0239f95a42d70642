/* A host program of the kind that loads the kernel library at run time: it
   is linked with the C library only, opens the library with dlopen, looks up
   every function the public headers declare by its name, and drives the
   library through the looked-up names alone. The headers are included for
   their types; no function of theirs is linked. */
#include <kiv/kiv_atom.h>
#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_callforms.h>
#include <kiv/kiv_class.h>
#include <kiv/kiv_compression.h>
#include <kiv/kiv_console.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_hashtab.h>
#include <kiv/kiv_linklist.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_path.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysmem.h>
#include <kiv/kiv_systhread.h>

#include "kiv_header_names.h"

#include <dlfcn.h>
#include <stdio.h>
#include <string.h>

/* Set once by main before anything else and read by each name lookup that follows. The failure
   count beside it is shared the same way: a failed check adds to it and the run goes on, and main
   turns the total into the exit status. */
static void *g_lib;
static int g_failures;

/* Returns to its caller, so the statements after a failed CHECK still run. That is why the tests
   below look at a pointer or a count again with an if before they use it. */
static void fail(const char *what, int line)
{
    fprintf(stderr, "dlopen_host:%d: %s\n", line, what);
    g_failures++;
}
#define CHECK(cond)                  \
    do {                             \
        if (!(cond))                 \
            fail(#cond, __LINE__);   \
    } while (0)

/* A missing name is printed but not counted, and the null goes back to K, which would call through
   it. main therefore stops after the export check if that has counted a failure. */
static void *lookup(const char *name)
{
    void *p = dlsym(g_lib, name);
    if (!p)
        fprintf(stderr, "dlopen_host: no exported function %s\n", name);
    return p;
}

/* The library's function of that name, typed as the header declares it. */
#define K(name) (*(__typeof__(&name))lookup(#name))

/* The text of the newest console line of a kind, or null. */
static const char *newest_line(int kind, char *text, size_t size)
{
    /* Walks from the highest index down, so the first match is the newest; with no lines the loop
       is skipped and null comes back. Each line read overwrites the caller's buffer, matching or
       not, so the text means something only when the result is not null. */
    kiv_atom_long n = K(console_lines_count)();
    for (kiv_atom_long i = n - 1; i >= 0; i--) {
        kiv_console_line line;
        /* The kind is looked at only after the get has returned 0, since line is otherwise
           uninitialised. */
        if (K(console_lines_get)(i, &line, text, size) == 0 && line.kind == kind)
            return text;
    }
    return 0;
}

/* Calls dlsym directly instead of lookup, so that a miss is counted as well as printed. The loops
   do not stop at the first miss, so one run names them all. */
static void every_declared_name_is_exported(void)
{
    size_t n = sizeof kiv_header_functions / sizeof kiv_header_functions[0];
    for (size_t i = 0; i < n; i++)
        if (!dlsym(g_lib, kiv_header_functions[i])) {
            fprintf(stderr, "dlopen_host: declared but not exported: %s\n", kiv_header_functions[i]);
            g_failures++;
        }
    /* This list ends with a null pointer, unlike the one above, whose length comes from its array
       size. */
    for (size_t i = 0; kiv_header_macros[i]; i++)
        if (!dlsym(g_lib, kiv_header_macros[i])) {
            fprintf(stderr, "dlopen_host: a header macro without an exported function: %s\n",
                    kiv_header_macros[i]);
            g_failures++;
        }
    /* With an empty or cut-off list the loop above would pass having checked next to nothing. */
    CHECK(n > 1000);
}

static void errors_posted_inside_the_library_reach_the_console(void)
{
    char text[512];
    /* Old lines go first, so an error line found below must come from the calls made here. */
    K(console_lines_clear)();
    kiv_handle h = K(sysmem_newhandle)(0);
    CHECK(K(compression_decompressjson_headless)("zzzz", 4, h) != 0);
    K(sysmem_freehandle)(h);
    CHECK(newest_line(1, text, sizeof text) != 0);
    K(error)("host error %d", 7);
    /* The null test comes first because the buffer holds no usable text when no line matched. The
       7 also shows that variadic arguments arrive through a looked-up pointer. */
    CHECK(newest_line(1, text, sizeof text) && !strcmp(text, "host error 7"));
}

static void a_dictionary_is_read_from_json_text(void)
{
    kiv_symbol *nobox = K(gensym)("nobox");
    void *reader = K(object_new)(nobox, K(gensym)("jsonreader"));
    CHECK(reader != 0);
    if (!reader)
        return;
    kiv_atom result;
    /* A failed parse does not end the test, so the atom is zeroed to keep atom_getobj from reading
       indeterminate memory. */
    memset(&result, 0, sizeof result);
    void *rc = K(object_method)(reader, K(gensym)("parse"), "{ \"a\" : [ 1, 2.5, \"x\" ], \"b\" : { \"c\" : 3 } }",
                                &result);
    CHECK(rc == 0);
    kiv_dictionary *d = (kiv_dictionary *)K(atom_getobj)(&result);
    CHECK(d != 0);
    if (d) {
        kiv_atom_long ac = 0;
        kiv_atom *av = 0;
        CHECK(K(dictionary_getatoms)(d, K(gensym)("a"), &ac, &av) == 0);
        CHECK(ac == 3);
        if (ac == 3) {
            CHECK(K(atom_getlong)(&av[0]) == 1);
            CHECK(K(atom_getfloat)(&av[1]) == 2.5);
            /* Symbols are compared by pointer: gensym has to give the same symbol for the same
               name. */
            CHECK(K(atom_getsym)(&av[2]) == K(gensym)("x"));
        }
        void *b = 0;
        kiv_atom_long c = 0;
        CHECK(K(dictionary_getdictionary)(d, K(gensym)("b"), &b) == 0);
        CHECK(b && K(dictionary_getlong)((kiv_dictionary *)b, K(gensym)("c"), &c) == 0 && c == 3);
        /* The inner dictionary b was reached through d and is not freed separately here. */
        K(object_free)(d);
    }
    K(object_free)(reader);
}

static void a_message_buffer_is_read_from_a_text_handle(void)
{
    static const char text[] = "foo 1 2; bar 3.5";
    kiv_handle h = K(sysmem_newhandle)(0);
    K(sysmem_ptrandhand)(text, h, (kiv_atom_long)strlen(text));
    kiv_binbuf *b = K(binbuf_new)();
    CHECK(K(binbuf_text)(b, (char **)h, (kiv_atom_long)strlen(text)) == 0);
    static const int types[] = {KIV_A_SYM, KIV_A_LONG, KIV_A_LONG, KIV_A_SEMI, KIV_A_SYM, KIV_A_FLOAT};
    /* These two are the read position, carried from one binbuf_getatom call to the next; both must
       start at 0. */
    kiv_atom_long ti = 0, vi = 0;
    kiv_atom a;
    int n = 0;
    while (K(binbuf_getatom)(b, &ti, &vi, &a) == 0) {
        /* Testing n first keeps a seventh atom from reading past the table. Too few atoms are
           caught by the count after the loop. */
        CHECK(n < 6 && a.type == types[n]);
        n++;
    }
    CHECK(n == 6);
    kiv_handle out = K(sysmem_newhandle)(0);
    kiv_atom_long size = 0;
    CHECK(K(binbuf_totext)(b, out, &size) == 0);
    /* The input has 16 characters; the space after the semicolon comes back as a carriage return
       and a line feed, which makes 17. The size is tested first so that memcmp does not read
       beyond a shorter result. */
    CHECK(size == 17 && !memcmp(out->data, "foo 1 2;\r\nbar 3.5", 17));
    K(sysmem_freehandle)(out);
    K(sysmem_freehandle)(h);
    K(freeobject)(b);
}

static void an_external_object_is_made_by_name_and_sent_messages(void)
{
    char text[512];
    char name[512];
    short folder = 0;
    CHECK(K(path_frompathname)(KIV_TEST_EXTERNAL, &folder, name) == 0);
    /* Has to come before object_new, which is given the class by name only and needs the
       external's folder on the search path. */
    CHECK(K(path_addpath)(folder, 0, 0) == 0);
    kiv_symbol *box = K(gensym)("box");
    kiv_symbol *cls = K(gensym)("kivtestext");
    /* The trailing nulls are cast because a bare 0 would travel through a variadic call as an int,
       not as a pointer. */
    void *x = K(object_new)(box, cls, cls, (void *)0, (void *)0);
    CHECK(x != 0);
    if (!x)
        return;
    K(object_method)(x, K(gensym)("bang"));
    K(object_method)(x, K(gensym)("bang"));
    CHECK((kiv_atom_long)K(object_method)(x, K(gensym)("getcount")) == 2);
    kiv_atom a;
    a.type = KIV_A_LONG;
    a.w.l = 41;
    CHECK(K(object_method_typed)(x, K(gensym)("int"), 1, &a, 0) == 0);
    CHECK((kiv_atom_long)K(object_method)(x, K(gensym)("getvalue")) == 41);

    /* the external's own call of error reaches the library, not the C library's */
    K(console_lines_clear)();
    K(object_method)(x, K(gensym)("complain"));
    CHECK(newest_line(1, text, sizeof text) && !strcmp(text, "kivtestext: complaint 2"));

    /* the containers forward messages through their variadic calls */
    kiv_linklist *l = K(linklist_new)();
    /* Without this flag freeing the list could free x too, which is still needed for the table and
       the last checks. The table entry below is stored with the like flag for the same reason. */
    K(linklist_flags)(l, KIV_LL_NOFREE);
    K(linklist_append)(l, x);
    K(linklist_methodall)(l, K(gensym)("bang"));
    /* Two direct bangs and one through the list make 3; the one through the table below makes 4. */
    CHECK((kiv_atom_long)K(linklist_methodindex)(l, 0, K(gensym)("getcount")) == 3);
    K(freeobject)(l);
    kiv_hashtab *t = K(hashtab_new)(0);
    K(hashtab_storeflags)(t, cls, x, KIV_HT_NOFREE);
    K(hashtab_methodall)(t, K(gensym)("bang"));
    CHECK((kiv_atom_long)K(object_method)(x, K(gensym)("getcount")) == 4);
    K(freeobject)(t);

    void *y = K(object_new_typed)(box, cls, 0, 0);
    CHECK(y != 0);
    if (y)
        K(object_free)(y);
    K(object_free)(x);
}

int main(void)
{
    /* RTLD_GLOBAL offers the library's symbols to whatever is loaded later, such as the external,
       whose own calls must resolve to them. */
    g_lib = dlopen(KIV_LIBRARY, RTLD_NOW | RTLD_GLOBAL);
    if (!g_lib) {
        fprintf(stderr, "dlopen_host: %s\n", dlerror());
        return 1;
    }
    every_declared_name_is_exported();
    if (g_failures)
        return 1; /* driving through missing names would crash */
    /* Set-up runs in this order, threads, symbols, kernel, and before the tests, which use gensym
       and object_new at once. */
    K(systhread_init)();
    K(symboltable_init)();
    CHECK(K(kernel_init)() == 0);
    errors_posted_inside_the_library_reach_the_console();
    a_dictionary_is_read_from_json_text();
    a_message_buffer_is_read_from_a_text_handle();
    an_external_object_is_made_by_name_and_sent_messages();
    if (g_failures)
        fprintf(stderr, "dlopen_host: %d failed\n", g_failures);
    /* Returns 1 and not the count, because an exit status keeps only its low eight bits and 256
       failures would read as success. */
    return g_failures ? 1 : 0;
}
