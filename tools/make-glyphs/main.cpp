// lx_make_glyphs: draws the glyph images (check marks, arrows) of every visual style's sheet
// and lists them in a resource collection file for rcc.
//
//   lx_make_glyphs OUTPUT_FOLDER
//
// Writes OUTPUT_FOLDER/<name>.png and <name>@2x.png for each glyph and colour the sheets use
// (glyphName), and OUTPUT_FOLDER/glyphs.qrc, which places them under ":/lx/glyphs". Any file
// that cannot be written prints a message and ends with exit status 1; wrong usage gives 2.

#include "app/StyleSchemes.h"

#include <QDir>
#include <QGuiApplication>
#include <QSaveFile>
#include <QSet>

#include <cstdio>

using namespace lx::app;

namespace {

bool fail(const QString& what)
{
    std::fprintf(stderr, "lx_make_glyphs: %s\n", qUtf8Printable(what));
    return false;
}

bool writeImage(const QImage& image, const QString& path)
{
    QSaveFile f(path);
    if (!f.open(QIODevice::WriteOnly) || !image.save(&f, "PNG") || !f.commit())
        return fail(QStringLiteral("cannot write %1: %2").arg(path, f.errorString()));
    return true;
}

}  // namespace

int main(int argc, char* argv[])
{
    QGuiApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "usage: lx_make_glyphs OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir out(QString::fromLocal8Bit(argv[1]));
    if (!QDir().mkpath(out.path())) {
        fail(QStringLiteral("cannot make %1").arg(out.path()));
        return 1;
    }

    // The prefix and names must match kGlyphFolder and glyphName.
    QString qrc = QStringLiteral("<RCC>\n  <qresource prefix=\"/lx/glyphs\">\n");
    QSet<QString> done;
    for (const QString& style : styleNames()) {
        for (const SheetGlyph& g : sheetGlyphs(*findStyleScheme(style))) {
            const QString name = glyphName(g.glyph, g.colour);
            if (done.contains(name))
                continue;
            done.insert(name);
            if (!writeImage(drawGlyph(g.glyph, g.colour, 1), out.filePath(name + QStringLiteral(".png")))
                || !writeImage(drawGlyph(g.glyph, g.colour, 2), out.filePath(name + QStringLiteral("@2x.png"))))
                return 1;
            qrc += QStringLiteral("    <file>%1.png</file>\n    <file>%1@2x.png</file>\n").arg(name);
        }
    }
    qrc += QStringLiteral("  </qresource>\n</RCC>\n");

    QSaveFile f(out.filePath(QStringLiteral("glyphs.qrc")));
    const QByteArray bytes = qrc.toUtf8();
    if (!f.open(QIODevice::WriteOnly) || f.write(bytes) != bytes.size() || !f.commit()) {
        fail(QStringLiteral("cannot write %1: %2").arg(f.fileName(), f.errorString()));
        return 1;
    }
    return 0;
}
