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
// "[" and splits the text into lines at line feeds. A byte 0 ends the text, unless it lies in
// the first line of a reply of several lines: there it is left out. Noise that the line picks
// up between a command and its reply lands in that line, which no reply's handler reads (the
// command's echo or the dump's header), and noise may hold a byte 0:
//
//     "n\0oise\xffDUMP\r\nSETF 1=3(...)\r\n$"  ->  "noise\u00ffDUMP", "SETF 1=3(...)", "$"
//     "DUMP\r\nSETF 1=3(...)\0...\r\n$"          ->  "DUMP", "SETF 1=3(...)"
QStringList prepareReply(QByteArrayView reply);

// Returns how many bytes the byte 0 that ends the text of a reply (see prepareReply) makes
// the program ignore: the bytes between it and the reply's final "$", or 0 when nothing but
// more bytes 0 (or nothing at all) lies there, or when no byte 0 ends the text.
//
//     "ab\0cd$"  ->  2       "ab\0\0$"  ->  0       "ab$"  ->  0       "a\0b\ncd$"  ->  0
qsizetype ignoredAfterByteZero(QByteArrayView reply);

// Where the byte 0 that ends the text of a reply lies; -1 when none does.
qsizetype textEndingByteZero(QByteArrayView reply);

// Splits at line feeds. The text after the last line feed is the last line; two line feeds
// in a row give an empty line. A line that begins with a double quote is quoted text: it runs
// to the next double quote that is not doubled (across line feeds if need be, to the end of
// the text if there is none), a doubled quote inside stands for one, the enclosing quotes are
// dropped, and what follows the closing quote up to the next line feed is a line of its own.
QStringList splitReplyLines(QStringView text);

}  // namespace lx
