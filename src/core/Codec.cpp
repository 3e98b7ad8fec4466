#include "core/Codec.h"

#include <QStringDecoder>
#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lx {
namespace detail {

// Characters of the bytes 0x80 to 0x9F; the rest of the code page is Latin-1.
const char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,  // 80-87
    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,  // 88-8F
    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,  // 90-97
    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,  // 98-9F
};

}  // namespace detail

namespace {

char encodeOne(char16_t c)
{
    if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        return static_cast<char>(c);
    for (std::size_t i = 0; i < 32; ++i)
        if (detail::kCp1252High[i] == c)
            return static_cast<char>(0x80 + i);
    return '?';
}

}  // namespace

void decodeCp1252Into(char16_t* dst, const unsigned char* src, qsizetype n)
{
    qsizetype i = 0;
#if defined(__SSE2__)
    // Sixteen bytes at a time: without a byte of 0x80 to 0x9F among them (the only ones that
    // are not their own character), they widen as they are.
    const __m128i zero = _mm_setzero_si128();
    const __m128i belowA0 = _mm_set1_epi8(char(0xA0));  // as signed bytes, 0x80..0x9F lie below it
    for (; i + 16 <= n; i += 16) {
        const __m128i b = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        if (_mm_movemask_epi8(_mm_cmplt_epi8(b, belowA0)) == 0) {
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_unpacklo_epi8(b, zero));
            _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i + 8), _mm_unpackhi_epi8(b, zero));
        } else {
            for (int k = 0; k < 16; ++k)
                dst[i + k] = cp1252Char(src[i + k]);
        }
    }
#endif
    for (; i < n; ++i)
        dst[i] = cp1252Char(src[i]);
}

QString decodeCp1252(QByteArrayView bytes)
{
    QString out(bytes.size(), Qt::Uninitialized);
    decodeCp1252Into(reinterpret_cast<char16_t*>(out.data()), reinterpret_cast<const unsigned char*>(bytes.data()),
                     bytes.size());
    return out;
}

QByteArray encodeCp1252(QStringView text)
{
    QByteArray out(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        out[i] = encodeOne(text[i].unicode());
    return out;
}

QString decodeTextFile(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QString::fromUtf8(bytes.sliced(3));
    if (bytes.startsWith("\xFF\xFE")) {
        QStringDecoder dec(QStringDecoder::Utf16LE);
        return dec(bytes.sliced(2));
    }
    if (bytes.startsWith("\xFE\xFF")) {
        QStringDecoder dec(QStringDecoder::Utf16BE);
        return dec(bytes.sliced(2));
    }
    return decodeCp1252(bytes);
}

}  // namespace lx
