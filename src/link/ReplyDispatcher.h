#pragma once
// Reply handling of the main window, without the window: each reply of the main collector is
// prepared into lines and handed to the branch that the response-mode flags select; the
// waveform collector's two handlers record and (in debug mode) show a TDR capture.
//
// Replies are handled one at a time. A handler may show a modal box, whose event loop can let
// the next reply arrive before the handler has returned; deliver() keeps such a reply waiting
// and hands it over when the running handler is done, in order of arrival.

#include "core/Session.h"
#include "core/UserInterface.h"
#include "link/ThresholdIntake.h"
#include "parsing/ResultIntake.h"
#include "store/DM1.h"

#include <QByteArray>
#include <QStringList>
#include <deque>
#include <exception>
#include <functional>

namespace lx {

class ReplyCollector;

class ReplyDispatcher {
public:
    // results handles the result dump (it also serves "Open Log", so the window owns it).
    ReplyDispatcher(Session& session, store::TdmMain& dm, IUserInterface& ui, ResultIntake& results);

    // Sets the collectors' callbacks: adpMain's replies go to deliver(), adpTDR's byte count
    // and bytes to adpTDRPacket and adpTDRStringPacket through the same queue. Both
    // collectors must outlive the dispatcher's use of them.
    void attach(ReplyCollector& adpMain, ReplyCollector& adpTDR);

    // A reply of the main collector: handled now by adpMainStringPacket, or, while another
    // handler is running, queued and handled right after it.
    void deliver(QByteArray reply);

    // Where failures of queued handlers go. With a report set, a handler's failure is reported
    // and the queue goes on; without one, the failure is thrown out of the call that ran the
    // handler and the replies still queued wait for the next delivery.
    void setFailureReport(std::function<void(const std::exception&)> report) { m_failureReport = std::move(report); }

    // Prepares a reply of the main collector and dispatches it by the first flag set among
    // rxHWVer (identification: status panels 0 to 2), rxResults (result dump intake),
    // rxThresholds (threshold intake, the lines joined with CR LF) and EraseResults ("Stored
    // results erased."), clearing that flag alone; with no flag set the reply is dropped.
    // Ends with the normal cursor. A branch that fails throws, skipping the cursor reset.
    void adpMainStringPacket(const QByteArray& reply);

    // The waveform's byte count: kept in TDRSize and given back to the waveform collector as
    // its size.
    void adpTDRPacket(qsizetype count);

    // The waveform's bytes, split into lines (carriage returns removed, split at line feeds,
    // a byte 0 ends the text). In debug mode with rxTDRData set they replace the text of the
    // details pane; nothing else is done with them.
    void adpTDRStringPacket(const QByteArray& bytes);

private:
    void run(std::function<void()> handler);

    Session& m_s;
    IUserInterface& m_ui;
    ResultIntake& m_results;
    ThresholdIntake m_thresholds;
    ReplyCollector* m_adpTDR = nullptr;
    std::deque<std::function<void()>> m_pending;
    bool m_running = false;
    std::function<void(const std::exception&)> m_failureReport;
};

}  // namespace lx
