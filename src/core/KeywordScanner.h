#pragma once
// Finds where each keyword of a table first occurs in a line, in one pass over the line.
// The parsers look for dozens of keywords in every line; scanning the line once and trying
// only the keywords that begin with the character at hand gives the same positions as
// searching each keyword in turn.

#include <QStringView>

#include <array>
#include <span>
#include <vector>

namespace lx {

class KeywordScanner {
public:
    explicit KeywordScanner(std::span<const QStringView> keywords);

    std::size_t size() const { return m_keys.size(); }

    // positions[k] becomes the 1-based position of the first occurrence of keyword k in
    // line, 0 when it does not occur (exact, case-sensitive). positions has size() entries.
    void scan(QStringView line, qsizetype* positions) const;

private:
    std::span<const QStringView> m_keys;
    std::array<std::vector<int>, 128> m_byFirst;  // keywords by their first (ASCII) character
    std::vector<int> m_otherFirst;                // keywords beginning with any other character
};

}  // namespace lx
