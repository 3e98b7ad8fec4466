#pragma once
// Cell alignment values as the XF record stores them.

#include <QtGlobal>

namespace lx::xls {

enum class HAlign : quint8 {
    General = 0,
    Left = 1,
    Centre = 2,
    Right = 3,
    Fill = 4,
    Justify = 5,
    CentreAcrossSelection = 6,
    Distributed = 7,
};

enum class VAlign : quint8 {
    Top = 0,
    Centre = 1,
    Bottom = 2,
    Justify = 3,
    Distributed = 4,
};

}  // namespace lx::xls
