#pragma once
// Preparing a reply of the test set for its handler. The set answers in Windows-1252 text
// with CR LF line ends and a final "$":
//
//     "VER\r\nModel Number: LX2E\r\n...OK\r\n$"  ->  "VER", "Model Number: LX2E", ..., "OK", "$"

#include <QByteArrayView>
#include <QStringList>
#include <QStringView>

namespace lx {

// Decodes the bytes (Windows-1252), removes every carriage return, turns every "[ " into
// "[" and splits the text into lines at line feeds. A byte 0 ends the text.
QStringList PrepareReply(QByteArrayView reply);

// Splits at line feeds. The text after the last line feed is the last line; two line feeds
// in a row give an empty line. A line that begins with a double quote is quoted text: it runs
// to the next double quote that is not doubled (across line feeds if need be, to the end of
// the text if there is none), a doubled quote inside stands for one, the enclosing quotes are
// dropped, and what follows the closing quote up to the next line feed is a line of its own.
QStringList SplitReplyLines(QStringView text);

}  // namespace lx
