#pragma once
// How far a reply has come while it arrives: its bytes and, for a result dump, the tests whose
// first line has arrived. A result dump is a header line, then one line per measurement of
// six tab-separated fields; the first line of each test names the test in its fourth field:
//
//     Info<TAB>Date<TAB>Time<TAB>Test<TAB>Fail<TAB>Measurement           header, not counted
//     WC:N Ca:1 Pr:7<TAB>1/14/2015<TAB>8:00 AM<TAB>POTS Auto<TAB><TAB>T-G 0.7 VDC   a test
//     WC:N Ca:1 Pr:7<TAB>1/14/2015<TAB>8:00 AM<TAB><TAB><TAB>[ 0.0 VAC]       same test

#include <QByteArrayView>
#include <QString>

#include "link/Awaiting.h"

namespace lx::control {

class ReplyProgress {
public:
    // Forgets the reply counted so far.
    void reset();
    // Looks at the reply as collected so far; only the bytes added since the last call are
    // read. A shorter reply than before is a new reply, counted from its start.
    void update(QByteArrayView replySoFar);

    qint64 bytes() const { return m_bytes; }
    int tests() const { return m_tests; }

private:
    qsizetype m_scanned = 0;    // bytes read
    qsizetype m_lineStart = 0;  // start of the line not yet ended
    int m_lines = 0;            // lines ended
    int m_tests = 0;
    qint64 m_bytes = 0;
};

// The status-bar text while a reply arrives: "Receiving results: 123,456 bytes, 87 tests, 0:32".
// Numbers are grouped as the process's locale groups them.
QString progressText(Awaiting awaiting, qint64 bytes, int tests, qint64 elapsedMs);

// The status-bar text while a command waits for the set to finish sending a cancelled reply:
// "Waiting for the test set to finish the cancelled answer: 12,345 bytes so far, 0:05".
QString drainText(qint64 bytes, qint64 elapsedMs);

}  // namespace lx::control
