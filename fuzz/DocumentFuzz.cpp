// A stored document, past its checksum, as a host opens one: loaded with the host's classes, then every
// scene the document holds is bounded, drawn, picked by ray and by area, exported as XML, and the document
// is saved and must load again. The checksum is appended here, so the search explores the records rather
// than the hash.
//
// The first byte picks the input's form. Odd: the rest of the input is the stream itself. Even: a change to a
// sample document, the demo's sketch (0 mod 8), a small assembly of its parts (2 mod 8) or the whole document
// of the persistence tests, which holds an object of every stored class (4 mod 8):
// the other bytes, in fours, are a three-byte position and a mask to XOR in there, and the sample is cut short
// by (first byte / 8) bytes. 6 mod 8 rewrites stored indices of a sample (the second byte picks it, as
// above): the other bytes, in fours, pick a stored reference or pointer (two bytes) and the object it names
// instead (two bytes, taken modulo the object count plus two, so that null and one past the last come too).
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/DisplayListSelector.h"
#include "displaylist/picking/FrustumContext.h"
#include "examples/HostNodes.h"
#include "examples/HostSelection.h"
#include "examples/demo/Assembly.h"
#include "examples/demo/Parts.h"
#include "examples/demo/Shapes.h"
#include "examples/demo/Sketch.h"
#include "graphics/GraphicsContext.h"
#include "pke/Database.h"
#include "pke/Persist.h"
#include "pke/Segment.h"
#include "pke/ufr/Rep.h"
#include "qg/DrawTarget.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/SelectionContextBase.h"
#include "scene/traversal/Visitor.h"
#include "tndata/persistence/WholeDocument.h"
#include "win/MessageBox.h"
#include "win/Module.h"
#include "xmlexport/XMLContext.h"

#include <xxhash.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

/// Takes every item it is offered, so that picks run all the way down.
class TakeEverything : public TNxDisplayListSelector {
public:
    bool IsPathSelectable(FWxSelectionFilter*, TNxScenePath*) override { return true; }
    bool OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem*, TNxDLSelectionContext*, BqGePoint3d&) override {
        return false;
    }
};

/// A ray down the z axis through a point, or the volume behind the whole device.
class Pick : public TNxSelectionContextBase {
public:
    Pick(TNxGraphicsContext* graphics, const BqGePoint3d& point, double tolerance)
        : TNxSelectionContextBase(graphics), m_point(point), m_tolerance(tolerance) {}
    explicit Pick(TNxGraphicsContext* graphics)
        : TNxSelectionContextBase(graphics), m_area(true), m_rect(0, 0, 64, 64),
          m_frustum(m_rect, graphics->GetDrawTarget()) {}
    BqGePoint3d GetSelectionPoint() override { return m_point; }
    BqGeVector3d GetViewDirection() override { return {0, 0, -1}; }
    double GetSelectionTol() override { return m_tolerance; }
    bool IsUsingAreaSelect() override { return m_area; }
    bool IsSelectingHidden() override { return true; }
    void GetFrustum(TNxFrustumContext& frustum) override { frustum.SetHalfspaces(m_frustum); }
    CRect GetDeviceRect() override { return m_rect; }

private:
    BqGePoint3d m_point{};
    double m_tolerance = 0.0;
    bool m_area = false;
    CRect m_rect{};
    TNxFrustumContext m_frustum{};
};

/// A sample: its stream without the checksum (the harness appends it), and where it stores object indices.
struct Sample {
    std::vector<std::uint8_t> bytes;
    std::vector<std::size_t> references;
    std::uint32_t objects = 0;
};

Sample Stored(PKeDatabase& document) {
    Sample sample;
    if (!PKe::SaveDatabase(document, sample.bytes, sample.references).IsOk())
        std::abort();
    sample.bytes.resize(sample.bytes.size() - sizeof(std::uint64_t));
    std::memcpy(&sample.objects, sample.bytes.data() + 8, sizeof sample.objects);
    return sample;
}

/// A small assembly of the demo's kind: a block and a six-sided cylinder, each one part node, placed by
/// instance nodes in a sub-assembly that is placed twice.
void BuildAssembly(PKeDatabase& document) {
    PKeSegment* seg = document.GetSegment();
    const QGxMaterial metal = DemoParts::Metal({0.6f, 0.62f, 0.65f, 1.0f}, 0.5f, 30.0f);
    TNxDisplayListNode* block = DemoParts::Make(seg, 1, DemoShapes::Block({0, 0, 0}, {4, 2, 1}), metal);
    TNxDisplayListNode* pin = DemoParts::Make(seg, 2, DemoShapes::Cylinder(0.5, 0, 3, 6), metal);
    auto Place = [&](TNxSceneNode* what, const BqGeMatrix3d& where) {
        return ExMake<ExInstanceNode>(seg, where, PKeRef<TNxSceneNode>(what));
    };
    auto* unit = TNxNewIn<TNxGroupNode>(seg);
    unit->AddChild(Place(block, BqGeMatrix3d::kIdentity));
    unit->AddChild(Place(pin, BqGeMatrix3d::translation({1, 1, 1})));
    auto* root = ExMake<ExRootNode>(seg);
    root->AddChild(Place(unit, BqGeMatrix3d::kIdentity));
    root->AddChild(Place(unit, BqGeMatrix3d::translation({10, 0, 0})));
    UFRx::RepOf(&document)->SetRoot(kDemoAssemblyRoot, PKeRef<TNxSceneNode>(root));
}

using Samples = std::array<Sample, 3>; ///< the sketch, the assembly, the whole document

const Samples& Start() {
    static const Samples samples = [] {
        WinSetMessageBoxHandler([](const WinMessageBoxRequest& request) { return WinDefaultButton(request.type); });
        if (!WinAttachModule(GetModuleHandleW(L"TNData.dll")))
            std::abort();
        ExRegisterMetaTypes();
        DemoSketch::RegisterTextStyle();
        Samples out;
        {
            PKeDatabase document(L"sketch");
            DemoSketch::Build(document);
            out[0] = Stored(document);
        }
        {
            PKeDatabase document(L"assembly");
            BuildAssembly(document);
            out[1] = Stored(document);
        }
        {
            PKeDatabase document(L"whole");
            WholeDocument::Build(document.GetSegment());
            out[2] = Stored(document);
        }
        return out;
    }();
    return samples;
}

std::vector<std::uint8_t> StreamOf(const std::uint8_t* data, std::size_t size) {
    std::vector<std::uint8_t> bytes;
    if (data[0] % 8 == 6) {
        const Sample& sample = Start()[size > 1 ? data[1] % 3 : 0];
        bytes = sample.bytes;
        for (std::size_t i = 2; i + 3 < size && !sample.references.empty(); i += 4) {
            const std::size_t at =
                sample.references[(std::size_t{data[i]} << 8 | data[i + 1]) % sample.references.size()];
            const std::uint32_t index = (std::uint32_t{data[i + 2]} << 8 | data[i + 3]) % (sample.objects + 2);
            std::memcpy(bytes.data() + at, &index, sizeof index);
        }
    } else if (data[0] % 2 == 0) {
        bytes = Start()[data[0] % 8 / 2].bytes;
        for (std::size_t i = 1; i + 3 < size; i += 4) {
            const std::size_t at =
                (std::size_t{data[i]} << 16 | std::size_t{data[i + 1]} << 8 | data[i + 2]) % bytes.size();
            bytes[at] ^= data[i + 3];
        }
        bytes.resize(bytes.size() - std::min<std::size_t>(bytes.size(), data[0] / 8));
    } else {
        bytes.assign(data + 1, data + size);
    }
    const std::uint64_t sum = XXH3_64bits(bytes.data(), bytes.size());
    bytes.resize(bytes.size() + sizeof sum);
    std::memcpy(bytes.data() + bytes.size() - sizeof sum, &sum, sizeof sum);
    return bytes;
}

/// Everything a host does with a document it has opened.
void Use(PKeDatabase& document) {
    std::vector<TNxSceneNode*> roots;
    std::vector<TNxDisplayListNode*> parts;
    for (PKeVMeta* object : document.GetSegment()->Objects()) {
        if (auto* root = dynamic_cast<ExRootNode*>(object))
            roots.push_back(root);
        if (auto* part = dynamic_cast<TNxDisplayListNode*>(object)) {
            part->SetSelector(new TakeEverything);
            parts.push_back(part);
        }
    }
    // The base target keeps the state and mappings and draws nothing: what is fuzzed is the library's walk.
    TNxGraphicsContext graphics;
    graphics.GetDrawTargetStack().Push(new QGxDrawTarget(), true);
    for (TNxSceneNode* root : roots) {
        TNxBoundsVisitor bounds(&graphics);
        root->Accept(&bounds);
        const BBox box = bounds.GetBounds();

        TNxRenderContext render(&graphics);
        TNxRenderVisitor draw(&render);
        root->Accept(&draw);

        const BqGePoint3d centre = box.IsEmpty() ? BqGePoint3d() : box.Min() + (box.Max() - box.Min()) * 0.5;
        Pick ray(&graphics, centre + BqGeVector3d(0, 0, 1e3), 1.0);
        ExPickVisitor rayPick(&ray);
        root->Accept(&rayPick);
        Pick area(&graphics);
        ExPickVisitor areaPick(&area);
        root->Accept(&areaPick);
    }
    TNxXMLContext xml(&graphics);
    xml.sortDisplayLists(true);
    for (TNxSceneNode* root : roots)
        root->AddToXML(&xml);
    for (TNxDisplayListNode* part : parts)
        part->AddToXML(&xml);
    (void)xml.RootXmlElement().ToXml(true);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Start();
    if (size == 0)
        return 0;
    const std::vector<std::uint8_t> bytes = StreamOf(data, size);
    WBxResult result;
    std::unique_ptr<PKeDatabase> document = PKe::LoadDatabase(bytes, &result);
    if (!document)
        return 0;
    Use(*document);
    // What loaded saves, and what it saves loads again.
    std::vector<std::uint8_t> again;
    if (!PKe::SaveDatabase(*document, again).IsOk())
        std::abort();
    document.reset();
    if (!PKe::LoadDatabase(again, &result))
        std::abort();
    return 0;
}
