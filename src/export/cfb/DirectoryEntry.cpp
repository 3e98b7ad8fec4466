#include "export/cfb/DirectoryEntry.h"

#include "export/bytes/LittleEndian.h"
#include "export/cfb/CfbError.h"

namespace lx::cfb {

using namespace lx::bytes;

DirectoryEntry DirectoryEntry::parse(const char* p, quint32 index, bool version3)
{
    DirectoryEntry e;
    e.type = GetU8(p + 66);
    if (e.type != kTypeUnused && e.type != kTypeStorage && e.type != kTypeStream && e.type != kTypeRoot)
        throw CfbError("directory entry " + std::to_string(index) + " has unknown object type "
                       + std::to_string(e.type));
    const quint16 nameBytes = GetU16(p + 64);
    if (e.type != kTypeUnused) {
        if (nameBytes > 64 || nameBytes % 2 != 0)
            throw CfbError("directory entry " + std::to_string(index) + " has a name length of "
                           + std::to_string(nameBytes) + " bytes");
        const int units = nameBytes == 0 ? 0 : nameBytes / 2 - 1;
        QString name(units, Qt::Uninitialized);
        for (int i = 0; i < units; ++i)
            name[i] = QChar(GetU16(p + 2 * i));
        e.name = name;
    }
    e.colour = GetU8(p + 67);
    e.left = GetU32(p + 68);
    e.right = GetU32(p + 72);
    e.child = GetU32(p + 76);
    e.startSector = GetU32(p + 116);
    e.size = version3 ? GetU32(p + 120) : GetU64(p + 120);
    return e;
}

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
