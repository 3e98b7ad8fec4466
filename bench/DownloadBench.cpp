// A whole download of a 400-test dump through a pseudo-terminal, from "Get Results" to stored
// Results rows (the simulated test set answering without pacing), against the same bytes fed
// straight into the intake: what the serial path adds, the quiet line before the command
// (SessionController::QuietLineMs) included.

#include "DumpBuilder.h"
#include "control/SessionController.h"
#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "link/ReplyText.h"
#include "parsing/ResultIntake.h"
#include "store/Store.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>

namespace {

// Both benchmarks pass this count and seed to their dump source (the simulator's options and
// DumpBuilder::realistic), so they work on dumps of the same size.
constexpr int kTests = 400;
constexpr int kSeed = 11;

// Members are built in declaration order: dm reads session.fmt and intake takes session, dm and
// ui, so those three must stay declared above the members that use them.
struct Rig {
    QTemporaryDir dir;
    lx::Session session;
    lx::store::Store dm{session.fmt};
    lx::RecordingUserInterface ui;
    lx::ResultIntake intake{session, dm, ui};
    Rig() { dm.startDatabase(dir.path(), ui); }
    // Run before each pass so that no pass inherits reply lines or table contents from the one
    // before it.
    void refill()
    {
        session.replyLines.clear();
        lx::store::Store::refill(dm.results);
        lx::store::Store::refill(dm.dataLines);
    }
};

void BM_DownloadThroughPty(benchmark::State& state)
{
    QProcess sim;
    sim.start(QStringLiteral(LX_SIM_EXE), {QStringLiteral("--tests"), QString::number(kTests), QStringLiteral("--seed"),
                                          QString::number(kSeed)});
    // Both waits are capped at 5 s, and the simulator must print a line before the run goes on;
    // otherwise the benchmark is skipped rather than left hanging.
    if (!sim.waitForStarted(5000) || !sim.waitForReadyRead(5000)) {
        state.SkipWithError("the simulated test set did not start");
        return;
    }
    // The simulator's first output line is the device to open; trimming drops its line ending.
    const QString device = QString::fromLocal8Bit(sim.readLine()).trimmed();
    QTemporaryDir dir;
    lx::RecordingUserInterface ui;
    lx::SystemClock clock;
    lx::control::SessionController ctl(ui, clock);
    ctl.setWorkingFolder(dir.path());
    ctl.startStore(dir.path());
    // One loop quit by either signal, so each exec() returns once the controller's current
    // exchange ends, whether it succeeds or fails.
    QEventLoop loop;
    QObject::connect(&ctl, &lx::control::SessionController::finished, &loop, &QEventLoop::quit);
    QObject::connect(&ctl, &lx::control::SessionController::failed, &loop, &QEventLoop::quit);
    if (!ctl.openPort(device)) {
        state.SkipWithError("cannot open the simulated test set");
        return;
    }
    loop.exec();  // the identification
    // Each pass starts "Get Results" only after the previous exchange has ended, because it blocks
    // in the loop until finished or failed arrives.
    for (auto _ : state) {
        ctl.getResults();
        loop.exec();
    }
    // The table is closed and reopened before counting, so the count comes from a fresh open after
    // the last download.
    ctl.resultsTable().close();
    ctl.resultsTable().open();
    state.counters["tests"] = ctl.resultsTable().recordCount();
    // The controller is shut down before the simulator is terminated; the final wait is capped at
    // 5 s.
    ctl.closeDown();
    sim.terminate();
    sim.waitForFinished(5000);
}
// Real time, because most of each pass is spent waiting on another process and the event loop
// rather than on this thread's CPU.
BENCHMARK(BM_DownloadThroughPty)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_SameBytesIntoIntake(benchmark::State& state)
{
    // Built once, outside the timed loop, so making the dump is not measured.
    const QByteArray dump = lx::sample::DumpBuilder::realistic(kTests, kSeed).dump();
    Rig rig;
    for (auto _ : state) {
        rig.refill();
        rig.intake.handleResultsReply(lx::prepareReply(dump));
    }
    state.counters["bytes"] = double(dump.size());
}
BENCHMARK(BM_SameBytesIntoIntake)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv)
{
    // QEventLoop and QProcess need the application object, so it is made first and lives until
    // every benchmark has run.
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
