#include "app/CellTextDelegate.h"

#include "app/Styles.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QFontMetrics>
#include <QPainter>
#include <QStyle>

namespace lx::app {
namespace {

// Laid-out texts kept at most: several screens of a list's cells. Past it they are dropped
// and laid out again as they are drawn.
constexpr size_t kMostKept = 2048;

// A text the common style would lay out as one line, with nothing to pick among.
bool IsOneLine(const QString& text)
{
    for (const QChar c : text)
        if (c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator || c == QChar(0x9c))
            return false;
    return true;
}

// Lays the text out in lines of the given width from the top, as an item view's text is laid
// out. (Qt stops early at the height of a vertically centred cell, which changes nothing for
// a text of one line.)
void LayOutLines(QTextLayout& layout, int width)
{
    qreal y = 0;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        line.setPosition(QPointF(0, y));
        y += line.height();
    }
    layout.endLayout();
}

}  // namespace

CellTextDelegate::CellTextDelegate(QWidget& view) : QStyledItemDelegate(&view), m_view(view) { restyle(); }

CellTextDelegate::~CellTextDelegate() = default;

size_t CellTextDelegate::KeyHash::operator()(const Key& k) const noexcept
{
    return qHashMulti(0, k.text, k.width, k.height, k.alignment, k.direction, k.elide);
}

bool CellTextDelegate::SheetStylesItems(const QString& sheet)
{
    // The selector right before each "::item": a type the view is not (a menu's, a combo
    // box's, a status bar's) leaves the view's items alone; anything else may reach them:
    // "QComboBox QAbstractItemView::item" names a view, and "#list::item", ".QTableView::item"
    // or an "::item" of no type may too.
    static const QStringList notViews = {QStringLiteral("QMenu"), QStringLiteral("QMenuBar"), QStringLiteral("QComboBox"),
                                         QStringLiteral("QStatusBar"), QStringLiteral("QToolBox"), QStringLiteral("QTabBar")};
    constexpr QStringView kItem = u"::item";
    for (qsizetype at = sheet.indexOf(kItem); at >= 0; at = sheet.indexOf(kItem, at + kItem.size())) {
        qsizetype start = at;
        while (start > 0 && (sheet.at(start - 1).isLetterOrNumber() || sheet.at(start - 1) == u'_' || sheet.at(start - 1) == u'-'))
            --start;
        const QStringView type = QStringView(sheet).mid(start, at - start);
        const QChar before = start > 0 ? sheet.at(start - 1) : QChar();
        if (type.isEmpty() || before == u'#' || before == u'.' || !notViews.contains(type))
            return true;
    }
    return false;
}

void CellTextDelegate::restyle()
{
    m_laid.clear();
    // Fusion and Windows draw an item as the common style does; other styles (the native ones
    // of Windows and macOS among them) draw it their own way.
    const QStyle* base = BaseStyle(m_view.style());
    m_plain = base
              && (base->name().compare(u"fusion", Qt::CaseInsensitive) == 0
                  || base->name().compare(u"windows", Qt::CaseInsensitive) == 0)
              && !SheetStylesItems(qApp->styleSheet());
    for (const QWidget* w = &m_view; m_plain && w; w = w->parentWidget())
        m_plain = !SheetStylesItems(w->styleSheet());
}

const CellTextDelegate::Laid& CellTextDelegate::laidOut(const QString& text, const QStyleOptionViewItem& option,
                                                        const QRect& textRect) const
{
    if (option.font != m_font) {
        m_laid.clear();
        m_font = option.font;
    }
    Key key{text, textRect.width(), textRect.height(), int(option.displayAlignment), int(option.direction),
            int(option.textElideMode)};
    if (const auto found = m_laid.find(key); found != m_laid.end())
        return found->second;
    if (m_laid.size() >= kMostKept)
        m_laid.clear();

    QTextOption textOption;
    textOption.setWrapMode(QTextOption::ManualWrap);
    textOption.setTextDirection(option.direction);
    textOption.setAlignment(QStyle::visualAlignment(option.direction, option.displayAlignment));

    // Where the text goes and whether it must be elided, as the common style decides it: the
    // line's box aligned in the rectangle by the vertical alignment, the text elided when
    // its natural width passes the rectangle's.
    QTextLayout measured(text, option.font);
    measured.setTextOption(textOption);
    LayOutLines(measured, textRect.width());
    const QSize box = measured.boundingRect().size().toSize();
    const int top = QStyle::alignedRect(Qt::LayoutDirectionAuto, option.displayAlignment, box, textRect).top();

    Laid laid;
    laid.top = top - textRect.top();
    const QTextLine line = measured.lineAt(0);
    if (line.isValid() && line.height() + top > textRect.top()) {
        QString shown = text;
        if (line.naturalTextWidth() > textRect.width())
            shown = QFontMetrics(option.font).elidedText(text, option.textElideMode, textRect.width());
        laid.layout = std::make_unique<QTextLayout>(shown, option.font);
        laid.layout->setTextOption(textOption);
        laid.layout->setCacheEnabled(true);  // keeps the shaped glyphs, not just the lines
        LayOutLines(*laid.layout, textRect.width());
    }
    return m_laid.emplace(std::move(key), std::move(laid)).first->second;
}

void CellTextDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const
{
    QStyleOptionViewItem opt = option;
    // A cell with a colour of its own (a failed test's row) gets it in its palette: made once
    // for the view's palette and that colour, so that setting it below finds it set and copies
    // no palette per cell.
    if (const QVariant foreground = index.data(Qt::ForegroundRole); foreground.canConvert<QBrush>()) {
        const QBrush brush = qvariant_cast<QBrush>(foreground);
        if (m_colouredFrom.cacheKey() != option.palette.cacheKey() || m_colour != brush) {
            m_colouredFrom = option.palette;
            m_colour = brush;
            m_coloured = option.palette;
            m_coloured.setBrush(QPalette::Text, brush);
        }
        opt.palette = m_coloured;
    }
    initStyleOption(&opt, index);
    constexpr auto kOthers = QStyleOptionViewItem::HasDecoration | QStyleOptionViewItem::HasCheckIndicator
                             | QStyleOptionViewItem::WrapText;
    if (!m_plain || (opt.features & kOthers) || (opt.state & (QStyle::State_HasFocus | QStyle::State_Editing))
        || !IsOneLine(opt.text)) {
        QStyledItemDelegate::paint(painter, option, index);
        return;
    }
    const QWidget* widget = opt.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();

    // The cell without its text: background, alternate row, selection. Of what the style
    // draws for an item, a plain text cell without focus has its panel alone. The text goes
    // where the common style puts it, in the colour it gives it.
    const QString text = opt.text;
    opt.text.clear();
    const Laid* laid = nullptr;
    QRect textRect;
    if (!text.isEmpty()) {
        const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1;
        textRect = style->subElementRect(QStyle::SE_ItemViewItemText, &opt, widget).adjusted(margin, 0, -margin, 0);
        laid = &laidOut(text, opt, textRect);
    }
    painter->save();
    painter->setClipRect(opt.rect);
    style->drawPrimitive(QStyle::PE_PanelItemViewItem, &opt, painter, widget);
    if (laid && laid->layout) {
        QPalette::ColorGroup group = opt.state & QStyle::State_Enabled ? QPalette::Normal : QPalette::Disabled;
        if (group == QPalette::Normal && !(opt.state & QStyle::State_Active))
            group = QPalette::Inactive;
        painter->setPen(opt.palette.color(group, opt.state & QStyle::State_Selected ? QPalette::HighlightedText : QPalette::Text));
        laid->layout->draw(painter, QPointF(textRect.x(), textRect.y() + laid->top));
    }
    painter->restore();
    // The view's painter is left clipped to its whole viewport, which hides nothing: Qt's
    // raster engine draws the grid lines that follow one pixel at a time through the clip of
    // the region being painted, but straight into the image within a clip rectangle of the
    // painter's own.
    if (const auto* area = qobject_cast<const QAbstractScrollArea*>(widget);
        area && painter->device() == area->viewport() && !painter->hasClipping())
        painter->setClipRect(area->viewport()->rect());
}

}  // namespace lx::app
