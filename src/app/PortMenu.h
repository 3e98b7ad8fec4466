#pragma once
// The port items of the "Port" menu: one checkable item per serial port, in one radio group,
// after the menu's fixed items (a separator and "&Close"). The list is read again each time
// the menu opens, so an adapter plugged in after start-up appears and one pulled out goes;
// the port that is open stays listed until it is closed. The port where a test set last
// answered is marked, so that it is found among several adapters.

#include "platform/Platform.h"

#include <QList>
#include <QString>
#include <QStringList>

class QAction;
class QActionGroup;
class QMenu;

namespace lx::app {

// What a port item shows: the port's name, then " - " and the system's description of its
// device when there is one ("COM3 - USB Serial Port"). An "&" stays an "&" on screen rather
// than marking a mnemonic.
QString portItemCaption(const platform::SerialPort& port);

// Fills the "Port" menu after its fixed items: one checkable item per port, the system's ports
// sorted by name in text order regardless of letter case (COM10 before COM2), then the extra
// device paths (--port) in their own order; all in group, a radio group in which no item may
// be checked. An item named COMn opens the port by its number n, characters 4 to 6 of the
// name (COM1234 gives 123); an item of another name opens its device by name. A name listed
// twice gives two items.
//
// Called again with a fresh list, it leaves the items alone when the list has not changed.
// Otherwise the items are made anew, except the checked one, the port that is open: it is
// kept (also when its port is no longer listed) at its place in the order, and the new items
// take the enabled state the items had (all disabled while a port is open).
//
// Returns the items it made, which the caller connects; an unchanged list gives none.
QList<QAction*> buildPortMenu(QMenu& portMenu, QActionGroup& group, QList<platform::SerialPort> systemPorts,
                              const QStringList& extraPorts);

// Marks the item of the port where a test set last answered (by its system name; empty: none):
// its caption ends in " (last answered)"; every other item shows its plain caption. The check
// stays what it is, the port that is open.
void markLastAnswered(QActionGroup& group, const QString& portName);

// The port's system name of a port item (without its description).
QString itemPortName(const QAction& item);

// The device a port item opens: "COMn" for a COMn item, the name itself for any other name,
// and nothing (empty) for a COM0 item.
QString portDevice(const QAction& item);

}  // namespace lx::app
