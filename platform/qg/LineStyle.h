#pragma once

#include <cstdint>
#include <vector>

class PKeStream;

/// How lines are drawn: width, dash pattern and the space both are measured in.
class QGxLineStyle {
public:
    enum EPattern : std::int32_t {
        eClientDefined = 0,
        eSolid = 1,
        eLongDash = 2,
        eShortDash = 3,
        eDotted = 4,
        eDotDash = 5,
    };
    /// The space that width and dash lengths are measured in.
    enum ELineDefinition : std::int32_t {
        eScreenSpace = 0, ///< pixels
        eModelSpace = 1,  ///< model units
        eHybridSpace = 2, ///< model units, never thinner than the hybrid screen width in pixels
    };
    /// The client pattern id of a line style that names no client pattern.
    static constexpr std::uint16_t kNoClientPattern = 0xFFFF;

    QGxLineStyle() = default;
    explicit QGxLineStyle(float width, EPattern pattern = eSolid) : m_pattern(pattern), m_width(width) {}

    EPattern GetPattern() const { return m_pattern; }
    void SetPattern(EPattern pattern) { m_pattern = pattern; }
    float GetWidth() const { return m_width; }
    void SetWidth(float width) { m_width = width; }
    /// The least width in pixels of a hybrid-space line; 0 for none.
    float GetHybridScreenWidth() const { return m_hybridScreenWidth; }
    void SetHybridScreenWidth(float width) { m_hybridScreenWidth = width; }
    ELineDefinition GetLineDefinition() const { return m_lineDefinition; }
    void SetLineDefinition(ELineDefinition definition) { m_lineDefinition = definition; }

    std::uint16_t GetCustomPatternNumber() const { return m_customPattern; }
    std::uint16_t GetClientPatternId() const { return m_clientPatternId; }
    /// Names a client-defined pattern: its number within the client's table, and the client.
    void SetCustomPattern(std::uint16_t patternNumber, std::uint16_t clientId) {
        m_pattern = eClientDefined;
        m_customPattern = patternNumber;
        m_clientPatternId = clientId;
    }

    /// Alternating dash and gap lengths, in the units of the line definition.
    const std::vector<double>& GetDashPattern() const { return m_dashPattern; }
    void SetDashPattern(const std::vector<double>& pattern) { m_dashPattern = pattern; }
    /// Multiplies every dash and gap length.
    void ScaleDashPatternBy(double factor);
    float GetDashOffset() const { return m_dashOffset; }
    void SetDashOffset(float offset) { m_dashOffset = offset; }

    float GetScale() const { return m_scale; }
    void SetScale(float scale) { m_scale = scale; }
    /// Its magnitude is the width the dash pattern is designed for; a positive value scales the pattern
    /// with the line's width, zero or negative does not.
    float GetScalePatternBaseWidth() const { return m_scalePatternBaseWidth; }
    void SetScalePatternBaseWidth(float width) { m_scalePatternBaseWidth = width; }
    bool IsScalePatternByWidth() const { return m_scalePatternBaseWidth > 0.0f; }

    bool GetEdgeSmoothing() const { return m_edgeSmoothing; }
    void SetEdgeSmoothing(bool on) { m_edgeSmoothing = on; }

    /// Dash and gap lengths in pixels for a line drawn with `pixelsPerUnit` device pixels per model unit
    /// (ignored in screen space). Built-in patterns give their fixed lengths; solid gives none. `offset`, when
    /// given, receives how far into the pattern a line starts, in pixels: the dash offset of a client pattern.
    void GetDevicePattern(double pixelsPerUnit, std::vector<double>& out, double* offset = nullptr) const;
    /// The drawn width in pixels, by the same rule.
    double GetDeviceWidth(double pixelsPerUnit) const;

    /// Exact comparison of every property.
    friend bool operator==(const QGxLineStyle&, const QGxLineStyle&) = default;

    /// The stored form, the same for saving and loading (see ValueMetas.cpp).
    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    template <class Self, class F> static void Fields(Self& self, F&& field);

private:
    EPattern m_pattern = eSolid;
    float m_width = 1.0f;
    float m_hybridScreenWidth = 0.0f;
    std::uint16_t m_customPattern = 0;
    std::uint16_t m_clientPatternId = kNoClientPattern;
    ELineDefinition m_lineDefinition = eScreenSpace;
    std::vector<double> m_dashPattern;
    float m_dashOffset = 0.0f;
    float m_scale = 1.0f;
    float m_scalePatternBaseWidth = 0.0f;
    bool m_edgeSmoothing = false;
};
