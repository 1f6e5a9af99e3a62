/*
 * Keeps a short list that pairs each key with the number of a style held by the marker source, and
 * searches it from the front. Adding a key asks the source for a style, and removing it gives the
 * style back. Without a source nothing can be added and no style is returned.
 */
#include "appearance/styles/MarkerStyleManager.h"

#include "qg/ImageStyle.h"

namespace {
constexpr std::size_t kReservedEntries = 8;
}

TNxMarkerStyleManager::TNxMarkerStyleManager(QGxMarkerSource* source) : m_source(source) {
    m_entries.reserve(kReservedEntries);
}

TNxMarkerStyleManager::TNxMarkerStyleManager(const PKeStream*) {}

TNxMarkerStyleManager::EAddResult TNxMarkerStyleManager::AddStyle(std::int64_t key) {
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return eSame;
    if (!m_source)
        return eSame;
    m_entries.emplace_back(key, m_source->MakeStyle(key));
    return eAdded;
}

QGxMarkerStyle* TNxMarkerStyleManager::GetStyle(std::int64_t key) const {
    for (const auto& entry : m_entries)
        if (entry.first == key)
            return m_source ? m_source->GetStyle(entry.second) : nullptr;
    return nullptr;
}

bool TNxMarkerStyleManager::RemoveStyle(std::int64_t key) {
    for (auto it = m_entries.begin(); it != m_entries.end(); ++it) {
        if (it->first != key)
            continue;
        // The style is released before the erase, which destroys the stored number.
        if (m_source)
            m_source->ReleaseStyle(it->second);
        m_entries.erase(it);
        return true;
    }
    return false;
}
