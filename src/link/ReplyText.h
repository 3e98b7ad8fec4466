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

// A byte 0 ends the text of a reply. Returns how many bytes after it are ignored: the bytes
// between the first byte 0 and the reply's final "$", or 0 when nothing but more bytes 0
// (or nothing at all) lies there, or when the reply has no byte 0.
//
//     "ab\0cd$"  ->  2       "ab\0\0$"  ->  0       "ab$"  ->  0
qsizetype IgnoredAfterByteZero(QByteArrayView reply);

// Splits at line feeds. The text after the last line feed is the last line; two line feeds
// in a row give an empty line. A line that begins with a double quote is quoted text: it runs
// to the next double quote that is not doubled (across line feeds if need be, to the end of
// the text if there is none), a doubled quote inside stands for one, the enclosing quotes are
// dropped, and what follows the closing quote up to the next line feed is a line of its own.
QStringList SplitReplyLines(QStringView text);

}  // namespace lx
