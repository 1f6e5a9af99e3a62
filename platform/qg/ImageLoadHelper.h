#pragma once

#include "wbx/String16.h"

#include <memory>
#include <vector>

class QGxImage;

/// Remembers which images were loaded under which name and flag, one record per image; the images are not
/// owned.
class QGxImageLoadHelper {
public:
    /// Whether the image's record holds this name and flag. Otherwise, with `update`, the record is made
    /// or changed to hold them (and the answer is still false).
    bool IsLoaded(bool update, QGxImage* image, const WBxString16& name, bool flag);
    /// Forgets the image's record.
    void Unloaded(QGxImage* image);
    void UnloadAll();
    std::size_t GetCount() const { return m_records.size(); }

private:
    struct Record {
        QGxImage* m_image = nullptr;
        WBxString16 m_name;
        bool m_flag = false;
    };
    std::vector<std::unique_ptr<Record>> m_records;
};
