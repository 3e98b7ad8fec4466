/*
 * Buckets keyword indices by first character once, then scan walks the line once and, at each
 * position, tries only that character's bucket, keeping the earliest match of each keyword.
 */
#include "core/KeywordScanner.h"

#include <cstring>

namespace lx {

KeywordScanner::KeywordScanner(std::span<const QStringView> keywords) : m_keys(keywords)
{
    for (int k = 0; k < int(m_keys.size()); ++k) {
        // An empty keyword joins no bucket, so scan leaves its position 0.
        if (m_keys[k].isEmpty())
            continue;
        const char16_t c = m_keys[k][0].unicode();
        if (c < 128)
            m_byFirst[c].push_back(k);
        else
            m_otherFirst.push_back(k);
    }
}

void KeywordScanner::scan(QStringView line, qsizetype* positions) const
{
    std::fill(positions, positions + m_keys.size(), qsizetype(0));
    const qsizetype n = line.size();
    const char16_t* s = line.utf16();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = s[i];
        const std::vector<int>& candidates = c < 128 ? m_byFirst[c] : m_otherFirst;
        for (int k : candidates) {
            if (positions[k] != 0)
                continue;
            const QStringView key = m_keys[k];
            // The shared non-ASCII bucket mixes first characters, so only there is the first
            // character compared.
            if (key.size() <= n - i && (c < 128 || key[0] == QChar(c))
                && std::memcmp(s + i, key.utf16(), std::size_t(key.size()) * sizeof(char16_t)) == 0)
                positions[k] = i + 1;
        }
    }
}

}  // namespace lx
