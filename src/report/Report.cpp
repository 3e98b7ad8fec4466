/*
 * Builds a printable test report from the results the list shows and lays it out on a paged
 * device, a printer or a PDF. collectReport gathers the heading and one ReportTest per shown row,
 * in the list's order. writeReport runs Layout twice: first with no painter, only to count pages,
 * then with a painter so each running head can say "Page n of m". Both passes must move the cursor
 * identically, so every step advances it whether or not there is a painter and only the drawing is
 * skipped. saveReportPdf renders into memory and writes nothing to the path unless the layout ran
 * to the end.
 */
#include "report/Report.h"

#include "control/SessionController.h"
#include "core/Errors.h"
#include "export/OutputFile.h"
#include "views/ResultListModel.h"

#include <QBuffer>
#include <QDir>
#include <QFileInfo>
#include <QFontDatabase>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QPrinter>
#include <QPrinterInfo>

#include <map>

namespace lx::report {

namespace {

// The red of a failed test on light rows in the list, on paper.
QColor failureColour() { return QColor::fromHslF(0.0, 0.75, 0.42); }
const QColor kQuiet(0x55, 0x55, 0x55);  // the running heads and the rules

// The number options are reset to the defaults so the count is grouped as the locale does it, e.g.
// 1 gives "1 test" and 1200 gives "1,200 tests" in an English locale.
QString plural(int n, const QString& one, const QString& many)
{
    QLocale locale = QLocale::system();
    locale.setNumberOptions(QLocale::DefaultNumberOptions);
    return locale.toString(n) + u' ' + (n == 1 ? one : many);
}

// What narrowed the list: "12 of 25 tests (filter "CO12", failed only)", "all 25 tests".
QString shownText(const views::ResultListModel& list)
{
    const views::ResultFilter& f = list.filter();
    // A single test is worded here, so the plural call below only sees counts other than one and
    // never uses its empty singular.
    if (!f.isFiltering())
        return list.listCount() == 1 ? QStringLiteral("the 1 test loaded")
                                     : QStringLiteral("all %1").arg(plural(list.listCount(), {}, QStringLiteral("tests")));
    QStringList how;
    if (!f.text.isEmpty())
        how << QStringLiteral("filter \"%1\"").arg(f.text);
    if (f.failedOnly)
        how << QStringLiteral("failed only");
    // rowCount is what the filter leaves and listCount is all that is loaded, e.g. "12 of 25 tests
    // (failed only)".
    return QStringLiteral("%1 of %2 (%3)")
        .arg(QLocale::system().toString(list.rowCount()), plural(list.listCount(), QStringLiteral("test"), QStringLiteral("tests")),
             how.join(QStringLiteral(", ")));
}

// Text broken into lines no wider than width: at a blank or a path separator where one falls
// in the second half of a line, else wherever the width ends.
QStringList fitLines(const QString& text, const QFontMetricsF& fm, double width)
{
    QStringList out;
    QString rest = text;
    // The loop stops at one character even when that character is wider than the line, so an
    // overwide glyph cannot loop forever.
    while (rest.size() > 1 && fm.horizontalAdvance(rest) > width) {
        qsizetype fits = 1;
        // Binary search for the longest prefix that fits; fits starts at 1, so each line takes at
        // least one character.
        qsizetype low = 1, high = rest.size() - 1;
        while (low <= high) {
            const qsizetype mid = (low + high) / 2;
            if (fm.horizontalAdvance(rest.left(mid)) <= width) {
                fits = mid;
                low = mid + 1;
            } else {
                high = mid - 1;
            }
        }
        // Searches back from the fitting length to just past its half, e.g. for fits 40 it tries
        // characters 39 down to 20; the break comes after the blank or separator, which stays at
        // the end of this line.
        for (qsizetype i = fits; i > fits / 2; --i) {
            const QChar c = rest[i - 1];
            if (c == u' ' || c == u'/' || c == u'\\') {
                fits = i;
                break;
            }
        }
        out << rest.left(fits);
        rest = rest.mid(fits);
    }
    // The rest is always appended, so empty text gives one empty line and the caller still
    // advances one line.
    out << rest;
    return out;
}

// Tests and failed tests of one group.
struct Count {
    int tests = 0;
    int failed = 0;
};

// Lays the report out page by page. Without a painter it only counts the pages.
class Layout {
public:
    // A painter of nullptr makes this a counting pass; pageCount is only used in the footers, so
    // the counting pass passes 0.
    Layout(QPagedPaintDevice& device, const Report& report, QPainter* painter, int pageCount)
        : m_device(device), m_report(report), m_p(painter), m_pageCount(pageCount)
    {
        const QString family = QFontDatabase::systemFont(QFontDatabase::GeneralFont).family();
        m_body = QFont(family);
        m_body.setPointSizeF(9.5);
        m_bold = m_body;
        m_bold.setBold(true);
        m_small = m_body;
        m_small.setPointSizeF(7.5);
        m_title = m_bold;
        m_title.setPointSizeF(18);
        m_heading = m_bold;
        m_heading.setPointSizeF(12.5);
        m_mono = QFontDatabase::systemFont(QFontDatabase::FixedFont);
        m_mono.setPointSizeF(8.5);
        // The fixed font is also kept from shaping, so the report's columns of readings stay as
        // wide as their character count.
        m_mono.setStyleStrategy(QFont::StyleStrategy(m_mono.styleStrategy() | QFont::PreferNoShaping));
        for (QFont* f : {&m_body, &m_bold, &m_small, &m_title, &m_heading, &m_mono}) {
            // ForceOutline is added to every font, the fixed one included.
            f->setStyleStrategy(QFont::StyleStrategy(f->styleStrategy() | QFont::ForceOutline));
            // Letter spacing keeps the letters apart: "fi" is no ligature, and the PDF's text
            // is the text that was written.
            f->setLetterSpacing(QFont::AbsoluteSpacing, 0.05);
        }

        m_width = device.width();
        m_height = device.height();
        const QFontMetricsF small(m_small, &device);
        // The running head and the page footer each get 2.2 small-font lines, and the body lies
        // between m_top and m_bottom.
        m_top = 2.2 * small.height();
        m_bottom = m_height - 2.2 * small.height();
        const QFontMetricsF mono(m_mono, &device);
        m_monoLine = mono.lineSpacing();
        // The mark column to the left of the readings is two "M" widths wide.
        m_markWidth = 2 * mono.horizontalAdvance(u'M');
        // Characters per reading line, taken from the width of "M" in the fixed font and never
        // fewer than 16; test() cuts longer lines at this count.
        m_monoChars = std::max(16, int((m_width - m_markWidth) / mono.horizontalAdvance(u'M')));
    }

    int pages() const { return m_page; }

    // The order of blocks must be the same in both passes, or the page count in the footers would
    // not match.
    bool run(const ReportProgress& progress)
    {
        startPage();
        titleBlock();
        summary();
        gap(1.2);
        headingLine(QStringLiteral("Tests"));
        const int total = int(m_report.tests.size());
        for (int i = 0; i < total; ++i) {
            test(i);
            // Progress is only reported while painting; a false answer stops the layout and the
            // caller reports it as not done.
            if (m_p && progress && !progress(i + 1, total))
                return false;
        }
        return true;
    }

private:
    double lineHeight(const QFont& font) const { return QFontMetricsF(font, &m_device).lineSpacing(); }

    // Each page, in either pass, counts itself and puts the cursor back at the top; only a
    // painting pass draws the running head and footer.
    void startPage()
    {
        ++m_page;
        m_y = m_top;
        if (!m_p)
            return;
        const ReportHeading& h = m_report.heading;
        QString left = h.program + QStringLiteral(" \u2013 Test Report");
        if (!h.source.isEmpty())
            left += QStringLiteral(" \u2013 ") + QFileInfo(h.source).fileName();
        QStringList right{h.written};
        for (const QString& who : {h.people.technician, h.people.company})
            if (!who.isEmpty())
                right << who;
        const QFontMetricsF fm(m_small, &m_device);
        m_p->setFont(m_small);
        m_p->setPen(kQuiet);
        const QString rightText = right.join(QStringLiteral(", "));
        const double rightWidth = fm.horizontalAdvance(rightText);
        // The left text is elided in the middle so the right text keeps its full width plus a gap
        // of one line height.
        m_p->drawText(QPointF(0, fm.ascent()), fm.elidedText(left, Qt::ElideMiddle, m_width - rightWidth - fm.height()));
        m_p->drawText(QPointF(m_width - rightWidth, fm.ascent()), rightText);
        m_p->drawLine(QPointF(0, 1.3 * fm.height()), QPointF(m_width, 1.3 * fm.height()));
        const QString page = QStringLiteral("Page %1 of %2").arg(m_page).arg(m_pageCount);
        m_p->drawText(QPointF(m_width - fm.horizontalAdvance(page), m_height - fm.descent()), page);
        // The head changed the painter's font and pen, so the cached state is brought in line for
        // draw() to compare against.
        m_font = &m_small;
        m_colour = kQuiet;
    }

    void newPage()
    {
        if (m_p)
            m_device.newPage();
        startPage();
    }

    // Room for h below the cursor, on a new page when this one has not got it.
    void need(double h)
    {
        // At the top of a page nothing moves on, so a block taller than the body is started where
        // it is instead of opening empty pages.
        if (m_y + h > m_bottom && m_y > m_top)
            newPage();
    }

    void gap(double lines) { m_y += lines * lineHeight(m_body); }

    // Font and pen are only set when they differ from the cached pair, and the text is drawn with
    // its top at the cursor, not its baseline.
    void draw(const QFont& font, const QColor& colour, double x, const QString& text)
    {
        if (!m_p)
            return;
        if (m_font != &font) {
            m_p->setFont(font);
            m_font = &font;
        }
        if (m_colour != colour) {
            m_p->setPen(colour);
            m_colour = colour;
        }
        m_p->drawText(QPointF(x, m_y + QFontMetricsF(font, &m_device).ascent()), text);
    }

    // A line of text at x, broken where it is wider than the page.
    void textLine(const QFont& font, double x, const QString& text, const QColor& colour = Qt::black)
    {
        const double h = lineHeight(font);
        for (const QString& line : fitLines(text, QFontMetricsF(font, &m_device), m_width - x)) {
            need(h);
            draw(font, colour, x, line);
            m_y += h;
        }
    }

    void headingLine(const QString& text)
    {
        need(lineHeight(m_heading) + 4 * lineHeight(m_body));  // never alone at a page's foot
        textLine(m_heading, 0, text);
        gap(0.3);
    }

    void titleBlock()
    {
        const ReportHeading& h = m_report.heading;
        textLine(m_title, 0, QStringLiteral("Test Report"));
        gap(0.5);
        // Program, Written and Tests shown are always listed; the other rows only where they have
        // a value.
        QList<std::pair<QString, QString>> rows{{QStringLiteral("Program:"), h.program},
                                               {QStringLiteral("Written:"), h.written}};
        if (!h.testSet.isEmpty())
            rows.append({QStringLiteral("Test set:"), h.testSet});
        if (!h.source.isEmpty())
            rows.append({QStringLiteral("Tests from:"), QDir::toNativeSeparators(h.source)});
        if (!h.people.technician.isEmpty())
            rows.append({QStringLiteral("Technician:"), h.people.technician});
        if (!h.people.company.isEmpty())
            rows.append({QStringLiteral("Company:"), h.people.company});
        rows.append({QStringLiteral("Tests shown:"), h.shown});
        const QFontMetricsF bold(m_bold, &m_device);
        double labelWidth = 0;
        for (const auto& row : rows)
            labelWidth = std::max(labelWidth, bold.horizontalAdvance(row.first) + bold.height());
        // The label is drawn at the cursor without advancing it; textLine then writes the value on
        // the same line and moves the cursor, so a wrapped value stays beside its label.
        for (const auto& [label, value] : rows) {
            need(lineHeight(m_body));
            draw(m_bold, Qt::black, 0, label);
            textLine(m_body, labelWidth, value);
        }
    }

    // A table of counts: name, tests, failed.
    void countTable(const QString& what, const std::map<QString, Count>& counts)
    {
        const QFontMetricsF fm(m_body, &m_device);
        // Each number column is 1.8 times the width of "Failed", and numbers are right-aligned at
        // the end of their column.
        const double numbers = fm.horizontalAdvance(QStringLiteral("Failed")) * 1.8;
        double nameWidth = QFontMetricsF(m_bold, &m_device).horizontalAdvance(what);
        for (const auto& [name, c] : counts)
            nameWidth = std::max(nameWidth, fm.horizontalAdvance(name));
        // The name column is capped so that both number columns still fit on the page; longer
        // names are elided.
        nameWidth = std::min(nameWidth + fm.height(), m_width - 2 * numbers);
        auto row = [&](const QFont& font, const QString& name, const QString& tests, const QString& failed, const QColor& colour) {
            need(lineHeight(font));
            const QFontMetricsF f(font, &m_device);
            draw(font, Qt::black, 0, f.elidedText(name, Qt::ElideRight, nameWidth - fm.height() / 2));
            draw(font, Qt::black, nameWidth + numbers - f.horizontalAdvance(tests), tests);
            draw(font, colour, nameWidth + 2 * numbers - f.horizontalAdvance(failed), failed);
            m_y += lineHeight(font);
        };
        // Room for the header and a few rows is asked for first, so the header does not end a page
        // alone.
        need(4 * lineHeight(m_body));
        row(m_bold, what, QStringLiteral("Tests"), QStringLiteral("Failed"), Qt::black);
        const QLocale locale = QLocale::system();
        for (const auto& [name, c] : counts)
            row(m_body, name.isEmpty() ? QStringLiteral("(none)") : name, locale.toString(c.tests),
                locale.toString(c.failed), c.failed > 0 ? failureColour() : Qt::black);
    }

    void summary()
    {
        gap(1.2);
        headingLine(QStringLiteral("Summary"));
        Count all;
        std::map<QString, Count> cables, jobs;
        for (const ReportTest& t : m_report.tests) {
            // Each test is counted three times: in the total, under its cells[1] value (the cable)
            // and under its cells[5] value (the job number).
            for (Count* c : {&all, &cables[t.cells[1]], &jobs[t.cells[5]]}) {
                ++c->tests;
                c->failed += t.failed() ? 1 : 0;
            }
        }
        const QLocale locale = QLocale::system();
        need(lineHeight(m_bold));
        draw(m_bold, Qt::black, 0, QStringLiteral("Tests: %1").arg(locale.toString(all.tests)));
        // The failed total stands at 1.3 times the width of "Tests: 000,000", a fixed place
        // whatever the number of tests.
        draw(m_bold, all.failed > 0 ? failureColour() : Qt::black,
             QFontMetricsF(m_bold, &m_device).horizontalAdvance(QStringLiteral("Tests: 000,000")) * 1.3,
             QStringLiteral("Failed: %1").arg(locale.toString(all.failed)));
        m_y += lineHeight(m_bold);
        gap(0.6);
        countTable(QStringLiteral("Cable"), cables);
        gap(0.6);
        countTable(QStringLiteral("Job Number"), jobs);
    }

    void test(int index)
    {
        const ReportTest& t = m_report.tests[index];
        const views::ResultRowView& d = t.details;
        // Each line of the details, in pieces as wide as the page takes.
        struct Piece {
            QString text;
            bool failed;
            bool marked;  // the first piece of a failed reading
        };
        QList<Piece> lines;
        // Each detail line is cut into pieces of m_monoChars characters; the at == 0 test gives an
        // empty line one empty piece. With 80 characters, a 170-character line becomes 80, 80 and
        // 10 characters, and only the first piece of a failed line is marked.
        for (qsizetype i = 0; i < d.lines.size(); ++i) {
            // A line counts as failed only where d.failed has an entry for it.
            const bool failed = i < d.failed.size() && d.failed[i];
            const QString& line = d.lines[i];
            for (qsizetype at = 0; at == 0 || at < line.size(); at += m_monoChars)
                lines.append({line.mid(at, m_monoChars), failed, failed && at == 0});
        }
        const double head = lineHeight(m_bold) * 1.6;
        const double whole = head + lines.size() * m_monoLine;
        // A test stays on one page where it fits on the rest of this one, or where that rest is
        // short; else it goes on over the page, its heading there marked as continued.
        const double body = m_bottom - m_top;
        // E.g. with a body of 1000 units, a test of 300 and 250 left, 250 is under a third, so the
        // whole test is asked for and goes to a new page; with 500 left only the heading and four
        // lines are asked for.
        need(whole <= body && m_bottom - m_y < body / 3 ? whole : head + 4 * m_monoLine);
        QString verdict;
        if (t.failed()) {
            // Only a failed test has a verdict, and the count of readings is added only where
            // there are failed readings.
            verdict = failedReadingMark() + QStringLiteral(" Failed");
            if (d.failedCount() > 0)
                verdict += QStringLiteral(" (%1)").arg(plural(d.failedCount(), QStringLiteral("reading"), QStringLiteral("readings")));
        }
        const QFontMetricsF bold(m_bold, &m_device);
        auto heading = [&](const QString& identity) {
            if (m_y > m_top)
                m_y += lineHeight(m_body) * 0.5;  // the rule stands apart from the test above
            if (m_p) {
                // A pen of width 0 draws the rule one device pixel thick; m_colour is set so the
                // next draw() puts its own colour back.
                m_p->setPen(QPen(kQuiet, 0));
                m_p->drawLine(QPointF(0, m_y), QPointF(m_width, m_y));
                m_colour = kQuiet;
            }
            m_y += lineHeight(m_bold) * 0.3;
            const double verdictWidth = bold.horizontalAdvance(verdict);
            draw(m_bold, Qt::black, 0, bold.elidedText(identity, Qt::ElideRight, m_width - verdictWidth - bold.height()));
            if (!verdict.isEmpty())
                draw(m_bold, failureColour(), m_width - verdictWidth, verdict);
            m_y += lineHeight(m_bold) * 1.3;
        };
        heading(QStringLiteral("%1. %2 \u2013 Wire Center %3, Cable %4, Pair %5")
                    .arg(index + 1)
                    .arg(d.caption, t.cells[0], t.cells[1], t.cells[2]));
        for (const Piece& line : lines) {
            // A piece that does not fit opens a new page and repeats the heading, shorter and
            // marked as continued.
            if (m_y + m_monoLine > m_bottom) {
                newPage();
                heading(QStringLiteral("%1. %2 (continued) \u2013 %3 / %4 / %5")
                            .arg(index + 1)
                            .arg(d.caption, t.cells[0], t.cells[1], t.cells[2]));
            }
            // The mark goes in the column left of the text, on the first piece of a failed reading
            // only.
            if (line.marked)
                draw(m_mono, failureColour(), 0, failedReadingMark());
            draw(m_mono, line.failed ? failureColour() : Qt::black, m_markWidth, line.text);
            m_y += m_monoLine;
        }
    }

    QPagedPaintDevice& m_device;
    const Report& m_report;
    QPainter* m_p;
    int m_pageCount;
    QFont m_body, m_bold, m_small, m_title, m_heading, m_mono;
    const QFont* m_font = nullptr;  // the painter's font
    QColor m_colour;                // and pen
    double m_width = 0, m_height = 0, m_top = 0, m_bottom = 0;
    double m_monoLine = 0, m_markWidth = 0;
    int m_monoChars = 80;
    int m_page = 0;
    double m_y = 0;
};

}  // namespace

Report collectReport(control::SessionController& ctl, const views::ResultListModel& list, const settings::ReportDetails& people,
                     const QString& written)
{
    Report r;
    ReportHeading& h = r.heading;
    h.program = QStringLiteral(LX_PRODUCT_NAME " " LX_PRODUCT_VERSION);
    h.written = written;
    const Identification& id = ctl.identification();
    // The test-set row is filled only when the model or the serial number is known; each part
    // appears only where it is not empty.
    if (!id.model.isEmpty() || !id.serial.isEmpty()) {
        QStringList set;
        if (!id.model.isEmpty())
            set << id.model;
        if (!id.serial.isEmpty())
            set << QStringLiteral("serial number ") + id.serial;
        h.testSet = set.join(QStringLiteral(", "));
    }
    h.source = ctl.testsFile();
    h.shown = shownText(list);
    h.people = people;
    const int shown = list.rowCount();
    r.tests.reserve(shown);
    QString caption = QStringLiteral("Test Results");
    for (int i = 0; i < shown; ++i) {
        // listIndex gives the list row behind the i-th shown position, so the report follows the
        // shown order; resultRow is given that row plus one.
        const int row = list.listIndex(i);
        ReportTest t{list.row(row).cells, ctl.resultRow(list, row + 1, caption)};
        r.tests.append(std::move(t));
    }
    return r;
}

bool writeReport(QPagedPaintDevice& device, const Report& report, const ReportProgress& progress)
{
    // The counting pass never opens a painter on the device.
    Layout count(device, report, nullptr, 0);
    count.run({});
    QPainter painter;
    if (!painter.begin(&device))
        throw LxError(QStringLiteral("The report cannot be written: the printer or file could not be opened."));
    Layout layout(device, report, &painter, count.pages());
    const bool done = layout.run(progress);
    if (auto* printer = dynamic_cast<QPrinter*>(&device); printer && !done)
        printer->abort();  // nothing of it is printed
    // The painter is ended after the abort, in both outcomes.
    painter.end();
    return done;
}

bool saveReportPdf(const QString& path, const Report& report, const QPageSize& pageSize, const ReportProgress& progress)
{
    // The inner block ends the writer and the buffer before the bytes are saved, and returning
    // false inside it leaves the path untouched.
    QByteArray pdf;
    {
        QBuffer buffer(&pdf);
        buffer.open(QIODevice::WriteOnly);
        QPdfWriter writer(&buffer);
        writer.setTitle(QStringLiteral("Test Report"));
        writer.setCreator(report.heading.program);
        writer.setPageSize(pageSize);
        // Margins are given in millimetres and the resolution as 600 dots per inch, so all layout
        // sizes are in those device units.
        writer.setPageMargins(QMarginsF(15, 12, 15, 12), QPageLayout::Millimeter);
        writer.setResolution(600);
        if (!writeReport(writer, report, progress))
            return false;
    }
    // The callback reports success only when every byte of the PDF was written.
    xls::saveFile(path, [&pdf](QIODevice& out) { return out.write(pdf) == pdf.size(); });
    return true;
}

QPageSize defaultPageSize()
{
    // The default printer's page size is used where it is valid; otherwise the size is Letter in
    // the United States and Canada and A4 elsewhere.
    const QPageSize printers = QPrinterInfo::defaultPrinter().defaultPageSize();
    if (printers.isValid())
        return printers;
    const QLocale::Territory territory = QLocale::system().territory();
    return QPageSize(territory == QLocale::UnitedStates || territory == QLocale::Canada ? QPageSize::Letter : QPageSize::A4);
}

}  // namespace lx::report
