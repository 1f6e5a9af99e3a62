#pragma once

#include <cstdint>

/// The two masks a view draws under: which render styles are on and which print passes are drawn. Drawing
/// code tests single bits; several bits given at once test whether any of them is on.
class TNxRenderStyle {
public:
    /// Render-style bits. The highlight styles are reported and restored together
    /// (`TNxGraphicsContext::GetHighlightRenderStyle`).
    enum ERenderStyle : std::uint32_t {
        eNoRenderStyle = 0,
        eHighlight1 = 0x1,
        eHighlight2 = 0x2,
        ePolylineSets = 0x4,
        eHighlight20 = 0x20,
        eHighlight40 = 0x40,
        e2DRetained = 0x80,
        eImageNode = 0x100,
        eRetainedRealise = 0x800,
        e2DRetainedText = 0x1000,
        eMeshSilhouettes = 0x2000,
        eMeshDrawing = 0x4000000,
        eCompiledScene = 0x20000000,
    };
    /// Print-pass bits; all ten passes are drawn at first.
    enum EDrawingPrintPass : std::uint32_t { eNoPrintPass = 0, eAllPrintPasses = 1023 };

    bool IsRenderStyleOn(std::uint32_t style) const { return (m_renderStyle & style) != 0; }
    /// Clears the bits, then sets them when `on`.
    void SetRenderStyle(std::uint32_t style, bool on) {
        m_renderStyle &= ~style;
        if (on)
            m_renderStyle |= style;
    }
    std::uint32_t GetRenderStyle() const { return m_renderStyle; }

    bool IsDrawingPrintPass(std::uint32_t pass) const { return (m_printPass & pass) != 0; }
    void SetDrawingPrintPass(std::uint32_t pass, bool on) {
        m_printPass &= ~pass;
        if (on)
            m_printPass |= pass;
    }
    std::uint32_t GetDrawingPrintPass() const { return m_printPass; }

    friend bool operator==(const TNxRenderStyle&, const TNxRenderStyle&) = default;

private:
    std::uint32_t m_renderStyle = eNoRenderStyle;
    std::uint32_t m_printPass = eAllPrintPasses;
};
