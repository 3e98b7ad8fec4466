#include "link/ReplyDispatcher.h"

#include "core/Codec.h"
#include "core/Constants.h"
#include "link/Identification.h"
#include "link/ReplyCollector.h"
#include "link/ReplyText.h"

namespace lx {

ReplyDispatcher::ReplyDispatcher(Session& session, store::Store& dm, UserInterface& ui, ResultIntake& results)
    : m_s(session), m_ui(ui), m_results(results), m_thresholds(session, dm, ui)
{
}

void ReplyDispatcher::run(std::function<void()> handler)
{
    m_pending.push_back(std::move(handler));
    if (m_running)
        return;  // the running handler's caller will get to it
    m_running = true;
    struct Done {
        bool& running;
        ~Done() { running = false; }
    } done{m_running};
    while (!m_pending.empty()) {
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

void ReplyDispatcher::adpMainStringPacket(const QByteArray& reply, Awaiting answers)
{
    switch (answers) {
    case Awaiting::Identification: {
        m_identification = ParseIdentification(PrepareReply(reply));
        const auto panels = StatusPanels(m_identification);
        for (int i = 0; i < int(panels.size()); ++i)
            m_ui.setStatusPanel(i, panels[size_t(i)]);
        break;
    }
    case Awaiting::Results: m_results.handleResultsReply(PrepareReply(reply)); break;
    case Awaiting::Thresholds: {
        QString text;
        for (const QString& line : PrepareReply(reply)) {
            text += line;
            text += u"\r\n";
        }
        m_thresholds.ParseThresholds(text);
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

void ReplyDispatcher::adpTDRPacket(qsizetype count, ReplyCollector& adpTDR)
{
    m_s.tdrSize = int(count);
    adpTDR.setPacketSize(count);
}

void ReplyDispatcher::adpTDRStringPacket(const QByteArray& bytes, bool awaited)
{
    QByteArrayView data(bytes);
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
        data = data.first(nul);
    QString text = decodeCp1252(data);
    text.remove(u'\r');
    const QStringList lines = SplitReplyLines(text);
    if (awaited && m_s.debugging)
        m_ui.setResultDetails(lines);
}

}  // namespace lx
