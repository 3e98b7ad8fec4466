#include "app/HeaderFit.h"

#include <QEvent>
#include <QHeaderView>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTableView>

namespace lx::app {

int headerSectionNeed(const QHeaderView& header, int section)
{
    // The style says how much of a section's width is not the label: margins, padding,
    // borders and the sort indicator. Measured on a wide section, since some styles cut
    // the indicator's room from what is left.
    constexpr int kProbeWidth = 1000;
    QStyleOptionHeader opt;
    opt.initFrom(&header);
    opt.state |= QStyle::State_Horizontal | QStyle::State_Enabled;
    opt.orientation = Qt::Horizontal;
    opt.section = section;
    opt.position = QStyleOptionHeader::Middle;
    opt.text = header.model() ? header.model()->headerData(section, Qt::Horizontal).toString() : QString();
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    opt.rect = QRect(0, 0, kProbeWidth, std::max(header.height(), 1));
    const QRect labelRect = header.style()->subElementRect(QStyle::SE_HeaderLabel, &opt, &header);
    const QRect arrow = header.style()->subElementRect(QStyle::SE_HeaderArrow, &opt, &header);
    // The label's text never runs under the indicator: a style sheet that styles the arrows
    // takes their width off every label, shown or not.
    const int label = labelRect.width() - (arrow.intersects(labelRect) ? arrow.width() : 0);
    QFont bold = header.font();
    bold.setBold(true);
    return QFontMetrics(bold).horizontalAdvance(opt.text) + (kProbeWidth - label);
}

HeaderMinimums::HeaderMinimums(QTableView& view, QList<int> designedWidths)
    : QObject(&view), m_view(view), m_designed(std::move(designedWidths))
{
    m_view.horizontalHeader()->installEventFilter(this);
    apply();
}

void HeaderMinimums::apply()
{
    const QHeaderView& header = *m_view.horizontalHeader();
    for (int c = 0; c < header.count(); ++c) {
        const int minimum = std::max(m_designed.value(c), headerSectionNeed(header, c));
        if (m_view.columnWidth(c) < minimum)
            m_view.setColumnWidth(c, minimum);
    }
}

bool HeaderMinimums::eventFilter(QObject* watched, QEvent* event)
{
    switch (event->type()) {
    case QEvent::StyleChange:
    case QEvent::FontChange:
    case QEvent::Polish:
        apply();
        break;
    default:
        break;
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace lx::app
