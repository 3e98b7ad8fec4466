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
static void initGlyphResources()
{
    Q_INIT_RESOURCE(lx_glyphs);
}

namespace lx::app {

QPalette buildPalette(const StyleScheme& s)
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
        p.setColor(group, QPalette::Light, mixColours(s.button, white, s.dark ? 0.18 : 0.6));
        p.setColor(group, QPalette::Midlight, mixColours(s.button, white, s.dark ? 0.09 : 0.3));
        p.setColor(group, QPalette::Mid, mixColours(s.button, s.border, 0.6));
        p.setColor(group, QPalette::Dark, s.border);
        p.setColor(group, QPalette::Shadow, mixColours(s.border, black, 0.6));
    }
    return p;
}

namespace {

// The resource file of a glyph in a colour, drawn when the program was built (with an @2x
// twin for high-density screens).
QString glyphFile(Glyph glyph, const QColor& colour)
{
    static const bool registered = (initGlyphResources(), true);
    Q_UNUSED(registered);
    return kGlyphFolder + u'/' + glyphName(glyph, colour) + QStringLiteral(".png");
}

}  // namespace

QString buildStyleSheet(const StyleScheme& s)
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
        {QStringLiteral("@grid@"), mixColours(s.border, s.base, 0.45)},
        // Check box frames need more weight than plain frame lines.
        {QStringLiteral("@control@"), mixColours(s.border, s.windowText, 0.35)},
        {QStringLiteral("@disabledText@"), s.disabledText},
        {QStringLiteral("@toolTip@"), s.toolTip},
        {QStringLiteral("@toolTipText@"), s.toolTipText},
        {QStringLiteral("@scrollTrack@"), s.scrollTrack},
        {QStringLiteral("@scrollHandle@"), s.scrollHandle},
        {QStringLiteral("@scrollHandleHover@"), s.scrollHandleHover},
    };
    QString sheet = sheetTemplate();
    for (const SheetGlyph& g : sheetGlyphs(s))
        sheet.replace(g.token, glyphFile(g.glyph, g.colour));
    for (const auto& [token, colour] : colours)
        sheet.replace(token, colour.name());
    sheet.replace(QStringLiteral("@radius@"), QString::number(s.radius));
    sheet.replace(QStringLiteral("@handleRadius@"), QString::number(s.radius > 0 ? 4 : 0));
    sheet.replace(QStringLiteral("@smallRadius@"), QString::number(std::min(s.radius, 2)));
    Q_ASSERT(!sheet.contains(QRegularExpression(QStringLiteral("@[A-Za-z]+@"))));
    return sheet;
}

namespace {

QString& activeSchemeName()
{
    static QString active;
    return active;
}

}  // namespace

const QStyle* baseStyle(const QStyle* style)
{
    if (style && style->inherits("QStyleSheetStyle")) {
        if (const auto* base = style->findChild<QStyle*>(QString(), Qt::FindDirectChildrenOnly))
            return base;
    }
    return style;
}

bool applyStyle(QApplication& app, const QString& name)
{
    const StyleScheme* scheme = findStyleScheme(name);
    const bool known = scheme != nullptr;
    if (!known)
        scheme = findStyleScheme(defaultStyleName());

    // Creating a style is what costs and repolishes everything: do it only when another style
    // (the platform default on the first call) is in place.
    const QStyle* base = baseStyle(app.style());
    if (!base || base->name().compare(u"fusion", Qt::CaseInsensitive) != 0) {
        if (QStyle* fusion = QStyleFactory::create(QStringLiteral("Fusion")))
            app.setStyle(fusion);
    }

    app.setPalette(buildPalette(*scheme));
    // Replacing the application sheet repolishes the widgets; the sheet style object that
    // Qt created for the first sheet is reused.
    app.setStyleSheet(buildStyleSheet(*scheme));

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
    activeSchemeName() = scheme->name;
    return known;
}

QString activeStyleName()
{
    return activeSchemeName();
}

QColor failureTextColour(const QPalette& palette)
{
    const QColor base = palette.color(QPalette::Active, QPalette::Base);
    const QColor alternate = palette.color(QPalette::Active, QPalette::AlternateBase);
    const bool darkRows = base.lightnessF() < 0.5;
    // A strong red moved away from the rows' lightness, a step at a time, until it reads.
    constexpr double kMinimumContrast = 4.5;
    for (int step = 0; step <= 20; ++step) {
        const double lightness = darkRows ? 0.62 + 0.018 * step : 0.42 - 0.02 * step;
        const QColor red = QColor::fromHslF(0.0, 0.75, lightness);
        if (contrastRatio(red, base) >= kMinimumContrast && contrastRatio(red, alternate) >= kMinimumContrast)
            return red;
    }
    return palette.color(QPalette::Active, QPalette::Text);
}

}  // namespace lx::app
