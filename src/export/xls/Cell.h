#pragma once
// The value of one worksheet cell and the index of its XF record. Formulas read from a file
// are kept as their last computed value.

#include <QString>
#include <QtGlobal>

namespace lx::xls {

enum class CellType : quint8 { Blank, Number, Text, Boolean, Error };

struct Cell {
    static constexpr quint16 kDefaultXf = 15;

    CellType type = CellType::Blank;
    double number = 0.0;     // Number
    QString text;            // Text
    bool boolean = false;    // Boolean
    quint8 errorCode = 0;    // Error: 0x00 #NULL!, 0x07 #DIV/0!, 0x0F #VALUE!, 0x17 #REF!, 0x1D #NAME?, 0x24 #NUM!, 0x2A #N/A
    quint16 xf = kDefaultXf;

    static Cell blank(quint16 xf = kDefaultXf) { return Cell{CellType::Blank, 0.0, {}, false, 0, xf}; }
    static Cell ofNumber(double v, quint16 xf = kDefaultXf) { return Cell{CellType::Number, v, {}, false, 0, xf}; }
    static Cell ofText(const QString& v, quint16 xf = kDefaultXf) { return Cell{CellType::Text, 0.0, v, false, 0, xf}; }
    static Cell ofBoolean(bool v, quint16 xf = kDefaultXf) { return Cell{CellType::Boolean, 0.0, {}, v, 0, xf}; }
    static Cell ofError(quint8 code, quint16 xf = kDefaultXf) { return Cell{CellType::Error, 0.0, {}, false, code, xf}; }

    bool operator==(const Cell&) const = default;
};

}  // namespace lx::xls
