/*
 * Keeps a document's table of outside paths by index and use count, and takes the document apart
 * when it ends. Adding looks the path up first, so a known path gains a use instead of a second
 * entry. Queries answer an unknown index with an empty path or 0 uses.
 */
#include "pke/Database.h"

#include "pke/Ref.h"
#include "pke/Transaction.h"
#include "pke/ufr/Rep.h"

PKeDatabase::PKeDatabase(WBxString16 name, std::uint32_t segmentFlags)
    : m_name(std::move(name)), m_segment(this, segmentFlags), m_transient(nullptr, PKeSegment::kTransient) {}

PKeDatabase::~PKeDatabase() {
    // The occurrence model and the undo history let go of the database while its objects still live.
    UFRx::CloseRep(this);
    PKeTransactions::Forget(this);
    m_segment.End(0);
    m_transient.End(0);
}

std::uint32_t PKeDatabase::AddExternalizedPath(const WBxString16& path) {
    if (path.IsEmpty())
        return 0;
    // The lookup ignores case, so adding "A.X" and then "a.x" gives one entry with two uses,
    // spelled as first added.
    if (const std::uint32_t found = FindExternalizedPath(path)) {
        ++m_paths[found].uses;
        return found;
    }
    const std::uint32_t index = m_nextPathIndex++;
    m_paths.emplace(index, PathEntry{path, 1});
    return index;
}

void PKeDatabase::ReleaseExternalizedPath(std::uint32_t index) {
    auto it = m_paths.find(index);
    if (it != m_paths.end() && --it->second.uses == 0)
        m_paths.erase(it);
}

WBxString16 PKeDatabase::GetExternalizedPath(std::uint32_t index) const {
    auto it = m_paths.find(index);
    return it == m_paths.end() ? WBxString16() : it->second.path;
}

std::uint32_t PKeDatabase::GetExternalizedPathUseCount(std::uint32_t index) const {
    auto it = m_paths.find(index);
    return it == m_paths.end() ? 0 : it->second.uses;
}

std::uint32_t PKeDatabase::FindExternalizedPath(const WBxString16& path) const {
    for (const auto& [index, entry] : m_paths) {
        if (entry.path.CompareNoCase(path) == 0)
            return index;
    }
    return 0;
}

void PKeDatabase::SetExternalizedPaths(std::map<std::uint32_t, PathEntry> paths, std::uint32_t nextIndex) {
    m_paths = std::move(paths);
    m_nextPathIndex = nextIndex;
    // Keeps new indexes clear of the loaded ones: with a highest index of 7 and a given next index
    // of 5, the next new path gets 8.
    if (!m_paths.empty() && m_nextPathIndex <= m_paths.rbegin()->first)
        m_nextPathIndex = m_paths.rbegin()->first + 1;
}
