#pragma once
// What every fuzz target shares: the process's environment, the line between the program's own
// refusals of bad input and real faults, and a store in a temporary folder.
//
// A target calls the functions the program calls on outside input. The program refuses bad
// input by throwing LxError (and its kin): that is an expected outcome. Any other exception
// leaves the target, ends the process through std::terminate and is reported by libFuzzer as
// a crash.

#include "core/RecordingUserInterface.h"
#include "core/Session.h"
#include "store/Store.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <exception>

namespace lx::fuzz {

// Sets what Qt and the conversions need (offscreen platform, a UTF-8 C locale). Call it from
// LLVMFuzzerInitialize.
void initProcess();

// True for the exceptions by which the program refuses bad input.
bool isExpectedFailure(const std::exception& e);

// Runs f; swallows the expected refusals and lets everything else through.
template <class F>
void guarded(F&& f)
{
    try {
        f();
    } catch (const std::exception& e) {
        if (!isExpectedFailure(e))
            throw;
    }
}

// Ends the process with a message: an invariant of the program that an input broke.
[[noreturn]] void fail(const char* what, const QString& detail = QString());

// The input's bytes as a byte array (a deep copy, so that nothing reads past the input).
inline QByteArray Bytes(const uint8_t* data, size_t size)
{
    return QByteArray(reinterpret_cast<const char*>(data), qsizetype(size));
}

// With LX_FUZZ_TRACE set in the environment, prints what an input made the program show and
// store (messages, parse-failure reports, status panels, details, row counts): for looking at
// what a single input does, never while fuzzing.
void trace(const RecordingUserInterface& ui, store::Store& dm);

// A temporary folder for the life of the process, in /dev/shm where it can (LX_FUZZ_TMPDIR
// names another parent folder).
class TempFolder {
public:
    static TempFolder& instance();
    QString path() const { return m_dir.path(); }
    QString filePath(const QString& name) const { return m_dir.filePath(name); }
    // Writes bytes to the named file in the folder, replacing it; returns its path.
    QString write(const QString& name, const QByteArray& bytes) const;

private:
    TempFolder();
    QTemporaryDir m_dir;
};

// The result store as the program starts it (a fresh database with its four tables), created
// once per process in the temporary folder; reset() empties it for the next input.
class FuzzStore {
public:
    static FuzzStore& instance();

    // A fresh session whose working folder and log names lie in the temporary folder, and
    // every table emptied as the intakes empty them.
    void reset();

    Session session;
    store::Store dm;

private:
    FuzzStore();
    ~FuzzStore();
    RecordingUserInterface m_startUi;
};

}  // namespace lx::fuzz
