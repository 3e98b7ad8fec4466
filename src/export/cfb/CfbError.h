#pragma once
// Failure of the compound file layer: a file that is not a valid compound file, or streams
// that cannot be stored in one. The message says what is wrong and where.

#include <stdexcept>
#include <string>

namespace lx::cfb {

class CfbError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

}  // namespace lx::cfb
