/*
 * Counts a reply while it grows. update reads only the bytes after m_scanned and ends a line at
 * each newline. From the second line on, each line whose fourth tab field is not blank counts as
 * the start of a test. progressText and drainText turn the bytes, the tests and the elapsed time
 * into status-bar text.
 */
#include "control/ReplyProgress.h"

#include <QLocale>

namespace lx::control {
namespace {

QLocale groupingLocale()
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);  // grouped, also in the C locale
    return locale;
}

QString elapsedText(qint64 elapsedMs)
{
    const qint64 seconds = elapsedMs / 1000;
    // Minutes do not wrap at the hour: 3,725,000 ms is 3725 s, which gives "62:05".
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\r'; }

// True for a line of six tab-separated fields whose fourth field is not blank.
bool startsATest(QByteArrayView line)
{
    int field = 0;
    bool named = false;
    for (const char c : line) {
        if (c == '\t') {
            ++field;
            continue;
        }
        if (field == 3 && !isBlank(c))
            named = true;
    }
    // Five tabs make six fields. A '\r' before the newline falls into the sixth field, so CRLF
    // lines count the same.
    return field == 5 && named;
}

}  // namespace

void ReplyProgress::reset() { *this = ReplyProgress(); }

void ReplyProgress::update(QByteArrayView replySoFar)
{
    if (replySoFar.size() < m_scanned)
        reset();
    m_bytes = replySoFar.size();
    for (qsizetype i = m_scanned; i < replySoFar.size(); ++i) {
        if (replySoFar[i] != '\n')
            continue;
        // m_lines > 0 skips the header line. A line with no newline yet is left for a later call,
        // which starts again from m_lineStart.
        if (m_lines > 0 && startsATest(replySoFar.sliced(m_lineStart, i - m_lineStart)))
            ++m_tests;
        ++m_lines;
        m_lineStart = i + 1;
    }
    m_scanned = replySoFar.size();
}

QString progressText(Awaiting awaiting, qint64 bytes, int tests, qint64 elapsedMs)
{
    const QLocale locale = groupingLocale();
    QString what;
    switch (awaiting) {
    case Awaiting::Identification: what = QStringLiteral("Identifying the test set"); break;
    case Awaiting::Results: what = QStringLiteral("Receiving results"); break;
    case Awaiting::Thresholds: what = QStringLiteral("Receiving thresholds"); break;
    case Awaiting::EraseAcknowledgement: what = QStringLiteral("Erasing results"); break;
    case Awaiting::Waveform: what = QStringLiteral("Receiving TDR data"); break;
    case Awaiting::Nothing: return {};
    }
    QString text = what + QStringLiteral(": ") + locale.toString(bytes) + QStringLiteral(" bytes");
    if (awaiting == Awaiting::Results)
        text += QStringLiteral(", ") + locale.toString(tests) + (tests == 1 ? QStringLiteral(" test") : QStringLiteral(" tests"));
    return text + QStringLiteral(", ") + elapsedText(elapsedMs);
}

QString drainText(qint64 bytes, qint64 elapsedMs)
{
    return QStringLiteral("Waiting for the test set to finish the cancelled answer: %1 bytes so far, %2")
        .arg(groupingLocale().toString(bytes), elapsedText(elapsedMs));
}

}  // namespace lx::control
