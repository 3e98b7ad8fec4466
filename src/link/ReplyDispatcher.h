#pragma once
// Reply handling without the window: a reply of the main collector is prepared into lines and
// handed to the branch of what it answers (identification, result dump, threshold dump, erase
// acknowledgement); the waveform's two handlers record and, in debug mode, show a TDR capture.
//
// Replies are handled one at a time. A handler may show a modal box, whose event loop can let
// the next reply arrive before the handler has returned; run() keeps such a reply waiting and
// hands it over when the running handler is done, in order of arrival.

#include "core/Session.h"
#include "core/UserInterface.h"
#include "link/Awaiting.h"
#include "link/Identification.h"
#include "link/ThresholdIntake.h"
#include "parsing/ResultIntake.h"
#include "store/Store.h"

#include <QByteArray>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>

namespace lx {

class ReplyCollector;

class ReplyDispatcher {
public:
    // results handles the result dump (it also serves "Open Log", so the owner keeps it).
    ReplyDispatcher(Session& session, store::Store& store, UserInterface& ui, ResultIntake& results);

    // Runs a handler now or, while another handler is running, right after it.
    void run(std::function<void()> handler);

    // Where failures of queued handlers go. With a report set, a handler's failure is reported
    // and the queue goes on; without one, the failure is thrown out of the call that ran the
    // handler and the handlers still queued wait for the next run.
    void setFailureReport(std::function<void(const std::exception&)> report) { m_failureReport = std::move(report); }

    // Prepares a reply of the main collector and hands it to the branch of what it answers:
    // the identification (status panels 0 to 2), the result dump (result dump intake), the
    // threshold dump (threshold intake, the lines joined with CR LF) or the erase
    // acknowledgement ("Stored results erased.", whatever the reply says). A reply that
    // answers nothing is dropped. Ends with the normal cursor; a branch that fails throws,
    // skipping the cursor reset.
    void dispatchReply(const QByteArray& reply, Awaiting answers);

    // What the last identification reply said.
    const Identification& identification() const { return m_identification; }

    // The waveform's byte count: kept in tdrSize and given back to the waveform collector as
    // its size.
    void takeWaveformSize(qsizetype count, ReplyCollector& waveformCollector);

    // The waveform's bytes, split into lines (carriage returns removed, split at line feeds,
    // a byte 0 ends the text). In debug mode, when the waveform was awaited, they replace the
    // text of the details pane; nothing else is done with them.
    void takeWaveform(const QByteArray& bytes, bool awaited);

private:
    Session& m_session;
    UserInterface& m_ui;
    ResultIntake& m_results;
    ThresholdIntake m_thresholds;
    Identification m_identification;
    std::deque<std::function<void()>> m_pending;
    bool m_running = false;
    std::function<void(const std::exception&)> m_failureReport;
};

}  // namespace lx
