// The next open after a rename cut short over many folders: a project whose
// members lie one in each of N folders, a rename of all of them that left its
// N journals (one per folder) with no file replaced yet, and the recovery
// that the open runs over the members' folders, which finishes the rename.
// Reported: the time of the recovery and the most heap it held at once.
// Run it with TMPDIR on a memory file system to time the program rather
// than the disk's flushes (each file and folder is synced).

#include "BenchmarkMain.h"
#include "shell/RenameJournal.h"

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <new>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

/// The heap in use and the most of it at once since the last reset.
std::atomic<std::size_t> heapInUse{0};
std::atomic<std::size_t> heapPeak{0};

void counted(std::size_t size) {
    const std::size_t now = heapInUse.fetch_add(size) + size;
    std::size_t peak = heapPeak.load();
    while (now > peak && !heapPeak.compare_exchange_weak(peak, now)) {
    }
}

} // namespace

// Each block carries its size ahead of it, so that a free knows what to take off.
void* operator new(std::size_t size) {
    auto* block = static_cast<std::size_t*>(std::malloc(size + alignof(std::max_align_t)));
    if (block == nullptr) {
        throw std::bad_alloc();
    }
    *block = size;
    counted(size);
    return reinterpret_cast<char*>(block) + alignof(std::max_align_t);
}
void operator delete(void* pointer) noexcept {
    if (pointer != nullptr) {
        auto* block = reinterpret_cast<std::size_t*>(static_cast<char*>(pointer) - alignof(std::max_align_t));
        heapInUse.fetch_sub(*block);
        std::free(block);
    }
}
void operator delete(void* pointer, std::size_t) noexcept {
    operator delete(pointer);
}

namespace {

/// N folders with one member each, and the journals of a rename of them all.
struct CutShortRename {
    explicit CutShortRename(int folders)
        : root(std::filesystem::temp_directory_path() /
               ("quenta-rename-recovery-" + std::to_string(::getpid()))) {
        std::filesystem::remove_all(root);
        const std::string before = "node N(x : int) returns (y : int); let y = Alpha(x); tel\n";
        const std::string after = "node N(x : int) returns (y : int); let y = Beta(x); tel\n";
        oldText = before;
        newText = after;
        for (int i = 0; i < folders; ++i) {
            const std::filesystem::path folder = root / ("lib" + std::to_string(i));
            std::filesystem::create_directories(folder);
            members.push_back((folder / "m.lus").string());
            std::ofstream(members.back(), std::ios::binary) << before;
        }
    }
    ~CutShortRename() {
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
    }
    /// The rename's journals, left as a kill before the first file leaves them.
    void cut() {
        std::vector<RenameJournal::File> files;
        for (const std::string& member : members) {
            files.push_back({member, &oldText, &newText});
        }
        RenameJournal journal;
        std::string error;
        if (!journal.write(files, error)) {
            std::abort();
        }
        for (const std::string& member : members) {
            std::ofstream(member, std::ios::binary) << oldText;
        }
    }
    /// The same, as journals were written before only the first listed them
    /// all: each lists every journal of the rename.
    void cutInFirstFormat() {
        std::vector<std::string> journals;
        for (const std::string& member : members) {
            journals.push_back(std::filesystem::path(member).parent_path().string() + "/.quenta-rename.Old000");
        }
        for (const std::string& journal : journals) {
            std::ofstream(journal, std::ios::binary)
                << RenameJournal::text("0123456789abcdef", journals, {{"m.lus", oldText, newText}}, 1);
        }
        for (const std::string& member : members) {
            std::ofstream(member, std::ios::binary) << oldText;
        }
    }
    std::filesystem::path root;
    std::string oldText;
    std::string newText;
    std::vector<std::string> members;
};

enum class Format { Current, First };

void recoverCutShortRename(benchmark::State& state, Format format) {
    CutShortRename rename(int(state.range(0)));
    std::size_t peak = 0;
    for (auto _ : state) {
        state.PauseTiming();
        format == Format::Current ? rename.cut() : rename.cutInFirstFormat();
        heapPeak = heapInUse.load();
        const std::size_t base = heapInUse.load();
        state.ResumeTiming();
        recoverRenames(rename.members);
        state.PauseTiming();
        peak = std::max(peak, heapPeak.load() - base);
        std::ifstream first(rename.members.front(), std::ios::binary);
        std::string text((std::istreambuf_iterator<char>(first)), std::istreambuf_iterator<char>());
        if (text != rename.newText) {
            state.SkipWithError("the rename was not finished");
        }
        state.ResumeTiming();
    }
    state.counters["journals"] = double(state.range(0));
    state.counters["peak_heap_MB"] = double(peak) / (1 << 20);
}

void BM_RecoverCutShortRename(benchmark::State& state) {
    recoverCutShortRename(state, Format::Current);
}
BENCHMARK(BM_RecoverCutShortRename)->Arg(1024)->Arg(4096)->Iterations(3)->Unit(benchmark::kMillisecond);

// Every journal is read whole, so the time grows with N times N bytes; the
// memory held does not.
void BM_RecoverFirstFormatJournals(benchmark::State& state) {
    recoverCutShortRename(state, Format::First);
}
BENCHMARK(BM_RecoverFirstFormatJournals)->Arg(1024)->Arg(4096)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    return runBenchmarks(argc, argv);
}
