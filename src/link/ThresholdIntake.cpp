#include "link/ThresholdIntake.h"

#include "core/Convert.h"
#include "core/Text.h"
#include "link/ThresholdLine.h"
#include "parsing/ResultLines.h"

namespace lx {
namespace {

// Keeps the displays bound to a table still during a bulk change, and lets them follow the
// table again however the change ends. A row that failed to post is dropped, so the table
// is left browsing the rows it really holds.
class ControlsSuspended {
public:
    explicit ControlsSuspended(store::Table& t) : m_t(t) { m_t.disableControls(); }
    ~ControlsSuspended()
    {
        if (m_t.isEditing())
            m_t.cancel();
        m_t.enableControls();
    }
    ControlsSuspended(const ControlsSuspended&) = delete;
    ControlsSuspended& operator=(const ControlsSuspended&) = delete;

private:
    store::Table& m_t;
};

// Restores the normal cursor when the scope is left, also through an exception: the command
// set the busy cursor before asking for the dump.
class NormalCursorAtExit {
public:
    explicit NormalCursorAtExit(UserInterface& ui) : m_ui(ui) {}
    ~NormalCursorAtExit() { m_ui.setBusyCursor(false); }
    NormalCursorAtExit(const NormalCursorAtExit&) = delete;
    NormalCursorAtExit& operator=(const NormalCursorAtExit&) = delete;

private:
    UserInterface& m_ui;
};

}  // namespace

ThresholdIntake::ThresholdIntake(Session& session, store::Store& store, UserInterface& ui)
    : m_session(session), m_store(store), m_ui(ui)
{
}

void ThresholdIntake::parseThresholds(const QString& text)
{
    NormalCursorAtExit cursor(m_ui);
    const QStringList lines = splitTextLines(text);
    if (m_session.debugging)
        writeLinesFile(m_session.workFolder + QStringLiteral("/thresh_raw.txt"), lines);

    store::Table& t = m_store.thresholds;
    QStringList listing;
    {
        ControlsSuspended suspended(t);
        {
            // One transaction for the whole dump; what was stored before a failure stays.
            store::Database::Batch batch(m_store.database);
            store::Store::refill(t);
            for (const QString& line : lines) {
                if (!isSetfLine(line))
                    continue;
                const ThresholdLine s = readThresholdLine(line, m_session.fmt);
                if (!s.name.isEmpty()) {
                    t.insert();
                    t.setInteger(QStringLiteral("Thresh_ID"), s.id);
                    t.setText(QStringLiteral("Threshold"), trim(s.name));
                    t.setText(QStringLiteral("Setting"), floatText(s.value, m_session.fmt));
                    t.setText(QStringLiteral("RangeHi"), s.high);
                    t.setText(QStringLiteral("RangeLo"), s.low);
                    t.post();  // a second row with the same id is refused by the table's key
                }
                listing.append(thresholdListingLine(s, m_session.fmt));
            }
        }
        t.first();
    }
    if (t.recordCount() > 0)
        m_ui.setCommandEnabled(Command::ExportData, true);
    if (m_session.debugging)
        writeLinesFile(m_session.workFolder + QStringLiteral("/thresh.txt"), listing);
    m_ui.selectPage(1);
}

}  // namespace lx
