#include "link/ReplyDispatcher.h"

#include "core/Codec.h"
#include "core/uConstants.h"
#include "link/Identification.h"
#include "link/ReplyCollector.h"
#include "link/ReplyText.h"

namespace lx {

ReplyDispatcher::ReplyDispatcher(Session& session, store::TdmMain& dm, IUserInterface& ui, ResultIntake& results)
    : m_s(session), m_ui(ui), m_results(results), m_thresholds(session, dm, ui)
{
}

void ReplyDispatcher::attach(ReplyCollector& adpMain, ReplyCollector& adpTDR)
{
    m_adpTDR = &adpTDR;
    adpMain.setOnStringPacket([this](const QByteArray& reply) { deliver(reply); });
    adpTDR.setOnPacket([this](qsizetype count) { run([this, count] { adpTDRPacket(count); }); });
    adpTDR.setOnStringPacket([this](const QByteArray& bytes) { run([this, bytes] { adpTDRStringPacket(bytes); }); });
}

void ReplyDispatcher::deliver(QByteArray reply)
{
    run([this, reply = std::move(reply)] { adpMainStringPacket(reply); });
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

void ReplyDispatcher::adpMainStringPacket(const QByteArray& reply)
{
    const QStringList lines = PrepareReply(reply);
    if (m_s.rxHWVer) {
        m_s.rxHWVer = false;
        const auto panels = ParseIdentification(lines);
        for (int i = 0; i < int(panels.size()); ++i)
            m_ui.setStatusPanel(i, panels[size_t(i)]);
    } else if (m_s.rxResults) {
        m_s.rxResults = false;
        m_results.HandleResultsReply(lines);
    } else if (m_s.rxThresholds) {
        m_s.rxThresholds = false;
        QString text;
        for (const QString& line : lines) {
            text += line;
            text += u"\r\n";
        }
        m_thresholds.ParseThresholds(text);
    } else if (m_s.EraseResults) {
        m_s.EraseResults = false;
        m_ui.showMessage(MsgKind::Information, msg::StoredResultsErased.toString());
    }
    m_ui.setBusyCursor(false);
}

void ReplyDispatcher::adpTDRPacket(qsizetype count)
{
    m_s.TDRSize = int(count);
    if (m_adpTDR)
        m_adpTDR->setPacketSize(count);
}

void ReplyDispatcher::adpTDRStringPacket(const QByteArray& bytes)
{
    QByteArrayView data(bytes);
    if (const qsizetype nul = data.indexOf('\0'); nul >= 0)
        data = data.first(nul);
    QString text = DecodeCp1252(data);
    text.remove(u'\r');
    const QStringList lines = SplitReplyLines(text);
    if (m_s.rxTDRData && m_s.DeBugging)
        m_ui.setResultDetails(lines);
}

}  // namespace lx
