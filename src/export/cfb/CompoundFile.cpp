/*
 * Reads a compound file held in memory and keeps the streams directly under its root storage, by
 * name. The parser checks the header, gathers the FAT sectors from the header's DIFAT entries and
 * then the DIFAT chain, loads the FAT, and reads the directory by following its chain. It walks
 * the root's red-black tree and reads each stream entry, either from regular sectors or, below the
 * 4096-byte cutoff, from 64-byte mini sectors inside the root entry's stream, whose mini FAT and
 * data are loaded on first need. Every sector index, chain link and size is checked against the
 * file, and any inconsistency throws CfbError naming what was being read.
 */
#include "export/cfb/CompoundFile.h"

#include "export/bytes/LittleEndian.h"
#include "export/cfb/CfbError.h"
#include "export/cfb/CfbFormat.h"
#include "export/cfb/DirectoryEntry.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace lx::cfb {

using namespace lx::bytes;

namespace {

// Formats a sector or entry number as eight hex digits, so that out-of-range values and markers
// such as 0xFFFFFFFE read as such in messages; "0x" plus eight digits and the null fit in the
// buffer.
std::string Hex(quint32 v)
{
    char buf[16];
    std::snprintf(buf, sizeof buf, "0x%08X", v);
    return buf;
}

// The file being read, with every access checked against its size.
class Parser {
public:
    // Keeps only a reference to `file`, which must outlive the parser.
    explicit Parser(const QByteArray& file) : m_file(file) {}

    // Runs the whole read in a fixed order and returns the root's streams as name and data pairs,
    // in directory index order.
    QList<std::pair<QString, QByteArray>> run();

private:
    void readHeader();
    void readFat();
    std::vector<quint32> chain(quint32 start, const std::vector<quint32>& table, qsizetype limit,
                               const char* what) const;
    const char* sector(quint32 index, qsizetype needed, const char* what) const;
    QByteArray readChain(const std::vector<quint32>& sectors, qsizetype size, const char* what) const;
    QByteArray readStream(quint32 start, quint64 size, const char* what) const;
    QByteArray readMiniStream(quint32 start, quint64 size, const QString& name);
    std::vector<DirectoryEntry> readDirectory() const;
    std::vector<quint32> rootChildren(const std::vector<DirectoryEntry>& dir) const;

    // Never copied; every access goes through sector(), which checks it against the size.
    const QByteArray& m_file;
    bool m_version3 = true;
    qsizetype m_sectorSize = kSectorSize;
    quint32 m_sectorCount = 0;  // sectors that start inside the file
    quint32 m_fatSectorCount = 0;
    quint32 m_firstDirSector = 0;
    quint32 m_firstMiniFatSector = 0;
    quint32 m_miniFatSectorCount = 0;
    quint32 m_firstDifatSector = 0;
    quint32 m_difatSectorCount = 0;
    // The whole FAT, one entry per sector, built from the FAT sectors in the order the DIFAT lists
    // them.
    std::vector<quint32> m_fat;
    // Set on the first non-empty mini stream read, so the mini FAT and mini stream are loaded at
    // most once.
    bool m_miniLoaded = false;
    std::vector<quint32> m_miniFat;
    QByteArray m_miniStream;
    // A copy of directory entry 0; its start sector and size locate the mini stream.
    DirectoryEntry m_root;
};

void Parser::readHeader()
{
    const char* h = m_file.constData();
    if (m_file.size() < kHeaderSize)
        throw CfbError("not a compound file: only " + std::to_string(m_file.size())
                       + " bytes, shorter than the 512-byte header");
    if (std::memcmp(h, kSignature, sizeof kSignature) != 0)
        throw CfbError("not a compound file: the signature D0 CF 11 E0 A1 B1 1A E1 is missing");
    if (GetU16(h + kOffByteOrder) != 0xFFFE)
        throw CfbError("compound file header has a wrong byte order mark");
    const quint16 major = GetU16(h + kOffMajorVersion);
    const quint16 shift = GetU16(h + kOffSectorShift);
    // Only these two pairs are accepted: version 3 with 512-byte sectors and version 4 with
    // 4096-byte sectors.
    if (major == 3 && shift == 9) {
        m_version3 = true;
    } else if (major == 4 && shift == 12) {
        m_version3 = false;
    } else {
        throw CfbError("unsupported compound file version " + std::to_string(major) + " with sector shift "
                       + std::to_string(shift));
    }
    m_sectorSize = qsizetype(1) << shift;
    if (GetU16(h + kOffMiniSectorShift) != 6)
        throw CfbError("compound file header has a mini sector shift other than 6");
    if (GetU32(h + kOffMiniStreamCutoff) != kMiniStreamCutoff)
        throw CfbError("compound file header has a mini stream cutoff other than 4096");
    // A version 4 header sector is 4096 bytes, so the file must hold all of it, not just the 512
    // header bytes already checked.
    if (m_file.size() < m_sectorSize)
        throw CfbError("compound file is truncated inside its header sector");

    // Counts the sectors that begin after the header sector, a partial last one included: with
    // 512-byte sectors a 1600-byte file has a body of 1088 bytes and 3 sectors. The cap keeps the
    // count in a quint32 and below the marker values.
    const qsizetype body = m_file.size() - m_sectorSize;
    const qsizetype count = (body + m_sectorSize - 1) / m_sectorSize;
    m_sectorCount = count > qsizetype(kMaxRegSect) ? kMaxRegSect : quint32(count);
    m_fatSectorCount = GetU32(h + kOffFatSectorCount);
    m_firstDirSector = GetU32(h + kOffFirstDirSector);
    m_firstMiniFatSector = GetU32(h + kOffFirstMiniFatSector);
    m_miniFatSectorCount = GetU32(h + kOffMiniFatSectorCount);
    m_firstDifatSector = GetU32(h + kOffFirstDifatSector);
    m_difatSectorCount = GetU32(h + kOffDifatSectorCount);
    // A FAT needs at least one sector, and more FAT sectors than the file has sectors cannot
    // exist; this also bounds the reserve in readFat().
    if (m_fatSectorCount == 0 || m_fatSectorCount > m_sectorCount)
        throw CfbError("compound file header claims " + std::to_string(m_fatSectorCount)
                       + " FAT sectors but the file has " + std::to_string(m_sectorCount) + " sectors");
}

const char* Parser::sector(quint32 index, qsizetype needed, const char* what) const
{
    if (index >= m_sectorCount)
        throw CfbError(std::string(what) + ": sector " + Hex(index) + " lies past the end of the file");
    const qsizetype offset = (qsizetype(index) + 1) * m_sectorSize;
    if (offset + needed > m_file.size())
        throw CfbError(std::string(what) + ": sector " + std::to_string(index) + " is cut off by the end of the file");
    return m_file.constData() + offset;
}

void Parser::readFat()
{
    const char* h = m_file.constData();
    std::vector<quint32> fatSectors;
    fatSectors.reserve(m_fatSectorCount);
    auto lacking = [&] {
        return CfbError("compound file lists only " + std::to_string(fatSectors.size()) + " of its "
                        + std::to_string(m_fatSectorCount) + " FAT sectors");
    };
    // Takes header DIFAT entries only until the claimed count is reached; a marker among the
    // needed entries means the file lists fewer FAT sectors than it claims.
    for (int i = 0; i < kHeaderDifatEntries && fatSectors.size() < m_fatSectorCount; ++i) {
        const quint32 s = GetU32(h + kOffHeaderDifat + 4 * i);
        if (s > kMaxRegSect)
            throw lacking();
        fatSectors.push_back(s);
    }

    // Further FAT sectors are listed by the DIFAT chain: 127 entries and a link per sector.
    const qsizetype perDifat = m_sectorSize / 4 - 1;
    // Sized to m_sectorCount; sector() is called before indexing it, so an index past the end
    // throws there first.
    std::vector<bool> seen(m_sectorCount, false);
    quint32 next = m_firstDifatSector;
    while (fatSectors.size() < m_fatSectorCount) {
        if (next > kMaxRegSect)
            throw lacking();
        const char* p = sector(next, m_sectorSize, "DIFAT");
        if (seen[next])
            throw CfbError("compound file DIFAT chain loops at sector " + std::to_string(next));
        seen[next] = true;
        for (qsizetype i = 0; i < perDifat && fatSectors.size() < m_fatSectorCount; ++i) {
            const quint32 s = GetU32(p + 4 * i);
            if (s > kMaxRegSect)
                throw lacking();
            fatSectors.push_back(s);
        }
        // The last 4 bytes of a DIFAT sector link to the next one: 127 entries and a link with
        // 512-byte sectors, 1023 and a link with 4096-byte ones.
        next = GetU32(p + 4 * perDifat);
    }

    const qsizetype perFat = m_sectorSize / 4;
    m_fat.reserve(fatSectors.size() * perFat);
    // Each FAT sector gives sectorSize / 4 entries, 128 for 512-byte sectors.
    for (quint32 s : fatSectors) {
        const char* p = sector(s, m_sectorSize, "FAT");
        for (qsizetype i = 0; i < perFat; ++i)
            m_fat.push_back(GetU32(p + 4 * i));
    }
}

// Follows a chain through `table` from `start`, at most `limit` links (-1: to its end).
std::vector<quint32> Parser::chain(quint32 start, const std::vector<quint32>& table, qsizetype limit,
                                   const char* what) const
{
    std::vector<quint32> out;
    // Marks visited entries so that a chain pointing back into itself throws instead of looping
    // forever.
    std::vector<bool> seen(table.size(), false);
    quint32 s = start;
    // Stops at the end-of-chain marker or after `limit` links, so a chain longer than its stream
    // needs is not followed further. A chain that ends early comes back short, and callers compare
    // its length with what they need.
    while (s != kEndOfChain && (limit < 0 || qsizetype(out.size()) < limit)) {
        // Any other value past the table, whether a marker or a bad link, throws here before
        // `seen` is indexed with it.
        if (s >= table.size())
            throw CfbError(std::string(what) + ": chain reaches sector " + Hex(s) + ", outside the allocation table");
        if (seen[s])
            throw CfbError(std::string(what) + ": sector chain loops at sector " + std::to_string(s));
        seen[s] = true;
        out.push_back(s);
        s = table[s];
    }
    return out;
}

QByteArray Parser::readChain(const std::vector<quint32>& sectors, qsizetype size, const char* what) const
{
    QByteArray out;
    out.reserve(size);
    for (quint32 s : sectors) {
        // Each sector gives a whole sector or the rest of the stream; the last sector is asked for
        // only the bytes it must hold, so a final sector cut off by the end of the file still
        // reads if those bytes are present.
        const qsizetype take = std::min(m_sectorSize, size - out.size());
        if (take <= 0)
            break;
        out.append(sector(s, take, what), take);
    }
    return out;
}

QByteArray Parser::readStream(quint32 start, quint64 size, const char* what) const
{
    // Rejects impossible sizes before they are converted and divided; 1000 bytes with 512-byte
    // sectors needs 2 sectors.
    if (size > quint64(m_file.size()))
        throw CfbError(std::string(what) + ": size " + std::to_string(size) + " is larger than the file");
    const qsizetype needed = qsizetype((size + m_sectorSize - 1) / m_sectorSize);
    const std::vector<quint32> sectors = chain(start, m_fat, needed, what);
    if (qsizetype(sectors.size()) < needed)
        throw CfbError(std::string(what) + ": size " + std::to_string(size) + " needs " + std::to_string(needed)
                       + " sectors but its chain has " + std::to_string(sectors.size()));
    return readChain(sectors, qsizetype(size), what);
}

std::vector<DirectoryEntry> Parser::readDirectory() const
{
    // The directory chain is followed to its end, since its length is not stored in a version 3
    // header.
    const std::vector<quint32> sectors = chain(m_firstDirSector, m_fat, -1, "directory");
    if (sectors.empty())
        throw CfbError("compound file has no directory");
    std::vector<DirectoryEntry> dir;
    // Four 128-byte entries per 512-byte sector, 32 per 4096-byte sector; every slot is parsed,
    // unused ones included, and its position becomes its entry id.
    const qsizetype perSector = m_sectorSize / kDirEntrySize;
    for (quint32 s : sectors) {
        const char* p = sector(s, m_sectorSize, "directory");
        for (qsizetype i = 0; i < perSector; ++i)
            dir.push_back(DirectoryEntry::parse(p + i * kDirEntrySize, quint32(dir.size()), m_version3));
    }
    // The id used by rootChildren() depends on entry 0 being the root.
    if (dir.front().type != kTypeRoot)
        throw CfbError("compound file directory does not start with the root entry");
    return dir;
}

// The entries of the root storage's tree, visiting each at most once.
std::vector<quint32> Parser::rootChildren(const std::vector<DirectoryEntry>& dir) const
{
    std::vector<quint32> out;
    std::vector<bool> seen(dir.size(), false);
    // The root counts as seen, so a link back to it is reported as a loop.
    seen[0] = true;
    std::vector<quint32> pending;
    if (dir[0].child != kNoStream)
        pending.push_back(dir[0].child);
    while (!pending.empty()) {
        // A stack walk over left, right and the root's child link only; child links of nested
        // storages are not followed, so only the root's own entries are returned.
        const quint32 id = pending.back();
        pending.pop_back();
        if (id >= dir.size())
            throw CfbError("compound file directory links to entry " + Hex(id) + ", past its "
                           + std::to_string(dir.size()) + " entries");
        if (seen[id])
            throw CfbError("compound file directory tree loops at entry " + std::to_string(id));
        seen[id] = true;
        const DirectoryEntry& e = dir[id];
        // An unused slot or a second root inside the tree is rejected, as the type check after
        // `seen` also catches links to free slots.
        if (e.type == kTypeUnused || e.type == kTypeRoot)
            throw CfbError("compound file directory links to entry " + std::to_string(id)
                           + ", which is not a stream or storage");
        out.push_back(id);
        if (e.right != kNoStream)
            pending.push_back(e.right);
        if (e.left != kNoStream)
            pending.push_back(e.left);
    }
    // Sorting drops the tree's traversal order, so streams come out in directory index order.
    std::sort(out.begin(), out.end());
    return out;
}

QByteArray Parser::readMiniStream(quint32 start, quint64 size, const QString& name)
{
    // An empty stream owns no mini sectors, so its start sector is not followed.
    if (size == 0)
        return {};
    // Loaded lazily because a file may hold no small streams; this needs m_root, which run() sets
    // before any stream is read.
    if (!m_miniLoaded) {
        m_miniLoaded = true;
        const std::vector<quint32> sectors = chain(m_firstMiniFatSector, m_fat, -1, "mini FAT");
        const qsizetype perSector = m_sectorSize / 4;
        for (quint32 s : sectors) {
            const char* p = sector(s, m_sectorSize, "mini FAT");
            for (qsizetype i = 0; i < perSector; ++i)
                m_miniFat.push_back(GetU32(p + 4 * i));
        }
        // The mini stream is an ordinary stream in regular sectors, located and sized by the root
        // entry.
        m_miniStream = readStream(m_root.startSector, m_root.size, "mini stream");
    }
    const std::string what = "stream \"" + name.toStdString() + "\"";
    // Rounds up to whole mini sectors: 100 bytes need 2, read as 64 and then 36.
    const qsizetype needed = qsizetype((size + kMiniSectorSize - 1) / kMiniSectorSize);
    const std::vector<quint32> sectors = chain(start, m_miniFat, needed, what.c_str());
    if (qsizetype(sectors.size()) < needed)
        throw CfbError(what + ": size " + std::to_string(size) + " needs " + std::to_string(needed)
                       + " mini sectors but its chain has " + std::to_string(sectors.size()));
    QByteArray out;
    out.reserve(qsizetype(size));
    for (quint32 s : sectors) {
        const qsizetype take = std::min<qsizetype>(kMiniSectorSize, qsizetype(size) - out.size());
        // Mini sector n starts at byte n * 64 of the mini stream, and each one is checked against
        // the mini stream's loaded length.
        const qsizetype offset = qsizetype(s) * kMiniSectorSize;
        if (offset + take > m_miniStream.size())
            throw CfbError(what + ": mini sector " + std::to_string(s) + " lies past the end of the mini stream");
        out.append(m_miniStream.constData() + offset, take);
    }
    return out;
}

QList<std::pair<QString, QByteArray>> Parser::run()
{
    // The order matters: the FAT needs the header's counts, the directory needs the FAT, and mini
    // streams need the root entry.
    readHeader();
    readFat();
    const std::vector<DirectoryEntry> dir = readDirectory();
    m_root = dir[0];
    QList<std::pair<QString, QByteArray>> streams;
    for (quint32 id : rootChildren(dir)) {
        const DirectoryEntry& e = dir[id];
        // Storages are skipped: only stream entries carry data here.
        if (e.type != kTypeStream)
            continue;
        const std::string what = "stream \"" + e.name.toStdString() + "\"";
        // Below the 4096-byte cutoff the data sits in mini sectors, otherwise in regular sectors.
        QByteArray data = e.size < kMiniStreamCutoff ? readMiniStream(e.startSector, e.size, e.name)
                                                     : readStream(e.startSector, e.size, what.c_str());
        streams.append({e.name, data});
    }
    return streams;
}

}  // namespace

CompoundFile CompoundFile::fromBytes(const QByteArray& file)
{
    CompoundFile cf;
    // The temporary parser lives until the list is returned; the pairs are then copied into Stream
    // entries.
    for (auto& [name, data] : Parser(file).run())
        cf.m_streams.append({name, data});
    return cf;
}

QStringList CompoundFile::streamNames() const
{
    QStringList names;
    for (const Stream& s : m_streams)
        names.append(s.name);
    return names;
}

bool CompoundFile::hasStream(const QString& name) const
{
    for (const Stream& s : m_streams)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

QByteArray CompoundFile::stream(const QString& name) const
{
    for (const Stream& s : m_streams)
        if (s.name.compare(name, Qt::CaseInsensitive) == 0)
            return s.data;
    // A missing stream is an error here; callers that are unsure check hasStream() first.
    throw CfbError("compound file has no stream \"" + name.toStdString() + "\"");
}

}  // namespace lx::cfb
