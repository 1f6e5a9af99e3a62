#pragma once

#include "appearance/styles/TextStyleManager.h"
#include "graphics/DataUtil.h"
#include "qg/TextStyle.h"
#include "scene/SceneManager.h"

#include <cstdint>

/// A style that draws text as the outlines of DejaVu Sans, which a recording target can measure.
inline QGxTextStyleTemplate OutlinedTextStyle(float height) {
    QGxTextStyleTemplate style;
    style.SetHeight(height);
    style.SetFaceName(L"DejaVu Sans");
    style.SetImplementation(QGxTextStyleTemplate::kOutlined);
    return style;
}

/// An outlined style entered in the scene's style table under an id that was free. `SetHeight` changes it
/// in the table, as a host's edit of its styles does.
class SceneTextStyle {
public:
    explicit SceneTextStyle(float height)
        : m_table(TNxDataUtil::GetSceneManager()->GetTextStyleMgr()), m_id(m_table->GetAvailableId()),
          m_style(OutlinedTextStyle(height)) {
        m_table->AddStyle(m_id, m_style);
    }
    std::int32_t Id() const { return m_id; }
    TNxTextStyleManager* Table() const { return m_table; }
    void SetHeight(float height) {
        m_style.SetHeight(height);
        m_table->AddStyle(m_id, m_style);
    }

private:
    TNxTextStyleManager* m_table = nullptr;
    std::int32_t m_id = 0;
    QGxTextStyleTemplate m_style;
};
