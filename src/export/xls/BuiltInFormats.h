#pragma once
// Number formats that have a fixed index without a FORMAT record (0..49, as in an English
// Excel), and the first index free for custom formats.

#include <QString>
#include <QtGlobal>
#include <optional>

namespace lx::xls {

inline constexpr quint16 kFirstCustomFormat = 164;

// The format code of a built-in index, or nullopt for an index that has none.
std::optional<QString> builtInFormat(quint16 index);
// The built-in index whose code is exactly `code`, or nullopt.
std::optional<quint16> builtInFormatIndex(const QString& code);

}  // namespace lx::xls
