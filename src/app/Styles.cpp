#include "app/Styles.h"

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPainter>
#include <QRegularExpression>
#include <QStyle>
#include <QStyleFactory>
#include <QTemporaryDir>

#include <algorithm>
#include <cmath>
#include <tuple>
#include <utility>
#include <vector>

namespace lx::app {

namespace {

QColor Hex(const char* rgb)
{
    return QColor::fromString(QLatin1StringView(rgb));
}

// a blended with b; t = 0 gives a, t = 1 gives b.
QColor Mix(const QColor& a, const QColor& b, double t)
{
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

// WCAG relative luminance, used to pick the glyph colour on an accent background.
double Luminance(const QColor& c)
{
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

double Contrast(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

struct SchemeColours {
    const char* name;
    bool dark;
    const char *window, *windowText, *base, *alternateBase, *text;
    const char *button, *buttonLight, *buttonHover, *buttonPressed, *buttonText;
    const char *chrome, *chromeText, *popup, *popupText;
    const char *highlight, *highlightedText, *accent, *border, *disabledText;
    const char *toolTip, *toolTipText, *link, *linkVisited, *placeholder;
    const char *scrollTrack, *scrollHandle, *scrollHandleHover;
    int radius;
};

// clang-format off
constexpr SchemeColours kSchemes[] = {
    // Dark charcoal, warm amber accents; amber selection with dark text.
    {"Amakrits", true,
     "#2a2826", "#ece5dc", "#1f1d1c", "#272523", "#ece5dc",
     "#3b3835", "#44403c", "#4b4237", "#5a452c", "#f1eae1",
     "#222020", "#e2dbd1", "#312e2b", "#ece5dc",
     "#e8902a", "#1a1107", "#f29a2e", "#5c5650", "#aca297",
     "#f5d6a0", "#21180c", "#ffb45a", "#eba08f", "#aca297",
     "#232120", "#57514b", "#a8712f",
     3},
    // Light slate grey with aqua accents; teal selection with white text.
    {"Aqua Light Slate", false,
     "#e1e7ed", "#1c2630", "#f8fafc", "#eaf0f4", "#1c2630",
     "#d0d9e2", "#e4eaf0", "#c2dde4", "#a9cfd9", "#1c2630",
     "#d3dce4", "#1c2630", "#f8fafc", "#1c2630",
     "#0d7686", "#ffffff", "#0f8598", "#94a3b1", "#525e6a",
     "#24323e", "#e9f6f8", "#00697a", "#6a4796", "#525e6a",
     "#e7ecf1", "#a7b6c3", "#6fa9b6",
     4},
    // Dark blue-grey with cyan accents; bright cyan selection with dark text.
    {"Cyan Dusk", true,
     "#2a333f", "#e0e8ef", "#212932", "#27303a", "#e0e8ef",
     "#394553", "#404c5b", "#425669", "#2c5566", "#e8eef3",
     "#232b35", "#d5dde5", "#2f3946", "#e0e8ef",
     "#4dcfe4", "#0b1820", "#38c6de", "#55626f", "#aab6c1",
     "#dff5f9", "#0f1e26", "#62d6ea", "#bba6f2", "#aab6c1",
     "#242c36", "#4f5d6c", "#3d8ea0",
     4},
    // Flat near-black with green accents, square corners, no shading.
    {"Metropolis UI Green", true,
     "#1f1f1f", "#e6e6e6", "#171717", "#202020", "#e6e6e6",
     "#2e2e2e", "#2e2e2e", "#3a3a3a", "#1d3d28", "#efefef",
     "#262626", "#dadada", "#272727", "#e6e6e6",
     "#1e7a3f", "#ffffff", "#3cba66", "#404040", "#9a9a9a",
     "#3cba66", "#07160c", "#5ed98a", "#b792e4", "#9a9a9a",
     "#1b1b1b", "#474747", "#2e8f4f",
     0},
    // Deep sapphire blue with light text and sky-blue accents.
    {"Sapphire Kamri", true,
     "#11275a", "#e6edfb", "#0b1c45", "#102350", "#e6edfb",
     "#1e3b7c", "#25458c", "#284a9c", "#14316f", "#eef3ff",
     "#0b1d46", "#d8e2f7", "#15306a", "#e6edfb",
     "#336ad0", "#ffffff", "#78b0ff", "#3b579b", "#9fafd3",
     "#e6edfc", "#0b1c45", "#8cc0ff", "#caa9ff", "#9fafd3",
     "#0d2150", "#36579f", "#4f78cc",
     3},
    // Classic light grey with shaded buttons, white views and a slate-blue selection.
    {"Slate Classico", false,
     "#d6d9dc", "#16191c", "#ffffff", "#f0f2f4", "#16191c",
     "#dde0e3", "#f6f7f8", "#e9ecef", "#c3c8cd", "#16191c",
     "#cdd1d5", "#16191c", "#f7f8f9", "#16191c",
     "#375a7f", "#ffffff", "#3d5e80", "#868d94", "#52585e",
     "#ffffe1", "#16191c", "#0a4f9e", "#6b2d8c", "#52585e",
     "#e4e7e9", "#b0b6bc", "#959da5",
     2},
};
// clang-format on

StyleScheme MakeScheme(const SchemeColours& c)
{
    StyleScheme s;
    s.name = QString::fromLatin1(c.name);
    s.dark = c.dark;
    s.window = Hex(c.window);
    s.windowText = Hex(c.windowText);
    s.base = Hex(c.base);
    s.alternateBase = Hex(c.alternateBase);
    s.text = Hex(c.text);
    s.button = Hex(c.button);
    s.buttonLight = Hex(c.buttonLight);
    s.buttonHover = Hex(c.buttonHover);
    s.buttonPressed = Hex(c.buttonPressed);
    s.buttonText = Hex(c.buttonText);
    s.chrome = Hex(c.chrome);
    s.chromeText = Hex(c.chromeText);
    s.popup = Hex(c.popup);
    s.popupText = Hex(c.popupText);
    s.highlight = Hex(c.highlight);
    s.highlightedText = Hex(c.highlightedText);
    s.accent = Hex(c.accent);
    s.border = Hex(c.border);
    s.disabledText = Hex(c.disabledText);
    s.toolTip = Hex(c.toolTip);
    s.toolTipText = Hex(c.toolTipText);
    s.link = Hex(c.link);
    s.linkVisited = Hex(c.linkVisited);
    s.placeholder = Hex(c.placeholder);
    s.scrollTrack = Hex(c.scrollTrack);
    s.scrollHandle = Hex(c.scrollHandle);
    s.scrollHandleHover = Hex(c.scrollHandleHover);
    s.radius = c.radius;
    return s;
}

const std::vector<StyleScheme>& Schemes()
{
    static const std::vector<StyleScheme> schemes = [] {
        std::vector<StyleScheme> v;
        for (const auto& c : kSchemes)
            v.push_back(MakeScheme(c));
        return v;
    }();
    return schemes;
}

// One sheet for all styles. @name@ stands for a colour or size of the scheme.
// @imgName@ stands for the file of a small generated glyph image (check mark, arrow).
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

QStringList StyleNames()
{
    QStringList names;
    for (const auto& s : Schemes())
        names << s.name;
    return names;
}

QString DefaultStyleName()
{
    return QStringLiteral("Aqua Light Slate");
}

const StyleScheme* FindStyleScheme(const QString& name)
{
    for (const auto& s : Schemes()) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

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
        p.setColor(group, QPalette::Light, Mix(s.button, white, s.dark ? 0.18 : 0.6));
        p.setColor(group, QPalette::Midlight, Mix(s.button, white, s.dark ? 0.09 : 0.3));
        p.setColor(group, QPalette::Mid, Mix(s.button, s.border, 0.6));
        p.setColor(group, QPalette::Dark, s.border);
        p.setColor(group, QPalette::Shadow, Mix(s.border, black, 0.6));
    }
    return p;
}

namespace {

enum class Glyph { Check, Dash, Dot, Up, Down, Right };

// One glyph in a 10 x 10 box, drawn at the given scale.
QImage DrawGlyph(Glyph glyph, const QColor& colour, int scale)
{
    QImage image(10 * scale, 10 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QPen stroke(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    auto fill = [&](std::initializer_list<QPointF> points) {
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawPolygon(points.begin(), int(points.size()));
    };
    switch (glyph) {
    case Glyph::Check: {
        const QPointF points[] = {{1.8, 5.2}, {4.0, 7.5}, {8.4, 2.5}};
        p.setPen(stroke);
        p.drawPolyline(points, 3);
        break;
    }
    case Glyph::Dash:
        p.setPen(stroke);
        p.drawLine(QPointF(2.2, 5.0), QPointF(7.8, 5.0));
        break;
    case Glyph::Dot:
        p.setPen(Qt::NoPen);
        p.setBrush(colour);
        p.drawEllipse(QPointF(5.0, 5.0), 3.0, 3.0);
        break;
    case Glyph::Up:
        fill({{1.0, 7.0}, {9.0, 7.0}, {5.0, 2.5}});
        break;
    case Glyph::Down:
        fill({{1.0, 3.0}, {9.0, 3.0}, {5.0, 7.5}});
        break;
    case Glyph::Right:
        fill({{3.0, 1.0}, {3.0, 9.0}, {7.5, 5.0}});
        break;
    }
    return image;
}

// The file of a glyph in a colour, written on first use into a folder that lives as long as
// the program (with an @2x twin for high-density screens). The files are named by glyph and
// colour, so switching styles back and forth writes nothing new. Empty when no temporary
// folder can be made; the sheet then shows no glyphs but stays usable.
QString GlyphFile(Glyph glyph, const QColor& colour)
{
    static QTemporaryDir dir;
    if (!dir.isValid())
        return {};
    static const char* const names[] = {"check", "dash", "dot", "up", "down", "right"};
    const QString stem = dir.filePath(QStringLiteral("%1-%2").arg(
        QLatin1StringView(names[int(glyph)]), colour.name().mid(1)));
    const QString path = stem + QStringLiteral(".png");
    if (!QFile::exists(path)) {
        DrawGlyph(glyph, colour, 2).save(stem + QStringLiteral("@2x.png"));
        DrawGlyph(glyph, colour, 1).save(path);
    }
    return path;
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
        {QStringLiteral("@grid@"), Mix(s.border, s.base, 0.45)},
        // Check box frames need more weight than plain frame lines.
        {QStringLiteral("@control@"), Mix(s.border, s.windowText, 0.35)},
        {QStringLiteral("@disabledText@"), s.disabledText},
        {QStringLiteral("@toolTip@"), s.toolTip},
        {QStringLiteral("@toolTipText@"), s.toolTipText},
        {QStringLiteral("@scrollTrack@"), s.scrollTrack},
        {QStringLiteral("@scrollHandle@"), s.scrollHandle},
        {QStringLiteral("@scrollHandleHover@"), s.scrollHandleHover},
    };
    // Glyphs on the accent take whichever of the text and base colours stands out more;
    // the sort arrow is accent-coloured on dark header shading, text-coloured on light.
    const QColor onAccent =
        Contrast(s.text, s.accent) > Contrast(s.base, s.accent) ? s.text : s.base;
    const QColor sortArrow = s.dark ? s.accent : s.buttonText;
    const std::tuple<QString, Glyph, QColor> glyphs[] = {
        {QStringLiteral("@imgCheckPopup@"), Glyph::Check, s.popupText},
        {QStringLiteral("@imgCheckSelected@"), Glyph::Check, s.highlightedText},
        {QStringLiteral("@imgCheckDisabled@"), Glyph::Check, s.disabledText},
        {QStringLiteral("@imgCheckAccent@"), Glyph::Check, onAccent},
        {QStringLiteral("@imgDashAccent@"), Glyph::Dash, onAccent},
        {QStringLiteral("@imgDashDisabled@"), Glyph::Dash, s.disabledText},
        {QStringLiteral("@imgDotPopup@"), Glyph::Dot, s.popupText},
        {QStringLiteral("@imgDotSelected@"), Glyph::Dot, s.highlightedText},
        {QStringLiteral("@imgDotDisabled@"), Glyph::Dot, s.disabledText},
        {QStringLiteral("@imgRightPopup@"), Glyph::Right, s.popupText},
        {QStringLiteral("@imgRightSelected@"), Glyph::Right, s.highlightedText},
        {QStringLiteral("@imgSortUp@"), Glyph::Up, sortArrow},
        {QStringLiteral("@imgSortDown@"), Glyph::Down, sortArrow},
        {QStringLiteral("@imgDownButton@"), Glyph::Down, s.buttonText},
        {QStringLiteral("@imgDownDisabled@"), Glyph::Down, s.disabledText},
    };
    QString sheet = QString::fromUtf16(kSheetTemplate);
    for (const auto& [token, glyph, colour] : glyphs)
        sheet.replace(token, GlyphFile(glyph, colour));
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

// The style under the application's style sheet, if one is set.
const QStyle* BaseStyle(const QStyle* style)
{
    if (style && style->inherits("QStyleSheetStyle")) {
        if (const auto* base = style->findChild<QStyle*>(QString(), Qt::FindDirectChildrenOnly))
            return base;
    }
    return style;
}

}  // namespace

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

}  // namespace lx::app
