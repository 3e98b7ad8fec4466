#include "app/StyleSchemes.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace lx::app {

namespace {

QColor Hex(const char* rgb)
{
    return QColor::fromString(QLatin1StringView(rgb));
}

// WCAG relative luminance.
double Luminance(const QColor& c)
{
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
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

}  // namespace

QColor MixColours(const QColor& a, const QColor& b, double t)
{
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

double ContrastRatio(const QColor& a, const QColor& b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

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

std::vector<SheetGlyph> SheetGlyphs(const StyleScheme& s)
{
    // Glyphs on the accent take whichever of the text and base colours stands out more;
    // the sort arrow is accent-coloured on dark header shading, text-coloured on light.
    const QColor onAccent =
        ContrastRatio(s.text, s.accent) > ContrastRatio(s.base, s.accent) ? s.text : s.base;
    const QColor sortArrow = s.dark ? s.accent : s.buttonText;
    return {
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
}

QString GlyphName(Glyph glyph, const QColor& colour)
{
    static const char* const names[] = {"check", "dash", "dot", "up", "down", "right"};
    return QStringLiteral("%1-%2").arg(QLatin1StringView(names[int(glyph)]), colour.name().mid(1));
}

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

}  // namespace lx::app
