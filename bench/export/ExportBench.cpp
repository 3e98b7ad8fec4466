// The export step alone: a store that already holds the tests of a results log and the
// settings of a threshold dump, written into a fresh copy of the template and saved
// (openTemplate, fillWorkbook, saveAs), as "Export Data" does after the save dialog.
//
// Inputs: the files named by LX_BENCH_LOG and LX_BENCH_THRESHOLDS (what export_bench.sh
// gives the xlwt peer too); without them 1000 realistic tests and 50 thresholds made here.
//
//     export_bench [benchmark options]   Google Benchmark
//     export_bench --once                one export, for valgrind --tool=callgrind
//                                        --toggle-collect='*RunExportOnce*'
//     export_bench --memory              one export; prints the heap in use before it and the
//                                        most it added while it ran
//
// The heap is counted by wrapping the C library's allocator in this program (malloc and its
// kin, which Qt's containers and operator new end in), with --memory only.

#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "export/Exporter.h"
#include "link/ReplyText.h"
#include "link/ThresholdIntake.h"
#include "parsing/ResultIntake.h"
#include "store/Store.h"
#include "DumpBuilder.h"

#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <malloc.h>

extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* __libc_memalign(size_t alignment, size_t size);
void __libc_free(void* p);
}

namespace {

std::atomic<long long> g_heapInUse{0};
std::atomic<long long> g_heapPeak{0};
bool g_counting = false;  // only for --memory: counting costs time

void Count(void* p, int sign)
{
    if (!p || !g_counting)
        return;
    const long long now = g_heapInUse += sign * (long long)malloc_usable_size(p);
    long long peak = g_heapPeak.load();
    while (now > peak && !g_heapPeak.compare_exchange_weak(peak, now)) {
    }
}

}  // namespace

extern "C" {
void* malloc(size_t size)
{
    void* p = __libc_malloc(size);
    Count(p, +1);
    return p;
}
void* calloc(size_t count, size_t size)
{
    void* p = __libc_calloc(count, size);
    Count(p, +1);
    return p;
}
void* realloc(void* old, size_t size)
{
    Count(old, -1);
    void* p = __libc_realloc(old, size);
    Count(p ? p : (size ? old : nullptr), +1);
    return p;
}
void free(void* p)
{
    Count(p, -1);
    __libc_free(p);
}
void* memalign(size_t alignment, size_t size)
{
    void* p = __libc_memalign(alignment, size);
    Count(p, +1);
    return p;
}
void* aligned_alloc(size_t alignment, size_t size) { return memalign(alignment, size); }
int posix_memalign(void** out, size_t alignment, size_t size)
{
    void* p = memalign(alignment, size);
    if (!p)
        return ENOMEM;
    *out = p;
    return 0;
}
}

namespace {

QByteArray readOr(const char* variable, const QByteArray& fallback)
{
    const QByteArray path = qgetenv(variable);
    if (path.isEmpty())
        return fallback;
    QFile f(QString::fromLocal8Bit(path));
    if (!f.open(QIODevice::ReadOnly)) {
        std::fprintf(stderr, "cannot read %s\n", path.constData());
        std::exit(1);
    }
    return f.readAll();
}

// 50 settings in the threshold dump's form.
QByteArray thresholds50()
{
    QByteArray dump = "DUMP\r\nLintrex Threshold Settings\r\nVERSION 2.61\r\n";
    for (int i = 1; i <= 50; ++i)
        dump += QStringLiteral("SETF %1=%1.5(Thresh. Setting %1, Max;0 - %2)\r\n").arg(i).arg(100 + i).toLatin1();
    return dump + "END OF DUMP\r\n$";
}

// A store filled as `lintrex convert` fills it.
struct FilledStore {
    FilledStore()
    {
        dm.startDatabase(dir.path(), ui);
        const QString log = dir.filePath(QStringLiteral("log.csv"));
        QFile f(log);
        if (!f.open(QIODevice::WriteOnly)
            || f.write(readOr("LX_BENCH_LOG", lx::sample::DumpBuilder::realistic(1000, 7).log())) < 0) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(log));
            std::exit(1);
        }
        f.close();
        lx::ResultIntake(session, dm, ui).openLogFile(log);
        const QByteArray thresholds = readOr("LX_BENCH_THRESHOLDS", thresholds50());
        lx::ThresholdIntake(session, dm, ui)
            .parseThresholds(lx::prepareReply(thresholds).join(QStringLiteral("\r\n")) + QStringLiteral("\r\n"));
        output = dir.filePath(QStringLiteral("out.xls"));
    }
    ~FilledStore() { dm.closeDatabase(false); }

    QTemporaryDir dir;
    lx::Session session;
    lx::store::Store dm{session.fmt};
    lx::RecordingUserInterface ui;
    QString output;
};

// Kept out of line so that callgrind can count its instructions alone.
[[gnu::noinline]] lx::exporting::ExportCounts RunExportOnce(FilledStore& s)
{
    lx::exporting::Exporter ex(QLocale::system(), s.session.fmt);
    ex.openTemplate();
    const lx::exporting::ExportCounts counts = lx::exporting::fillWorkbook(ex, s.dm);
    ex.saveAs(s.output);
    return counts;
}

void BM_ExportStep(benchmark::State& state)
{
    FilledStore s;
    lx::exporting::ExportCounts counts;
    for (auto _ : state)
        counts = RunExportOnce(s);
    state.counters["tests"] = counts.records;
    state.counters["thresholds"] = counts.thresholds;
    state.counters["bytes"] = double(QFile(s.output).size());
}
BENCHMARK(BM_ExportStep)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv)
{
    if (argc == 2 && (std::strcmp(argv[1], "--once") == 0 || std::strcmp(argv[1], "--memory") == 0)) {
        g_counting = std::strcmp(argv[1], "--memory") == 0;
        FilledStore s;
        const long long before = g_heapInUse.load();
        g_heapPeak = before;
        const lx::exporting::ExportCounts counts = RunExportOnce(s);
        const long long peak = g_heapPeak.load();
        std::printf("%d tests, %d thresholds, %lld bytes\n", counts.records, counts.thresholds,
                    static_cast<long long>(QFile(s.output).size()));
        if (g_counting)
            std::printf("heap in use before the export %.2f MiB; the export added at most %.2f MiB\n",
                        double(before) / 1048576.0, double(peak - before) / 1048576.0);
        return 0;
    }
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
