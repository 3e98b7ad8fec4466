/*
 * Orders sibling directory entry names by length first, then code unit by code unit after
 * upper-casing each: "B" precedes "AA", and "a" equals "A".
 */
#include "export/cfb/CfbFormat.h"

namespace lx::cfb {

int compareEntryNames(const QString& a, const QString& b)
{
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    for (qsizetype i = 0; i < a.size(); ++i) {
        const char16_t ca = a.at(i).toUpper().unicode();
        const char16_t cb = b.at(i).toUpper().unicode();
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    return 0;
}

}  // namespace lx::cfb
