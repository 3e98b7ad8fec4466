// The settings file "LXR.ini": the input is the file as a person may have edited it. Every key
// is read as start-up reads them, then written back as the window writes them at close, in a
// temporary file. The date format read becomes the short date format that results logs and
// exported cells are read and written with. Two properties of the program must hold for any
// file:
//   - what was written is what the next start reads (the settings survive a close);
//   - writing the same settings again leaves the file as it is (the file does not change, let
//     alone grow, from one close to the next).

#include "core/Convert.h"
#include "export/TypedEntry.h"
#include "settings/IniFile.h"
#include "settings/Settings.h"
#include "support/FuzzSupport.h"

#include <QFile>
#include <QLocale>

using namespace lx;

namespace {

QString describe(const settings::ReporterSettings& s)
{
    // Joined, not formatted: the texts may hold anything, "%1" included.
    return QStringList{QString::number(s.left), QString::number(s.top), QString::number(s.width),
                       QString::number(s.height), u'[' + s.style + u']', u'[' + s.dateFormat + u']',
                       QString::number(int(s.logging)), QString::number(int(s.closeOnExport))}
        .join(u' ');
}

QByteArray ReadAll(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        fuzz::fail("cannot read the settings file back", path);
    return f.readAll();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    fuzz::initProcess();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = fuzz::TempFolder::instance().write(QStringLiteral("LXR.ini"), fuzz::Bytes(data, size));
    settings::IniFile ini(path);
    // The defaults of Left and Top centre the window; any values do here. Start-up reads the
    // file unguarded, so nothing may be thrown here.
    const settings::ReporterSettings read = settings::readSettings(ini, 120, 80);

    FormatSettings fmt = FormatSettings::fromSystemLocale();
    fmt.shortDateFormat = read.dateFormat;
    for (const char16_t* date : {u"11/17/2015", u"17.11.15", u"2015-11-17"})
        fuzz::guarded([&] { (void)parseDate(QStringView(date), fmt); });
    (void)dateText(QDate(2015, 11, 17), fmt);
    (void)xls::typedEntry(QStringLiteral("11/17/2015 10:20:20 AM"), QLocale(), fmt.shortDateFormat, fmt.shortTimeFormat);

    fuzz::guarded([&] {
        settings::writeSettings(ini, read);
        ini.save();
        const QByteArray written = ReadAll(path);
        settings::IniFile reread(path);
        const settings::ReporterSettings again = settings::readSettings(reread, 120, 80);
        if (describe(again) != describe(read))
            fuzz::fail("the settings written are not the settings read back",
                       describe(read) + QStringLiteral(" became ") + describe(again));
        settings::writeSettings(reread, again);
        reread.save();
        if (ReadAll(path) != written)
            fuzz::fail("writing the same settings again changed the file");
    });
    return 0;
}
