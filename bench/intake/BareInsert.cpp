// The floor of a results log's intake, as a whole process: read the log's lines, split each
// at its commas, and insert the six-field lines into a table shaped like DataLines in one
// transaction with one prepared statement. No code page, no dates, no grouping, no output.
//
//   bare_insert LOG DATABASE     (DATABASE is replaced)

#include <sqlite3.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {

// Strips bytes up to 32 (spaces, tabs, CR, other control characters) from both ends. The cast
// keeps bytes of 128 and above, which would otherwise be negative, as content. It returns a view
// into the same text, so " 12\r" becomes "12" without a copy.
std::string_view trim(std::string_view s)
{
    while (!s.empty() && static_cast<unsigned char>(s.front()) <= 32)
        s.remove_prefix(1);
    while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32)
        s.remove_suffix(1);
    return s;
}

// SQLITE_DONE and SQLITE_ROW count as success too, so the same check serves open, exec and step.
bool Check(sqlite3* db, int rc)
{
    if (rc == SQLITE_OK || rc == SQLITE_DONE || rc == SQLITE_ROW)
        return true;
    std::fprintf(stderr, "bare_insert: %s\n", sqlite3_errmsg(db));
    return false;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: bare_insert LOG DATABASE\n");
        return 2;
    }
    std::FILE* f = std::fopen(argv[1], "rb");
    if (!f) {
        std::perror(argv[1]);
        return 1;
    }
    // Any earlier database is deleted first so that CREATE TABLE does not fail on an existing
    // table; a missing file is not an error.
    std::remove(argv[2]);
    sqlite3* db = nullptr;
    if (!Check(db, sqlite3_open(argv[2], &db)))
        return 1;
    sqlite3_exec(db, "PRAGMA synchronous=OFF; PRAGMA journal_mode=MEMORY; PRAGMA temp_store=MEMORY;", nullptr,
                 nullptr, nullptr);
    if (!Check(db, sqlite3_exec(db,
                                "CREATE TABLE DataLines (TestNum INTEGER, Info VARCHAR(30), tstDate DATE, "
                                "tstTime TIME, Test VARCHAR(20), Fail VARCHAR(5), Measurement VARCHAR(30))",
                                nullptr, nullptr, nullptr)))
        return 1;
    sqlite3_stmt* ins = nullptr;
    if (!Check(db, sqlite3_prepare_v2(db, "INSERT INTO DataLines VALUES (?,?,?,?,?,?,?)", -1, &ins, nullptr)))
        return 1;
    // Every insert runs inside this one transaction, committed after the last line.
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);

    // Lines are cut out of 64 KiB reads, and line carries a piece that is still unfinished into
    // the next read.
    std::vector<char> buf(1 << 16);
    std::string line;
    long lineNo = 0;
    int testNum = 0;
    long rows = 0;
    // The first line is skipped as the header. The rest are split at every comma, and only lines
    // with exactly six fields are stored: "a,b" gives n 2 and "a,b,c,d,e,f,g" gives n 7, so both
    // are skipped.
    auto take = [&](std::string_view l) {
        if (lineNo++ == 0)
            return true;  // the header
        std::string_view fields[6];
        int n = 0;
        std::size_t start = 0;
        // The loop runs to i equal to the size so that the text after the last comma is taken as a
        // field.
        for (std::size_t i = 0; i <= l.size(); ++i) {
            if (i == l.size() || l[i] == ',') {
                if (n < 6)
                    fields[n] = trim(l.substr(start, i - start));
                ++n;
                start = i + 1;
            }
        }
        if (n != 6)
            return true;
        // A nonempty fourth field starts a new test, and lines with it empty keep the last number:
        // fourth fields "X", "", "Y" get TestNum 1, 1, 2.
        if (!fields[3].empty())
            ++testNum;
        sqlite3_bind_int(ins, 1, testNum);
        for (int k = 0; k < 6; ++k)
            sqlite3_bind_text(ins, k + 2, fields[k].data(), int(fields[k].size()), SQLITE_STATIC);
        const bool ok = Check(db, sqlite3_step(ins));
        sqlite3_reset(ins);
        ++rows;
        return ok;
    };
    std::size_t got;
    while ((got = std::fread(buf.data(), 1, buf.size(), f)) > 0) {
        std::size_t start = 0;
        for (std::size_t i = 0; i < got; ++i) {
            if (buf[i] == '\n') {
                line.append(buf.data() + start, i - start);
                // Drops a trailing CR so that CRLF logs split the same way as LF ones.
                if (!line.empty() && line.back() == '\r')
                    line.pop_back();
                // A failed insert ends the program with status 1 before COMMIT is reached.
                if (!take(line))
                    return 1;
                line.clear();
                start = i + 1;
            }
        }
        // The rest of the read after its last newline is kept and joined with the next read.
        line.append(buf.data() + start, got - start);
    }
    // A last line with no newline after it is still stored; an empty remainder is not passed on.
    if (!line.empty() && !take(line))
        return 1;
    std::fclose(f);
    if (!Check(db, sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr)))
        return 1;
    sqlite3_finalize(ins);
    sqlite3_close(db);
    std::printf("%ld rows\n", rows);
    return 0;
}
