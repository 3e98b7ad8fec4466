#pragma once
// The test set speaks Windows-1252, one byte per character. Texts are decoded once where bytes
// enter the program (the serial line, a results log without a byte-order mark) and encoded back
// where the program writes 8-bit files, so character positions equal byte positions throughout.

#include <QByteArray>
#include <QString>
#include <QStringView>

namespace lx {

namespace detail {
extern const char16_t kCp1252High[32];  // the characters of the bytes 0x80 to 0x9F
}

// The character of one byte.
inline char16_t cp1252Char(unsigned char b)
{
    return (b >= 0x80 && b < 0xA0) ? detail::kCp1252High[b - 0x80] : char16_t(b);
}

// Decodes n bytes into n characters at dst.
void decodeCp1252Into(char16_t* dst, const unsigned char* src, qsizetype n);

// Every byte becomes one character; 0x95 becomes U+2022 (bullet). The five bytes that
// Windows-1252 leaves undefined (0x81, 0x8D, 0x8F, 0x90, 0x9D) map to U+0081 and so on, so
// that nothing is lost on the way back.
QString decodeCp1252(QByteArrayView bytes);

// The reverse; a character Windows-1252 cannot represent becomes "?".
QByteArray encodeCp1252(QStringView text);

// Reads the bytes of a text file: a byte-order mark selects UTF-8, UTF-16LE or UTF-16BE (the
// mark itself is dropped); otherwise the text is Windows-1252.
QString decodeTextFile(QByteArrayView bytes);

}  // namespace lx
