/*
 * Supplies the colour schemes and the style sheet's glyphs from resources compiled into the
 * library. The first call that reads a resource registers the resources once. schemes.qss is then
 * parsed by regular expressions into StyleScheme values, which are cached for the program's life
 * and looked up by name without regard to case. For a chosen scheme, sheetGlyphs pairs each
 * placeholder token of the sheet with a glyph shape and a colour picked by contrast. glyphName and
 * drawGlyph then give each pair a file name and an image.
 */
#include "app/StyleSchemes.h"

#include <QFile>
#include <QHash>
#include <QPainter>
#include <QRegularExpression>

#include <algorithm>
#include <cmath>
#include <utility>

// The style sheet and the colour schemes (styles.qrc) are compiled into this library by rcc; a
// static library keeps them only when something refers to them. Outside any namespace, as
// Q_INIT_RESOURCE needs.
static void initStyleResources()
{
    Q_INIT_RESOURCE(styles);
}

namespace lx::app {

namespace {

// WCAG relative luminance.
double luminance(const QColor& c)
{
    // Turns an sRGB channel in 0..1 into linear light: 0.5 gives ((0.5 + 0.055) / 1.055)^2.4,
    // about 0.214.
    auto lin = [](double v) {
        return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
}

// The colours of a scheme by their names in schemes.qss.
constexpr std::pair<const char*, QColor StyleScheme::*> kColours[] = {
    {"window", &StyleScheme::window},
    {"windowText", &StyleScheme::windowText},
    {"base", &StyleScheme::base},
    {"alternateBase", &StyleScheme::alternateBase},
    {"text", &StyleScheme::text},
    {"button", &StyleScheme::button},
    {"buttonLight", &StyleScheme::buttonLight},
    {"buttonHover", &StyleScheme::buttonHover},
    {"buttonPressed", &StyleScheme::buttonPressed},
    {"buttonText", &StyleScheme::buttonText},
    {"chrome", &StyleScheme::chrome},
    {"chromeText", &StyleScheme::chromeText},
    {"popup", &StyleScheme::popup},
    {"popupText", &StyleScheme::popupText},
    {"highlight", &StyleScheme::highlight},
    {"highlightedText", &StyleScheme::highlightedText},
    {"accent", &StyleScheme::accent},
    {"border", &StyleScheme::border},
    {"disabledText", &StyleScheme::disabledText},
    {"toolTip", &StyleScheme::toolTip},
    {"toolTipText", &StyleScheme::toolTipText},
    {"link", &StyleScheme::link},
    {"linkVisited", &StyleScheme::linkVisited},
    {"placeholder", &StyleScheme::placeholder},
    {"scrollTrack", &StyleScheme::scrollTrack},
    {"scrollHandle", &StyleScheme::scrollHandle},
    {"scrollHandleHover", &StyleScheme::scrollHandleHover},
};

QString styleResource(const QString& file)
{
    // A function-local static is initialised only once, even across threads, so the resources are
    // registered before the first file is opened and never again.
    static const bool registered = (initStyleResources(), true);
    Q_UNUSED(registered);
    QFile f(QStringLiteral(":/lx/styles/") + file);
    // A missing resource gives an empty string, from which readSchemes yields no schemes.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()) : QString();
}

// The schemes of schemes.qss in their order: blocks Scheme[name="..."] { key: value; ... }.
// A colour the block does not give stays invalid (StylesTest looks at every one).
std::vector<StyleScheme> readSchemes(const QString& text)
{
    static const QRegularExpression comment(QStringLiteral(R"(/\*.*?\*/)"),
                                            QRegularExpression::DotMatchesEverythingOption);
    static const QRegularExpression block(QStringLiteral(R"re(Scheme\[name="([^"]+)"\]\s*\{([^}]*)\})re"));
    static const QRegularExpression property(QStringLiteral(R"(([A-Za-z]+)\s*:\s*([^;]*?)\s*;)"));
    QString plain = text;
    // Comments are removed first, so a block or a brace inside one is not matched; the lazy
    // pattern ends each comment at its first closing mark.
    plain.remove(comment);
    std::vector<StyleScheme> schemes;
    for (const QRegularExpressionMatch& b : block.globalMatch(plain)) {
        QHash<QString, QString> values;
        const QString body = b.captured(2);
        for (const QRegularExpressionMatch& p : property.globalMatch(body))
            values.insert(p.captured(1), p.captured(2));
        StyleScheme s;
        s.name = b.captured(1);
        // Only the exact lower-case value true makes a dark scheme; a radius that is not a whole
        // number reads as 0.
        s.dark = values.value(QStringLiteral("dark")) == u"true";
        s.radius = values.value(QStringLiteral("radius")).toInt();
        for (const auto& [key, colour] : kColours)
            s.*colour = QColor::fromString(values.value(QLatin1StringView(key)));
        schemes.push_back(s);
    }
    return schemes;
}

const std::vector<StyleScheme>& allSchemes()
{
    // Parsed on the first call only; findStyleScheme hands out pointers into this vector, and they
    // stay valid because it is never changed.
    static const std::vector<StyleScheme> schemes = readSchemes(styleResource(QStringLiteral("schemes.qss")));
    return schemes;
}

}  // namespace

QColor mixColours(const QColor& a, const QColor& b, double t)
{
    // Each channel moves from a toward b by t and rounds half up, so 0 and 255 at t = 0.5 give
    // 128. Alpha is not carried over.
    auto ch = [t](int x, int y) { return int(x + (y - x) * t + 0.5); };
    return QColor(ch(a.red(), b.red()), ch(a.green(), b.green()), ch(a.blue(), b.blue()));
}

double contrastRatio(const QColor& a, const QColor& b)
{
    const double la = luminance(a), lb = luminance(b);
    // The result lies between 1 for equal luminances and 21 for black against white, (1 + 0.05) /
    // (0 + 0.05), whatever the order of the arguments.
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QStringList styleNames()
{
    QStringList names;
    for (const auto& s : allSchemes())
        names << s.name;
    return names;
}

QString defaultStyleName()
{
    return QStringLiteral("Aqua Light Slate");
}

QString sheetTemplate()
{
    static const QString sheet = styleResource(QStringLiteral("sheet.qss"));
    return sheet;
}

const StyleScheme* findStyleScheme(const QString& name)
{
    // The first scheme in file order whose name matches wins; nullptr when none does.
    for (const auto& s : allSchemes()) {
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return &s;
    }
    return nullptr;
}

std::vector<SheetGlyph> sheetGlyphs(const StyleScheme& s)
{
    // Glyphs on the accent take whichever of the text and base colours stands out more;
    // the sort arrow is accent-coloured on dark header shading, text-coloured on light.
    const QColor onAccent =
        contrastRatio(s.text, s.accent) > contrastRatio(s.base, s.accent) ? s.text : s.base;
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

QString glyphName(Glyph glyph, const QColor& colour)
{
    static const char* const names[] = {"check", "dash", "dot", "up", "down", "right"};
    // Joins the shape's name, indexed by the glyph's enum value, with the colour as six hex digits
    // without the hash: a red dot becomes dot-ff0000. Colours that differ only in alpha share one
    // name.
    return QStringLiteral("%1-%2").arg(QLatin1StringView(names[int(glyph)]), colour.name().mid(1));
}

// One glyph in a 10 x 10 box, drawn at the given scale.
QImage drawGlyph(Glyph glyph, const QColor& colour, int scale)
{
    // The painter is scaled so every shape below is laid out in a 10-unit box; at scale 2 the
    // image is 20 by 20 pixels and the 1.8 stroke becomes 3.6.
    QImage image(10 * scale, 10 * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.scale(scale, scale);
    const QPen stroke(colour, 1.8, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    // Filled triangles are drawn without an outline, so their edges lie exactly on the given
    // points.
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
