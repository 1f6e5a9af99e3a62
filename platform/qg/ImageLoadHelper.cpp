/*
 * Compares an image's record with a name and flag, and can update it in the same call, so a caller
 * told false can load the image and is told true next time.
 */
#include "qg/ImageLoadHelper.h"

#include <algorithm>

bool QGxImageLoadHelper::IsLoaded(bool update, QGxImage* image, const WBxString16& name, bool flag) {
    const auto it =
        std::find_if(m_records.begin(), m_records.end(), [image](const auto& r) { return r->m_image == image; });
    if (it != m_records.end()) {
        if ((*it)->m_name == name && (*it)->m_flag == flag)
            return true;
        if (update) {
            (*it)->m_name = name;
            (*it)->m_flag = flag;
        }
        return false;
    }
    if (update)
        m_records.push_back(std::make_unique<Record>(Record{image, name, flag}));
    return false;
}

// Records are matched by address, so forget an image before freeing it.
void QGxImageLoadHelper::Unloaded(QGxImage* image) {
    std::erase_if(m_records, [image](const auto& r) { return r->m_image == image; });
}

void QGxImageLoadHelper::UnloadAll() { m_records.clear(); }
