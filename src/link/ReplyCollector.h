#pragma once
// A reply collector: cuts one reply of the test set out of the byte stream of the serial port.
// It knows nothing of the port: the owner feeds it the bytes as they arrive, in chunks of any
// size, and it hands a complete reply to the owner's callbacks once.
//
// Two kinds serve the program:
//
//   Reply     "VER\r\n...OK\r\n$"  the text replies; everything from arming up to and
//                                  including the first "$", of any length
//   Waveform  "...TDR Waveform Data..."  a TDR capture; skips everything before the start
//                                  text (in any letter case), then takes a fixed number of
//                                  bytes counted from the start text's first character
//
// Both are one-shot: a command arms the collector, the collector disarms itself when it hands
// over the reply, and bytes that arrive while it is disarmed or after the end of its reply
// are thrown away. The time limit counts silence: a reply ends, incomplete, when no byte has
// come for that long (the waveform's limit starts with its start text); a reply that is still
// arriving is never cut off. The owner hears of it through the time-out callback. A text reply
// that runs past the size limit without its "$" ends unfinished as well (the overflow
// callback): a real result dump is under 500 KB, only a set that never stops sending gets there.

#include "core/Clock.h"

#include <QByteArray>
#include <QByteArrayView>
#include <functional>

namespace lx {

class ReplyCollector {
public:
    enum class Mode {
        Reply,     // ends at the first "$"; the silence limit runs from arming and each byte
        Waveform,  // "TDR Waveform Data" + bytes up to the packet size; the limit runs from the start text
    };
    enum class State {
        Disarmed,    // bytes are discarded
        Waiting,     // waveform only: looking for the start text
        Collecting,  // taking bytes until the end of the reply
    };

    // 2184 ticks of the 55 ms PC timer: 120.12 seconds without a byte.
    static constexpr qint64 kTimeLimitMs = 2184 * 55;
    // The most a text reply may hold before its "$": 16 MB.
    static constexpr qsizetype kSizeLimit = 16 * 1024 * 1024;
    // The size of a TDR waveform, start text included.
    static constexpr qsizetype kWaveformSize = 49212;

    // The collector reads the time from clock, which must outlive it. A new collector is
    // disarmed.
    ReplyCollector(Mode mode, const Clock& clock);

    // Called with the reply's byte count, then with its bytes. Both are called after the
    // collector has disarmed itself, so either may arm it again for the next reply (the
    // bytes that followed the end of the reply in the same chunk are discarded all the same).
    void setOnPacket(std::function<void(qsizetype count)> handler) { m_onPacket = std::move(handler); }
    void setOnStringPacket(std::function<void(const QByteArray& bytes)> handler) { m_onStringPacket = std::move(handler); }
    // Called when the time limit has ended a reply, with the number of bytes dropped, after
    // the collector has disarmed itself.
    void setOnTimeout(std::function<void(qsizetype dropped)> handler) { m_onTimeout = std::move(handler); }
    // Called when a text reply has run past the size limit, after the collector has disarmed
    // itself.
    void setOnOverflow(std::function<void()> handler) { m_onOverflow = std::move(handler); }

    // The silence that ends a reply (kTimeLimitMs unless changed). A change applies to the
    // reply being collected as well.
    void setTimeLimit(qint64 ms) { m_limitMs = ms; }
    qint64 timeLimit() const { return m_limitMs; }
    // The size limit of a text reply (kSizeLimit unless changed).
    void setSizeLimit(qsizetype bytes) { m_sizeLimit = bytes; }
    qsizetype sizeLimit() const { return m_sizeLimit; }

    // Arms a disarmed collector for a fresh reply and starts its time limit (the waveform's
    // limit starts when the start text has been seen). Arming an armed collector changes
    // nothing: what it has collected stays at the head of the reply and the limit runs on.
    void arm();
    // Drops whatever has been collected.
    void disarm();
    bool isArmed() const { return m_state != State::Disarmed; }
    State state() const { return m_state; }
    // The reply so far (empty while waiting for the waveform's start text).
    QByteArrayView collected() const { return m_state == State::Collecting ? QByteArrayView(m_buffer) : QByteArrayView(); }
    // When the time limit runs out unless a byte comes first (steady milliseconds of the
    // clock); -1 while no limit runs.
    qint64 deadline() const { return m_state == State::Collecting ? m_limitFrom + m_limitMs : -1; }

    // The waveform's size, start text included (kWaveformSize unless changed). A change
    // applies to the waveform being collected as well.
    void setPacketSize(qsizetype size) { m_packetSize = size; }
    qsizetype packetSize() const { return m_packetSize; }

    // Takes the bytes that have just arrived. The time limit is checked first: a collector
    // whose limit has run out drops its reply and discards these bytes. Bytes taken into the
    // reply start the limit again. Delivers a reply that these bytes complete; the bytes
    // after its end are discarded. A text reply that these bytes take past the size limit
    // before its "$" is dropped with them, and the collector disarms.
    void feed(QByteArrayView bytes);

    // The owner's timer calls this between arrivals. Returns true when the limit has just run
    // out: the collected bytes are dropped, the collector disarms, the time-out callback is
    // called, nothing is delivered.
    bool checkTimeout();

    // The port has been closed and opened again: an armed collector stays armed and starts
    // its reply afresh, with a fresh time limit; a disarmed one stays disarmed.
    void portReopened();

private:
    void restart();
    bool timeLimitReached() const;
    void takeWaiting(QByteArrayView& bytes);
    void deliver();

    Mode m_mode;
    const Clock& m_clock;
    State m_state = State::Disarmed;
    QByteArray m_buffer;       // the reply so far; while waiting, the start text matched so far
    qint64 m_limitFrom = 0;    // the last byte, or when the time limit started (steady milliseconds)
    qint64 m_limitMs = kTimeLimitMs;
    qsizetype m_packetSize = kWaveformSize;
    qsizetype m_sizeLimit = kSizeLimit;
    std::function<void(qsizetype)> m_onPacket;
    std::function<void(const QByteArray&)> m_onStringPacket;
    std::function<void(qsizetype)> m_onTimeout;
    std::function<void()> m_onOverflow;
};

}  // namespace lx
