// Replies on the serial line: the input's bytes arrive in chunks at the two reply collectors,
// as the serial link hands them over, and each reply a collector completes goes through the
// reply dispatcher to its handler (identification, result dump intake, threshold intake, the
// erase confirmation, a TDR capture).
//
// The input starts with a header of three bytes; the rest is the traffic from the test set.
//   byte 0  the command sent, as its menu handler sets the response mode and the collectors:
//           ((b & 0x7f) % 6) 0 "VER", 1 "RESULTS TAB", 2 "DUMP", 3 "RESULTS ERASE", 4 "press f4"
//           (a TDR capture, in debug mode), 5 nothing awaited (the main collector armed, and
//           what it collects answers nothing); bit 0x80 turns the results log on
//   byte 1  the chunks: bits 0-1 pick the largest chunk (1, 7, 64 or 4096 bytes), each chunk's
//           size is drawn from 1 to that by a generator seeded with the byte; bit 2 makes the
//           clock jump up to a minute between chunks, so that replies can outrun their time
//           limit, which the link's timer checks between arrivals
//   byte 2  the TDR capture's size is 17 + 8 * b bytes (the start text and what follows it),
//           so that an input can complete one; the test set's own is 49212 bytes

#include "core/Clock.h"
#include "core/RecordingUserInterface.h"
#include "link/Awaiting.h"
#include "link/ReplyCollector.h"
#include "link/ReplyDispatcher.h"
#include "parsing/ResultIntake.h"
#include "support/FuzzSupport.h"

#include <algorithm>

using namespace lx;

namespace {

// A small generator of chunk sizes and clock steps (xorshift32).
class Steps {
public:
    explicit Steps(uint8_t seed) : m_x(0x9E3779B9u ^ (uint32_t(seed) * 0x01000193u)) {}
    uint32_t next()
    {
        m_x ^= m_x << 13;
        m_x ^= m_x >> 17;
        m_x ^= m_x << 5;
        return m_x;
    }

private:
    uint32_t m_x;
};

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 3)
        return 0;
    const uint8_t command = (data[0] & 0x7F) % 6, chunking = data[1], tdrSize = data[2];
    const QByteArray line = fuzz::Bytes(data + 3, size - 3);

    fuzz::FuzzStore& store = fuzz::FuzzStore::instance();
    store.reset();
    Session& s = store.session;
    s.logging = (data[0] & 0x80) != 0;

    ManualClock clock;
    ReplyCollector replyCollector(ReplyCollector::Mode::Reply, clock);
    ReplyCollector waveformCollector(ReplyCollector::Mode::Waveform, clock);
    RecordingUserInterface ui;
    ResultIntake intake(s, store.dm, ui);
    ReplyDispatcher dispatch(s, store.dm, ui, intake);
    // The controller reports a handler's failure and goes on with the queue; here only the
    // program's own refusals may fail a handler.
    dispatch.setFailureReport([](const std::exception& e) {
        if (!fuzz::isExpectedFailure(e))
            fuzz::fail("a reply handler failed with a foreign exception", QString::fromUtf8(e.what()));
    });

    // What the command awaits; each reply answers it once, as the controller hands it over.
    static constexpr Awaiting kAwaited[] = {Awaiting::Identification, Awaiting::Results, Awaiting::Thresholds,
                                            Awaiting::EraseAcknowledgement, Awaiting::Waveform, Awaiting::Nothing};
    Awaiting awaiting = kAwaited[command];
    replyCollector.setOnStringPacket([&](const QByteArray& reply) {
        const Awaiting answers = awaiting;
        awaiting = Awaiting::Nothing;
        dispatch.run([&dispatch, reply, answers] { dispatch.dispatchReply(reply, answers); });
    });
    waveformCollector.setOnPacket([&](qsizetype count) { dispatch.run([&dispatch, &waveformCollector, count] { dispatch.takeWaveformSize(count, waveformCollector); }); });
    waveformCollector.setOnStringPacket([&](const QByteArray& bytes) {
        const bool awaited = awaiting == Awaiting::Waveform;
        awaiting = Awaiting::Nothing;
        dispatch.run([&dispatch, bytes, awaited] { dispatch.takeWaveform(bytes, awaited); });
    });
    if (command == 4) {
        s.debugging = true;
        waveformCollector.arm();
        waveformCollector.setPacketSize(17 + 8 * qsizetype(tdrSize));
    } else {
        replyCollector.arm();
    }

    Steps steps(chunking);
    static constexpr qsizetype kLargestChunk[] = {1, 7, 64, 4096};
    const qsizetype largest = kLargestChunk[chunking & 3];
    const bool clockJumps = (chunking & 4) != 0;
    for (qsizetype at = 0; at < line.size();) {
        const qsizetype n = std::min<qsizetype>(1 + qsizetype(steps.next() % uint32_t(largest)), line.size() - at);
        if (clockJumps) {
            clock.advanceMs(qint64(steps.next() % 60000u));
            replyCollector.checkTimeout();
            waveformCollector.checkTimeout();
        }
        const QByteArrayView chunk = QByteArrayView(line).sliced(at, n);
        // Both collectors see every byte; a disarmed one discards it.
        replyCollector.feed(chunk);
        waveformCollector.feed(chunk);
        at += n;
    }
    fuzz::trace(ui, store.dm);
    return 0;
}
