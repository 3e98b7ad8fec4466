/*
 * Shared support for the fuzz targets: process setup, a test that sorts LxError from other
 * exceptions, a failure report that aborts, an optional trace of what an input left behind, and
 * two process-wide singletons. TempFolder makes one temporary folder per process, in shared memory
 * where it can, and writes input files into it. FuzzStore starts a store in that folder on first
 * use and, through reset(), puts its session and four tables back to a starting state between
 * inputs. FuzzStore's constructor calls TempFolder::instance(), so the folder always exists before
 * the database is started in it.
 */
#include "support/FuzzSupport.h"

#include "core/Errors.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <cstdio>
#include <cstdlib>

namespace lx::fuzz {

// Overwrites whatever the environment set, so every run uses the same platform and locale; it has
// to run before Qt reads these variables.
void initProcess()
{
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    setenv("LANG", "C.UTF-8", 1);
    setenv("LC_ALL", "C.UTF-8", 1);
}

// Only LxError and the classes derived from it count as expected; any other std::exception is a
// finding.
bool isExpectedFailure(const std::exception& e)
{
    return dynamic_cast<const LxError*>(&e) != nullptr;
}

// Aborting lets the fuzzer record the input as a crash. The ": " is printed only when there is
// detail, so fail("x", "") prints "==fuzz== x".
void fail(const char* what, const QString& detail)
{
    std::fprintf(stderr, "==fuzz== %s%s%s\n", what, detail.isEmpty() ? "" : ": ", detail.toUtf8().constData());
    std::fflush(stderr);
    std::abort();
}

void trace(const RecordingUserInterface& ui, store::Store& dm)
{
    // The variable is read once per process; setting it later has no effect.
    static const bool on = qEnvironmentVariableIsSet("LX_FUZZ_TRACE");
    if (!on)
        return;
    QString out;
    for (const auto& m : ui.messages)
        out += QStringLiteral("message %1: %2\n").arg(int(m.kind)).arg(m.text);
    for (const QString& r : ui.reports)
        out += QStringLiteral("parse failure: %1\n").arg(r);
    for (auto it = ui.statusPanels.begin(); it != ui.statusPanels.end(); ++it)
        out += QStringLiteral("status panel %1: %2\n").arg(it.key()).arg(it.value());
    out += QStringLiteral("details: %1 lines; page %2; busy %3\n").arg(ui.details.size()).arg(ui.page).arg(ui.busy);
    // Rows are counted with a query on each table's name rather than taken from the Table object.
    for (store::Table* t : {&dm.results, &dm.dataLines, &dm.thresholds, &dm.waveforms}) {
        store::Query q(dm.database);
        q.setSql(QStringLiteral("SELECT COUNT(*) FROM \"%1\"").arg(t->tableName()));
        q.open();
        out += QStringLiteral("%1: %2 rows\n").arg(t->tableName()).arg(q.asInteger(0));
    }
    std::fputs(out.toUtf8().constData(), stderr);
}

TempFolder& TempFolder::instance()
{
    static TempFolder folder;
    return folder;
}

namespace {

// The files an input makes are written and synced many times over (the settings file is saved
// once a key); in memory, where the system has a shared-memory file system, that costs little.
QString tempTemplate()
{
    // /dev/shm by default, overridable with LX_FUZZ_TMPDIR; if the folder is missing or not
    // writable, the system temporary folder is used.
    const QString dir = qEnvironmentVariable("LX_FUZZ_TMPDIR", QStringLiteral("/dev/shm"));
    if (QFileInfo(dir).isDir() && QFileInfo(dir).isWritable())
        return QDir(dir).filePath(QStringLiteral("lx-fuzz-XXXXXX"));
    return QDir::temp().filePath(QStringLiteral("lx-fuzz-XXXXXX"));
}

}  // namespace

TempFolder::TempFolder() : m_dir(tempTemplate())
{
    // Nothing can run without the folder, so a failure here aborts.
    if (!m_dir.isValid())
        fail("cannot create a temporary folder", m_dir.errorString());
}

QString TempFolder::write(const QString& name, const QByteArray& bytes) const
{
    const QString path = filePath(name);
    QFile f(path);
    // A short write fails as well, and Truncate keeps a longer earlier input from leaving a tail
    // behind.
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate) || f.write(bytes) != bytes.size())
        fail("cannot write the input file", path);
    return path;
}

FuzzStore& FuzzStore::instance()
{
    static FuzzStore store;
    return store;
}

FuzzStore::FuzzStore() : dm(session.fmt)
{
    const QString folder = TempFolder::instance().path();
    dm.startDatabase(folder, m_startUi);
    // Any message recorded during start-up counts as a failure, and the first one's text is
    // reported.
    if (!m_startUi.messages.isEmpty())
        fail("the store did not start", m_startUi.messages.constFirst().text);
    reset();
}

FuzzStore::~FuzzStore() { dm.closeDatabase(false); }

void FuzzStore::reset()
{
    // The whole session is replaced, so no field set by the previous input carries over; fmt then
    // comes from the process locale, which initProcess fixes.
    session = Session{};
    session.fmt = FormatSettings::fromSystemLocale();
    const QString folder = TempFolder::instance().path();
    session.workFolder = folder;
    session.resultsLogPath = folder + QStringLiteral("/LXR_results.log");
    session.exportPath = folder + QStringLiteral("/LXR_export.xls");
    session.rawLogPath = folder + QStringLiteral("/LXR_raw.log");
    // Each of the four tables goes through Store::refill, so a new input starts from the same
    // tables as the first.
    for (store::Table* t : {&dm.results, &dm.dataLines, &dm.thresholds, &dm.waveforms})
        store::Store::refill(*t);
}

}  // namespace lx::fuzz
