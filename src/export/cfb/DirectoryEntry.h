#pragma once
// One 128-byte entry of the directory: a storage, a stream, the root, or unused.
//
//   offset size  field
//    0     64    name, UTF-16LE with a terminating null
//   64      2    name length in bytes, the null included (0 for an unused entry)
//   66      1    object type (0 unused, 1 storage, 2 stream, 5 root)
//   67      1    colour in the red-black tree (0 red, 1 black)
//   68      4    left sibling id
//   72      4    right sibling id
//   76      4    child id (storages and root: root of the children's tree)
//   80     16    class id
//   96      4    state bits
//  100      8    creation time
//  108      8    modification time
//  116      4    starting sector (root: first sector of the mini stream)
//  120      8    stream size (version 3 files: only the low 32 bits count)

#include "export/cfb/CfbFormat.h"

#include <QByteArray>
#include <QString>

namespace lx::cfb {

struct DirectoryEntry {
    QString name;
    quint8 type = kTypeUnused;
    quint8 colour = kColourBlack;
    quint32 left = kNoStream;
    quint32 right = kNoStream;
    quint32 child = kNoStream;
    quint32 startSector = kEndOfChain;
    quint64 size = 0;

    // Appends the kDirEntrySize bytes of the entry.
    void appendTo(QByteArray& out) const;
};

}  // namespace lx::cfb
