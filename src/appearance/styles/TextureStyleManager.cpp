/*
 * Pairs each texture style id with the number its source returned from making the style. Adding
 * asks the source once per id; lookups scan the pairs and ask the source for the live style.
 */
#include "appearance/styles/TextureStyleManager.h"

#include "qg/ImageStyle.h"

namespace {
constexpr std::size_t kReservedEntries = 8;
}

TNxTextureStyleManager::TNxTextureStyleManager(QGxTextureSource* source) : m_source(source) {
    m_entries.reserve(kReservedEntries);
}

TNxTextureStyleManager::TNxTextureStyleManager(const PKeStream*) {}

TNxTextureStyleManager::EAddResult TNxTextureStyleManager::AddStyle(std::int32_t id) {
    for (const auto& entry : m_entries)
        if (entry.first == id)
            return eSame;
    // Without a source nothing is added, and the answer equals that for a present id.
    if (!m_source)
        return eSame;
    m_entries.emplace_back(id, m_source->MakeStyle(id));
    return eAdded;
}

QGxTextureStyle* TNxTextureStyleManager::GetStyle(std::int32_t id) const {
    for (const auto& entry : m_entries)
        if (entry.first == id)
            return m_source ? m_source->GetStyle(entry.second) : nullptr;
    return nullptr;
}
