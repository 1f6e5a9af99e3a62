// A document that holds an object of every class the library stores, each with fields away from their
// defaults: what it draws, picks and exports comes back the same from a save and a load and from a copy,
// with the source gone, and a load, draw and save repeated neither grows the file nor leaks objects.

#include "appearance/rendering/RenderingStyle.h"
#include "appearance/styles/TextStyleManager.h"
#include "displaylist/core/DLContext.h"
#include "displaylist/core/DisplayListMask.h"
#include "displaylist/core/SwitchLists.h"
#include "displaylist/data/DataSets.h"
#include "displaylist/items/Arc.h"
#include "displaylist/items/Arc2.h"
#include "displaylist/items/DashLine.h"
#include "displaylist/items/EllipArc.h"
#include "displaylist/items/EllipArc2.h"
#include "displaylist/items/EllipStrip.h"
#include "displaylist/items/EnhancedMesh.h"
#include "displaylist/items/HotPoint.h"
#include "displaylist/items/IndexedMesh.h"
#include "displaylist/items/IndexedPolyLine.h"
#include "displaylist/items/Instance.h"
#include "displaylist/items/Mesh.h"
#include "displaylist/items/Point.h"
#include "displaylist/items/PointSet.h"
#include "displaylist/items/PolyLine.h"
#include "displaylist/items/SemiAnchoredLines.h"
#include "displaylist/items/Solids.h"
#include "displaylist/items/Spline2d.h"
#include "displaylist/items/Spline3d.h"
#include "displaylist/items/Text.h"
#include "displaylist/nodes/DisplayListNode.h"
#include "displaylist/nodes/SpatialDLNode.h"
#include "examples/HostNodes.h"
#include "examples/HostSelection.h"
#include "graphics/CachedGraphics.h"
#include "graphics/ImageNode.h"
#include "graphics/client/ClientGraphicsCollectionNode.h"
#include "graphics/client/CustomGraphicsGroupDLNode.h"
#include "graphics/client/CustomGraphicsNode.h"
#include "graphics/client/GraphicsDataSets.h"
#include "jp/LayerStyle.h"
#include "persistence/MetaTypes.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "primattr/BillboardAttrs.h"
#include "primattr/ColorMaterialAttrs.h"
#include "primattr/ColorStyleAttrs.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "primattr/DrawStateAttrs.h"
#include "primattr/LayerPrimAttr.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/TextureAttrs.h"
#include "primattr/TextureTypePrimAttr.h"
#include "primattr/ViewPlacementAttrs.h"
#include "primattr/VisibilityAttrs.h"
#include "primattr/WorkplaneLabelAttrs.h"
#include "scene/attributes/AttributeStack.h"
#include "scene/attributes/PartRoleAttr.h"
#include "scene/attributes/SceneAttributes.h"
#include "scene/traversal/RenderContext.h"
#include "scene/traversal/Visitor.h"
#include "tndata/displaylist/DisplayListTestSupport.h"
#include "tndata/graphics/GraphicsTest.h"
#include "tndata/persistence/WholeDocument.h"
#include "xmlexport/XMLContext.h"

#include <pugixml.hpp>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <numbers>
#include <set>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<std::uint8_t>;

/// A host's documents take part in its undo and redo.
constexpr std::uint32_t kDocument = PKeSegment::kTerminators | PKeSegment::kTransacted;

BqGePoint3d P(double x, double y, double z) { return {x, y, z}; }

std::string Num(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", std::abs(v) < 5e-5 ? 0.0 : v);
    return text;
}

/// The host's pick hook (owned by the node it is given to): every item a pick reaches, with the occurrence it came
/// through.
class HitRecorder : public TNxDisplayListSelector {
public:
    explicit HitRecorder(std::vector<std::string>* hits) : m_hits(hits) {}
    bool IsPathSelectable(FWxSelectionFilter*, TNxScenePath*) override { return true; }
    bool OnSelection(SmartPtr<TNxSelection>*, TNxDisplayListItem* item, TNxDLSelectionContext* context,
                     BqGePoint3d&) override {
        std::string hit;
        if (TNxSelectionContextBase* pick = context->GetSelectionContext(); pick && pick->Path())
            for (const PKeRef<TNxSceneNode>& node : pick->Path()->Nodes())
                if (const TNxSceneNode* n = node.GetTarget())
                    hit += std::string(typeid(*n).name()) + "/";
        hit += std::string(typeid(*item).name()) + "#" + std::to_string(item->GetItemID());
        m_hits->push_back(hit);
        return false;
    }

private:
    std::vector<std::string>* m_hits = nullptr;
};

using WholeDocument::Build;
using WholeDocument::GiveSetsAgain;
using WholeDocument::RootOf;

class WholeScene : public GraphicsTest {
protected:
    void SetUp() override {
        GraphicsTest::SetUp();
        ExRegisterMetaTypes();
        graphics = std::make_unique<TNxGraphicsContext>();
        target = new RecordingDrawTarget();
        graphics->GetDrawTargetStack().Push(target, true);
        target->SetViewport(CRect(0, 0, 400, 300));
        QGxWorldCamera camera;
        camera.SetPerspective(false);
        camera.SetView({0, 0, 30}, {0, 0, 0}, {0, 1, 0});
        camera.SetFieldOfView(-20, 20, -15, 15);
        camera.SetDepthLimits(-1, -60);
        target->SetCamera(camera);
        *graphics->GetCamera() = camera;
    }
    void TearDown() override {
        graphics.reset();
        GraphicsTest::TearDown();
    }

    /// Gives every display-list node below `root` the host's pick hook, as a host does after a load.
    void InstallSelectors(TNxSceneNode* root) {
        if (auto* node = dynamic_cast<TNxDisplayListNode*>(root); node && !node->GetSelector())
            node->SetSelector(new HitRecorder(&hits));
        if (auto* group = dynamic_cast<TNxGroupNode*>(root))
            for (const PKeRef<TNxSceneNode>& child : group->GetChildren())
                InstallSelectors(child.GetTarget());
    }

    /// What a frame of the scene draws, a line per primitive.
    std::vector<std::string> Drawn(TNxSceneNode* root) {
        target->Forget();
        target->BeginDraw();
        TNxRenderContext context(graphics.get());
        TNxRenderVisitor visitor(&context);
        root->Accept(&visitor);
        target->EndDraw();
        std::vector<std::string> lines;
        for (const RecordedPrimitive& p : target->m_primitives) {
            std::string line = p.m_call + " " + std::to_string(p.m_kind);
            for (const BqGePoint3d& w : p.m_world)
                line += " " + Num(w.x) + "," + Num(w.y) + "," + Num(w.z);
            for (const QGxColor& c : p.m_colors)
                line += " c" + Num(c.r) + "," + Num(c.g) + "," + Num(c.b) + "," + Num(c.a);
            line += " s" + std::to_string(p.m_symbol) + " " + Num(p.m_scale) + " " + p.m_text.ToUtf8() + " m" +
                    std::to_string(p.m_style);
            lines.push_back(line);
        }
        return lines;
    }

    /// The items that ray picks across the scene reach, in the order they are reached.
    std::vector<std::string> Picked(TNxSceneNode* root) {
        InstallSelectors(root);
        hits.clear();
        for (double x = -14; x <= 14; x += 1)
            for (double y = -14; y <= 14; y += 1) {
                TestSelectionContext pick(graphics.get());
                pick.point = P(x, y, 20);
                pick.direction = BqGeVector3d(0, 0, -1);
                pick.tolerance = 0.3;
                ExPickVisitor visitor(&pick);
                root->Accept(&visitor);
            }
        return hits;
    }

    std::string Exported(TNxSceneNode* root) {
        TNxXMLContext context(graphics.get());
        root->AddToXML(&context);
        return context.RootXmlElement().ToXml(false);
    }

    struct Seen {
        std::vector<std::string> drawn, picked;
        std::string exported;
    };
    Seen Look(TNxSceneNode* root) { return {Drawn(root), Picked(root), Exported(root)}; }
    void ExpectSame(const Seen& copy, const Seen& source, const char* how) {
        EXPECT_EQ(copy.drawn, source.drawn) << how;
        EXPECT_EQ(copy.picked, source.picked) << how;
        EXPECT_EQ(copy.exported, source.exported) << how;
    }

    std::unique_ptr<TNxGraphicsContext> graphics;
    RecordingDrawTarget* target = nullptr;
    std::vector<std::string> hits;
};

/// Deletes every object of `segment` but `kept`, its list and the list's items.
void DestroyAllBut(PKeSegment& segment, TNxDisplayListNode* kept) {
    std::set<const PKeVMeta*> keep{kept, kept->GetDisplayList().GetTarget()};
    for (std::size_t i = 0; i < kept->GetDisplayList()->Size(); ++i)
        keep.insert(kept->GetDisplayList()->ItemAt(i));
    std::vector<PKeRef<PKeIDed>> doomed;
    for (PKeVMeta* object : segment.Objects())
        if (auto* ided = dynamic_cast<PKeIDed*>(object); ided && !keep.count(object))
            doomed.emplace_back(ided);
    for (const PKeRef<PKeIDed>& object : doomed)
        delete object.GetTarget(); // holders delete what they hold: a dead handle gives null
}

/// The library's classes whose objects a document holds: stored, constructible, and not values stored inside
/// other objects (those have no meta parent).
std::set<std::string> ConcreteStoredClasses() {
    std::set<std::string> names;
    for (PKeMetaType* meta : PKeMetaType::RegisteredInOrder())
        if (!meta->IsTransient() && meta->GetLibraryGUID() == GetLibraryGUID() && meta->GetParent() &&
            !meta->IsAbstract() && meta->CanConstruct())
            names.insert(meta->GetName().ToUtf8());
    return names;
}

std::set<std::string> ClassesIn(PKeSegment& segment) {
    std::set<std::string> names;
    for (PKeVMeta* object : segment.Objects())
        if (PKeMetaType* meta = object->GetMeta())
            names.insert(meta->GetName().ToUtf8());
    return names;
}

TEST_F(WholeScene, LoadsAndCopiesDrawPickAndExportWhatTheSourceDidWithTheSourceGone) {
    auto source = std::make_unique<PKeDatabase>(L"whole-scene-source", kDocument);
    TNxSceneNode* placed = nullptr;
    ExRootNode* root = Build(source->GetSegment(), &placed);
    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*source->GetSegment(), bytes).IsOk());
    // Looked at after the save: saving a colour-style attribute stores its style's material in it.
    const Seen seen = Look(root);
    ASSERT_FALSE(seen.drawn.empty());
    ASSERT_FALSE(seen.picked.empty());
    PKeDatabase cloned(L"whole-scene-clone", kDocument);
    PKeCloneCommander commander(cloned.GetSegment());
    auto* copy = dynamic_cast<ExRootNode*>(commander.Run(root));
    ASSERT_NE(copy, nullptr) << commander.Result().Describe().ToUtf8();

    // The source goes, all but the node an instance item places: a cloned instance item shares it.
    root->Destroy(true);
    DestroyAllBut(*source->GetSegment(), static_cast<TNxDisplayListNode*>(placed));
    ASSERT_EQ(source->GetSegment()->ObjectCount(), 3u);
    PKeDatabase loaded(L"whole-scene-loaded", kDocument);
    const WBxResult read = PKe::LoadSegment(bytes, *loaded.GetSegment());
    ASSERT_TRUE(read.IsOk()) << read.Describe().ToUtf8();
    ExRootNode* back = RootOf(*loaded.GetSegment());
    ASSERT_NE(back, nullptr);
    GiveSetsAgain(*loaded.GetSegment());

    // Every class the library stores has an object in the document, and comes back from the load.
    std::set<std::string> missing = ConcreteStoredClasses();
    // Only older documents hold these: a back-face material is never made any more, and silhouettes are
    // now a cache outside the document.
    missing.erase("TNxBackfaceMaterialPrimAttr");
    missing.erase("TNxDisplayListMeshSilhouettes");
    for (const std::string& name : ClassesIn(*loaded.GetSegment()))
        missing.erase(name);
    std::string names;
    for (const std::string& name : missing)
        names += " " + name;
    EXPECT_TRUE(missing.empty()) << "no object of" << names;

    ExpectSame(Look(back), seen, "loaded");
    ExpectSame(Look(copy), seen, "cloned");
}

// A class is recorded as not handled only when its objects are written by a writer of another class: no
// record names a class whose own writer wrote an element of its type, but for the catch-all writers, which
// record every object they write directly, their own included.
TEST_F(WholeScene, TheExportRecordsOnlyClassesWithoutAWriterOfTheirOwn) {
    PKeDatabase source(L"whole-scene-export", kDocument);
    TNxSceneNode* placed = nullptr;
    ExRootNode* root = Build(source.GetSegment(), &placed);
    const std::string exported = Exported(root);
    // Well-formed for an independent reader too.
    const auto file = std::filesystem::temp_directory_path() / "tnd-whole-scene-export.xml";
    std::ofstream(file, std::ios::binary) << exported;
    EXPECT_EQ(std::system(("xmllint --noout '" + file.string() + "'").c_str()), 0);
    std::filesystem::remove(file);
    pugi::xml_document doc;
    ASSERT_TRUE(doc.load_string(exported.c_str()));
    std::set<std::string> written;
    for (const pugi::xpath_node& n : doc.select_nodes("//*[@type]"))
        written.insert(n.node().attribute("type").value());
    std::set<std::string> recorded;
    for (pugi::xml_node r : doc.child("root").child("nothandled").children("type")) {
        std::string name = r.text().get();
        name = name.substr(name.find(' ') + 1);
        static const std::set<std::string> catchAll{"TNxAttribute",     "TNxDisplayListItem", "TNxDisplayListNode",
                                                    "TNxPrimitiveAttr", "TNxGroupNode",       "TNxInstanceNode",
                                                    "TNxSceneNode"};
        EXPECT_TRUE(catchAll.count(name) || !written.count(name)) << name << " has a writer of its own";
        recorded.insert(name);
    }
    EXPECT_TRUE(recorded.count("ExRootNode")) << "the host's nodes have no writer of their own";
    EXPECT_TRUE(recorded.count("TNxSpatialDLNode")) << "written by the display-list node's writer";
    EXPECT_GT(written.size(), 30u);
}

namespace {

/// Objects alive in the document and in the process's transient memory.
std::size_t LiveObjects(PKeDatabase& db) {
    return db.GetSegment()->ObjectCount() + db.GetTransientSegment()->ObjectCount() +
           PKe::TransientSegment(0)->ObjectCount() + PKe::TransientSegment(1)->ObjectCount();
}

} // namespace

TEST_F(WholeScene, RepeatedLoadDrawAndSaveKeepTheFileSizeAndTheObjectCount) {
    Bytes bytes;
    {
        PKeDatabase source(L"whole-scene-first", kDocument);
        TNxSceneNode* placed = nullptr;
        Build(source.GetSegment(), &placed);
        ASSERT_TRUE(PKe::SaveSegment(*source.GetSegment(), bytes).IsOk());
    }
    std::vector<std::size_t> sizes{bytes.size()}, live;
    std::vector<Bytes> saved;
    for (int round = 0; round < 3; ++round) {
        PKeDatabase db(L"whole-scene-round", kDocument);
        ASSERT_TRUE(PKe::LoadSegment(bytes, *db.GetSegment()).IsOk()) << round;
        GiveSetsAgain(*db.GetSegment());
        ExRootNode* root = RootOf(*db.GetSegment());
        ASSERT_NE(root, nullptr);
        Look(root);
        live.push_back(LiveObjects(db));
        bytes.clear();
        ASSERT_TRUE(PKe::SaveSegment(*db.GetSegment(), bytes).IsOk()) << round;
        sizes.push_back(bytes.size());
        saved.push_back(bytes);
    }
    // The first draw may settle what is stored (a line style takes its attribute's client, a vector its
    // loaded capacity); from then on each save writes the same bytes.
    EXPECT_TRUE(saved[1] == saved[0] && saved[2] == saved[0]);
    EXPECT_EQ(sizes, std::vector<std::size_t>(sizes.size(), sizes[0]));
    EXPECT_EQ(live, std::vector<std::size_t>(live.size(), live[0]));
}

namespace {

/// The kept document: a part drawn twice, with an attribute on the scene and one on an item.
ExRootNode* SmallDocument(PKeSegment* seg) {
    auto* root = ExMake<ExRootNode>(seg);
    auto* part = TNxNewIn<TNxDisplayListNode>(seg);
    auto* list = TNxNewIn<TNxDisplayList>(seg);
    auto* line = TNxNewIn<TNxDisplayListLine>(seg, P(0, 0, 0), P(2, 1, 0));
    line->PushAttribute(
        SmartPtr<TNxPrimitiveAttr>(TNxNewIn<TNxColorMaterialPrimAttr>(seg, QGxColor(0.25f, 0.5f, 0.75f, 1.0f), 2)));
    list->Add(PKeRef<TNxDisplayListItem>(line), 1);
    list->Add(PKeRef<TNxDisplayListItem>(TNxNewIn<TNxDisplayListPoint>(seg, P(1, 2, 0), 14)), 2);
    part->SetDisplayList(list);
    root->AddChild(part);
    root->AddChild(ExMake<ExInstanceNode>(seg, BqGeMatrix3d::translation({0, 3, 0}), PKeRef<TNxSceneNode>(part)));
    auto* stack = TNxNewIn<TNxAttributeStack>(seg);
    stack->Push(SmartPtr<TNxAttribute>(TNxNewIn<TNxVisualStyleAttr>(seg, 3u)));
    root->SetAttributeStack(SmartPtr<TNxAttributeStack>(stack), nullptr);
    return root;
}

const char kRegenerate[] = "TND_WRITE_TEST_DOCUMENTS";

} // namespace

// A document saved by an earlier build is kept in the tests: it still loads and draws what it drew, and
// today's save of the same scene is the same, byte for byte, so that no change of the stored form passes
// unseen. A deliberate change writes the file again: run the test with TND_WRITE_TEST_DOCUMENTS=1 and
// commit the new file.
TEST_F(WholeScene, TheKeptDocumentLoadsAndIsWhatASaveWritesToday) {
    const std::filesystem::path kept = std::filesystem::path(TND_PERSISTENCE_TEST_DATA) / "small-document.tnd";
    PKeDatabase source(L"small-document", kDocument);
    ExRootNode* root = SmallDocument(source.GetSegment());
    const std::vector<std::string> drawn = Drawn(root);
    Bytes today;
    ASSERT_TRUE(PKe::SaveSegment(*source.GetSegment(), today).IsOk());
    if (std::getenv(kRegenerate)) {
        std::ofstream(kept, std::ios::binary)
            .write(reinterpret_cast<const char*>(today.data()), static_cast<std::streamsize>(today.size()));
        GTEST_SKIP() << "wrote " << kept;
    }

    std::ifstream in(kept, std::ios::binary);
    ASSERT_TRUE(in) << kept << " is missing";
    const Bytes stored((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    PKeDatabase loaded(L"small-document-kept", kDocument);
    const WBxResult read = PKe::LoadSegment(stored, *loaded.GetSegment());
    ASSERT_TRUE(read.IsOk()) << read.Describe().ToUtf8();
    ExRootNode* back = RootOf(*loaded.GetSegment());
    ASSERT_NE(back, nullptr);
    ASSERT_EQ(back->GetChildren().size(), 2u);
    EXPECT_EQ(Drawn(back), drawn);
    EXPECT_EQ(Exported(back), Exported(root));
    EXPECT_TRUE(stored == today) << "the stored form changed (" << stored.size() << " bytes kept, " << today.size()
                                 << " written today). If the change is meant, run this test with " << kRegenerate
                                 << "=1 to write " << kept << " again, and commit it.";
}

} // namespace

namespace {

/// What a process that has just started prints for the document file: its exit status and its output.
struct Opened {
    int status = -1;
    std::string output;
};
Opened OpenInNewProcess(const std::filesystem::path& file) {
    Opened opened;
    const std::string command = std::string("'") + TND_OPEN_DOCUMENT + "' '" + file.string() + "' 2>&1";
    std::FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe)
        return opened;
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;)
        opened.output.append(buffer, n);
    opened.status = ::pclose(pipe);
    return opened;
}

} // namespace

// A host that has just started opens what another process saved: the kept document and the whole document
// load there, and hold what they hold when this process loads them.
TEST_F(WholeScene, SavedDocumentsOpenInAProcessThatHasJustStarted) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("tnd-open-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::filesystem::path whole = folder / "whole.tnd";
    {
        PKeDatabase source(L"whole", kDocument);
        Build(source.GetSegment());
        ASSERT_TRUE(PKe::SaveDatabaseFile(source, whole).IsOk());
    }
    for (const std::filesystem::path& file :
         {std::filesystem::path(TND_PERSISTENCE_TEST_DATA) / "small-document.tnd", whole}) {
        WBxResult read;
        const std::unique_ptr<PKeDatabase> here = PKe::LoadDatabaseFile(file, &read);
        ASSERT_NE(here, nullptr) << file << ": " << read.Describe().ToUtf8();
        GiveSetsAgain(*here->GetSegment());
        const Opened there = OpenInNewProcess(file);
        EXPECT_EQ(there.status, 0) << file << ": " << there.output.substr(0, 200);
        EXPECT_TRUE(there.output == WholeDocument::Summary(*here->GetSegment()))
            << file << " holds something else in the new process";
    }
    std::filesystem::remove_all(folder);
}
