// The six visual styles: applying and switching them, the fallback for an unknown name, the
// images their sheets refer to, and the contrast of their key text and background colours.

#include "app/Styles.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QStyle>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <ostream>
#include <string>
#include <tuple>

namespace lx::app {
namespace {

// The test program's application object, or one made here when its main() made none.
QApplication& App()
{
    // The cast gives null when the existing instance is not a QApplication, and a new one is made
    // below.
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance()))
        return *existing;
    // The platform can be chosen only before the QApplication is constructed; a platform already
    // set in the environment is kept.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // QApplication keeps a reference to argc, so it must outlive the object; both are statics
    // built once, on the first call.
    static int argc = 0;
    static QApplication app(argc, nullptr);
    return app;
}

// NamesAndDefault expects styleNames() in exactly this order, and the contrast cases are built
// from this list.
const char* const kNames[] = {"Amakrits", "Aqua Light Slate", "Cyan Dusk", "Metropolis UI Green",
                              "Sapphire Kamri", "Slate Classico"};

QString Q(const char* s)
{
    return QString::fromUtf8(s);
}

// WCAG 2 contrast ratio, computed here independently of the code under test.
double contrast(const QColor& a, const QColor& b)
{
    // Relative luminance: each sRGB channel is made linear (values up to 0.04045 by a straight
    // division) and then weighted.
    auto lum = [](const QColor& c) {
        auto lin = [](double v) {
            return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * lin(c.redF()) + 0.7152 * lin(c.greenF()) + 0.0722 * lin(c.blueF());
    };
    const double x = lum(a), y = lum(b);
    // The ratio runs from 1 to 21: white on black gives (1 + 0.05) / (0 + 0.05) = 21.
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// The style under the application's style sheet.
const QStyle* baseStyle()
{
    const QStyle* style = App().style();
    // When the application style has a direct QStyle child, that child is the one checked;
    // otherwise the application style itself is.
    if (const auto* base = style->findChild<QStyle*>(QString(), Qt::FindDirectChildrenOnly))
        return base;
    return style;
}

TEST(Styles, NamesAndDefault)
{
    QStringList expected;
    for (const char* n : kNames)
        expected << Q(n);
    EXPECT_EQ(styleNames(), expected);
    EXPECT_EQ(defaultStyleName(), Q("Aqua Light Slate"));
}

// Every scheme of styles/schemes.qss gives every colour: one misspelt or left out would stay
// invalid and paint black.
TEST(Styles, EverySchemeGivesEveryColour)
{
    for (const char* n : kNames) {
        SCOPED_TRACE(n);
        const StyleScheme* s = findStyleScheme(Q(n));
        ASSERT_NE(s, nullptr);
        // The failure message gives only the index, so this list must follow the order of
        // StyleScheme's colour members.
        const QColor* colours[] = {
            &s->window, &s->windowText, &s->base, &s->alternateBase, &s->text, &s->button, &s->buttonLight,
            &s->buttonHover, &s->buttonPressed, &s->buttonText, &s->chrome, &s->chromeText, &s->popup,
            &s->popupText, &s->highlight, &s->highlightedText, &s->accent, &s->border, &s->disabledText,
            &s->toolTip, &s->toolTipText, &s->link, &s->linkVisited, &s->placeholder, &s->scrollTrack,
            &s->scrollHandle, &s->scrollHandleHover};
        for (std::size_t i = 0; i < std::size(colours); ++i)
            EXPECT_TRUE(colours[i]->isValid()) << "colour " << i << " in the order of StyleScheme";
    }
}

TEST(Styles, EveryNameAppliesFusionPaletteAndSheet)
{
    QApplication& app = App();
    QStringList sheets;
    for (const char* n : kNames) {
        SCOPED_TRACE(n);
        const StyleScheme* scheme = findStyleScheme(Q(n));
        ASSERT_NE(scheme, nullptr);
        EXPECT_TRUE(applyStyle(app, Q(n)));
        EXPECT_EQ(activeStyleName(), Q(n));
        // Both sides are lowercased, so the check holds however the style's name is capitalised.
        EXPECT_EQ(baseStyle()->name().toLower(), Q("fusion"));
        EXPECT_EQ(app.palette(), buildPalette(*scheme));
        EXPECT_EQ(app.palette().color(QPalette::Active, QPalette::Highlight), scheme->highlight);
        EXPECT_EQ(app.palette().color(QPalette::Disabled, QPalette::Text), scheme->disabledText);
        EXPECT_EQ(app.styleSheet(), buildStyleSheet(*scheme));
        // No text of the form @Word@ may be left anywhere in the applied sheet.
        EXPECT_FALSE(app.styleSheet().contains(QRegularExpression(Q("@[A-Za-z]+@"))));
        sheets << app.styleSheet();
    }
    sheets.removeDuplicates();
    // Six distinct sheets show that no two schemes produce the same sheet.
    EXPECT_EQ(sheets.size(), 6);
}

TEST(Styles, NamesMatchIgnoringCase)
{
    // A lowercase name is accepted, and the active name comes back in the list's own
    // capitalisation.
    EXPECT_TRUE(applyStyle(App(), Q("cyan dusk")));
    EXPECT_EQ(activeStyleName(), Q("Cyan Dusk"));
}

TEST(Styles, UnknownNameFallsBackToDefault)
{
    QApplication& app = App();
    // Starting from a style other than the default makes the fallback visible.
    ASSERT_TRUE(applyStyle(app, Q("Sapphire Kamri")));
    // An unknown or empty name returns false, yet the default style is still applied.
    EXPECT_FALSE(applyStyle(app, Q("No Such Style")));
    EXPECT_EQ(activeStyleName(), defaultStyleName());
    EXPECT_EQ(app.palette(), buildPalette(*findStyleScheme(defaultStyleName())));
    EXPECT_FALSE(applyStyle(app, QString()));
    EXPECT_EQ(activeStyleName(), defaultStyleName());
}

TEST(Styles, SwitchingBackGivesTheSameResultAsApplyingOnce)
{
    QApplication& app = App();
    ASSERT_TRUE(applyStyle(app, Q("Amakrits")));
    const QPalette palette = app.palette();
    const QString sheet = app.styleSheet();
    const QStyle* style = app.style();
    // The number of QStyle children is the baseline for the check that switching adds none.
    const auto styleObjects = app.findChildren<QStyle*>().size();

    // Amakrits is applied twice in a row after each style, which also covers reapplying the active
    // name; that makes 18 calls in all.
    for (const char* n : kNames) {
        applyStyle(app, Q(n));
        applyStyle(app, Q("Amakrits"));
        applyStyle(app, Q("Amakrits"));
    }
    EXPECT_EQ(app.palette(), palette);
    EXPECT_EQ(app.styleSheet(), sheet);
    EXPECT_EQ(app.style(), style);  // the style object is reused, not stacked
    EXPECT_EQ(app.findChildren<QStyle*>().size(), styleObjects);
}

TEST(Styles, SheetImagesExistAndLoad)
{
    // Only quoted url("...") forms are captured; an unquoted url(...) would not be counted or
    // checked.
    const QRegularExpression url(Q(R"re(url\("([^"]+)"\))re"));
    for (const char* n : kNames) {
        SCOPED_TRACE(n);
        const QString sheet = buildStyleSheet(*findStyleScheme(Q(n)));
        int count = 0;
        // The ++count runs after each match, so count ends as the number of URLs found.
        for (auto it = url.globalMatch(sheet); it.hasNext(); ++count) {
            const QString file = it.next().captured(1);
            // Each path is checked exactly as it appears in the sheet.
            EXPECT_TRUE(QFile::exists(file)) << file.toStdString();
            EXPECT_FALSE(QImage(file).isNull()) << file.toStdString();
        }
        // Without a lower bound, a pattern that matched nothing would pass unnoticed.
        EXPECT_GT(count, 10);
    }
}

// Key text and background pairs; colours come from the applied palette where the palette
// draws them and from the scheme where only the style sheet uses them.
using Pick = QColor (*)(const StyleScheme&, const QPalette&);
// PAL and SCH expand to lambdas without captures, which convert to the Pick function pointer; PAL
// reads the applied palette and SCH reads the scheme.
#define PAL(group, role) \
    [](const StyleScheme&, const QPalette& p) { return p.color(QPalette::group, QPalette::role); }
#define SCH(member) [](const StyleScheme& s, const QPalette&) { return s.member; }

struct Pair {
    const char* what;
    Pick fg;
    Pick bg;
    // The WCAG thresholds: 4.5 for text and 3.0 for non-text marks such as the accent.
    double min;
};

// 25 pairs, each checked under all six styles.
const Pair kPairs[] = {
    {"window text", PAL(Active, WindowText), PAL(Active, Window), 4.5},
    {"table text", PAL(Active, Text), PAL(Active, Base), 4.5},
    {"alternate row text", PAL(Active, Text), PAL(Active, AlternateBase), 4.5},
    {"selected row", PAL(Active, HighlightedText), PAL(Active, Highlight), 4.5},
    {"selected row, window inactive", PAL(Inactive, HighlightedText), PAL(Inactive, Highlight),
     4.5},
    {"disabled label", PAL(Disabled, WindowText), PAL(Disabled, Window), 4.5},
    {"disabled edit text", PAL(Disabled, Text), PAL(Disabled, Base), 4.5},
    {"disabled button text", PAL(Disabled, ButtonText), PAL(Disabled, Button), 4.5},
    {"button text", PAL(Active, ButtonText), PAL(Active, Button), 4.5},
    {"tool tip", PAL(Active, ToolTipText), PAL(Active, ToolTipBase), 4.5},
    {"link", PAL(Active, Link), PAL(Active, Base), 4.5},
    {"visited link", PAL(Active, LinkVisited), PAL(Active, Base), 4.5},
    {"link on window", PAL(Active, Link), PAL(Active, Window), 4.5},
    {"placeholder", PAL(Active, PlaceholderText), PAL(Active, Base), 4.5},
    {"header text", SCH(buttonText), SCH(button), 4.5},
    {"header text, upper shade", SCH(buttonText), SCH(buttonLight), 4.5},
    {"header text, hover", SCH(buttonText), SCH(buttonHover), 4.5},
    {"header text, pressed", SCH(buttonText), SCH(buttonPressed), 4.5},
    {"menu bar and status bar", SCH(chromeText), SCH(chrome), 4.5},
    {"disabled menu bar item", SCH(disabledText), SCH(chrome), 4.5},
    {"menu item", SCH(popupText), SCH(popup), 4.5},
    {"highlighted menu item", SCH(highlightedText), SCH(highlight), 4.5},
    {"disabled menu item", SCH(disabledText), SCH(popup), 4.5},
    {"current tab", SCH(windowText), SCH(window), 4.5},
    {"accent frames and check boxes", SCH(accent), SCH(window), 3.0},
};

#undef PAL
#undef SCH

// Google Test finds this overload by argument-dependent lookup and prints the pair's description
// in place of its raw bytes.
void PrintTo(const Pair& pair, std::ostream* os)
{
    *os << pair.what;
}

class StyleContrast : public ::testing::TestWithParam<std::tuple<const char*, Pair>> {};

TEST_P(StyleContrast, MeetsMinimum)
{
    const auto& [name, pair] = GetParam();
    // Each case applies its own style because other cases and tests leave a different style
    // active, and the cases may run in any order.
    ASSERT_TRUE(applyStyle(App(), Q(name)));
    const StyleScheme& scheme = *findStyleScheme(Q(name));
    const QPalette palette = App().palette();
    const QColor fg = pair.fg(scheme, palette), bg = pair.bg(scheme, palette);
    EXPECT_GE(contrast(fg, bg), pair.min)
        << pair.what << ": " << fg.name().toStdString() << " on " << bg.name().toStdString();
}

std::string CaseName(const ::testing::TestParamInfo<std::tuple<const char*, Pair>>& info)
{
    // Test names may hold only letters, digits and underscores: "Cyan Dusk" with "selected row,
    // window inactive" becomes "Cyan_Dusk_selected_row__window_inactive".
    std::string n = std::string(std::get<0>(info.param)) + "_" + std::get<1>(info.param).what;
    for (char& c : n) {
        // The cast is needed because passing a negative char to isalnum is undefined.
        if (!std::isalnum(static_cast<unsigned char>(c)))
            c = '_';
    }
    return n;
}

// Combine pairs every style with every pair, making 6 × 25 = 150 cases.
INSTANTIATE_TEST_SUITE_P(
    AllStyles, StyleContrast,
    ::testing::Combine(::testing::ValuesIn(kNames), ::testing::ValuesIn(kPairs)), CaseName);

}  // namespace
}  // namespace lx::app
