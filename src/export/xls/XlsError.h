#pragma once
// Failure of the workbook layer: a workbook stream that is not valid BIFF8, or a model that
// cannot be written (a cell beyond the sheet limits, a duplicate sheet name, ...).

#include <stdexcept>
#include <string>

namespace lx::xls {

class XlsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lx::xls
