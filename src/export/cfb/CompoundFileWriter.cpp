/*
 * Turns the added streams into a version 3 compound file in two passes. layout() packs small
 * streams into the mini stream, counts sectors for large ones, and sizes the FAT and DIFAT until
 * the counts settle. It numbers every region's sectors in file order and links the directory
 * entries into a red-black tree. Its result holds the bytes before the large streams (head) and
 * after them (tail); produce() writes the head, each large stream padded to whole sectors, then
 * the tail. toBytes() and writeTo() both run layout() then produce().
 */
#include "export/cfb/CompoundFileWriter.h"

#include "export/bytes/LittleEndian.h"
#include "export/cfb/CfbError.h"
#include "export/cfb/CfbFormat.h"
#include "export/cfb/DirectoryEntry.h"

#include <QBuffer>

#include <algorithm>
#include <vector>

namespace lx::cfb {

using namespace lx::bytes;

namespace {

constexpr qsizetype kFatEntriesPerSector = kSectorSize / 4;            // 128
constexpr qsizetype kDifatEntriesPerSector = kSectorSize / 4 - 1;      // 127, the last is the link
constexpr qsizetype kDirEntriesPerSector = kSectorSize / kDirEntrySize;  // 4

qsizetype ceilDiv(qsizetype a, qsizetype b) { return (a + b - 1) / b; }

// Appends a chain of `count` consecutive entries starting at `first` to an allocation table.
void appendChain(std::vector<quint32>& table, quint32 first, qsizetype count)
{
    // Each entry names the next sector and the last is kEndOfChain; first 5, count 3 appends 6, 7,
    // kEndOfChain, and count 0 appends nothing.
    for (qsizetype i = 0; i < count; ++i)
        table.push_back(i + 1 < count ? quint32(first + i + 1) : kEndOfChain);
}

// Links `sorted` (entry ids in name order) into a balanced binary tree and returns its root.
// Every level of such a tree is full except perhaps the deepest; painting that level red and
// the rest black satisfies the red-black rules (equal black height on every path, no red
// node with a red child).
quint32 linkTree(std::vector<DirectoryEntry>& dir, const std::vector<quint32>& sorted, qsizetype lo, qsizetype hi,
                 int depth, int redDepth)
{
    if (lo >= hi)
        return kNoStream;
    // Taking the middle keeps the two halves within one node of each other, which is what keeps
    // every level but the deepest full.
    const qsizetype mid = lo + (hi - lo) / 2;
    const quint32 id = sorted[mid];
    dir[id].left = linkTree(dir, sorted, lo, mid, depth + 1, redDepth);
    dir[id].right = linkTree(dir, sorted, mid + 1, hi, depth + 1, redDepth);
    dir[id].colour = depth == redDepth ? kColourRed : kColourBlack;
    return id;
}

}  // namespace

// Runs before anything is appended, so a refused stream leaves m_streams unchanged; duplicates use
// the same comparison that orders the directory tree.
void CompoundFileWriter::checkName(const QString& name) const
{
    if (name.isEmpty() || name.size() > kMaxNameLength)
        throw CfbError("stream name \"" + name.toStdString() + "\" must have 1 to 31 characters");
    for (QChar c : name)
        if (c == u'/' || c == u'\\' || c == u':' || c == u'!')
            throw CfbError("stream name \"" + name.toStdString() + "\" contains one of / \\ : !");
    for (const Stream& s : m_streams)
        if (compareEntryNames(s.name, name) == 0)
            throw CfbError("stream \"" + name.toStdString() + "\" is added twice");
}

void CompoundFileWriter::addStream(const QString& name, const QByteArray& data)
{
    checkName(name);
    m_streams.append({name, data, data.size(), {}});
}

void CompoundFileWriter::addStream(const QString& name, qint64 size, std::function<bool(QIODevice&)> write)
{
    checkName(name);
    // layout() builds the mini stream only from a stream's data, so a callback stream must be
    // large enough to get sectors of its own.
    if (size < qint64(kMiniStreamCutoff))
        throw CfbError("stream \"" + name.toStdString() + "\" of " + std::to_string(size)
                       + " bytes belongs in the mini stream and must be given as bytes");
    m_streams.append({name, {}, size, std::move(write)});
}

CompoundFileWriter::Layout CompoundFileWriter::layout() const
{
    const qsizetype n = m_streams.size();

    // Mini stream: small streams, each rounded up to whole mini sectors.
    std::vector<quint32> miniFat;
    // Entry 0 is the root; stream i of m_streams becomes entry 1 + i.
    std::vector<DirectoryEntry> dir(1 + n);
    QByteArray miniStream;
    std::vector<qsizetype> largeSectors(n, 0);
    for (qsizetype i = 0; i < n; ++i) {
        const QByteArray& data = m_streams[i].data;
        const qint64 size = m_streams[i].size;
        DirectoryEntry& e = dir[1 + i];
        e.name = m_streams[i].name;
        e.type = kTypeStream;
        e.size = quint64(size);
        // An empty stream owns no sectors; largeSectors stays 0, so produce() skips it too.
        if (size == 0) {
            e.startSector = kEndOfChain;
        } else if (quint64(size) < kMiniStreamCutoff) {
            // Each stream starts on a mini sector boundary because the one before it is padded, so
            // its first mini FAT index is also its mini sector number in miniStream.
            const qsizetype count = ceilDiv(data.size(), kMiniSectorSize);
            e.startSector = quint32(miniFat.size());
            appendChain(miniFat, e.startSector, count);
            miniStream.append(data);
            miniStream.append(count * kMiniSectorSize - data.size(), '\0');
        } else {
            largeSectors[i] = ceilDiv(size, kSectorSize);
        }
    }

    const qsizetype miniFatSectors = ceilDiv(qsizetype(miniFat.size()), kFatEntriesPerSector);
    // dir.size() counts the root as well as the streams.
    const qsizetype dirSectors = ceilDiv(qsizetype(dir.size()), kDirEntriesPerSector);
    const qsizetype miniStreamSectors = ceilDiv(miniStream.size(), kSectorSize);
    qsizetype dataSectors = miniFatSectors + dirSectors + miniStreamSectors;
    for (qsizetype s : largeSectors)
        dataSectors += s;

    // The FAT covers every sector, its own and the DIFAT's included; grow both until stable.
    qsizetype fatSectors = 0;
    qsizetype difatSectors = 0;
    // Each pass recounts the FAT with the sectors found so far, and the counts only grow; with 255
    // data sectors: 2 FAT sectors, then ceil(257 / 128) = 3, then ceil(258 / 128) = 3, stable.
    for (;;) {
        const qsizetype fat = ceilDiv(dataSectors + fatSectors + difatSectors, kFatEntriesPerSector);
        const qsizetype difat = fat > kHeaderDifatEntries ? ceilDiv(fat - kHeaderDifatEntries, kDifatEntriesPerSector) : 0;
        if (fat == fatSectors && difat == difatSectors)
            break;
        fatSectors = fat;
        difatSectors = difat;
    }
    const qsizetype totalSectors = dataSectors + fatSectors + difatSectors;
    if (totalSectors >= qsizetype(kMaxRegSect))
        throw CfbError("streams are too large for a compound file");

    // Sector numbers of each region, and the FAT that chains them.
    std::vector<quint32> fat;
    // Sectors are numbered by position in the FAT, in the order head and tail are written: mini
    // FAT, directory, mini stream, large streams in m_streams order, FAT, DIFAT; changing one
    // order without the other breaks every chain.
    fat.reserve(fatSectors * kFatEntriesPerSector);
    const quint32 firstMiniFat = miniFatSectors ? quint32(fat.size()) : kEndOfChain;
    appendChain(fat, quint32(fat.size()), miniFatSectors);
    const quint32 firstDir = quint32(fat.size());
    appendChain(fat, firstDir, dirSectors);
    // The root's start sector is the mini stream's first sector; none when no stream is small.
    dir[0].startSector = miniStreamSectors ? quint32(fat.size()) : kEndOfChain;
    appendChain(fat, quint32(fat.size()), miniStreamSectors);
    for (qsizetype i = 0; i < n; ++i) {
        if (largeSectors[i] == 0)
            continue;
        dir[1 + i].startSector = quint32(fat.size());
        appendChain(fat, quint32(fat.size()), largeSectors[i]);
    }
    const quint32 firstFat = quint32(fat.size());
    fat.insert(fat.end(), fatSectors, kFatSect);
    const quint32 firstDifat = quint32(fat.size());
    fat.insert(fat.end(), difatSectors, kDifSect);
    // Fills out the last FAT sector so the tail is whole sectors.
    fat.resize(fatSectors * kFatEntriesPerSector, kFreeSect);

    // Directory: root first, the streams linked as a tree in name order under it.
    dir[0].name = QStringLiteral("Root Entry");
    dir[0].type = kTypeRoot;
    // The root's size includes the padding after each small stream.
    dir[0].size = quint64(miniStream.size());
    std::vector<quint32> sorted;
    for (qsizetype i = 0; i < n; ++i)
        sorted.push_back(quint32(1 + i));
    std::sort(sorted.begin(), sorted.end(),
              [&](quint32 a, quint32 b) { return compareEntryNames(dir[a].name, dir[b].name) < 0; });
    // For n = 5: 1 and 3 are at most 5, 7 is not, so 2 full levels; 5 differs from 3, so depth 2
    // is red. For n = 3 or n = 0 the tree is perfect and redDepth is -1, which no depth matches,
    // so every node is black.
    int fullLevels = 0;  // levels that a balanced tree of n nodes fills completely
    while ((qsizetype(2) << fullLevels) - 1 <= n)
        ++fullLevels;
    const int redDepth = ((qsizetype(1) << fullLevels) - 1 == n) ? -1 : fullLevels;
    dir[0].child = linkTree(dir, sorted, 0, n, 0, redDepth);

    // Lay it out: everything before the large streams, and the tables after them.
    Layout layout;
    layout.largeSectors = largeSectors;
    QByteArray& out = layout.head;
    out.reserve(kHeaderSize + (miniFatSectors + dirSectors + miniStreamSectors) * kSectorSize);
    out.append(kSignature, sizeof kSignature);
    out.append(16, '\0');
    putU16(out, 0x003E);
    putU16(out, 3);
    putU16(out, 0xFFFE);
    putU16(out, 9);
    putU16(out, 6);
    out.append(6, '\0');
    putU32(out, 0);  // directory sector count: always 0 in version 3
    putU32(out, quint32(fatSectors));
    putU32(out, firstDir);
    putU32(out, 0);
    putU32(out, kMiniStreamCutoff);
    putU32(out, firstMiniFat);
    putU32(out, quint32(miniFatSectors));
    // The DIFAT start is kEndOfChain when the header's list holds every FAT sector.
    putU32(out, difatSectors ? firstDifat : kEndOfChain);
    putU32(out, quint32(difatSectors));
    // The header lists the first kHeaderDifatEntries FAT sectors; unused slots are free.
    for (qsizetype i = 0; i < kHeaderDifatEntries; ++i)
        putU32(out, i < fatSectors ? quint32(firstFat + i) : kFreeSect);

    // Offsets are measured after the header, since sectors start there.
    auto padSector = [&out] {
        const qsizetype rest = (out.size() - kHeaderSize) % kSectorSize;
        if (rest)
            out.append(kSectorSize - rest, '\0');
    };
    // Fills a table's last sector with free entries; whole sectors, zero entries included, get
    // none.
    auto padTable = [&out](qsizetype entries, qsizetype perSector) {
        for (qsizetype i = entries; i < ceilDiv(entries, perSector) * perSector; ++i)
            putU32(out, kFreeSect);
    };

    for (quint32 v : miniFat)
        putU32(out, v);
    padTable(qsizetype(miniFat.size()), kFatEntriesPerSector);
    for (const DirectoryEntry& e : dir)
        e.appendTo(out);
    // Filler entries keep start sector 0, not the kEndOfChain default.
    DirectoryEntry unused;
    unused.startSector = 0;
    for (qsizetype i = qsizetype(dir.size()); i < dirSectors * kDirEntriesPerSector; ++i)
        unused.appendTo(out);
    out.append(miniStream);
    // Only the mini stream can end mid-sector here; the mini FAT and directory are already padded.
    padSector();
    QByteArray& tail = layout.tail;
    tail.reserve((fatSectors + difatSectors) * kSectorSize);
    // fat was resized to whole sectors, so this is exactly fatSectors sectors.
    for (quint32 v : fat)
        putU32(tail, v);
    for (qsizetype d = 0; d < difatSectors; ++d) {
        for (qsizetype i = 0; i < kDifatEntriesPerSector; ++i) {
            // DIFAT slots continue the header's list: slot 0 of DIFAT sector 0 names FAT sector
            // kHeaderDifatEntries.
            const qsizetype fatIndex = kHeaderDifatEntries + d * kDifatEntriesPerSector + i;
            putU32(tail, fatIndex < fatSectors ? quint32(firstFat + fatIndex) : kFreeSect);
        }
        // The last slot links to the next DIFAT sector; the final one ends with kEndOfChain.
        putU32(tail, d + 1 < difatSectors ? quint32(firstDifat + d + 1) : kEndOfChain);
    }
    layout.size = kHeaderSize + totalSectors * kSectorSize;
    return layout;
}

// The head, each large stream padded to whole sectors, the tail.
bool CompoundFileWriter::produce(const Layout& layout, QIODevice& device) const
{
    static const QByteArray kZeros(kSectorSize, '\0');
    if (device.write(layout.head) != layout.head.size())
        return false;
    for (qsizetype i = 0; i < m_streams.size(); ++i) {
        if (layout.largeSectors[i] == 0)
            continue;
        const Stream& s = m_streams[i];
        // A callback stream is trusted to write exactly its size; produce() does not count its
        // bytes.
        if (s.write ? !s.write(device) : device.write(s.data) != s.data.size())
            return false;
        // Pads the stream to its last sector, so the tail starts at the sector layout() gave the
        // FAT.
        const qsizetype rest = s.size % kSectorSize;
        if (rest && device.write(kZeros.constData(), kSectorSize - rest) != kSectorSize - rest)
            return false;
    }
    return device.write(layout.tail) == layout.tail.size();
}

QByteArray CompoundFileWriter::toBytes() const
{
    const Layout l = layout();
    QByteArray out;
    out.reserve(l.size);
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    // Comparing with l.size catches a callback that wrote more or fewer bytes than its stream was
    // added with.
    if (!produce(l, buffer) || out.size() != l.size)
        throw CfbError("a stream did not give the bytes it was added with");
    return out;
}

bool CompoundFileWriter::writeTo(QIODevice& device) const { return produce(layout(), device); }

}  // namespace lx::cfb
