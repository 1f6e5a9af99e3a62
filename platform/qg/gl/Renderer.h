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

    /// A light: 0 ambient, 1 directional (`vector` is where it travels), 2 point (`vector` is its place).
    struct Light {
        int type = 1;
        Rgba color{1, 1, 1, 1};
        std::array<double, 3> vector{0, 0, -1};
        bool viewSpace = true; ///< eye space; otherwise world space
    };

    Matrix projection{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1}; ///< eye to clip space
    Matrix view{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};       ///< world to eye space
    Matrix model{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};      ///< model to world space

    bool lit = false;          ///< lit by the materials below; otherwise flat in `color`
    std::vector<Light> lights; ///< none: one white headlight
    Rgba color{1, 1, 1, 1};
    Surface front;
    Surface back;
    bool backMaterial = false;
    bool transparency = false;
    /// Blend factors: 0 zero, 1 one, 2 source colour, 3 one minus it, 4 destination colour, 5 one minus it,
    /// 6 source alpha, 7 one minus it, 8 destination alpha, 9 one minus it.
    int blendSource = 6;
    int blendDestination = 7;
    /// 0 to 1: replaces the alpha of the colour, the materials and per-vertex colours, and blends (source alpha,
    /// one minus it) whatever `transparency` says; texture alpha still multiplies it. Negative: none.
    float opacity = -1.0f;

    int faceCulling = 0; ///< 0 none, 1 clockwise faces, 2 counter-clockwise faces
    bool depthTest = true;
    bool depthWrite = true;
    int depthFunction = 3; ///< the draw target's numbering: see the renderer
    double depthNear = 0.0;
    double depthFar = 1.0;
    int depthPriority = 0; ///< higher draws in front of equal depths
    float offsetFactor = 0.0f;
    float offsetUnits = 0.0f;

    std::vector<std::array<double, 4>> clipPlanes; ///< world space; a*x + b*y + c*z + d >= 0 is kept

    bool masking = false; ///< between the target's BeginMask and EndMask
    int maskFunction = 7; ///< 0 marks, 1 unmarks, 2 draws outside, 3 draws inside, 4 toggles, others ignore the mask
    bool colorWrite = true;

    float lineWidth = 1.0f;
    std::uint16_t linePattern = 0xFFFF; ///< bit 0 first along the line
    bool lineSmooth = false;            ///< antialiased lines, blended over what is there
    int patternFactor = 1;
    float pointSize = 1.0f;

    /// GL texture name, 0 for none. Texels of alpha 0 leave no fragment, so a keyed colour is a hole on an opaque
    /// face too.
    std::uint32_t texture = 0;
    bool modulateTexture = true;
    Matrix textureMatrix{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

    /// Linear fog toward `fogColor` between these distances in front of the eye.
    bool fog = false;
    Rgba fogColor{0, 0, 0, 1};
    float fogStart = 1.0f;
    float fogEnd = 10.0f;

    int polygonMode = 0; ///< faces drawn 0 filled, 1 as edges, 2 as vertices

    /// Recording a list: the camera, lights and slicing planes stay those in force where the list is drawn,
    /// and `model` is taken relative to the modelling matrix there. Device-space drawing keeps its own
    /// projection.
    bool recording = false;
    bool deviceSpace = false;

    std::array<int, 4> viewport{0, 0, 1, 1}; ///< left, top, right, bottom in device pixels, y down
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

    /// Draws `count` vertices under the state last applied, once per `Apply`; `normals` (3 floats), `colors` (4 floats)
    /// and `uvs` (2 floats) are optional.
    void Draw(Mode mode, std::size_t count, const float* xyz, const float* normals, const float* colors,
              const float* uvs);
    /// Gives back what the last `Apply` pushed while recording, for an `Apply` that no `Draw` follows.
    void Release();

    /// Clears colour, depth and stencil of the whole framebuffer.
    static void Clear(const QGxGLPipeline::Rgba& color);

    /// Uploads R, G, B, A bytes, top row first, as a texture; `name` 0 makes a new one. Answers the name.
    /// Wrapping: 1 repeat, 2 mirror, 3 clamp, 4 border, 5 mirror once; filter: 0 nearest, 1 linear, 2 and 3
    /// mipmapped.
    static std::uint32_t UploadTexture(std::uint32_t name, int width, int height, const std::uint8_t* rgba, int wrapU,
                                       int wrapV, int filter);
    static int MaxTextureSize();
    /// Waits until everything drawn is in the framebuffer.
    static void Finish();
    static void DeleteTexture(std::uint32_t name);

    /// Display lists: `BeginList` answers a positive name, or 0 when GL has none to give.
    static std::uint32_t BeginList();
    static void EndList();
    static void CallList(std::uint32_t name);
    static void DeleteList(std::uint32_t name);
    static bool IsList(std::uint32_t name);

private:
    bool m_lit = false;
    float m_opacity = -1.0f;
    /// Per-vertex colours with the opacity in force, kept between draws.
    std::vector<float> m_colors;
    bool m_textured = false;
    bool m_pushedProjection = false;
    bool m_pushedModelview = false;
};
