#pragma once
// Threshold intake: the test set's threshold dump (its answer to "DUMP") into the Threshold
// table, one row per setting, for the Thresholds page and the export. In debug mode the raw
// dump and a parsed listing are also written to the working folder.

#include "core/Session.h"
#include "core/UserInterface.h"
#include "store/Store.h"

#include <QString>

namespace lx {

class ThresholdIntake {
public:
    ThresholdIntake(Session& session, store::Store& store, UserInterface& ui);

    // Refills the Threshold table from the dump, given as text with CR LF line ends. Every
    // "SETF" line with a non-empty name becomes a row (id, trimmed name, value in the general
    // number form, range high and low); "Export Data" is enabled when the table holds a row,
    // and the Thresholds page is selected. In debug mode writes "thresh_raw.txt" (the lines
    // as given) and "thresh.txt" (one listing line per SETF line) into the working folder.
    //
    // An id or a value that cannot be read (ConvertError) or an id already stored (StoreError
    // from the table's key) ends the intake at that line and is thrown to the caller: the
    // rows posted before it stay, "thresh.txt" is not written, "Export Data" and the page are
    // left alone. In every case the table's displays follow it again and the normal cursor
    // is back when this returns or throws.
    void parseThresholds(const QString& text);

private:
    Session& m_session;
    store::Store& m_store;
    UserInterface& m_ui;
};

}  // namespace lx
