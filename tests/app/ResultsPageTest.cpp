// The "Test Results" page under the offscreen platform: which row is highlighted and which
// test the details show, the keyboard in the list, the empty list, and headers wide enough
// for their texts.

#include "support/WindowProbe.h"
#include "app/MainWindow.h"
#include "app/Styles.h"
#include "control/SessionController.h"
#include "core/Clock.h"
#include "store/Store.h"
#include "DumpBuilder.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QLineEdit>
#include <QFile>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QSet>
#include <QScrollBar>
#include <QShortcut>
#include <QSplitter>
#include <QStyle>
#include <QStyleOptionHeader>
#include <QTabWidget>
#include <QTableView>
#include <QTemporaryDir>
#include <QTest>
#include <QTextEdit>
#include <gtest/gtest.h>

using namespace lx;
using namespace lx::app;
using namespace Qt::Literals::StringLiterals;

namespace {

const QByteArray kLogHeader = "Info, Date, Time, Test, Fail, Measurement\r\n";

// Three tests of pairs 1, 2 and 3, each of its own kind.
const QByteArray kThreeTests = kLogHeader
                               + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , Tone: 577 Hz\r\n"
                                 "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, POTS Auto, , Nm: 11 dBrnC\r\n"
                                 "WC:N Ca:1 Pr:3, 1/14/2015, 8:02 AM, Volt Meter, , T-G  1.00 VDC\r\n";

class ResultsPageTest : public ::testing::Test {
protected:
    void SetUp() override { start(); }
    void TearDown() override { stop(); }

    void start()
    {
        applyStyle(*qApp, defaultStyleName());  // as the program does before its window is made
        MainOptions o;
        o.workFolder = dir.path();
        o.debugging = false;
        o.helpFolder = dir.path();
        o.systemPorts = [] { return QStringList(); };
        o.messageHandler = [this](MsgKind, const QString& text, MsgButtons) {
            messages << text;
            return MsgAnswer::Ok;
        };
        o.openLogHandler = [this](const QString&) { return nextLog; };
        o.saveExportHandler = [this](const QString&, const QString&) { return nextExport; };
        win = std::make_unique<MainWindow>(o);
        ctl = std::make_unique<control::SessionController>(*win, win->clock());
        win->setController(ctl.get());
        win->show();
        win->deferredStartUp();
        QCoreApplication::processEvents();
    }
    void stop()
    {
        if (win && win->isVisible())
            win->close();
        ctl.reset();
        win.reset();
    }
    // The 25 realistic tests of the sample log.
    void openSample()
    {
        QFile sample(QStringLiteral(LX_TEST_DATA "/realistic-25.csv"));
        ASSERT_TRUE(sample.open(QIODevice::ReadOnly));
        openLog(sample.readAll());
    }
    void openLog(const QByteArray& bytes)
    {
        nextLog = dir.filePath(u"test%1.csv"_s.arg(++logs));
        QFile f(nextLog);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
        f.close();
        trigger("openLogAction");
        QCoreApplication::processEvents();
    }
    void trigger(const char* action) const { child<QAction>(action)->trigger(); }
    void writeIni(const QByteArray& text)
    {
        QFile f(dir.filePath(u"LXR.ini"_s));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(text);
    }

    template <typename T>

    T* child(const char* name) const { return lx::testing::Child<T>(win.get(), name); }
    QTableView* list() const { return child<QTableView>("resultsView"); }
    QAbstractItemModel* model() const { return list()->model(); }
    QString details() const { return child<QPlainTextEdit>("detailsPane")->toPlainText(); }
    QString detailsCaption() const { return child<QLabel>("detailsCaption")->text(); }
    QString listCaption() const { return child<QLabel>("resultListCaption")->text(); }
    QString cell(int row, int column) const { return model()->index(row, column).data().toString(); }
    // The highlighted rows of the list, from 0.
    QList<int> highlighted() const
    {
        QList<int> rows;
        for (const QModelIndex& i : list()->selectionModel()->selectedRows())
            rows << i.row();
        return rows;
    }
    int currentRow() const { return list()->currentIndex().row(); }
    // The pair whose test the details show.
    QString shownPair() const
    {
        for (const QString& line : details().split(u'\n'))
            if (line.startsWith(u"Pair:"))
                return line.mid(5).trimmed();
        return {};
    }

    // A click with the mouse on a data row (from 0), and on a header section.
    void clickRow(int row, int column = 1, Qt::KeyboardModifiers modifiers = Qt::NoModifier) const
    {
        const QPoint at = list()->visualRect(model()->index(row, column)).center();
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, list()->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, modifiers);
            QApplication::sendEvent(list()->viewport(), &e);
        }
    }
    void clickHeader(int column) const
    {
        QHeaderView* header = list()->horizontalHeader();
        const QPoint at(header->sectionViewportPosition(column) + header->sectionSize(column) / 2, header->height() / 2);
        for (const QEvent::Type type : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(type, at, header->viewport()->mapToGlobal(at), Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(header->viewport(), &e);
        }
    }
    void press(QWidget* w, int key) const
    {
        QKeyEvent e(QEvent::KeyPress, key, Qt::NoModifier);
        QApplication::sendEvent(w, &e);
        QKeyEvent r(QEvent::KeyRelease, key, Qt::NoModifier);
        QApplication::sendEvent(w, &r);
    }
    QString testCount() const { return child<QLabel>("testCount")->text(); }

    QTemporaryDir dir;
    std::unique_ptr<MainWindow> win;
    std::unique_ptr<control::SessionController> ctl;
    QStringList messages;
    QString nextLog;
    QString nextExport;
    int logs = 0;
};

}  // namespace

TEST_F(ResultsPageTest, TheHighlightIsOnTheRowWhoseTestIsShown)
{
    openLog(kThreeTests);
    EXPECT_EQ(highlighted(), QList<int>{0});  // a log's first test, shown and highlighted
    EXPECT_EQ(shownPair(), u"1");
    clickRow(2);
    EXPECT_EQ(highlighted(), QList<int>{2});
    EXPECT_EQ(shownPair(), u"3");

    // A header click loads the list again and shows its first row: the highlight goes there.
    clickHeader(2);  // the click on the cable cell made that the sort column: pairs ascending
    ASSERT_EQ(cell(0, 2), u"1");
    EXPECT_EQ(shownPair(), u"1");
    EXPECT_EQ(highlighted(), QList<int>{0});
    EXPECT_EQ(currentRow(), 0);
    clickRow(1);
    clickHeader(0);
    EXPECT_EQ(shownPair(), cell(0, 2));
    EXPECT_EQ(highlighted(), QList<int>{0});

    // So does Open Log.
    clickRow(2);
    openLog(kThreeTests);
    EXPECT_EQ(shownPair(), u"1");
    EXPECT_EQ(highlighted(), QList<int>{0});
    EXPECT_EQ(currentRow(), 0);
}

TEST_F(ResultsPageTest, UpAndDownShowTheirTestWithThePortClosed)
{
    openLog(kThreeTests);
    ASSERT_FALSE(ctl->portOpen());
    list()->setFocus();
    press(list(), Qt::Key_Down);
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(shownPair(), u"2");
    EXPECT_EQ(detailsCaption(), u"POTS Test Results");
    press(list(), Qt::Key_Down);
    EXPECT_EQ(shownPair(), u"3");
    press(list(), Qt::Key_Up);
    EXPECT_EQ(shownPair(), u"2");
    EXPECT_EQ(highlighted(), QList<int>{1});
    EXPECT_EQ(ctl->session().sortOrder, Qt::AscendingOrder);  // moving is not a click: the sort state stays
    EXPECT_EQ(ctl->session().sortColumn, 2);
}

TEST_F(ResultsPageTest, NoBlankRowsRemain)
{
    // What empties the list: nothing loaded yet, a file the intake cannot parse, a port
    // closed, a download that begins (the list cleared while the dump is awaited).
    struct Case {
        const char* name;
        std::function<void()> empty;
        const char16_t* caption;
    };
    const Case cases[] = {
        {"start", [] {}, u"Saved Test Results"},
        {"unparsable log",
         [this] { openLog(kLogHeader + "WC:N Ca:1 Pr:2, 13/14/2015, 8:00 AM, Tone, , a\r\n"); },
         u"No Test Results Found"},
        {"port closed", [this] { ctl->closePort(); }, u"Saved Test Results"},
        {"list cleared", [this] { win->clearResultList(); }, u"Saved Test Results"},  // a download begins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        stop();
        start();
        if (std::string_view(c.name) != "start")
            openLog(kThreeTests);
        c.empty();
        EXPECT_EQ(model()->rowCount(), 0);
        EXPECT_EQ(listCaption(), QString::fromUtf16(c.caption));
        // A click on the empty list changes nothing, not even the sort state.
        clickHeader(4);
        EXPECT_EQ(ctl->session().sortColumn, 2);
        EXPECT_EQ(ctl->session().sortOrder, Qt::AscendingOrder);
        EXPECT_EQ(listCaption(), QString::fromUtf16(c.caption));
    }
    // A reply without a single test leaves the list empty too.
    store::Store::refill(ctl->resultsTable());
    win->loadResultList(2);
    EXPECT_EQ(model()->rowCount(), 0);
    EXPECT_EQ(listCaption(), u"No Test Results Found");
}
namespace {

// The room a header section of that width leaves for its text, as the style lays it out with
// a sort indicator beside it.
int labelRoom(const QHeaderView& header, int section, int width)
{
    QStyleOptionHeader opt;
    opt.initFrom(&header);
    opt.state |= QStyle::State_Horizontal | QStyle::State_Enabled;
    opt.orientation = Qt::Horizontal;
    opt.section = section;
    opt.text = header.model()->headerData(section, Qt::Horizontal).toString();
    opt.sortIndicator = QStyleOptionHeader::SortDown;
    opt.rect = QRect(0, 0, width, header.height());
    return header.style()->subElementRect(QStyle::SE_HeaderLabel, &opt, &header).width();
}

// Every header text of a grid fits its section in the header's bold font.
void expectHeadersInFull(const QTableView& view)
{
    const QHeaderView& header = *view.horizontalHeader();
    QFont bold = header.font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    for (int c = 0; c < header.count(); ++c) {
        const QString text = header.model()->headerData(c, Qt::Horizontal).toString();
        EXPECT_GE(labelRoom(header, c, header.sectionSize(c)), fm.horizontalAdvance(text))
            << view.objectName().toStdString() << " \"" << text.toStdString() << "\" " << header.sectionSize(c);
    }
}

}  // namespace

TEST_F(ResultsPageTest, HeadersShowInFullInEveryStyle)
{
    auto* thresholds = child<QTableView>("thresholdsView");
    for (const QString& style : styleNames()) {
        SCOPED_TRACE(style.toStdString());
        applyStyle(*qApp, style);
        QCoreApplication::processEvents();
        expectHeadersInFull(*list());
        expectHeadersInFull(*thresholds);
    }
    applyStyle(*qApp, defaultStyleName());
    openLog(lx::sample::DumpBuilder::realistic(25, 5).log());
    expectHeadersInFull(*list());
}

namespace {

// How wide the ink of a header section's text is, as the header draws it: the columns of the
// section that differ from its background (the header's gradient runs top to bottom, so a
// column of the left padding is the background of every row).
int inkWidth(QHeaderView& header, int section)
{
    const QImage image = header.viewport()->grab().toImage();
    const int left = header.sectionViewportPosition(section);
    const int right = std::min(left + header.sectionSize(section), image.width()) - 1;
    const auto differs = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) + std::abs(qGreen(a) - qGreen(b)) + std::abs(qBlue(a) - qBlue(b)) > 60;
    };
    int first = -1, last = -1;
    for (int x = left + 2; x <= right - 2; ++x) {
        for (int y = 2; y < image.height() - 2; ++y) {
            if (differs(image.pixel(x, y), image.pixel(left + 1, y))) {
                first = first < 0 ? x : first;
                last = x;
                break;
            }
        }
    }
    return first < 0 ? 0 : last - first + 1;
}

// Every header text of a grid is drawn whole: as wide as in a section far wider than it.
void expectHeadersDrawnWhole(QTableView& view)
{
    QHeaderView& header = *view.horizontalHeader();
    for (int c = 0; c < header.count(); ++c) {
        const QString text = header.model()->headerData(c, Qt::Horizontal).toString();
        const int size = header.sectionSize(c);
        const int shown = inkWidth(header, c);
        header.resizeSection(c, size + 120);
        const int whole = inkWidth(header, c);
        header.resizeSection(c, size);
        EXPECT_GT(whole, 0) << text.toStdString();
        EXPECT_GE(shown, whole) << view.objectName().toStdString() << " \"" << text.toStdString() << "\" in " << size;
    }
}

}  // namespace

// The Thresholds grid as a threshold dump leaves it: every header drawn whole in every style,
// and the grid as wide as the page.
TEST_F(ResultsPageTest, TheThresholdsGridShowsEveryHeaderWholeAndFillsItsPage)
{
    auto* thresholds = child<QTableView>("thresholdsView");
    store::Table& table = ctl->thresholdsTable();
    table.open();
    table.insert();
    table.setInteger(u"Thresh_ID"_s, 1);
    table.setText(u"Threshold"_s, u"Threshold DC Volts T-G - Max"_s);
    table.setText(u"Setting"_s, u"3"_s);
    table.post();
    child<QTabWidget>("pages")->setCurrentIndex(1);
    ASSERT_EQ(thresholds->model()->rowCount(), 1);
    for (const QString& style : styleNames()) {
        SCOPED_TRACE(style.toStdString());
        applyStyle(*qApp, style);
        QCoreApplication::processEvents();
        expectHeadersDrawnWhole(*thresholds);
        EXPECT_EQ(thresholds->horizontalHeader()->length(), thresholds->viewport()->width());
    }
    applyStyle(*qApp, defaultStyleName());
}

TEST_F(ResultsPageTest, EveryDateShowsInFullAtTheFirstRunsSize)
{
    // The first run's window with the sample of 25 tests: every column in view, none cut.
    openSample();
    ASSERT_EQ(model()->rowCount(), 25);
    const QFontMetrics fm(list()->font());
    const int margin = 2 * (list()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list()) + 1);
    for (int c = 0; c < model()->columnCount(); ++c)
        for (int r = 0; r < model()->rowCount(); ++r)
            EXPECT_GE(list()->columnWidth(c), fm.horizontalAdvance(cell(r, c)) + margin) << c << " " << r;
    EXPECT_FALSE(list()->horizontalScrollBar()->isVisible());
    int total = 0;
    for (int c = 0; c < model()->columnCount(); ++c)
        total += list()->columnWidth(c);
    EXPECT_LE(total, list()->viewport()->width());

}

TEST_F(ResultsPageTest, TextsAreMeasuredInTheFontTheListHasNow)
{
    // Widths are remembered per text; a new font of the list measures them again, and a new
    // sort fits the columns to the texts in that font.
    openSample();
    QFont larger = list()->font();
    larger.setPointSizeF(larger.pointSizeF() * 2);
    list()->setFont(larger);
    clickHeader(2);
    QCoreApplication::processEvents();
    const QFontMetrics fm(larger);
    const int margin = 2 * (list()->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, list()) + 1);
    for (int c = 0; c < model()->columnCount(); ++c)
        for (int r = 0; r < model()->rowCount(); ++r)
            EXPECT_GE(list()->columnWidth(c), fm.horizontalAdvance(cell(r, c)) + margin) << c << " " << r;
}

TEST_F(ResultsPageTest, ASavedSizeTooSmallForTheListIsKept)
{
    stop();
    writeIni("[Reporter]\r\nWidth=500\r\nHeight=400\r\n");
    start();
    EXPECT_EQ(win->frameGeometry().size(), QSize(500, 400));
}

TEST_F(ResultsPageTest, TheDetailsShowTheReadingsOfVoltMeterAndNoiseTests)
{
    openSample();
    const auto rowOfPair = [this](const QString& pair) {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (cell(r, 2) == pair)
                return r;
        return -1;
    };
    clickRow(rowOfPair(u"101"_s));
    EXPECT_EQ(detailsCaption(), u"Volt Meter Test Results");
    EXPECT_EQ(details(), u"Test Date:                   11/18/2015 10:27:33 AM\n"
                         "Test Type:                   Volt Meter\n"
                         "Wire Center:                 CO12\n"
                         "Cable:                       0010\n"
                         "Pair:                        101\n"
                         "Test Set:                    LX2E\n"
                         "Serial Number:               0012345\n"
                         "T-G                          1.96 VDC");
    clickRow(rowOfPair(u"103"_s));
    EXPECT_EQ(detailsCaption(), u"Noise Test Results");
    EXPECT_TRUE(details().endsWith(u"\nPair:                        103\n"
                                   "Test Set:                    LX2E\n"
                                   "Serial Number:               0012345\n"
                                   "*Nm:                         40 dBrnC"))
        << details().toStdString();
    // A POTS test keeps its own caption and fields.
    clickRow(rowOfPair(u"100"_s));
    EXPECT_EQ(detailsCaption(), u"POTS Test Results");
    EXPECT_FALSE(details().contains(u"Test Set:"));
    // Another log: its own lines, none of the last one's.
    openLog(kThreeTests);
    clickRow(2);
    EXPECT_TRUE(details().endsWith(u"\nPair:                        3\nT-G                          1.00 VDC"))
        << details().toStdString();
}

TEST_F(ResultsPageTest, TheFilterNarrowsTheListAndTheCaptionCounts)
{
    openLog(kLogHeader + "WC:NORTH Ca:10 Pr:1, 1/14/2015, 8:00 AM, Tone, , Tone: 577 Hz\r\n"
                         "WC:NORTH Ca:10 Pr:2, 1/14/2015, 8:01 AM, Noise, *, Nm: 40 dBrnC\r\n"
                         "WC:SOUTH Ca:20 Pr:3, 1/14/2015, 8:02 AM, Volt Meter, , T-G  1.00 VDC\r\n"
                         "WC:SOUTH Ca:20 Pr:4, 1/14/2015, 8:03 AM, Noise, *, Nm: 38 dBrnC\r\n"
                         "WC:WEST Ca:120 Pr:5, 1/14/2015, 8:04 AM, Open Meter, , Tip: 5581 ft\r\n");
    auto* filter = child<QLineEdit>("resultFilter");
    auto* failedOnly = child<QCheckBox>("failedOnlyBox");
    EXPECT_FALSE(filter->placeholderText().isEmpty());
    EXPECT_EQ(listCaption(), u"5 Saved Test Results");
    const auto pairs = [this] {
        QStringList out;
        for (int r = 0; r < model()->rowCount(); ++r)
            out << cell(r, 2);
        return out;
    };
    struct Case {
        const char16_t* text;
        bool failedOnly;
        QStringList pairs;
        const char16_t* caption;
        const char16_t* count;  // on the status line
    };
    const Case cases[] = {
        {u"south", false, {u"3"_s, u"4"_s}, u"2 of 5 Saved Test Results", u"2 tests, 1 failed (of 5)"},  // wire center, any case
        {u"20", false, {u"3"_s, u"4"_s, u"5"_s}, u"3 of 5 Saved Test Results", u"3 tests, 1 failed (of 5)"},  // cable 20 and 120
        {u"5", false, {u"5"_s}, u"1 of 5 Saved Test Results", u"1 test, 0 failed (of 5)"},                   // pair
        {u" NOISE ", false, {u"2"_s, u"4"_s}, u"2 of 5 Saved Test Results", u"2 tests, 2 failed (of 5)"},     // test type; blanks aside
        {u"", true, {u"2"_s, u"4"_s}, u"2 of 5 Saved Test Results", u"2 tests, 2 failed (of 5)"},
        {u"north", true, {u"2"_s}, u"1 of 5 Saved Test Results", u"1 test, 1 failed (of 5)"},
        {u"LX2E", false, {}, u"0 of 5 Saved Test Results", u"0 tests, 0 failed (of 5)"},  // measurements are not searched
        {u"", false, {u"1"_s, u"2"_s, u"3"_s, u"4"_s, u"5"_s}, u"5 Saved Test Results", u"5 tests, 2 failed"},
    };
    EXPECT_EQ(testCount(), u"5 tests, 2 failed");
    for (const Case& c : cases) {
        SCOPED_TRACE(QString::fromUtf16(c.text).toStdString() + (c.failedOnly ? " failed only" : ""));
        filter->setText(QString::fromUtf16(c.text));
        failedOnly->setChecked(c.failedOnly);
        EXPECT_EQ(pairs(), c.pairs);
        EXPECT_EQ(listCaption(), QString::fromUtf16(c.caption));
        EXPECT_EQ(testCount(), QString::fromUtf16(c.count));
        // Copy and Select All while a test is listed.
        EXPECT_EQ(child<QAction>("copyAction")->isEnabled(), !c.pairs.isEmpty());
        EXPECT_EQ(child<QAction>("selectAllAction")->isEnabled(), !c.pairs.isEmpty());
        // Whatever is highlighted is what the details show.
        if (!c.pairs.isEmpty()) {
            ASSERT_EQ(highlighted().size(), 1);
            EXPECT_EQ(shownPair(), cell(highlighted()[0], 2));
        }
    }

    // A header click sorts the whole set and keeps the filter.
    filter->setText(u"noise"_s);
    clickRow(1);  // pair 4, highlighted and shown
    EXPECT_EQ(shownPair(), u"4");
    filter->setText(u"nois"_s);  // still shown: it stays highlighted
    EXPECT_EQ(shownPair(), u"4");
    EXPECT_EQ(highlighted(), QList<int>{1});
    clickHeader(2);
    clickHeader(2);  // pairs descending
    EXPECT_EQ(pairs(), (QStringList{u"4"_s, u"2"_s}));
    EXPECT_EQ(listCaption(), u"2 of 5 Saved Test Results");
    EXPECT_EQ(shownPair(), u"4");
    EXPECT_EQ(highlighted(), QList<int>{0});
    // Nothing shown: nothing highlighted, the details stay.
    filter->setText(u"nothing like it"_s);
    EXPECT_TRUE(highlighted().isEmpty());
    EXPECT_EQ(shownPair(), u"4");
    filter->clear();
    EXPECT_EQ(model()->rowCount(), 5);
    EXPECT_EQ(listCaption(), u"5 Saved Test Results");
}

TEST_F(ResultsPageTest, ExportDataExportsEveryTestWhateverTheFilterShows)
{
    trigger("closeOnExportAction");  // the port stays as it is, and so does the list
    openLog(kThreeTests);
    child<QLineEdit>("resultFilter")->setText(u"volt"_s);
    ASSERT_EQ(model()->rowCount(), 1);
    const auto exported = [this](const QString& name) {
        nextExport = dir.filePath(name);
        trigger("exportDataAction");
        QFile f(nextExport);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    };
    const QByteArray filtered = exported(u"filtered.xls"_s);
    child<QLineEdit>("resultFilter")->clear();
    ASSERT_EQ(model()->rowCount(), 3);
    const QByteArray whole = exported(u"whole.xls"_s);
    EXPECT_FALSE(whole.isEmpty());
    EXPECT_TRUE(filtered == whole);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ResultsPageTest, FailedTestsStandOutInEveryStyle)
{
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , Tone: 577 Hz\r\n"
                         "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, Noise, *, Nm: 40 dBrnC\r\n");
    EXPECT_EQ(cell(0, 4), u"");
    EXPECT_EQ(cell(1, 4), u"\u2716 Y");  // the mark before the stored "Y"
    EXPECT_FALSE(model()->index(0, 0).data(Qt::ForegroundRole).isValid());
    QList<QColor> colours;
    for (const QString& style : styleNames()) {
        SCOPED_TRACE(style.toStdString());
        applyStyle(*qApp, style);
        QCoreApplication::processEvents();
        const QPalette& rows = list()->palette();
        for (int c = 0; c < model()->columnCount(); ++c) {
            const QVariant v = model()->index(1, c).data(Qt::ForegroundRole);
            ASSERT_TRUE(v.canConvert<QColor>()) << c;
            const QColor failed = v.value<QColor>();
            EXPECT_GE(contrastRatio(failed, rows.color(QPalette::Base)), 4.5);
            EXPECT_GE(contrastRatio(failed, rows.color(QPalette::AlternateBase)), 4.5);
            EXPECT_GT(failed.red(), std::max(failed.green(), failed.blue()) + 60);  // a red
            if (c == 0)
                colours << failed;
        }
    }
    // Light and dark styles need reds of their own.
    std::sort(colours.begin(), colours.end(), [](const QColor& a, const QColor& b) { return a.rgb() < b.rgb(); });
    EXPECT_GT(std::unique(colours.begin(), colours.end()) - colours.begin(), 1);
}

TEST_F(ResultsPageTest, TheDetailsLookAsShapedTextDoes)
{
    // The details' font skips text shaping; every test's details must look exactly as they do
    // shaped: the same glyphs in the same places.
    openSample();
    auto* pane = child<QPlainTextEdit>("detailsPane");
    const QFont unshaped = pane->font();
    ASSERT_TRUE(unshaped.styleStrategy() & QFont::PreferNoShaping);
    QFont shaped = unshaped;
    shaped.setStyleStrategy(QFont::StyleStrategy(unshaped.styleStrategy() & ~QFont::PreferNoShaping));
    for (int row = 0; row < model()->rowCount(); ++row) {
        SCOPED_TRACE(row);
        clickRow(row);
        QCoreApplication::processEvents();
        const QImage ours = pane->viewport()->grab().toImage();
        pane->setFont(shaped);
        const QImage theirs = pane->viewport()->grab().toImage();
        pane->setFont(unshaped);
        EXPECT_FALSE(details().isEmpty());
        EXPECT_TRUE(ours == theirs);
    }
}

TEST_F(ResultsPageTest, TheDetailsKeepTheirWidthWhateverTheirLength)
{
    // Long details and short ones, one after another: the pane's scroll bar stays, so the
    // text keeps its width and is not laid out again at another.
    openSample();
    auto* pane = child<QPlainTextEdit>("detailsPane");
    QSet<int> widths, lineCounts;
    for (int row = 0; row < model()->rowCount(); ++row) {
        clickRow(row);
        QCoreApplication::processEvents();
        EXPECT_TRUE(pane->verticalScrollBar()->isVisible());
        widths.insert(pane->viewport()->width());
        lineCounts.insert(pane->document()->blockCount());
    }
    EXPECT_GT(lineCounts.size(), 1);  // details of different lengths were shown
    EXPECT_EQ(widths.size(), 1);
}

TEST_F(ResultsPageTest, EnterShowsTheHighlightedTestAndNothingElse)
{
    openLog(kThreeTests);
    list()->setFocus();
    press(list(), Qt::Key_Down);
    ASSERT_EQ(shownPair(), u"2");
    win->setResultDetails({u"something else"_s});  // as a cleared or changed pane
    bool elsewhere = false;                          // the key must not travel on to the window
    auto* shortcut = new QShortcut(QKeySequence(Qt::Key_Return), win.get());
    QObject::connect(shortcut, &QShortcut::activated, [&elsewhere] { elsewhere = true; });
    press(list(), Qt::Key_Return);
    EXPECT_EQ(shownPair(), u"2");
    EXPECT_EQ(detailsCaption(), u"POTS Test Results");
    win->setResultDetails({});
    press(list(), Qt::Key_Enter);
    EXPECT_EQ(shownPair(), u"2");
    EXPECT_EQ(highlighted(), QList<int>{1});
    EXPECT_EQ(ctl->session().sortColumn, 2);  // not a click: the sort state stays
    EXPECT_EQ(ctl->session().sortOrder, Qt::AscendingOrder);
    EXPECT_FALSE(elsewhere);
    EXPECT_TRUE(messages.isEmpty());
}

TEST_F(ResultsPageTest, TheSplitAndTheWidthsSetByHandAreKeptForTheNextRun)
{
    const auto splitter = [this] { return child<QSplitter>("resultsSplitter"); };
    const int total = splitter()->sizes().value(0) + splitter()->sizes().value(1);
    ASSERT_GT(total, 200);
    // The split dragged up to 120 pixels of list.
    QSplitterHandle* handle = splitter()->handle(1);
    const QPoint grip(handle->width() / 2, handle->height() / 2);
    const QPoint by(0, 120 - splitter()->sizes()[0]);
    for (const auto& [type, at] : {std::pair{QEvent::MouseButtonPress, grip}, std::pair{QEvent::MouseMove, grip + by},
                                   std::pair{QEvent::MouseButtonRelease, grip + by}}) {
        QMouseEvent e(type, at, handle->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(handle, &e);
    }
    ASSERT_EQ(splitter()->sizes(), (QList<int>{120, total - 120}));
    list()->horizontalHeader()->resizeSection(1, 170);  // "Cable" dragged wider
    openLog(kThreeTests);                               // a load fits the others and keeps it
    EXPECT_EQ(list()->columnWidth(1), 170);
    const int fittedPair = list()->columnWidth(2);
    stop();

    QFile file(dir.filePath(u"LXR.ini"_s));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QString ini = QString::fromUtf8(file.readAll());
    file.close();
    EXPECT_TRUE(ini.contains(u"\r\n[Layout]\r\nResults Splitter=120,%1\r\n"_s.arg(total - 120))) << ini.toStdString();
    EXPECT_TRUE(ini.contains(u"\r\nResults Column Widths=0,170,0,0,0,0,0\r\n"_s));
    // "[Reporter]" keeps its eight keys, and only those.
    const QString reporter = ini.section(u"[Reporter]\r\n"_s, 1).section(u"\r\n["_s, 0, 0);
    QStringList keys;
    for (const QString& line : reporter.split(u"\r\n"_s, Qt::SkipEmptyParts))
        keys << line.section(u'=', 0, 0);
    EXPECT_EQ(keys, (QStringList{u"Left"_s, u"Top"_s, u"Width"_s, u"Height"_s, u"Style"_s, u"Date Format"_s,
                                 u"Logging"_s, u"Close on Export"_s}));

    start();
    EXPECT_EQ(splitter()->sizes(), (QList<int>{120, total - 120}));
    EXPECT_EQ(list()->columnWidth(1), 170);
    openLog(kThreeTests);
    EXPECT_EQ(list()->columnWidth(1), 170);
    EXPECT_EQ(list()->columnWidth(2), fittedPair);
    // A double click on the column's right edge makes it fit its texts again, this run and next.
    emit list()->horizontalHeader()->sectionHandleDoubleClicked(1);
    EXPECT_LT(list()->columnWidth(1), 170);
    stop();
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(file.readAll()).contains(u"\r\nResults Column Widths=0,0,0,0,0,0,0\r\n"_s));
}

TEST_F(ResultsPageTest, SelectedTestsAreCopiedInTheListsOrderAsTabSeparatedText)
{
    EXPECT_FALSE(child<QAction>("copyAction")->isEnabled());  // nothing listed yet
    EXPECT_TRUE(testCount().isEmpty());
    openLog(kLogHeader + "WC:N Ca:1 Pr:1, 1/14/2015, 8:00 AM, Tone, , Tone: 577 Hz\r\n"
                         "WC:N Ca:1 Pr:2, 1/14/2015, 8:01 AM, Noise, *, Nm: 40 dBrnC\r\n"
                         "WC:N Ca:1 Pr:3, 1/14/2015, 8:02:09 PM, Volt Meter, , T-G  1.00 VDC\r\n");
    QApplication::clipboard()->clear();
    // The last row first, then the second with Ctrl: the second is highlighted and shown.
    clickRow(2);
    clickRow(1, 1, Qt::ControlModifier);
    EXPECT_EQ(highlighted().size(), 2);
    EXPECT_EQ(currentRow(), 1);
    EXPECT_EQ(shownPair(), u"2");
    list()->setFocus();
    QTest::keyClick(list(), Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(),
              u"Wire Center\tCable\tPair\tTest Type\tFailed\tJob Number\tTest Date\n"
              "N\t1\t2\tNoise\tY\t\t1/14/2015 8:01:00 AM\n"
              "N\t1\t3\tVolt Meter\t\t\t1/14/2015 8:02:09 PM\n"_s);
    // The list's context menu holds the same two commands.
    EXPECT_EQ(list()->contextMenuPolicy(), Qt::ActionsContextMenu);
    EXPECT_EQ(list()->actions(), (QList<QAction*>{child<QAction>("copyAction"), child<QAction>("selectAllAction")}));
    // Select All (Ctrl+A) selects every row and leaves the shown test as it is; Copy copies them.
    QTest::keyClick(list(), Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(highlighted().size(), 3);
    EXPECT_EQ(shownPair(), u"2");
    child<QAction>("copyAction")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text().count(u'\n'), 4);
    // Shift extends from the highlighted row.
    clickRow(0);
    clickRow(1, 1, Qt::ShiftModifier);
    EXPECT_EQ(highlighted().size(), 2);
    EXPECT_EQ(shownPair(), u"2");
    // In the details, Ctrl+A and Ctrl+C are the text's own.
    auto* pane = child<QPlainTextEdit>("detailsPane");
    pane->setFocus();
    QTest::keyClick(pane, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClick(pane, Qt::Key_C, Qt::ControlModifier);
    EXPECT_EQ(QApplication::clipboard()->text(), details());
    EXPECT_EQ(highlighted().size(), 2);
}

TEST_F(ResultsPageTest, TheDetailsMarkTheFailedReadingsAndCountThem)
{
    openSample();
    const auto showPair = [this](const QString& pair) {
        for (int r = 0; r < model()->rowCount(); ++r)
            if (cell(r, 2) == pair)
                clickRow(r);
        ASSERT_EQ(shownPair(), pair);
    };
    auto* pane = child<QPlainTextEdit>("detailsPane");
    // The lines underlined and in the failure colour.
    const auto markedLines = [pane] {
        QStringList lines;
        for (const QTextEdit::ExtraSelection& s : pane->extraSelections())
            if (s.cursor.hasSelection()) {
                EXPECT_EQ(s.format.underlineStyle(), QTextCharFormat::WaveUnderline);
                EXPECT_EQ(s.format.foreground().color(), failureTextColour(pane->palette()));
                lines << s.cursor.selectedText().simplified();
            }
        return lines;
    };
    showPair(u"110"_s);
    EXPECT_EQ(markedLines(), (QStringList{u"Load Coils: 1"_s, u"Power Influence: 84 dBrnC"_s}));
    EXPECT_EQ(child<QLabel>("failedReadings")->text(), u"2 readings failed");
    // The text to copy stays as it was.
    EXPECT_FALSE(details().contains(u'*'));
    EXPECT_TRUE(details().contains(u"\nLoad Coils:                  1\n"));
    showPair(u"103"_s);
    EXPECT_EQ(markedLines(), QStringList{u"*Nm: 40 dBrnC"_s});
    EXPECT_EQ(child<QLabel>("failedReadings")->text(), u"1 reading failed");
    showPair(u"101"_s);
    EXPECT_TRUE(pane->extraSelections().isEmpty());
    EXPECT_TRUE(child<QLabel>("failedReadings")->text().isEmpty());
    // Another style, its own failure colour on the marks.
    showPair(u"114"_s);
    for (const QString& style : styleNames()) {
        SCOPED_TRACE(style.toStdString());
        applyStyle(*qApp, style);
        QCoreApplication::processEvents();
        EXPECT_EQ(markedLines(), QStringList{u"Power Influence: 87 dBrnC"_s});
    }
}
