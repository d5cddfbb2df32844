// Memory of the update install: three signed components of one size are verified and installed, and
// the process's resident set and address space are read after each stage. What the counters show:
//   verify_resident_mb / verify_address_mb  what verifying all three holds (they all must pass before any
//                                           is installed), and whether a read reserves more than the file
//   install_resident_mb                     what is left once all three are installed
// Sizes in MB of payload per component.

#include "Updater/Components.h"
#include "Updater/UpdateInstaller.h"
#include "tests/updater/UpdateSite.h"

#include <QCoreApplication>

#include <benchmark/benchmark.h>

#include <cstdio>

namespace {

using namespace kvo::updater;

// Address space and resident set of this process, in MB.
struct Memory {
    double address = 0;
    double resident = 0;
};

Memory Now() {
    long pages = 0;
    long resident = 0;
    if (FILE* statm = std::fopen("/proc/self/statm", "r")) {
        if (std::fscanf(statm, "%ld %ld", &pages, &resident) != 2)
            pages = resident = 0;
        std::fclose(statm);
    }
    return {pages * 4096.0 / 1e6, resident * 4096.0 / 1e6};
}

void VerifyAndInstall(benchmark::State& state) {
    const qsizetype size = qsizetype(state.range(0)) * 1000 * 1000;
    kvo::test::TempInstall install;
    kvo::test::TestPublisher publisher;
    if (!publisher.IsValid()) {
        state.SkipWithError("no test publisher (minisign)");
        return;
    }
    QList<QByteArray> releases;
    for (const Component& c : AllComponents())
        releases << publisher.Sign(QByteArray(size, 'x'), c.installedFile);
    Memory before, verified, installed;
    for (auto _ : state) {
        state.PauseTiming();
        for (int i = 0; i < AllComponents().size(); ++i) {
            install.WriteFile(AllComponents()[i].installedFile, "old");
            install.WriteFile(QStringLiteral("UpdateFiles/") + AllComponents()[i].stagedFile, releases[i]);
        }
        before = Now();
        state.ResumeTiming();
        UpdateInstaller installer(install.Folder(), publisher.PublicKey());
        if (!installer.VerifyDownloads(7)) {
            state.SkipWithError("verification failed");
            return;
        }
        verified = Now();
        // As the install page does: every staged copy first, then the programs replaced in turn.
        if (!installer.StageAll(7) || !installer.Replace(AllComponents()[0]) ||
            !installer.Replace(AllComponents()[1])) {
            state.SkipWithError("install failed");
            return;
        }
        installed = Now();
    }
    state.counters["verify_resident_mb"] = verified.resident - before.resident;
    state.counters["verify_address_mb"] = verified.address - before.address;
    state.counters["install_resident_mb"] = installed.resident - before.resident;
}
BENCHMARK(VerifyAndInstall)->Arg(1)->Arg(13)->Arg(60)->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
}
