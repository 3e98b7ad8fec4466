// "Open Log": the input is a results log file, read into the store and parsed test by test, as
// the File menu's command does once a file has been chosen.

#include "core/RecordingUserInterface.h"
#include "parsing/ResultIntake.h"
#include "support/FuzzSupport.h"

using namespace lx;

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    fuzz::FuzzStore& store = fuzz::FuzzStore::instance();
    store.reset();
    const QString path = fuzz::TempFolder::instance().write(QStringLiteral("input.log"), fuzz::Bytes(data, size));

    RecordingUserInterface ui;
    ResultIntake intake(store.session, store.dm, ui);
    fuzz::guarded([&] { intake.openLogFile(path); });
    fuzz::trace(ui, store.dm);
    return 0;
}
