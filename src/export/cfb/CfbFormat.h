#pragma once
// Fixed numbers of the compound file (OLE2 structured storage) layout.
//
// A file is a 512-byte header followed by sectors; sector n starts at byte (n + 1) * sector
// size. The FAT is one 32-bit entry per sector holding the next sector of its chain. The FAT
// sectors themselves are listed by the DIFAT: 109 entries in the header, then a chain of DIFAT
// sectors of 127 entries plus a link to the next DIFAT sector. Streams shorter than the mini
// stream cutoff live in 64-byte mini sectors inside the mini stream (the root entry's stream),
// chained by the mini FAT.
//
// Header (all little-endian):
//   offset size  field
//    0      8    signature D0 CF 11 E0 A1 B1 1A E1
//    8     16    class id (zero)
//   24      2    minor version (0x003E)
//   26      2    major version (3: 512-byte sectors, 4: 4096-byte sectors)
//   28      2    byte order mark 0xFFFE
//   30      2    sector shift (9 or 12)
//   32      2    mini sector shift (6)
//   34      6    reserved
//   40      4    number of directory sectors (0 in version 3)
//   44      4    number of FAT sectors
//   48      4    first directory sector
//   52      4    transaction signature (0)
//   56      4    mini stream cutoff (4096)
//   60      4    first mini FAT sector
//   64      4    number of mini FAT sectors
//   68      4    first DIFAT sector
//   72      4    number of DIFAT sectors
//   76    436    first 109 DIFAT entries

#include <QString>
#include <QtGlobal>

namespace lx::cfb {

inline constexpr char kSignature[8] = {'\xD0', '\xCF', '\x11', '\xE0', '\xA1', '\xB1', '\x1A', '\xE1'};

inline constexpr int kHeaderSize = 512;
inline constexpr int kSectorSize = 512;        // version 3, the only one written
inline constexpr int kMiniSectorSize = 64;
inline constexpr quint32 kMiniStreamCutoff = 4096;
inline constexpr int kDirEntrySize = 128;
inline constexpr int kHeaderDifatEntries = 109;

// Header field offsets.
inline constexpr int kOffFatSectorCount = 44;
inline constexpr int kOffFirstDirSector = 48;
inline constexpr int kOffFirstMiniFatSector = 60;
inline constexpr int kOffDifatSectorCount = 72;
inline constexpr int kOffHeaderDifat = 76;

// Sector numbers above kMaxRegSect are markers, not sectors.
inline constexpr quint32 kMaxRegSect = 0xFFFFFFFA;
inline constexpr quint32 kDifSect = 0xFFFFFFFC;     // FAT entry of a DIFAT sector
inline constexpr quint32 kFatSect = 0xFFFFFFFD;     // FAT entry of a FAT sector
inline constexpr quint32 kEndOfChain = 0xFFFFFFFE;
inline constexpr quint32 kFreeSect = 0xFFFFFFFF;
inline constexpr quint32 kNoStream = 0xFFFFFFFF;    // empty sibling/child link

// Directory entry object types.
inline constexpr quint8 kTypeUnused = 0;
inline constexpr quint8 kTypeStream = 2;
inline constexpr quint8 kTypeRoot = 5;

inline constexpr quint8 kColourRed = 0;
inline constexpr quint8 kColourBlack = 1;

// Longest entry name in UTF-16 code units, without the terminating null.
inline constexpr int kMaxNameLength = 31;

// The order of sibling entries in a storage's red-black tree: the shorter name first, names
// of equal length by their code units upper-cased. Negative, zero or positive like strcmp.
int compareEntryNames(const QString& a, const QString& b);

}  // namespace lx::cfb
