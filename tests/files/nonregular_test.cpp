// Every reader that opens a file by name takes regular files only: given a
// FIFO or a folder it fails at once, and a FIFO with no writer never blocks it.
#include "files_test_util.h"

#include <kiv/kiv_binbuf.h>
#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_dictobj.h>
#include <kiv/kiv_fileformat.h>
#include <kiv/kiv_jgraphics.h>
#include <kiv/kiv_jsvg.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_patcher.h>
#include <kiv/kiv_symbol.h>
#include <kiv/kiv_sysfile.h>
#include <kiv/kiv_sysmem.h>

#include "audio/audio_classes.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <thread>

namespace {

// One way of reading a file by name. The function gives back whatever the reader opened or made,
// even when the read should have failed, so a wrong success leaks nothing into the next case.
struct Reader {
    const char *what;
    // true when the read of name in path failed
    std::function<bool(const std::string &full, const char *name, short path)> fails;
};

// The checks are as strict as each reader allows: where there is an error code and an output, the
// code must be set and the output must still be null. An error that comes with an open handle
// therefore does not count as refused.
std::vector<Reader> readers()
{
    return {
        {"sysfile_openpath", [](const std::string &full, const char *, short) {
             kiv_filehandle f = nullptr;
             const kiv_err e = sysfile_openpath(full.c_str(), KIV_READ_PERM, &f);
             if (f)
                 sysfile_close(f);
             return e != KIV_ERR_NONE && !f;
         }},
        {"path_opensysfile", [](const std::string &, const char *name, short path) {
             kiv_filehandle f = nullptr;
             const kiv_err e = path_opensysfile(name, path, &f, KIV_READ_PERM);
             if (f)
                 sysfile_close(f);
             return e != KIV_ERR_NONE && !f;
         }},
        {"dictionary_read", [](const std::string &, const char *name, short path) {
             kiv_dictionary *d = nullptr;
             const kiv_err e = dictionary_read(name, path, &d);
             if (d)
                 object_free(d);
             return e != KIV_ERR_NONE && !d;
         }},
        {"readtohandle", [](const std::string &, const char *name, short path) {
             kiv_handle h = nullptr;
             kiv_atom_long size = 0;
             const kiv_err e = readtohandle(name, path, &h, &size);
             if (h)
                 sysmem_freehandle(h);
             return e != KIV_ERR_NONE;
         }},
        {"binbuf_read", [](const std::string &, const char *name, short path) {
             // This buffer exists before the read, so it is freed whatever the result, and only
             // the error code can tell whether the read failed.
             kiv_binbuf *b = binbuf_new();
             const kiv_err e = binbuf_read(b, name, path, 0);
             freeobject(reinterpret_cast<kiv_object *>(b));
             return e != KIV_ERR_NONE;
         }},
        {"dictionary_yaml_read", [](const std::string &, const char *name, short path) {
             kiv_dictionary *d = nullptr;
             const kiv_err e = dictionary_yaml_read(name, path, &d);
             if (d)
                 object_free(d);
             return e != KIV_ERR_NONE && !d;
         }},
        {"fileformat_sniffname", [](const std::string &, const char *name, short path) {
             if (std::strchr(name, '.'))
                 return true; // typed by its suffix, never opened
             kiv_uint32 type = 0;
             return fileformat_sniffname(name, path, &type) != KIV_ERR_NONE;
         }},
        {"jgraphics_image_surface_create_from_file", [](const std::string &, const char *name, short path) {
             kiv_jsurface *s = jgraphics_image_surface_create_from_file(name, path);
             if (s)
                 jgraphics_surface_destroy(s);
             return !s;
         }},
        {"jsvg_create_from_file", [](const std::string &, const char *name, short path) {
             kiv_jsvg *s = jsvg_create_from_file(name, path);
             if (s)
                 jsvg_destroy(s);
             return !s;
         }},
        {"jmidifile read", [](const std::string &, const char *name, short path) {
             void *x = object_new(nullptr, gensym("jmidifile"));
             // Without the object nothing was read, so this reports "not refused", and the test
             // fails instead of passing on a class that is not there.
             if (!x)
                 return false;
             // The path id travels in a pointer-sized argument and the result comes back as a
             // pointer, so both go through intptr_t.
             const auto r = intptr_t(object_method(x, gensym("read"), const_cast<char *>(name),
                                                   reinterpret_cast<void *>(intptr_t(path))));
             freeobject(static_cast<kiv_object *>(x));
             return r != 0;
         }},
    };
}

class NonRegular : public ::testing::Test {
protected:
    void SetUp() override
    {
        kivtest::ensure_kernel();
        // The class has to be registered before the "jmidifile read" entry can make its object by
        // name.
        jmidifile_initclass();
        // A failed assertion in SetUp keeps the test body from running, so no test works with an
        // empty folder name or with path id 0.
        ASSERT_FALSE(t.dir().empty());
        path = t.id();
        ASSERT_NE(path, 0);
    }
    filestest::TempDir t;
    short path = 0;
};

TEST_F(NonRegular, AFifoOrAFolderIsRefusedAtOnce)
{
    // The same kinds of entry come with and without a suffix, because a reader may decide by the
    // name alone before it touches the file: fileformat_sniffname is only called for "pipe" and
    // "folder".
    struct Entry {
        const char *name;
        bool fifo;
    } entries[] = {{"pipe", true}, {"pipe.json", true}, {"pipe.png", true}, {"folder", false}, {"folder.json", false}};
    for (const Entry &e : entries) {
        const std::string full = t.dir() + "/" + e.name;
        if (e.fifo)
            ASSERT_EQ(mkfifo(full.c_str(), 0600), 0);
        else
            ASSERT_EQ(mkdir(full.c_str(), 0700), 0);
        for (const Reader &r : readers()) {
            SCOPED_TRACE(std::string(r.what) + " on " + e.name);
            // a reader stuck in its open is freed by a writer after a while
            std::atomic<bool> done{false}, freed{false};
            // Opening a FIFO for reading waits until some writer opens it, so a reader without a
            // check would hang the whole test run. This thread polls every 5 ms and steps in after
            // 5 seconds, which turns a hang into a failed expectation.
            std::thread watchdog([&] {
                const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(5);
                while (!done && std::chrono::steady_clock::now() < limit)
                    std::this_thread::sleep_for(std::chrono::milliseconds(5));
                // Only a FIFO can hold up an open in this way, so for a folder the thread simply
                // ends at the limit.
                if (!done && e.fifo) {
                    freed = true;
                    // On Linux a FIFO opened for reading and writing does not wait for another
                    // side and counts as a writer, so the reader's open returns.
                    const int fd = open(full.c_str(), O_RDWR | O_NONBLOCK);
                    while (!done)
                        std::this_thread::sleep_for(std::chrono::milliseconds(5));
                    close(fd);
                }
            });
            const bool failed = r.fails(full, e.name, path);
            // Must be set before the join: the thread leaves its loops on this flag, and without
            // it the join would wait for the limit or, once a FIFO was freed, for ever.
            done = true;
            watchdog.join();
            // Read after the join, so the thread can no longer change it.
            EXPECT_FALSE(freed) << "blocked in its open";
            EXPECT_TRUE(failed);
        }
    }
}

// Guards against a check that is too strict, as a reader that refuses everything would pass the
// test above.
TEST_F(NonRegular, ARegularFileStillReadsThroughTheSameReaders)
{
    t.write("doc.json", "{ \"a\" : 1 }");
    kiv_dictionary *d = nullptr;
    ASSERT_EQ(dictionary_read("doc.json", path, &d), KIV_ERR_NONE);
    EXPECT_EQ(dictionary_getentrycount(d), 1);
    object_free(d);
    // a link to it reads as the file
    ASSERT_EQ(symlink((t.dir() + "/doc.json").c_str(), (t.dir() + "/link.json").c_str()), 0);
    // The link itself is not a regular file but its target is, so the check has to follow links.
    // The pointer is reset because the first dictionary has been freed.
    d = nullptr;
    ASSERT_EQ(dictionary_read("link.json", path, &d), KIV_ERR_NONE);
    EXPECT_EQ(dictionary_getentrycount(d), 1);
    object_free(d);
}

} // namespace
