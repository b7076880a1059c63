// A 100 MB log download from a local FTP server (pyftpdlib on 127.0.0.1):
// the FTP client against Python's ftplib fetching the same file, both writing
// it to disk and flushing it there. Compare the two bytes_per_second figures.

#include "target/LocalServers.h"

#include "foundation/Files.h"
#include "foundation/Text.h"
#include "target/FtpClient.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>

namespace {

// Must stay a whole number of MiB, since the file is written in 1 MiB blocks: 104,857,600 >> 20
// gives 100 of them. The shift is done in int, so 2048 or more would overflow before widening.
constexpr std::int64_t fileSize = 100 << 20;

/// The served folder with "log.dat" of 100 MB and its server, made once.
struct Served {
    // The process id in the folder name keeps runs at the same time apart.
    Served()
        : root(std::filesystem::temp_directory_path() / ("quenta-ftp-bench-" + std::to_string(::getpid()))) {
        std::filesystem::create_directories(root / "remote");
        std::ofstream out(root / "remote" / "log.dat", std::ios::binary);
        std::string block(1 << 20, '\0');
        for (std::size_t i = 0; i < block.size(); ++i) {
            // Multiplies before shifting, then keeps the low byte: i = 1 gives 7919 >> 3 = 989,
            // stored as byte 221.
            block[i] = char(i * 7919 >> 3);
        }
        for (int i = 0; i < fileSize >> 20; ++i) {
            out.write(block.data(), std::streamsize(block.size()));
        }
        // Flushes the last buffered bytes to disk before the server can offer the file.
        out.close();
        server = std::make_unique<LocalFtpServer>((root / "remote").string());
    }
    ~Served() {
        // Stops the server before its folder goes; left to member destruction, it would outlive
        // the folder.
        server.reset();
        std::filesystem::remove_all(root);
    }
    std::string local() const { return (root / "local.dat").string(); }

    std::filesystem::path root;
    std::unique_ptr<LocalFtpServer> server;
};

// Built on the first call, which both benchmarks make before their timed loops, and destroyed at
// program exit.
Served& served() {
    static Served instance;
    return instance;
}

void BM_FtpClientDownload(benchmark::State& state) {
    Served& s = served();
    FtpClient client;
    client.setHost("127.0.0.1");
    client.setPort(s.server->port());
    for (auto _ : state) {
        if (!client.download("log.dat", s.local())) {
            state.SkipWithError("download failed");
            break;
        }
        std::filesystem::remove(s.local());
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}
// Wall time, because waiting on the socket uses hardly any processor time and would inflate the
// rate.
BENCHMARK(BM_FtpClientDownload)->Unit(benchmark::kMillisecond)->UseRealTime()->MinTime(3);

// Passed to the shell inside single quotes, so the script itself must contain none.
const char* const ftplibScript = R"(
import ftplib, os, sys, time
start = time.perf_counter()
ftp = ftplib.FTP()
ftp.connect("127.0.0.1", int(sys.argv[1]))
ftp.login()
ftp.voidcmd("TYPE I")
with open(sys.argv[2], "wb") as out:
    ftp.retrbinary("RETR log.dat", out.write)
    out.flush()
    os.fsync(out.fileno())
ftp.quit()
print(time.perf_counter() - start)
)";

/// The time Python measures for itself, without its own start-up.
void BM_PythonFtplibDownload(benchmark::State& state) {
    Served& s = served();
    const std::string command = "/usr/bin/python3 -c '" + std::string(ftplibScript) + "' " +
                                std::to_string(s.server->port()) + " " + s.local();
    for (auto _ : state) {
        std::FILE* pipe = ::popen(command.c_str(), "r");
        double seconds = 0;
        if (!pipe || std::fscanf(pipe, "%lf", &seconds) != 1) {
            state.SkipWithError("ftplib failed");
        }
        // Waits for Python to exit, so the file is complete and closed before its removal below.
        if (pipe) {
            ::pclose(pipe);
        }
        state.SetIterationTime(seconds);
        std::filesystem::remove(s.local());
    }
    state.SetBytesProcessed(state.iterations() * fileSize);
}
BENCHMARK(BM_PythonFtplibDownload)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(3);

} // namespace
