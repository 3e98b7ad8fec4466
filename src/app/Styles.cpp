#include "app/Styles.h"

#include <QApplication>
#include <QLabel>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>

#include <algorithm>
#include <utility>

// The glyph images are compiled into this library by rcc; a static library keeps them only
// when something refers to them. Outside any namespace, as Q_INIT_RESOURCE needs.
static void InitGlyphResources()
{
    Q_INIT_RESOURCE(lx_glyphs);
}

namespace lx::app {

namespace {

// One sheet for all styles. @name@ stands for a colour or size of the scheme.
// @imgName@ stands for the resource file of a small glyph image (check mark, arrow).
constexpr char16_t kSheetTemplate[] = uR"QSS(
QMainWindow, QDialog, QMessageBox {
    background-color: @window@;
}
QMainWindow::separator {
    background-color: @border@;
    width: 1px;
    height: 1px;
}

/* Menu bar and menus */
QMenuBar {
    background-color: @chrome@;
    color: @chromeText@;
    border-bottom: 1px solid @border@;
    padding: 1px 2px;
}
QMenuBar::item {
    background: transparent;
    padding: 4px 10px;
    border-radius: @radius@px;
}
QMenuBar::item:selected, QMenuBar::item:pressed {
    background-color: @highlight@;
    color: @highlightedText@;
}
QMenuBar::item:disabled {
    color: @disabledText@;
    background: transparent;
}
QMenu {
    background-color: @popup@;
    color: @popupText@;
    border: 1px solid @border@;
    padding: 4px 0px;
}
QMenu::item {
    background: transparent;
    padding: 4px 28px 4px 26px;
    border: 1px solid transparent;
}
QMenu::item:selected {
    background-color: @highlight@;
    color: @highlightedText@;
}
QMenu::item:disabled, QMenu::item:disabled:selected {
    background: transparent;
    color: @disabledText@;
}
QMenu::separator {
    height: 1px;
    background-color: @border@;
    margin: 4px 10px;
}
QMenu::icon {
    padding-left: 4px;
}
QMenu::indicator {
    width: 12px;
    height: 12px;
    padding-left: 6px;
}
QMenu::indicator:non-exclusive:checked {
    image: url("@imgCheckPopup@");
}
QMenu::indicator:non-exclusive:checked:selected {
    image: url("@imgCheckSelected@");
}
QMenu::indicator:non-exclusive:checked:disabled {
    image: url("@imgCheckDisabled@");
}
QMenu::indicator:exclusive:checked {
    image: url("@imgDotPopup@");
}
QMenu::indicator:exclusive:checked:selected {
    image: url("@imgDotSelected@");
}
QMenu::indicator:exclusive:checked:disabled {
    image: url("@imgDotDisabled@");
}
QMenu::right-arrow {
    image: url("@imgRightPopup@");
    width: 10px;
    height: 10px;
    padding-right: 6px;
}
QMenu::right-arrow:selected {
    image: url("@imgRightSelected@");
}

/* Page control */
QTabWidget::pane {
    background-color: @window@;
    border: 1px solid @border@;
    border-radius: @radius@px;
    top: -1px;
}
QTabBar::tab {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonLight@, stop:1 @button@);
    color: @buttonText@;
    border: 1px solid @border@;
    border-bottom: none;
    border-top-left-radius: @radius@px;
    border-top-right-radius: @radius@px;
    padding: 5px 16px;
    margin-right: 2px;
    margin-top: 2px;
}
QTabBar::tab:hover {
    background: @buttonHover@;
}
QTabBar::tab:selected {
    background: @window@;
    color: @windowText@;
    border-top: 3px solid @accent@;
    border-top-left-radius: 0px;
    border-top-right-radius: 0px;
    margin-top: 0px;
    padding-top: 4px;
    padding-bottom: 6px;
}
QTabBar::tab:disabled {
    color: @disabledText@;
    background: @button@;
}

/* Tables and their headers */
QTableView, QTableWidget {
    background-color: @base@;
    alternate-background-color: @alternateBase@;
    color: @text@;
    gridline-color: @grid@;
    border: 1px solid @border@;
    selection-background-color: @highlight@;
    selection-color: @highlightedText@;
}
QTableView:focus {
    border: 1px solid @accent@;
}
QTableView:disabled {
    color: @disabledText@;
}
QHeaderView {
    background-color: @button@;
    border: none;
}
QHeaderView::section {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonLight@, stop:1 @button@);
    color: @buttonText@;
    padding: 4px 6px;
    border: none;
    border-right: 1px solid @border@;
    border-bottom: 1px solid @border@;
}
QHeaderView::section:hover {
    background: @buttonHover@;
}
QHeaderView::section:pressed {
    background: @buttonPressed@;
}
QHeaderView::section:disabled {
    color: @disabledText@;
}
QHeaderView::up-arrow:horizontal, QHeaderView::down-arrow:horizontal {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 10px;
    height: 10px;
    padding-right: 2px;
}
QHeaderView::up-arrow:horizontal {
    image: url("@imgSortUp@");
}
QHeaderView::down-arrow:horizontal {
    image: url("@imgSortDown@");
}
QHeaderView::up-arrow:vertical, QHeaderView::down-arrow:vertical {
    width: 0px;
    height: 0px;
    image: none;
}
QTableCornerButton::section {
    background-color: @button@;
    border: none;
    border-right: 1px solid @border@;
    border-bottom: 1px solid @border@;
}

/* Text panes and edits */
QPlainTextEdit, QTextEdit {
    background-color: @base@;
    color: @text@;
    border: 1px solid @border@;
    selection-background-color: @highlight@;
    selection-color: @highlightedText@;
}
QPlainTextEdit:focus, QTextEdit:focus {
    border: 1px solid @accent@;
}
QLineEdit {
    background-color: @base@;
    color: @text@;
    border: 1px solid @border@;
    border-radius: @radius@px;
    padding: 3px 5px;
    selection-background-color: @highlight@;
    selection-color: @highlightedText@;
}
QLineEdit:focus {
    border: 1px solid @accent@;
}
QLineEdit:disabled, QPlainTextEdit:disabled, QTextEdit:disabled {
    background-color: @window@;
    color: @disabledText@;
}

/* Buttons */
QPushButton {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonLight@, stop:1 @button@);
    color: @buttonText@;
    border: 1px solid @border@;
    border-radius: @radius@px;
    padding: 4px 14px;
    min-width: 64px;
}
QPushButton:hover {
    background: @buttonHover@;
}
QPushButton:pressed, QPushButton:checked {
    background: @buttonPressed@;
}
QPushButton:default {
    border: 2px solid @accent@;
    padding: 3px 13px;
}
QPushButton:focus {
    border-color: @accent@;
}
QPushButton:disabled {
    background: @button@;
    color: @disabledText@;
    border-color: @grid@;
}

/* Combo boxes and check boxes */
QComboBox {
    background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 @buttonLight@, stop:1 @button@);
    color: @buttonText@;
    border: 1px solid @border@;
    border-radius: @radius@px;
    padding: 3px 24px 3px 6px;
    min-width: 60px;
}
QComboBox:editable {
    background: @base@;
    color: @text@;
}
QComboBox:hover {
    border-color: @accent@;
}
QComboBox:focus {
    border-color: @accent@;
}
QComboBox:disabled {
    background: @button@;
    color: @disabledText@;
}
QComboBox::drop-down {
    subcontrol-origin: padding;
    subcontrol-position: center right;
    width: 20px;
    border: none;
    border-left: 1px solid @border@;
}
QComboBox::down-arrow {
    image: url("@imgDownButton@");
    width: 10px;
    height: 10px;
}
QComboBox::down-arrow:disabled {
    image: url("@imgDownDisabled@");
}
QComboBox::item {
    background: @base@;
    color: @text@;
}
QComboBox::item:selected {
    background: @highlight@;
    color: @highlightedText@;
}
QComboBox QAbstractItemView {
    background-color: @base@;
    color: @text@;
    border: 1px solid @border@;
    selection-background-color: @highlight@;
    selection-color: @highlightedText@;
    outline: none;
}
QCheckBox {
    color: @windowText@;
    spacing: 6px;
}
QCheckBox:disabled {
    color: @disabledText@;
}
QCheckBox::indicator {
    width: 12px;
    height: 12px;
    border: 1px solid @control@;
    border-radius: @smallRadius@px;
    background-color: @base@;
}
QCheckBox::indicator:hover {
    border-color: @accent@;
}
QCheckBox::indicator:checked {
    background-color: @accent@;
    border-color: @accent@;
    image: url("@imgCheckAccent@");
}
QCheckBox::indicator:indeterminate {
    background-color: @accent@;
    border-color: @accent@;
    image: url("@imgDashAccent@");
}
QCheckBox::indicator:disabled {
    background-color: @window@;
    border-color: @grid@;
}
QCheckBox::indicator:checked:disabled {
    background-color: @button@;
    border-color: @border@;
    image: url("@imgCheckDisabled@");
}
QCheckBox::indicator:indeterminate:disabled {
    background-color: @button@;
    border-color: @border@;
    image: url("@imgDashDisabled@");
}

/* Status bar: each panel framed */
QStatusBar {
    background-color: @chrome@;
    color: @chromeText@;
    border-top: 1px solid @border@;
}
QStatusBar:disabled {
    color: @disabledText@;
}
QStatusBar::item {
    border: none;
}
QStatusBar QLabel {
    color: @chromeText@;
    background: transparent;
    border: 1px solid @border@;
    border-radius: @radius@px;
    padding: 1px 6px;
    margin: 2px 1px;
}
QStatusBar QLabel:disabled {
    color: @disabledText@;
}

/* Scroll bars: slim, without step buttons */
QScrollBar:vertical {
    background: @scrollTrack@;
    width: 13px;
    margin: 0px;
    border: none;
}
QScrollBar:horizontal {
    background: @scrollTrack@;
    height: 13px;
    margin: 0px;
    border: none;
}
QScrollBar::handle:vertical {
    background: @scrollHandle@;
    min-height: 28px;
    margin: 2px;
    border-radius: @handleRadius@px;
}
QScrollBar::handle:horizontal {
    background: @scrollHandle@;
    min-width: 28px;
    margin: 2px;
    border-radius: @handleRadius@px;
}
QScrollBar::handle:hover, QScrollBar::handle:pressed {
    background: @scrollHandleHover@;
}
QScrollBar::add-line, QScrollBar::sub-line {
    width: 0px;
    height: 0px;
    border: none;
    background: none;
}
QScrollBar::add-page, QScrollBar::sub-page {
    background: none;
}
QAbstractScrollArea::corner {
    background: @scrollTrack@;
    border: none;
}

/* Tool tips */
QToolTip {
    background-color: @toolTip@;
    color: @toolTipText@;
    border: 1px solid @border@;
    padding: 3px 5px;
}
)QSS";

}  // namespace

QPalette BuildPalette(const StyleScheme& s)
{
    QPalette p;
    for (auto group : {QPalette::Active, QPalette::Inactive, QPalette::Disabled}) {
        // The inactive group equals the active one, so a selected row stays as readable
        // when the window loses focus.
        const bool off = group == QPalette::Disabled;
        const QColor& dis = s.disabledText;
        p.setColor(group, QPalette::Window, s.window);
        p.setColor(group, QPalette::WindowText, off ? dis : s.windowText);
        p.setColor(group, QPalette::Base, s.base);
        p.setColor(group, QPalette::AlternateBase, s.alternateBase);
        p.setColor(group, QPalette::Text, off ? dis : s.text);
        p.setColor(group, QPalette::Button, s.button);
        p.setColor(group, QPalette::ButtonText, off ? dis : s.buttonText);
        p.setColor(group, QPalette::BrightText, s.dark ? QColor(Qt::white) : QColor(Qt::black));
        p.setColor(group, QPalette::Highlight, off ? s.button : s.highlight);
        p.setColor(group, QPalette::HighlightedText, off ? dis : s.highlightedText);
        p.setColor(group, QPalette::ToolTipBase, s.toolTip);
        p.setColor(group, QPalette::ToolTipText, s.toolTipText);
        p.setColor(group, QPalette::Link, off ? dis : s.link);
        p.setColor(group, QPalette::LinkVisited, off ? dis : s.linkVisited);
        p.setColor(group, QPalette::PlaceholderText, off ? dis : s.placeholder);
        // Bevel shades around the button colour, used by Fusion for frames and indicators.
        const QColor black(Qt::black), white(Qt::white);
        p.setColor(group, QPalette::Light, MixColours(s.button, white, s.dark ? 0.18 : 0.6));
        p.setColor(group, QPalette::Midlight, MixColours(s.button, white, s.dark ? 0.09 : 0.3));
        p.setColor(group, QPalette::Mid, MixColours(s.button, s.border, 0.6));
        p.setColor(group, QPalette::Dark, s.border);
        p.setColor(group, QPalette::Shadow, MixColours(s.border, black, 0.6));
    }
    return p;
}

namespace {

// The resource file of a glyph in a colour, drawn when the program was built (with an @2x
// twin for high-density screens).
QString GlyphFile(Glyph glyph, const QColor& colour)
{
    static const bool registered = (InitGlyphResources(), true);
    Q_UNUSED(registered);
    return kGlyphFolder + u'/' + GlyphName(glyph, colour) + QStringLiteral(".png");
}

}  // namespace

QString BuildStyleSheet(const StyleScheme& s)
{
    const std::pair<QString, QColor> colours[] = {
        {QStringLiteral("@window@"), s.window},
        {QStringLiteral("@windowText@"), s.windowText},
        {QStringLiteral("@base@"), s.base},
        {QStringLiteral("@alternateBase@"), s.alternateBase},
        {QStringLiteral("@text@"), s.text},
        {QStringLiteral("@button@"), s.button},
        {QStringLiteral("@buttonLight@"), s.buttonLight},
        {QStringLiteral("@buttonHover@"), s.buttonHover},
        {QStringLiteral("@buttonPressed@"), s.buttonPressed},
        {QStringLiteral("@buttonText@"), s.buttonText},
        {QStringLiteral("@chrome@"), s.chrome},
        {QStringLiteral("@chromeText@"), s.chromeText},
        {QStringLiteral("@popup@"), s.popup},
        {QStringLiteral("@popupText@"), s.popupText},
        {QStringLiteral("@highlight@"), s.highlight},
        {QStringLiteral("@highlightedText@"), s.highlightedText},
        {QStringLiteral("@accent@"), s.accent},
        {QStringLiteral("@border@"), s.border},
        {QStringLiteral("@grid@"), MixColours(s.border, s.base, 0.45)},
        // Check box frames need more weight than plain frame lines.
        {QStringLiteral("@control@"), MixColours(s.border, s.windowText, 0.35)},
        {QStringLiteral("@disabledText@"), s.disabledText},
        {QStringLiteral("@toolTip@"), s.toolTip},
        {QStringLiteral("@toolTipText@"), s.toolTipText},
        {QStringLiteral("@scrollTrack@"), s.scrollTrack},
        {QStringLiteral("@scrollHandle@"), s.scrollHandle},
        {QStringLiteral("@scrollHandleHover@"), s.scrollHandleHover},
    };
    QString sheet = QString::fromUtf16(kSheetTemplate);
    for (const SheetGlyph& g : SheetGlyphs(s))
        sheet.replace(g.token, GlyphFile(g.glyph, g.colour));
    for (const auto& [token, colour] : colours)
        sheet.replace(token, colour.name());
    sheet.replace(QStringLiteral("@radius@"), QString::number(s.radius));
    sheet.replace(QStringLiteral("@handleRadius@"), QString::number(s.radius > 0 ? 4 : 0));
    sheet.replace(QStringLiteral("@smallRadius@"), QString::number(std::min(s.radius, 2)));
    Q_ASSERT(!sheet.contains(QRegularExpression(QStringLiteral("@[A-Za-z]+@"))));
    return sheet;
}

namespace {

QString& Active()
{
    static QString active;
    return active;
}

}  // namespace

const QStyle* BaseStyle(const QStyle* style)
{
    if (style && style->inherits("QStyleSheetStyle")) {
        if (const auto* base = style->findChild<QStyle*>(QString(), Qt::FindDirectChildrenOnly))
            return base;
    }
    return style;
}

bool ApplyStyle(QApplication& app, const QString& name)
{
    const StyleScheme* scheme = FindStyleScheme(name);
    const bool known = scheme != nullptr;
    if (!known)
        scheme = FindStyleScheme(DefaultStyleName());

    // Creating a style is what costs and repolishes everything: do it only when another style
    // (the platform default on the first call) is in place.
    const QStyle* base = BaseStyle(app.style());
    if (!base || base->name().compare(u"fusion", Qt::CaseInsensitive) != 0) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app.setStyle(fusion);
    }

    app.setPalette(BuildPalette(*scheme));
    // Replacing the application sheet repolishes the widgets; the sheet style object that
    // Qt created for the first sheet is reused.
    app.setStyleSheet(BuildStyleSheet(*scheme));

    // Rich text takes its link colour from the application palette when it is parsed, so
    // labels showing links get their text again. QLabel ignores the same text set twice.
    const auto widgets = QApplication::allWidgets();
    for (QWidget* w : widgets) {
        auto* label = qobject_cast<QLabel*>(w);
        if (!label || label->textFormat() == Qt::PlainText
            || !label->text().contains(u"<a ", Qt::CaseInsensitive))
            continue;
        const QString text = label->text();
        label->clear();
        label->setText(text);
    }
    Active() = scheme->name;
    return known;
}

QString ActiveStyleName()
{
    return Active();
}

QColor FailureTextColour(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor alternate = palette.color(QPalette::Active, QPalette::AlternateBase);
    const bool darkRows = base.lightnessF() < 0.5;
    // A strong red moved away from the rows' lightness, a step at a time, until it reads.
    constexpr double kMinimumContrast = 4.5;
    for (int step = 0; step <= 20; ++step) {
        const double lightness = darkRows ? 0.62 + 0.018 * step : 0.42 - 0.02 * step;
        const QColor red = QColor::fromHslF(0.0, 0.75, lightness);
        if (ContrastRatio(red, base) >= kMinimumContrast && ContrastRatio(red, alternate) >= kMinimumContrast)
            return red;
    }
    return palette.color(QPalette::Active, QPalette::Text);
}

}  // namespace lx::app
