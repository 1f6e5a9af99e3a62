#pragma once

#include "qg/Vector3f.h"
#include "wbx/String16.h"

#include <cstdint>

/// The image-based-lighting environment shown around the model of one view: which environment, where it
/// is placed and how bright it is. Each graphics context owns one.
class TNxIBLBackDrop {
public:
    enum IBLMapType : std::int32_t { eMapType0 = 0, eMapType1 = 1, eMapType2 = 2 };

    TNxIBLBackDrop() = default;
    TNxIBLBackDrop(const TNxIBLBackDrop&) = delete;
    TNxIBLBackDrop& operator=(const TNxIBLBackDrop&) = delete;

    void Enable(bool on) { m_enabled = on; }
    bool IsEnabled() const { return m_enabled; }

    const WBxString16& GetIBLID() const { return m_iblId; }
    const WBxString16& GetIBLDirectory() const { return m_iblDirectory; }
    void SetIBLDirectory(const WBxString16& folder) { m_iblDirectory = folder; }

    void SetIBLScale(float scale) { m_scale = scale; }
    /// Degrees.
    float GetIBLRotation() const { return m_rotation; }
    void SetIBLRotation(float degrees) { m_rotation = degrees; }
    float Brightness() const { return m_brightness; }
    void Brightness(float brightness) { m_brightness = brightness; }
    void SetIBLOriginOffset(const QGxVector3f& offset) { m_originOffset = offset; }

    void ErrorFlag(bool on) { m_error = on; }
    bool IsError() const { return m_error; }
    const WBxString16& ReflectionImage() const { return m_reflectionImage; }
    void ReflectionImage(const WBxString16& image) {
        if (&image != &m_reflectionImage)
            m_reflectionImage = image;
    }
    IBLMapType MapType() const { return m_mapType; }
    bool NeedToneMapping() const { return m_needToneMapping; }
    void NeedToneMapping(bool on) { m_needToneMapping = on; }

private:
    bool m_loadResult = false;
    bool m_loaded = false;
    bool m_enabled = false;
    bool m_geometryAdded = false;
    WBxString16 m_iblId;
    WBxString16 m_iblDirectory;
    float m_scale = 1.0f;
    float m_rotation = 0.0f;
    float m_brightness = 1.0f;
    QGxVector3f m_originOffset{0.0f, 0.0f, 0.0f};
    bool m_error = false;
    WBxString16 m_reflectionImage;
    IBLMapType m_mapType = eMapType2;
    bool m_needToneMapping = true;
};
