// The threshold dump: the input is the test set's answer to "DUMP" as it comes off the line;
// it is prepared as the reply handler prepares it (decoded, carriage returns removed, split
// into lines, joined with CR LF) and given to the threshold intake. Debug mode is on, so the
// listing of every SETF line is made and written as well.

#include "core/RecordingUserInterface.h"
#include "link/ReplyText.h"
#include "link/ThresholdIntake.h"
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
    store.session.debugging = true;

    QString text;
    for (const QString& line : prepareReply(QByteArrayView(data, qsizetype(size)))) {
        text += line;
        text += u"\r\n";
    }

    RecordingUserInterface ui;
    ui.setBusyCursor(true);  // "Get Thresholds" shows it while the dump comes in
    ThresholdIntake intake(store.session, store.dm, ui);
    fuzz::guarded([&] { intake.parseThresholds(text); });
    if (ui.busy)
        fuzz::fail("the threshold intake left the busy cursor on");
    fuzz::trace(ui, store.dm);
    return 0;
}
