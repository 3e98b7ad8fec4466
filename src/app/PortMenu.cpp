/*
 * Builds and keeps up the port items of the Port menu. Each item stores its port's name and
 * description as properties and the number it opens as data. buildPortMenu compares those stored
 * ports with a fresh list to decide whether to rebuild, markLastAnswered rewrites captions from
 * them, and portDevice turns the data back into the device to open.
 */
#include "app/PortMenu.h"

#include "core/Convert.h"
#include "core/Errors.h"
#include "core/Text.h"

#include <QAction>
#include <QActionGroup>
#include <QMenu>

#include <algorithm>

namespace lx::app {

namespace {

// Where a port item keeps its port; its data holds the number it opens (-1: by name).
constexpr char kName[] = "portName";
constexpr char kDescription[] = "portDescription";

platform::SerialPort portOf(const QAction& item)
{
    return {item.property(kName).toString(), item.property(kDescription).toString()};
}

// A name of the form COMn is opened by its number: characters 4 to 6, so COM1234 gives 123.
// Any other name is opened as it is (a device path, "ttyUSB0"): -1.
int portNumber(const QString& name)
{
    if (!name.startsWith(u"COM", Qt::CaseInsensitive))
        return -1;
    try {
        // A name with no number there, such as "COMx", falls back to -1 and is opened by name.
        return parseInt(trimView(copyView(name, 4, 3)));
    } catch (const ConvertError&) {
        return -1;
    }
}

}  // namespace

QString portItemCaption(const platform::SerialPort& port)
{
    QString caption = port.name;
    if (!port.description.isEmpty())
        caption += QStringLiteral(" - ") + port.description;
    return caption.replace(u'&', QStringLiteral("&&"));
}

QList<QAction*> buildPortMenu(QMenu& portMenu, QActionGroup& group, QList<platform::SerialPort> systemPorts,
                              const QStringList& extraPorts)
{
    const QList<QAction*> current = group.actions();
    QAction* open = group.checkedAction();
    const auto listed = [&](const QString& name) {
        return extraPorts.contains(name)
               || std::any_of(systemPorts.cbegin(), systemPorts.cend(),
                              [&](const platform::SerialPort& p) { return p.name == name; });
    };
    if (open && !listed(itemPortName(*open)))
        systemPorts.append(portOf(*open));  // gone from the system, but open until closed
    std::stable_sort(systemPorts.begin(), systemPorts.end(), [](const platform::SerialPort& a, const platform::SerialPort& b) {
        return a.name.compare(b.name, Qt::CaseInsensitive) < 0;
    });
    QList<platform::SerialPort> wanted = systemPorts;
    for (const QString& path : extraPorts)
        wanted.append({path, QString()});

    QList<platform::SerialPort> shown;
    for (const QAction* item : current)
        shown.append(portOf(*item));
    // Order counts in this comparison, and so do descriptions, so a reordered or relabelled list
    // also rebuilds; the kept open port is part of both lists.
    if (shown == wanted)
        return {};

    // The items share one enabled state, so the first stands for all; with no items yet, the new
    // ones start enabled.
    const bool enabled = current.isEmpty() || current.first()->isEnabled();
    for (QAction* item : current) {
        // Removing the item rather than deleting it keeps the open item in the radio group with
        // its check.
        if (item == open)
            portMenu.removeAction(item);  // put back at its place below
        else
            delete item;
    }
    QList<QAction*> made;
    for (const platform::SerialPort& port : wanted) {
        QAction* item = nullptr;
        if (open && port.name == itemPortName(*open)) {
            // Clearing open means that a second entry of the same name gets a new item instead of
            // taking this one again.
            item = std::exchange(open, nullptr);
            portMenu.addAction(item);
        } else {
            item = portMenu.addAction(QString());
            item->setCheckable(true);
            item->setEnabled(enabled);
            group.addAction(item);
            made.append(item);
        }
        item->setText(portItemCaption(port));
        item->setProperty(kName, port.name);
        item->setProperty(kDescription, port.description);
        // E.g. "COM3" stores 3 and "ttyUSB0" stores -1, while "COM0" stores 0, which portDevice
        // turns into no device.
        item->setData(portNumber(port.name));
    }
    return made;
}

void markLastAnswered(QActionGroup& group, const QString& portName)
{
    for (QAction* item : group.actions()) {
        // Captions are rebuilt from the stored port, so a mark set earlier is never doubled.
        const QString caption = portItemCaption(portOf(*item));
        const bool answered = !portName.isEmpty() && itemPortName(*item) == portName;
        item->setText(answered ? caption + QStringLiteral(" (last answered)") : caption);
    }
}

QString itemPortName(const QAction& item) { return item.property(kName).toString(); }

QString portDevice(const QAction& item)
{
    const int number = item.data().toInt();
    if (number > 0)
        return QStringLiteral("COM%1").arg(number);
    return number < 0 ? itemPortName(item) : QString();
}

}  // namespace lx::app
