#pragma once
// Header sections wide enough for their texts. A grid's designed column widths are minimums:
// a header text that needs more room in the header's bold font, with a sort indicator beside
// it and the style's margins around it, gets that room, in whichever visual style is applied.

#include <QList>
#include <QObject>

class QHeaderView;
class QTableView;

namespace lx::app {

// The width a horizontal header section needs to show its text in full in the header's font
// made bold, with room for a sort indicator, as the header's style lays out the section.
int headerSectionNeed(const QHeaderView& header, int section);

// Keeps a grid's columns at least as wide as their designed widths and as their header texts
// need, now and whenever the style or the font of the header changes. Lives as a child of
// the grid.
class HeaderMinimums : public QObject {
public:
    HeaderMinimums(QTableView& view, QList<int> designedWidths);

    // Widens every column that is narrower than its minimum.
    void apply();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView& m_view;
    QList<int> m_designed;
};

}  // namespace lx::app
