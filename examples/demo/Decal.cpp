#include "examples/demo/Decal.h"

#include "displaylist/items/Mesh.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "graphics/ImageNode.h"
#include "pke/Meta.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "qg/Image.h"
#include "qg/Resources.h"

#include <algorithm>
#include <cstdlib>

namespace {

/// The nameplate's item id in the plate's list.
constexpr int kNameplate = 7;
/// Where it lies on the plate's top, in the plate's space: in front of the pulley, between the brackets.
constexpr double kLeft = -44, kRight = 44, kFront = -64, kBack = -40;
/// Pixels a millimetre of the picture, when the view does not set its size.
constexpr int kPixelsPerMillimetre = 4;

std::uint32_t Rgba(int r, int g, int b) {
    return static_cast<std::uint32_t>(r) | static_cast<std::uint32_t>(g) << 8 | static_cast<std::uint32_t>(b) << 16 |
           0xFF000000u;
}

/// Paints the nameplate at whatever size is asked: a dark field framed by yellow and black warning stripes,
/// with a row of light bars across its middle.
class NameplatePainter : public QGxImageProvider {
public:
    bool IsCurrent() const override { return m_picture.GetWidth() == m_width && m_picture.GetHeight() == m_height; }
    void SetSize(std::int32_t width, std::int32_t height) override {
        m_width = std::max(width, 8);
        m_height = std::max(height, 8);
    }
    void GetSize(std::int32_t& width, std::int32_t& height) const override {
        width = m_width;
        height = m_height;
    }
    void SetModelSize(double, double) override {}
    void SetDrawTarget(QGxDrawTarget*) override {}
    QGxImage* GetImage() override {
        if (IsCurrent())
            return &m_picture;
        m_picture = QGxImage(m_width, m_height);
        const int frame = std::max(2, m_height / 5), stripe = std::max(2, m_height / 6);
        for (int y = 0; y < m_height; ++y)
            for (int x = 0; x < m_width; ++x) {
                const bool inFrame = x < frame || y < frame || x >= m_width - frame || y >= m_height - frame;
                std::uint32_t colour = Rgba(34, 40, 52);
                if (inFrame)
                    colour = ((x + y) / stripe) % 2 ? Rgba(24, 24, 24) : Rgba(245, 196, 20);
                else if (std::abs(y - m_height / 2) < m_height / 10 && (x / (2 * stripe)) % 2 == 0)
                    colour = Rgba(214, 222, 232);
                m_picture.SetPixel(x, y, colour);
            }
        return &m_picture;
    }
    bool DrawToDevice(QGxDrawTarget*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return false; }

private:
    std::int32_t m_width = static_cast<std::int32_t>((kRight - kLeft) * kPixelsPerMillimetre);
    std::int32_t m_height = static_cast<std::int32_t>((kBack - kFront) * kPixelsPerMillimetre);
    QGxImage m_picture;
};

/// The host's image node: it exists to be made with the host's provider.
class NameplateNode : public TNxImageNode {
public:
    NameplateNode() { SetImageProvider(new NameplatePainter()); }
};

TNxDecalTexturePrimAttr* DecalOf(TNxDisplayListNode* plate) {
    TNxDisplayList* list = plate ? plate->GetDisplayList().GetTarget() : nullptr;
    TNxDisplayListItem* quad = list ? list->FindItem(kNameplate).GetTarget() : nullptr;
    SmartPtr<TNxPrimAttrStack> attrs = quad ? quad->GetAttributes(false) : SmartPtr<TNxPrimAttrStack>();
    return attrs ? dynamic_cast<TNxDecalTexturePrimAttr*>(attrs->Find(TNxPrimitiveAttrType::eTexture).Get()) : nullptr;
}

} // namespace

void DemoDecal::AddTo(PKeSegment* segment, TNxDisplayListNode* plate, double height) {
    TNxDisplayList* list = plate ? plate->GetDisplayList().GetTarget() : nullptr;
    if (!list)
        return;
    const std::vector<BqGePoint3d> corners{
        {kLeft, kFront, height}, {kRight, kFront, height}, {kRight, kBack, height}, {kLeft, kBack, height}};
    const std::vector<std::uint32_t> triangles{0, 1, 2, 0, 2, 3};
    const std::vector<QGxVector3f> normals(4, QGxVector3f(0.0f, 0.0f, 1.0f));
    auto* quad = TNxNewIn<TNxDisplayListMesh>(segment, corners, &triangles, &normals);
    // The picture's top row is its first: texture coordinates run up the picture.
    quad->SetTextureCoordinates({{0, 0}, {1, 0}, {1, 1}, {0, 1}});

    auto* node = new (_GetMeta(static_cast<const TNxImageNode*>(nullptr)), segment) NameplateNode();
    auto* decal = TNxNewIn<TNxDecalTexturePrimAttr>(segment, 0, nullptr, 1);
    TNxDecalMappingData mapping;
    mapping.m_modelWidth = kRight - kLeft;
    mapping.m_modelHeight = kBack - kFront;
    decal->SetDecalMappingData(mapping);
    decal->SetImageNodes({PKeRef<TNxSceneNode>(node)});
    quad->PushAttribute(TNxNewIn<TNxColorMaterialPrimAttr>(segment, QGxColor(1.0f, 1.0f, 1.0f, 1.0f), 1));
    quad->PushAttribute(decal);
    list->Add(quad, kNameplate);
}

void DemoDecal::Reattach(TNxDisplayListNode* plate) {
    TNxDecalTexturePrimAttr* decal = DecalOf(plate);
    if (!decal || decal->GetImageNodes().size() != 1)
        return;
    if (auto* node = dynamic_cast<TNxImageNode*>(decal->GetImageNodes().front().GetTarget());
        node && !node->GetImageProvider())
        node->SetImageProvider(new NameplatePainter());
}
