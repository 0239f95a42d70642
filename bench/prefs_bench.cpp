// The preferences file: writing it (about 100 entries) and reading it at
// start-up, each against RapidJSON doing the same text work with a plain
// file write (temporary file and rename) or read.
#include <benchmark/benchmark.h>

#include <kiv/kiv_dictionary.h>
#include <kiv/kiv_object.h>
#include <kiv/kiv_post.h>
#include <kiv/kiv_symbol.h>

#include "app/app_receiver.h"
#include "app/prefs/prefs_internal.h"
#include "kiv_test_env.h"
#include "peer_ratio.h"

#include <rapidjson/document.h>
#include <rapidjson/prettywriter.h>
#include <rapidjson/stringbuffer.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// A settings folder of the benchmark's own with about 100 saved preferences.
struct Setup {
    // The process id in its name keeps benchmark processes running side by side out of each
    // other's folders; the destructor removes the whole tree.
    fs::path root;
    fs::path file;
    Setup()
    {
        kivtest::ensure_kernel();
        post_setecho(0);
        root = fs::temp_directory_path() / ("kivprefsbench-" + std::to_string(::getpid()));
        fs::remove_all(root);
        // This has to come before preferences_write, so that the settings are written under root,
        // where the file path set below expects them.
        setenv("XDG_CONFIG_HOME", root.c_str(), 1);
        // Defines kivbench_pref0 to kivbench_pref44; the "entries" counter later reports how many
        // the written file really holds.
        for (int i = 0; i < 45; i++)
            preferences_define(("kivbench_pref" + std::to_string(i)).c_str(), "long", "Bench", nullptr, "Bench", 0,
                               nullptr, nullptr, 0);
        preferences_write();
        file = root / "Kiv" / "kivpreferences.kivpref";
    }
    ~Setup() { fs::remove_all(root); }
    std::string text() const
    {
        // A file that does not open gives an empty string, not an error.
        std::ifstream in(file, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
};

Setup &setup()
{
    // Built on the first call and shared by both benchmarks, so either can run alone and find the
    // file already written. It is destroyed at process exit.
    static Setup s;
    return s;
}

void write_plain(const fs::path &file, const char *bytes, size_t n)
{
    // The peer writes beside the real file and renames to a third name, ".peerdone", so the
    // preferences file that the other side writes and reads is never replaced by RapidJSON's
    // output.
    fs::path temp = file.string() + ".peer";
    FILE *f = std::fopen(temp.c_str(), "wb");
    if (!f)
        return;
    std::fwrite(bytes, 1, n, f);
    std::fflush(f);
    std::fclose(f);
    std::rename(temp.c_str(), (file.string() + ".peerdone").c_str());
}

void BM_PreferencesWrite(benchmark::State &state)
{
    Setup &s = setup();
    for (auto _ : state)
        benchmark::DoNotOptimize(preferences_write());
    // The text is taken after the loop has written the file and is parsed once here, so the peer's
    // timed part is only formatting and writing the same content.
    const std::string text = s.text();
    rapidjson::Document doc;
    doc.Parse(text.data(), text.size());
    auto t = kivbench::alternate([] { preferences_write(); },
                                 [&] {
                                     rapidjson::StringBuffer sb;
                                     rapidjson::PrettyWriter<rapidjson::StringBuffer> w(sb);
                                     doc.Accept(w);
                                     write_plain(s.file, sb.GetString(), sb.GetSize());
                                 },
                                 20);
    // RapidJSON's operator[] asserts on a missing member, so the file must parse to an object with
    // "preferences" in it.
    state.counters["entries"] = double(doc["preferences"].MemberCount());
    // Peer over ours, so a larger number is better for ours: 200 us against 100 us gives 2.
    state.counters["x_rapidjson_file"] = t.peer / t.ours;
}
BENCHMARK(BM_PreferencesWrite)->Unit(benchmark::kMicrosecond);

void BM_PreferencesRead(benchmark::State &state)
{
    Setup &s = setup();
    short path = 0;
    preferences_folder("", 1, &path);
    auto read_ours = [&] {
        // Each read starts from a null dictionary and frees what it got, so the time includes the
        // release, as the peer's includes destroying its document.
        kiv_dictionary *d = nullptr;
        preferences_readattrsfile(app_receiver_get(), "kivpreferences.kivpref", gensym("preferences"), path, &d,
                                  nullptr);
        if (d)
            object_free(d);
    };
    for (auto _ : state)
        read_ours();
    auto t = kivbench::alternate(read_ours,
                                 [&] {
                                     std::ifstream in(s.file, std::ios::binary);
                                     std::stringstream ss;
                                     ss << in.rdbuf();
                                     std::string text = ss.str();
                                     rapidjson::Document doc;
                                     doc.Parse(text.data(), text.size());
                                     benchmark::DoNotOptimize(doc.HasParseError());
                                 },
                                 20);
    state.counters["x_rapidjson_file"] = t.peer / t.ours;
}
BENCHMARK(BM_PreferencesRead)->Unit(benchmark::kMicrosecond);

} // namespace
