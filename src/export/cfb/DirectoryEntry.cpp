/*
 * Writes one directory entry as its 128 little-endian bytes, in the order the header table gives.
 */
#include "export/cfb/DirectoryEntry.h"

#include "export/bytes/LittleEndian.h"

namespace lx::cfb {

using namespace lx::bytes;

void DirectoryEntry::appendTo(QByteArray& out) const
{
    const qsizetype start = out.size();
    for (QChar c : name)
        putU16(out, c.unicode());
    // Pads the name to 64 bytes; at most 31 characters leaves room for the null.
    out.append(64 - (out.size() - start), '\0');
    // Length counts the null: "Root Entry" gives (10 + 1) * 2 = 22.
    putU16(out, type == kTypeUnused ? 0 : quint16((name.size() + 1) * 2));
    putU8(out, type);
    putU8(out, colour);
    putU32(out, left);
    putU32(out, right);
    putU32(out, child);
    out.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification time
    putU32(out, startSector);
    putU64(out, size);
}

}  // namespace lx::cfb
