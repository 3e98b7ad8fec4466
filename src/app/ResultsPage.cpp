#include "app/ResultsPage.h"

#include "app/Application.h"
#include "app/HeaderFit.h"
#include "app/Styles.h"
#include "control/SessionController.h"
#include "core/Session.h"
#include "views/ResultDetails.h"
#include "views/ResultList.h"
#include "views/ResultListModel.h"

#include <QAction>
#include <QCheckBox>
#include <QClipboard>
#include <QGuiApplication>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QSplitter>
#include <QStyle>
#include <QTableView>
#include <QTextBlock>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace lx::app {

namespace {

// The designed widths are minimums. The last column, "Test Date", fills what the others leave,
// but never less than its dates need.
const int kDesignedColumnWidths[views::kResultColumns] = {100, 80, 60, 110, 41, 75, 239};
constexpr int kLastColumn = views::kResultColumns - 1;

// A test date at its widest, for the room the list asks for before it holds any.
const QString kWidestDate = QStringLiteral("12/28/2015 12:58:58 PM");

}  // namespace

ResultsPage::ResultsPage(QWidget* parent) : QWidget(parent)
{
    auto* v = new QVBoxLayout(this);
    m_resultListCaption = new QLabel(QStringLiteral("Saved Test Results"));
    m_resultListCaption->setObjectName(QStringLiteral("resultListCaption"));
    // The filter: free text and "Failed only", applied as they change.
    m_filterEdit = new QLineEdit;
    m_filterEdit->setObjectName(QStringLiteral("resultFilter"));
    m_filterEdit->setPlaceholderText(QStringLiteral("Filter by wire center, cable, pair or test type"));
    m_filterEdit->setClearButtonEnabled(true);
    m_filterEdit->setAcceptDrops(false);  // a file dropped here opens, as anywhere on the window
    // As wide as its placeholder where there is room; narrower where the window is narrow.
    m_filterEdit->setMaximumWidth(m_filterEdit->fontMetrics().horizontalAdvance(m_filterEdit->placeholderText()) + 48);
    m_failedOnlyBox = new QCheckBox(QStringLiteral("Failed only"));
    m_failedOnlyBox->setObjectName(QStringLiteral("failedOnlyBox"));
    connect(m_filterEdit, &QLineEdit::textChanged, this, [this] { guarded([this] { filterChanged(); }); });
    connect(m_failedOnlyBox, &QCheckBox::toggled, this, [this] { guarded([this] { filterChanged(); }); });

    m_resultsModel = new views::ResultListModel(this);
    m_resultsView = new QTableView;
    m_resultsView->setObjectName(QStringLiteral("resultsView"));
    m_resultsView->setModel(m_resultsModel);
    m_resultsView->verticalHeader()->hide();
    m_resultsView->verticalHeader()->setDefaultSectionSize(22);
    QHeaderView* header = m_resultsView->horizontalHeader();
    header->setFixedHeight(34);
    header->setSectionsClickable(true);
    header->setStretchLastSection(false);  // stretched here, never below what the dates need
    // The list is in pair order from the start (sort column 2, ascending); the indicator says
    // so, and the columns are sized with room for it from the start.
    header->setSortIndicatorShown(true);
    header->setSortIndicator(2, Qt::AscendingOrder);
    QFont headerFont = header->font();
    headerFont.setBold(true);
    header->setFont(headerFont);
    m_resultsView->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Several tests may be selected to be copied; the highlighted one is the one shown.
    m_resultsView->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_resultsView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_resultsView->setWordWrap(false);
    fitResultColumns();
    m_resultsView->viewport()->installEventFilter(this);
    m_resultsView->installEventFilter(this);
    // A width the user drags is the column's own from then on: loads keep it, and so does the
    // next run. A double click on the column's right edge makes it fit its texts again.
    connect(header, &QHeaderView::sectionResized, this, [this](int column, int, int) {
        if (m_adjusting || column == kLastColumn)
            return;
        m_setByHand[size_t(column)] = true;
        stretchLastColumn();
    });
    connect(header, &QHeaderView::sectionHandleDoubleClicked, this, [this](int column) {
        if (column == kLastColumn)
            return;
        m_setByHand[size_t(column)] = false;
        fitResultColumns();
    });
    connect(header, &QHeaderView::sectionClicked, this,
            [this](int column) { guarded([this, column] { resultsCellClicked(0, column); }); });
    connect(m_resultsView, &QTableView::clicked, this, [this](const QModelIndex& index) {
        guarded([this, index] { resultsCellClicked(listRow(index), index.column()); });
    });
    connect(m_resultsView->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& current, const QModelIndex& previous) {
                if (current.isValid() && current.row() != previous.row() && !m_highlighting)
                    guarded([this, row = listRow(current)] { resultsRowChanged(row); });
            });
    m_detailsCaption = new QLabel(QStringLiteral("Test Results"));
    m_detailsCaption->setObjectName(QStringLiteral("detailsCaption"));
    m_failedReadings = new QLabel;
    m_failedReadings->setObjectName(QStringLiteral("failedReadings"));
    m_detailsPane = new QPlainTextEdit;
    m_detailsPane->setObjectName(QStringLiteral("detailsPane"));
    m_detailsPane->setReadOnly(true);
    m_detailsPane->setLineWrapMode(QPlainTextEdit::NoWrap);
    // Its scroll bar stays, greyed while the details fit: the pane keeps its width as the
    // technician steps through tests of different lengths, and a test's details are not laid
    // out once more, at another width, when the scroll bar comes or goes.
    m_detailsPane->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    QFont fixed(QStringLiteral("Lucida Console"));
    fixed.setStyleHint(QFont::Monospace);
    fixed.setFixedPitch(true);
    if (!QFontInfo(fixed).fixedPitch())
        fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont);
    fixed.setPixelSize(13);
    // The details are letters, digits and blanks of the Latin script in a fixed-pitch font:
    // their glyphs are set one after another, without a shaping pass over every line each time
    // a test is shown. (Scripts that need shaping are shaped all the same.)
    fixed.setStyleStrategy(QFont::StyleStrategy(fixed.styleStrategy() | QFont::PreferNoShaping));
    m_detailsPane->setFont(fixed);
    for (QLabel* l : {m_resultListCaption, m_detailsCaption, m_failedReadings}) {
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
    }
    auto* top = new QHBoxLayout;
    top->addWidget(m_resultListCaption);
    top->addStretch(1);
    top->addWidget(m_filterEdit, 4);
    top->addWidget(m_failedOnlyBox);
    v->addLayout(top);
    // The list above, the details below, the split where the user drags it.
    auto* detailsPart = new QWidget;
    auto* d = new QVBoxLayout(detailsPart);
    d->setContentsMargins(0, 0, 0, 0);
    auto* detailsTop = new QHBoxLayout;
    detailsTop->addWidget(m_detailsCaption);
    detailsTop->addSpacing(24);
    detailsTop->addWidget(m_failedReadings, 1);
    d->addLayout(detailsTop);
    d->addWidget(m_detailsPane, 1);
    m_splitter = new QSplitter(Qt::Vertical);
    m_splitter->setObjectName(QStringLiteral("resultsSplitter"));
    m_splitter->setChildrenCollapsible(false);
    m_splitter->addWidget(m_resultsView);
    m_splitter->addWidget(detailsPart);
    m_splitter->setStretchFactor(0, 3);
    m_splitter->setStretchFactor(1, 2);
    v->addWidget(m_splitter, 1);
    connect(m_splitter, &QSplitter::splitterMoved, this, [this] { m_splitSetByHand = true; });
    updateFailureColour();
}

ResultsPage::~ResultsPage() = default;

void ResultsPage::restoreDetailsCaption() { m_detailsCaption->setText(QStringLiteral("Test Results")); }

void ResultsPage::restoreListCaption() { m_resultListCaption->setText(QStringLiteral("Saved Test Results")); }

// Clearing leaves the list without rows: nothing blank can be chosen. The
// caption counts no tests it no longer lists: it is the plain "Saved Test Results" until the
// next load, as while a download arrives or after it was cancelled.
void ResultsPage::clearResultList()
{
    m_resultsModel->clear();
    m_loadedCount = -1;
    restoreListCaption();
    emit listChanged();
}

void ResultsPage::clearResultDetails()
{
    m_detailsPane->clear();
    m_failedLines.clear();
    markFailedLines();
    restoreDetailsCaption();
}

void ResultsPage::setResultDetails(const QStringList& lines)
{
    m_detailsPane->setPlainText(lines.join(u'\n'));
    m_failedLines.clear();
    markFailedLines();
}

void ResultsPage::markFailedLines()
{
    // The text stays as it is, to be copied as it is: the marks lie over it.
    const QColor failure = failureTextColour(m_detailsPane->palette());
    QColor tint = failure;
    tint.setAlpha(36);
    QList<QTextEdit::ExtraSelection> marks;
    for (qsizetype i = 0; i < m_failedLines.size(); ++i) {
        if (!m_failedLines[i])
            continue;
        QTextCursor line(m_detailsPane->document()->findBlockByNumber(int(i)));
        QTextEdit::ExtraSelection wholeWidth;
        wholeWidth.cursor = line;
        wholeWidth.format.setBackground(tint);
        wholeWidth.format.setProperty(QTextFormat::FullWidthSelection, true);
        line.movePosition(QTextCursor::EndOfBlock, QTextCursor::KeepAnchor);
        QTextEdit::ExtraSelection text;
        text.cursor = line;
        text.format.setForeground(failure);
        // A mark that does not need the colour to be seen; the details' font has no weight to
        // spare in an overlay.
        text.format.setUnderlineStyle(QTextCharFormat::WaveUnderline);
        text.format.setUnderlineColor(failure);
        marks << wholeWidth << text;
    }
    m_detailsPane->setExtraSelections(marks);
    const int failed = int(m_failedLines.count(true));
    m_failedReadings->setText(failed == 0 ? QString()
                                          : failed == 1 ? QStringLiteral("1 reading failed")
                                                        : QStringLiteral("%1 readings failed").arg(failed));
    QPalette palette = m_failedReadings->palette();
    palette.setColor(QPalette::WindowText, failureTextColour(m_resultsView->palette()));
    m_failedReadings->setPalette(palette);
}

void ResultsPage::loadResultList(int column)
{
    showListedTests(column, m_controller->loadResultList(*m_resultsModel, column));
}

void ResultsPage::sortResultList(int column)
{
    showListedTests(column, m_controller->sortResultList(*m_resultsModel, column));
}

void ResultsPage::showListedTests(int column, int count)
{
    QHeaderView* header = m_resultsView->horizontalHeader();
    header->setSortIndicator(column >= 0 && column < views::kResultColumns ? column : 0,
                             m_controller->session().sortOrder);
    m_loadedCount = count;
    updateListCaption();
    fitResultColumns();
    showFirstRow();
    emit listChanged();
}

bool ResultsPage::listsTests() const { return m_resultsModel->rowCount() > 0; }

QString ResultsPage::testCountText() const
{
    if (m_resultsModel->isEmptyList())
        return {};
    return views::testCountText(m_resultsModel->rowCount(), m_resultsModel->failedShownCount(),
                                m_resultsModel->listCount(), m_resultsModel->filter().isFiltering());
}

void ResultsPage::copy()
{
    if (m_detailsPane->hasFocus()) {
        m_detailsPane->copy();
        return;
    }
    QList<int> rows;
    for (const QModelIndex& i : m_resultsView->selectionModel()->selectedRows())
        rows << i.row();
    if (!rows.isEmpty())
        QGuiApplication::clipboard()->setText(m_resultsModel->tabSeparatedText(rows));
}

void ResultsPage::selectAll()
{
    if (m_detailsPane->hasFocus())
        m_detailsPane->selectAll();
    else
        m_resultsView->selectAll();
}

void ResultsPage::setListActions(const QList<QAction*>& actions)
{
    m_resultsView->addActions(actions);
    m_resultsView->setContextMenuPolicy(Qt::ActionsContextMenu);
}

int ResultsPage::listRow(const QModelIndex& shown) const { return m_resultsModel->listIndex(shown.row()) + 1; }

void ResultsPage::updateListCaption()
{
    // "n Saved Test Results", or "k of n ..." while a filter narrows the list.
    if (m_loadedCount < 0)
        return;
    m_resultListCaption->setText(m_resultsModel->filter().isFiltering()
                                     ? views::resultListCaption(m_resultsModel->rowCount(), m_loadedCount)
                                     : views::resultListCaption(m_loadedCount));
}

void ResultsPage::filterChanged()
{
    const int before = m_resultsView->currentIndex().isValid() ? listRow(m_resultsView->currentIndex()) : 0;
    m_resultsModel->setFilter(m_filterEdit->text(), m_failedOnlyBox->isChecked());
    updateListCaption();
    emit listChanged();
    // The highlighted test stays highlighted while the filter shows it; otherwise the first
    // test shown is highlighted and shown. With nothing shown the details stay as they were.
    const QModelIndex kept = m_resultsModel->index(m_resultsModel->shownIndex(before - 1), 0);
    if (kept.isValid()) {
        m_highlighting = true;
        m_resultsView->selectionModel()->setCurrentIndex(kept, QItemSelectionModel::ClearAndSelect
                                                                    | QItemSelectionModel::Rows);
        m_highlighting = false;
        m_resultsView->scrollTo(kept);
    } else {
        showFirstRow();
    }
}

void ResultsPage::updateFailureColour()
{
    m_resultsModel->setFailedForeground(failureTextColour(m_resultsView->palette()));
    markFailedLines();
}

void ResultsPage::showFirstRow()
{
    // The first row is highlighted and its test shown, so the highlight and the details pane
    // always speak of the same test.
    const QModelIndex first = m_resultsView->model()->index(0, 0);
    if (!first.isValid())
        return;
    m_highlighting = true;  // the row is shown below, once
    m_resultsView->selectionModel()->setCurrentIndex(first, QItemSelectionModel::ClearAndSelect
                                                                 | QItemSelectionModel::Rows);
    m_highlighting = false;
    m_resultsView->scrollToTop();
    showResultRow(listRow(first));
}

int ResultsPage::cellTextWidth(const QString& text) const
{
    const int margin = 2 * (m_resultsView->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, m_resultsView) + 1) + 1;
    return m_resultsView->fontMetrics().horizontalAdvance(text) + margin;
}

int ResultsPage::columnMinimum(int column) const
{
    // The headers do not change from load to load: measured once for each style and font.
    if (!m_minimumsKnown) {
        const QHeaderView& header = *m_resultsView->horizontalHeader();
        for (int c = 0; c < views::kResultColumns; ++c) {
            const int designed = c == kLastColumn ? 0 : kDesignedColumnWidths[c];
            m_minimums[size_t(c)] = std::max({designed, header.sectionSizeHint(c), headerSectionNeed(header, c)});
        }
        m_minimumsKnown = true;
    }
    return m_minimums[size_t(column)];
}

void ResultsPage::measureAnew()
{
    m_minimumsKnown = false;
    fitResultColumns();
}

void ResultsPage::fitResultColumns()
{
    // Each column as wide as its widest text, header included, and never below its designed
    // width; the texts are measured on the few longest of the column rather than on every cell.
    m_adjusting = true;
    for (int c = 0; c < views::kResultColumns; ++c) {
        if (m_setByHand[size_t(c)])
            continue;
        int width = columnMinimum(c);
        for (const QString& text : m_resultsModel->longestTexts(c))
            width = std::max(width, cellTextWidth(text));
        if (c == kLastColumn)
            m_lastColumnNeed = width;
        else
            m_resultsView->setColumnWidth(c, width);
    }
    m_adjusting = false;
    stretchLastColumn();
}

void ResultsPage::stretchLastColumn()
{
    // The last column reaches the right edge of the list; where the others leave it less than
    // its texts need, it keeps what they need and the list scrolls.
    int others = 0;
    for (int c = 0; c < kLastColumn; ++c)
        others += m_resultsView->columnWidth(c);
    const int width = std::max(m_lastColumnNeed, m_resultsView->viewport()->width() - others);
    if (m_resultsView->columnWidth(kLastColumn) != width) {
        m_adjusting = true;
        m_resultsView->setColumnWidth(kLastColumn, width);
        m_adjusting = false;
    }
}

QSize ResultsPage::sizeHint() const
{
    // Room for every column at its minimum, a date at its widest in the last, the frame and
    // the vertical scroll bar.
    int width = std::max(columnMinimum(kLastColumn), cellTextWidth(kWidestDate));
    for (int c = 0; c < kLastColumn; ++c)
        width += columnMinimum(c);
    width += 2 * m_resultsView->frameWidth() + m_resultsView->verticalScrollBar()->sizeHint().width();
    const QMargins margins = layout()->contentsMargins();
    width += margins.left() + margins.right();
    return {width, QWidget::sizeHint().height()};
}

settings::LayoutSettings ResultsPage::layoutSettings() const
{
    // Only what a user set, now or in an earlier run: a settings file whose user never moved
    // anything gains no section.
    settings::LayoutSettings s;
    if (m_splitSetByHand)
        s.resultsSplitter = m_splitter->sizes();
    if (m_columnsSetByHand || std::find(m_setByHand.begin(), m_setByHand.end(), true) != m_setByHand.end()) {
        for (int c = 0; c < views::kResultColumns; ++c)
            s.resultsColumnWidths << (m_setByHand[size_t(c)] ? m_resultsView->columnWidth(c) : 0);
    }
    return s;
}

void ResultsPage::restoreLayout(const settings::LayoutSettings& s)
{
    if (s.resultsSplitter.size() == 2) {
        m_splitter->setSizes(s.resultsSplitter);
        m_splitSetByHand = true;
    }
    if (s.resultsColumnWidths.size() == views::kResultColumns) {
        m_columnsSetByHand = true;
        m_adjusting = true;
        for (int c = 0; c < kLastColumn; ++c) {
            const int width = s.resultsColumnWidths[c];
            m_setByHand[size_t(c)] = width > 0;
            if (width > 0)
                m_resultsView->setColumnWidth(c, width);
        }
        m_adjusting = false;
        fitResultColumns();
    }
}

bool ResultsPage::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_resultsView->viewport() && event->type() == QEvent::Resize)
        stretchLastColumn();
    // Enter shows the highlighted row's test, and does nothing else: the list claims the key
    // before any shortcut of the window can take it.
    if (watched == m_resultsView && (event->type() == QEvent::KeyPress || event->type() == QEvent::ShortcutOverride)) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if ((key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)
            && (key->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
            if (event->type() == QEvent::KeyPress)
                guarded([this] {
                    if (m_resultsView->currentIndex().isValid())
                        showResultRow(listRow(m_resultsView->currentIndex()));
                });
            event->accept();
            return true;
        }
    }
    // Each style has its own rows' colours, and its own failure colour on them.
    if (watched == m_resultsView && (event->type() == QEvent::PaletteChange || event->type() == QEvent::StyleChange))
        updateFailureColour();
    // The list takes on its style when it is first shown, and may get a font of its own: the
    // headers and texts are measured in them.
    if (watched == m_resultsView && (event->type() == QEvent::Polish || event->type() == QEvent::FontChange))
        measureAnew();
    return QWidget::eventFilter(watched, event);
}

void ResultsPage::changeEvent(QEvent* event)
{
    // Another style or font measures the headers and texts anew.
    if (event->type() == QEvent::StyleChange || event->type() == QEvent::FontChange)
        measureAnew();
    QWidget::changeEvent(event);
}

void ResultsPage::resultsCellClicked(int row, int column)
{
    if (m_resultsModel->isEmptyList())
        return;
    views::updateSortState(m_controller->session(), column);
    if (row == 0)
        sortResultList(column);
    else
        showResultRow(row);
}

void ResultsPage::resultsRowChanged(int row)
{
    // The details follow the highlighted row, whether it moved by mouse or by keyboard.
    showResultRow(row);
}

void ResultsPage::showResultRow(int row)
{
    const views::ResultRowView shown = m_controller->resultRow(*m_resultsModel, row, m_detailsCaption->text());
    m_detailsCaption->setText(shown.caption);
    setResultDetails(shown.lines);
    m_failedLines = shown.failed;
    markFailedLines();
}

}  // namespace lx::app
