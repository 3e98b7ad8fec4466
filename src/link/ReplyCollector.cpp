#include "link/ReplyCollector.h"

#include <algorithm>
#include <utility>

namespace lx {
namespace {

// The test set opens every TDR capture with this text.
constexpr QByteArrayView kWaveformStart = "TDR Waveform Data";
// The test set ends every text reply with this byte.
constexpr char kReplyEnd = '$';

// Case-blind for the letters a to z only; every other byte must match exactly.
char foldAscii(char c) { return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c; }

// True when text is the start of kWaveformStart.
bool isStartPrefix(QByteArrayView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (foldAscii(text[i]) != foldAscii(kWaveformStart[i]))
            return false;
    return true;
}

}  // namespace

ReplyCollector::ReplyCollector(Mode mode, const Clock& clock) : m_mode(mode), m_clock(clock) {}

void ReplyCollector::arm()
{
    if (m_state == State::Disarmed)
        restart();
}

void ReplyCollector::disarm()
{
    m_state = State::Disarmed;
    m_buffer.clear();
}

void ReplyCollector::portReopened()
{
    if (m_state != State::Disarmed)
        restart();
}

void ReplyCollector::restart()
{
    m_buffer.clear();
    m_state = m_mode == Mode::Reply ? State::Collecting : State::Waiting;
    m_limitFrom = m_clock.steadyMs();
}

bool ReplyCollector::timeLimitReached() const
{
    // A waveform's limit only starts once its start text has been seen.
    return m_state == State::Collecting && m_clock.steadyMs() - m_limitFrom >= m_limitMs;
}

bool ReplyCollector::checkTimeout()
{
    if (!timeLimitReached())
        return false;
    const qsizetype dropped = m_buffer.size();
    disarm();
    if (const auto onTimeout = m_onTimeout)
        onTimeout(dropped);
    return true;
}

void ReplyCollector::feed(QByteArrayView bytes)
{
    if (checkTimeout() || m_state == State::Disarmed)
        return;
    if (m_state == State::Waiting) {
        takeWaiting(bytes);
        if (m_state == State::Waiting)
            return;
    }
    if (!bytes.isEmpty())
        m_limitFrom = m_clock.steadyMs();  // the limit counts silence
    if (m_mode == Mode::Reply) {
        const qsizetype end = bytes.indexOf(kReplyEnd);
        if (m_buffer.size() + (end < 0 ? bytes.size() : end) > m_sizeLimit) {
            disarm();
            if (const auto onOverflow = m_onOverflow)
                onOverflow();
            return;
        }
        if (end < 0) {
            m_buffer.append(bytes);
            return;
        }
        m_buffer.append(bytes.first(end + 1));
    } else {
        const qsizetype wanted = std::max<qsizetype>(m_packetSize - m_buffer.size(), 0);
        m_buffer.append(bytes.first(std::min(wanted, bytes.size())));
        if (m_buffer.size() < m_packetSize)
            return;
    }
    deliver();  // whatever followed the end of the reply in this chunk is discarded
}

// Looks for the start text, byte by byte, keeping in m_buffer the longest tail of what has
// arrived that could still begin it. Consumes the bytes up to the end of the start text;
// from there on the collector is collecting and the rest of the chunk belongs to the waveform.
void ReplyCollector::takeWaiting(QByteArrayView& bytes)
{
    qsizetype i = 0;
    while (i < bytes.size() && m_buffer.size() < kWaveformStart.size()) {
        m_buffer.append(bytes[i++]);
        qsizetype drop = 0;
        while (!isStartPrefix(QByteArrayView(m_buffer).sliced(drop)))
            ++drop;
        m_buffer.remove(0, drop);
    }
    bytes = bytes.sliced(i);
    if (m_buffer.size() == kWaveformStart.size()) {
        m_state = State::Collecting;
        m_limitFrom = m_clock.steadyMs();
    }
}

void ReplyCollector::deliver()
{
    // Disarm before the handlers run: they may arm this collector again, or feed it bytes
    // from a nested event loop; neither may touch the reply being delivered.
    const QByteArray reply = std::exchange(m_buffer, QByteArray());
    m_state = State::Disarmed;
    // Copies, so that a handler may replace the callbacks while it runs.
    const auto onPacket = m_onPacket;
    const auto onStringPacket = m_onStringPacket;
    if (onPacket)
        onPacket(reply.size());
    if (onStringPacket)
        onStringPacket(reply);
}

}  // namespace lx
