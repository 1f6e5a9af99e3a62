#pragma once

#include <array>
#include <cstdint>
#include <vector>

/// Everything one primitive is drawn with, in plain numbers: the GL draw target fills it from its state and the
/// renderer turns it into fixed-function GL state. Matrices are column-major (column vectors, translation in
/// elements 12 to 14).
struct QGxGLPipeline {
    using Matrix = std::array<double, 16>;
    using Rgba = std::array<float, 4>;

    struct Surface {
        Rgba ambient{0.2f, 0.2f, 0.2f, 1.0f};
        Rgba diffuse{0.8f, 0.8f, 0.8f, 1.0f};
        Rgba specular{0.0f, 0.0f, 0.0f, 1.0f};
        Rgba emission{0.0f, 0.0f, 0.0f, 1.0f};
        float shininess = 0.0f;
    };

    Matrix projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};  ///< eye to clip space
    Matrix view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};        ///< world to eye space
    Matrix model{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};       ///< model to world space

    bool lit = false;  ///< lit by the materials below; otherwise flat in `color`
    Rgba color{1, 1, 1, 1};
    Surface front;
    Surface back;
    bool backMaterial = false;
    bool transparency = false;

    int faceCulling = 0;  ///< 0 none, 1 clockwise faces, 2 counter-clockwise faces
    bool depthTest = true;
    bool depthWrite = true;
    int depthFunction = 3;  ///< the draw target's numbering: see the renderer
    double depthNear = 0.0;
    double depthFar = 1.0;
    int depthPriority = 0;  ///< higher draws in front of equal depths
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;

    std::vector<std::array<double, 4>> clipPlanes;  ///< world space; a*x + b*y + c*z + d >= 0 is kept

    bool masking = false;  ///< between the target's BeginMask and EndMask
    int maskFunction = 7;  ///< 0 writes, 1 clears, 2 draws outside, 7 ignores the mask
    bool colorWrite = true;

    float lineWidth = 1.0f;
    std::uint16_t linePattern = 0xFFFF;  ///< bit 0 first along the line
    int patternFactor = 1;
    float pointSize = 1.0f;

    std::uint32_t texture = 0;  ///< GL texture name, 0 for none
    bool modulateTexture = true;
    Matrix textureMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    std::array<int, 4> scissor{0, 0, 0, 0};  ///< left, top, right, bottom in device pixels, y down
    bool scissorTest = false;
};

/// Fixed-function GL drawing of flat vertex arrays into the bound framebuffer. Works only while the process's GL
/// context is current. Every `Apply` sets all the state again, so that recorded lists replay it whole.
class QGxGLRenderer {
public:
    enum class Mode { kPoints, kLines, kLineStrip, kTriangles, kTriangleStrip, kTriangleFan };

    /// Sets every piece of GL state that `state` describes, for a framebuffer of this height in pixels.
    void Apply(const QGxGLPipeline& state, int framebufferHeight);

    /// Draws `count` vertices under the state last applied; `normals` (3 floats), `colors` (4 floats) and `uvs`
    /// (2 floats) are optional.
    void Draw(Mode mode, std::size_t count, const float* xyz, const float* normals, const float* colors,
              const float* uvs) const;

    /// Clears colour, depth and stencil of the whole framebuffer.
    static void Clear(const QGxGLPipeline::Rgba& color);

    /// Uploads R, G, B, A bytes, top row first, as a texture; `name` 0 makes a new one. Answers the name.
    static std::uint32_t UploadTexture(std::uint32_t name, int width, int height, const std::uint8_t* rgba,
                                       bool repeat, bool smooth);
    static void DeleteTexture(std::uint32_t name);

    /// Display lists: `BeginList` answers a positive name, or 0 when GL has none to give.
    static std::uint32_t BeginList();
    static void EndList();
    static void CallList(std::uint32_t name);
    static void DeleteList(std::uint32_t name);
    static bool IsList(std::uint32_t name);

private:
    bool m_lit = false;
    bool m_textured = false;
};
