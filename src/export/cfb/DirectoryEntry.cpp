#include "export/cfb/DirectoryEntry.h"

#include "export/bytes/LittleEndian.h"

namespace lx::cfb {

using namespace lx::bytes;

void DirectoryEntry::appendTo(QByteArray& out) const
{
    const qsizetype start = out.size();
    for (QChar c : name)
        PutU16(out, c.unicode());
    out.append(64 - (out.size() - start), '\0');
    PutU16(out, type == kTypeUnused ? 0 : quint16((name.size() + 1) * 2));
    PutU8(out, type);
    PutU8(out, colour);
    PutU32(out, left);
    PutU32(out, right);
    PutU32(out, child);
    out.append(16 + 4 + 8 + 8, '\0');  // class id, state bits, creation and modification time
    PutU32(out, startSector);
    PutU64(out, size);
}

}  // namespace lx::cfb
