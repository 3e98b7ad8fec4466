#pragma once
// A STYLE record: gives a name to a style XF. Built-in styles are named by number
// (0 Normal, 3 Comma, 4 Currency, 5 Percent, 6 Comma [0], 7 Currency [0], ...).

#include <QString>
#include <QtGlobal>

namespace lx::xls {

struct NamedStyle {
    quint16 xfIndex = 0;      // 12 bits
    bool builtIn = true;
    quint8 builtInId = 0;     // built-in styles only
    quint8 outlineLevel = 0xFF;  // built-in styles only: row/column level styles use 0..6
    QString name;             // user-defined styles only

    bool operator==(const NamedStyle&) const = default;
};

}  // namespace lx::xls
