/*
 * Routes the collectors' replies to the program and runs their handlers one after another. run()
 * queues each handler and, unless one is already running, drains the queue in arrival order.
 * dispatchReply() prepares a main reply into lines and picks its branch by what was awaited. The
 * waveform methods record a capture's size and show its text in debug mode.
 */
#include "link/ReplyDispatcher.h"

#include "core/Codec.h"
#include "core/Constants.h"
#include "link/Identification.h"
#include "link/ReplyCollector.h"
#include "link/ReplyText.h"

namespace lx {

ReplyDispatcher::ReplyDispatcher(Session& session, store::Store& store, UserInterface& ui, ResultIntake& results)
    : m_session(session), m_ui(ui), m_results(results), m_thresholds(session, store, ui)
{
}

void ReplyDispatcher::run(std::function<void()> handler)
{
    m_pending.push_back(std::move(handler));
    if (m_running)
        return;  // the running handler's caller will get to it
    m_running = true;
    // Clears m_running on every exit, a handler's throw included, so the next run() drains the
    // queue again instead of returning at once.
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{m_running};
    while (!m_pending.empty()) {
        // The handler is taken off the queue before it runs, so a nested run() from inside it only
        // appends behind the rest.
        const std::function<void()> next = std::move(m_pending.front());
        m_pending.pop_front();
        if (!m_failureReport) {
            next();
            continue;
        }
        try {
            next();
        } catch (const std::exception& e) {
            m_failureReport(e);
        }
    }
}

void ReplyDispatcher::dispatchReply(const QByteArray& reply, Awaiting answers)
{
    switch (answers) {
    case Awaiting::Identification: {
        m_identification = parseIdentification(prepareReply(reply));
        const auto panels = statusPanels(m_identification);
        for (int i = 0; i < int(panels.size()); ++i)
            m_ui.setStatusPanel(i, panels[size_t(i)]);
        break;
    }
    case Awaiting::Results: m_results.handleResultsReply(prepareReply(reply)); break;
    case Awaiting::Thresholds: {
        QString text;
        // Each line gets CR LF back, the last one too: "A", "B" becomes "A\r\nB\r\n".
        for (const QString& line : prepareReply(reply)) {
            text += line;
            text += u"\r\n";
        }
        m_thresholds.parseThresholds(text);
        break;
    }
    case Awaiting::EraseAcknowledgement:
        m_ui.showMessage(MsgKind::Information, msg::kStoredResultsErased.toString());
        break;
    case Awaiting::Nothing:
    case Awaiting::Waveform: break;
    }
    m_ui.setBusyCursor(false);
}

void ReplyDispatcher::takeWaveformSize(qsizetype count, ReplyCollector& waveformCollector)
{
    m_session.tdrSize = int(count);
    waveformCollector.setPacketSize(count);
}

void ReplyDispatcher::takeWaveform(const QByteArray& bytes, bool awaited)
{
    QByteArrayView data(bytes);
    // Cut at the first byte 0 wherever it lies; prepareReply spares a byte 0 in the first line.
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
        data = data.first(nul);
    QString text = decodeCp1252(data);
    text.remove(u'\r');
    const QStringList lines = splitReplyLines(text);
    if (awaited && m_session.debugging)
        m_ui.setResultDetails(lines);
}

}  // namespace lx
