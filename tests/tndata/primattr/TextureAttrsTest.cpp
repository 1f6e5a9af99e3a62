#include "primattr/TextureAttrs.h"

#include "appearance/preferences/DisplayPreferences.h"
#include "appearance/styles/TextureStyleManager.h"
#include "graphics/DataUtil.h"
#include "graphics/ImageNode.h"
#include "pke/Clone.h"
#include "pke/Persist.h"
#include "pke/Transaction.h"
#include "primattr/DecalTexturePrimAttr.h"
#include "qg/DriverSettings.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"
#include "support/StreamSplice.h"
#include "support/pke/RawStream.h"
#include "support/pke/SegmentObjects.h"
#include "tndata/primattr/PrimAttrTestSupport.h"

#include <typeinfo>

using namespace StreamSplice;

namespace {

/// A picture of a fixed pattern at whatever size is asked.
class PatternProvider : public QGxImageProvider {
public:
    bool IsCurrent() const override { return current; }
    void SetSize(std::int32_t w, std::int32_t h) override {
        width = w;
        height = h;
        ++requests;
    }
    void GetSize(std::int32_t& w, std::int32_t& h) const override {
        w = width;
        h = height;
    }
    void SetModelSize(double, double) override {}
    void SetDrawTarget(QGxDrawTarget*) override {}
    QGxImage* GetImage() override {
        if (!makes)
            return nullptr;
        picture = QGxImage(width, height);
        for (std::int32_t y = 0; y < height; ++y)
            for (std::int32_t x = 0; x < width; ++x)
                picture.SetPixel(x, y, 0xFF000000u | std::uint32_t(x * 7 + y * 13));
        return &picture;
    }
    bool DrawToDevice(QGxDrawTarget*, std::int32_t, std::int32_t, std::int32_t, std::int32_t) override { return false; }

    std::int32_t width = 40, height = 20;
    int requests = 0;
    bool current = false;
    bool makes = true;
    QGxImage picture;
};

class ProvidedImageNode : public TNxImageNode {
public:
    ProvidedImageNode() = default;
};

QGxTextureStyle* StyleOf(std::int32_t id) { return TNxDataUtil::GetSceneManager()->GetTextureStyleMgr()->GetStyle(id); }

const QGxTextureUnit& Unit(const QGxDrawState& state, std::int32_t channel) {
    for (const QGxTextureUnit& u : state.m_textures)
        if (u.m_channel == channel)
            return u;
    static const QGxTextureUnit none;
    return none;
}

} // namespace

class TextureAttrsTest : public PrimAttrTest {
protected:
    void SetUp() override {
        PrimAttrTest::SetUp();
        ASSERT_NE(TNxDataUtil::GetSceneManager(), nullptr);
        ASSERT_NE(TNxSceneManager::GetGraphicsFactory(), nullptr);
        SetUpTarget(target);
        prefs = TNxDisplayPreferences::GetDisplayPreferences();
        savedOptions = prefs->GetDecalTextureOptions();
        savedMin = prefs->GetMinDecalTextureSize();
        savedMax = prefs->GetMaxOLERenderSize();
        prefs->SetDecalTextureOptions(0); // the provider's own size, no thresholds
    }
    void TearDown() override {
        held.clear();
        prefs->SetDecalTextureOptions(savedOptions);
        prefs->SetMinDecalTextureSize(savedMin);
        prefs->SetMaxOLERenderSize(savedMax);
        PrimAttrTest::TearDown();
    }
    /// Applies, records the state a primitive would be drawn in, undoes; the push depth must come back.
    QGxDrawState StateUnder(TNxPrimitiveAttr* attr) {
        const std::int32_t depth = target.GetPushDepth();
        attr->Apply(&target, &ctx);
        QGxDrawState state = target.GetState();
        attr->UnApply(&target, &ctx);
        EXPECT_EQ(target.GetPushDepth(), depth);
        return state;
    }
    TNxDecalTexturePrimAttr* Decal(PatternProvider*& provider) {
        auto* node = new (_GetMeta(static_cast<const TNxImageNode*>(nullptr)), seg()) ProvidedImageNode();
        provider = new PatternProvider();
        node->SetImageProvider(provider);
        auto* decal = Held<TNxDecalTexturePrimAttr>(0, nullptr, 1);
        decal->SetImageNodes({PKeRef<TNxSceneNode>(node)});
        return decal;
    }

    /// An attribute kept alive by the test (drawing takes and gives back uses).
    template <class T, class... A> T* Held(A&&... args) {
        T* attr = Make<T>(std::forward<A>(args)...);
        held.emplace_back(attr);
        return attr;
    }

    std::vector<SmartPtr<TNxPrimitiveAttr>> held;
    RecordingDrawTarget target;
    TNxPrimAttrCtx ctx;
    TNxDisplayPreferences* prefs = nullptr;
    std::uint32_t savedOptions = 0;
    std::int32_t savedMin = 0, savedMax = 0;
};

TEST_F(TextureAttrsTest, ATextureBindsItsStylesImageWithItsMatrix) {
    TNxSceneManager* scene = TNxDataUtil::GetSceneManager();
    scene->GetTextureStyleMgr()->AddStyle(TNxTextureStyleIds::kDefault);
    const std::int32_t id = StyleOf(TNxTextureStyleIds::kDefault)->AddImage(std::make_unique<QGxImage>(4, 4));
    const BqGeMatrix3d shift = BqGeMatrix3d::translation({0.5, 0, 0});
    auto* texture = Held<TNxTexturePrimAttr>(id, TNxTextureStyleIds::kDefault, &shift, 1);
    texture->SetTexCoordSet(2);
    QGxDrawState state = StateUnder(texture);
    EXPECT_TRUE(Unit(state, 0).m_enabled);
    EXPECT_EQ(Unit(state, 0).m_image, StyleOf(TNxTextureStyleIds::kDefault)->GetImage(id));
    EXPECT_EQ(Unit(state, 0).m_matrix, shift);
    EXPECT_FALSE(Unit(target.GetState(), 0).m_enabled); // put back

    // The identity frees the matrix, and an absent matrix equals the identity.
    auto* plain = Held<TNxTexturePrimAttr>(id, TNxTextureStyleIds::kDefault, nullptr, 1);
    plain->SetTexCoordSet(2);
    EXPECT_FALSE(texture->IsEqual(*plain));
    texture->SetTransform(BqGeMatrix3d::kIdentity);
    EXPECT_FALSE(texture->HasTransform());
    EXPECT_TRUE(texture->IsEqual(*plain));
    // A missing style binds no image.
    texture->SetStyleID(9999);
    EXPECT_EQ(texture->GetTextureImage(), nullptr);
    EXPECT_FALSE(texture->RemoveTextureImage(id, true));

    // A multi-pass style binds its image again on channel 16, shifted by 5, while the graphics system runs.
    auto* multi = Held<TNxTexturePrimAttr>(id, TNxTextureStyleIds::kDefault, nullptr, 1);
    multi->SetStyleID(TNxTextureStyleIds::kMultiPass);
    scene->GetTextureStyleMgr()->AddStyle(TNxTextureStyleIds::kMultiPass);
    multi->SetTextureID(StyleOf(TNxTextureStyleIds::kMultiPass)->AddImage(std::make_unique<QGxImage>(2, 2)));
    SetVXRSupport(1);
    ResetVXRSupport();
    state = StateUnder(multi);
    SetVXRSupport(0);
    ResetVXRSupport();
    EXPECT_TRUE(Unit(state, 16).m_enabled);
    EXPECT_EQ(Unit(state, 16).m_matrix.translation(), BqGeVector3d(5, 0, 0));
    EXPECT_FALSE(Unit(StateUnder(multi), 16).m_enabled);
}

TEST_F(TextureAttrsTest, ADynamicTextureMakesItsImageAtTheFirstDrawAndAgainWhenInvalidated) {
    auto* dynamic = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    EXPECT_EQ(dynamic->GetTextureID(), -1);
    const QGxDrawState first = StateUnder(dynamic);
    const std::int32_t id = dynamic->GetTextureID();
    ASSERT_NE(id, -1);
    EXPECT_NE(Unit(first, 0).m_image, nullptr);
    StateUnder(dynamic);
    EXPECT_EQ(dynamic->GetTextureID(), id); // kept while nothing changes
    dynamic->Invalidate();
    EXPECT_FALSE(StyleOf(TNxTextureStyleIds::kDefault)->HasImage(id));
    StateUnder(dynamic);
    EXPECT_NE(dynamic->GetTextureID(), id);

    // The image is released from the style it went into, whatever style the attribute names later.
    const std::int32_t made = dynamic->GetTextureID();
    dynamic->SetStyleID(TNxTextureStyleIds::kRenderingStyles);
    dynamic->Invalidate();
    EXPECT_FALSE(StyleOf(TNxTextureStyleIds::kDefault)->HasImage(made));

    // Two attributes that own their images are never equal; a follower shares its lead's.
    auto* other = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    auto* lead = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    EXPECT_FALSE(other->IsEqual(*lead));
    SmartPtr<TNxDynamicTexturePrimAttr> follower(
        Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1));
    follower->SetLeadAttribute(lead);
    EXPECT_TRUE(follower->IsEqual(*lead));
    EXPECT_TRUE(lead->IsEqual(*follower));
    const BqGeMatrix3d scale = BqGeMatrix3d::scaling(2.0);
    follower->SetTransform(scale);
    follower->SetTexCoordSet(1);
    const QGxDrawState state = StateUnder(follower.Get());
    EXPECT_EQ(Unit(state, 0).m_image, lead->GetTextureImage());
    EXPECT_EQ(Unit(state, 0).m_matrix, scale);
    EXPECT_EQ(state.m_texCoordSet, 1);
    EXPECT_EQ(follower->GetTextureID(), -1); // the follower owns nothing
    const std::int32_t leads = lead->GetTextureID();
    follower = nullptr; // its end invalidates the lead's image
    EXPECT_FALSE(StyleOf(TNxTextureStyleIds::kDefault)->HasImage(leads));
}

// A follower sets its own texture matrix only over the texture state its lead saved: a lead that could
// not make an image bound nothing, and the follower leaves the texture state as it found it.
TEST_F(TextureAttrsTest, AFollowerOfALeadWithoutAnImageLeavesTheTextureStateAlone) {
    auto* lead = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    SmartPtr<TNxDynamicTexturePrimAttr> follower(
        Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1));
    follower->SetLeadAttribute(lead);
    follower->SetTransform(BqGeMatrix3d::scaling(2.0));
    TNxSceneManager::ReleaseGraphicsFactory(); // no image can be made now
    const BqGeMatrix3d before = target.GetTextureMatrix();
    const QGxDrawState under = StateUnder(follower.Get());
    EXPECT_EQ(lead->GetTextureID(), -1);
    EXPECT_EQ(Unit(under, 0).m_image, nullptr);
    EXPECT_TRUE(target.GetTextureMatrix().isEqualTo(before));
    // The next test gets a scene manager with a factory again.
    follower = nullptr;
    held.clear();
    TNxSceneManager::TerminateClass();
}

TEST_F(TextureAttrsTest, AnUndoDropsADecalsImageAndTheNextDrawMakesItAgain) {
    doc = std::make_unique<PKeDatabase>(L"decal-undo", PKeSegment::kTerminators | PKeSegment::kTransacted);
    PatternProvider* provider = nullptr;
    TNxDecalTexturePrimAttr* decal = Decal(provider);
    ASSERT_TRUE(PKeTransactions::Begin(doc.get(), L"decal").IsOk());
    StateUnder(decal);
    const std::int32_t id = decal->GetTextureID();
    ASSERT_NE(id, -1);
    ASSERT_TRUE(PKeTransactions::Commit(doc.get()).IsOk());
    QGxTextureStyle* style = StyleOf(TNxTextureStyleIds::kDecal);
    ASSERT_TRUE(style->HasImage(id));
    EXPECT_EQ(style->GetImage(id)->GetWidth(), 40 + 2); // the picture with its border

    ASSERT_TRUE(PKeTransactions::Undo(doc.get()).IsOk());
    EXPECT_FALSE(style->HasImage(id));
    const QGxDrawState state = StateUnder(decal);
    EXPECT_NE(decal->GetTextureID(), id);
    ASSERT_NE(Unit(state, 0).m_image, nullptr);
    EXPECT_EQ(Unit(state, 0).m_image->GetWidth(), 42);
    // Texture coordinates 0 and 1 fall on the inner edges of the border.
    const BqGeMatrix3d& m = Unit(state, 0).m_matrix;
    EXPECT_NEAR((m * BqGePoint3d(0, 0, 0)).x, 1.0 / 42, 1e-12);
    EXPECT_NEAR((m * BqGePoint3d(1, 1, 0)).x, 41.0 / 42, 1e-12);
    EXPECT_NEAR((m * BqGePoint3d(1, 1, 0)).y, 21.0 / 22, 1e-12);

    // Setting what the picture comes from makes the next draw make a new image.
    decal->SetSketchItems({});
    const std::int32_t before = decal->GetTextureID();
    EXPECT_EQ(before, -1);
    StateUnder(decal);
    EXPECT_NE(decal->GetTextureID(), -1);
}

TEST_F(TextureAttrsTest, DecalSizesStayWithinThePreferences) {
    struct Case {
        std::int32_t w, h, min, max, ew, eh;
    };
    for (const Case c :
         {Case{10, 20, 64, 1024, 32, 64}, Case{20, 10, 64, 1024, 64, 32}, Case{4096, 2048, 64, 1024, 1024, 512},
          Case{0, 0, 64, 1024, 1, 1}, Case{0, 5, 64, 1024, 0 + 1, 64}, Case{100, 50, 64, 1024, 100, 50}}) {
        std::int32_t w = c.w, h = c.h;
        TNxDecalTexturePrimAttr::LimitSize(w, h, c.min, c.max);
        EXPECT_EQ(w, c.ew) << c.w << "x" << c.h;
        EXPECT_EQ(h, c.eh) << c.w << "x" << c.h;
    }
    // Growth threshold 0 means 2; shrink threshold 8 means half.
    EXPECT_TRUE(TNxDecalTexturePrimAttr::NeedsNewImage(100, 201, 0));
    EXPECT_FALSE(TNxDecalTexturePrimAttr::NeedsNewImage(100, 200, 0));
    EXPECT_TRUE(TNxDecalTexturePrimAttr::NeedsNewImage(100, 49, 0x800));
    EXPECT_FALSE(TNxDecalTexturePrimAttr::NeedsNewImage(100, 50, 0x800));
    EXPECT_FALSE(TNxDecalTexturePrimAttr::NeedsNewImage(100, 10, 0));
}

TEST_F(TextureAttrsTest, ADecalThatCannotCopyItsPictureLeavesTheImageAlone) {
    PatternProvider* provider = nullptr;
    TNxDecalTexturePrimAttr* decal = Decal(provider);
    QGxImage image(8, 8);
    provider->makes = false;
    EXPECT_FALSE(decal->Generate(&image, &target));
    EXPECT_EQ(image.GetWidth(), 8); // no border added to a picture that was not copied
    provider->makes = true;
    decal->SetIsTransparent(true);
    ASSERT_TRUE(decal->Generate(&image, &target));
    EXPECT_EQ(image.GetWidth(), 40 + 2);
    EXPECT_EQ(image.GetTransparentColor(), QGxColor(1, 0, 1, 1));
    // A current picture is not made again once the image has one.
    provider->current = true;
    EXPECT_FALSE(decal->Generate(&image, &target));
    // A node that is not an image node, and no node at all, give nothing.
    decal->SetImageNodes({});
    EXPECT_FALSE(decal->Generate(&image, &target));
    EXPECT_EQ(image.GetWidth(), 42);
}

// Each class comes back from a save and load, and from a copy, drawing what it drew and keeping its fields.
TEST_F(TextureAttrsTest, EveryTextureClassDrawsTheSameAfterACloneOrAReload) {
    TNxDataUtil::GetSceneManager()->GetTextureStyleMgr()->AddStyle(TNxTextureStyleIds::kDefault);
    const std::int32_t id = StyleOf(TNxTextureStyleIds::kDefault)->AddImage(std::make_unique<QGxImage>(4, 4));
    const BqGeMatrix3d shift = BqGeMatrix3d::translation({0.25, 0.5, 0});
    auto* holder = Make<PaHolder>();
    auto* stack = Make<TNxPrimAttrStack>();
    holder->Hold(stack);
    auto* texture = Held<TNxTexturePrimAttr>(id, TNxTextureStyleIds::kDefault, &shift, 3);
    texture->SetTexCoordSet(1);
    PatternProvider* provider = nullptr;
    TNxDecalTexturePrimAttr* decal = Decal(provider);
    decal->SetTransform(shift);
    decal->SetIsTransparent(true);
    TNxDecalMappingData mapping;
    mapping.m_modelWidth = 2.5;
    mapping.m_modelHeight = 1.5;
    mapping.m_flag = false;
    decal->SetDecalMappingData(mapping);
    stack->Push(texture);
    stack->Push(decal);
    const QGxDrawState textured = StateUnder(texture);
    const QGxDrawState decalled = StateUnder(decal);

    auto check = [&](TNxPrimAttrStack* other, bool provided, const char* how) {
        ASSERT_EQ(other->GetStackSize(), 2u) << how;
        auto* t = dynamic_cast<TNxTexturePrimAttr*>(other->GetAttrs()[0].Get());
        auto* d = dynamic_cast<TNxDecalTexturePrimAttr*>(other->GetAttrs()[1].Get());
        ASSERT_TRUE(t && d) << how;
        EXPECT_EQ(typeid(*t), typeid(TNxTexturePrimAttr));
        EXPECT_EQ(t->GetPriority(), 3) << how;
        EXPECT_TRUE(t->HasTransform()) << how;
        const QGxDrawState s = StateUnder(t);
        EXPECT_EQ(Unit(s, 0).m_image, Unit(textured, 0).m_image) << how;
        EXPECT_EQ(Unit(s, 0).m_matrix, Unit(textured, 0).m_matrix) << how;
        EXPECT_EQ(s.m_texCoordSet, 1) << how;
        EXPECT_EQ(d->GetStyleID(), TNxTextureStyleIds::kDecal) << how;
        EXPECT_TRUE(d->IsTransparent()) << how;
        EXPECT_EQ(d->GetDecalMappingData().m_modelWidth, 2.5) << how;
        EXPECT_FALSE(d->GetDecalMappingData().m_flag) << how;
        ASSERT_EQ(d->GetImageNodes().size(), 1u) << how;
        auto* node = dynamic_cast<TNxImageNode*>(d->GetImageNodes()[0].operator->());
        ASSERT_NE(node, nullptr) << how;
        if (!provided) // a loaded image node gets its provider from the host again
            node->SetImageProvider(new PatternProvider());
        const QGxDrawState ds = StateUnder(d);
        ASSERT_NE(Unit(ds, 0).m_image, nullptr) << how;
        EXPECT_NE(Unit(ds, 0).m_image, Unit(decalled, 0).m_image) << how; // an image of its own
        EXPECT_EQ(Unit(ds, 0).m_image->GetWidth(), Unit(decalled, 0).m_image->GetWidth()) << how;
        EXPECT_EQ(Unit(ds, 0).m_matrix, Unit(decalled, 0).m_matrix) << how;
    };
    PKeCloneCommander commander;
    SmartPtr<TNxPrimAttrStack> cloned(dynamic_cast<TNxPrimAttrStack*>(commander.Run(stack)));
    ASSERT_TRUE(cloned);
    check(cloned.Get(), true, "cloned");

    Bytes bytes;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
    PKeDatabase copy(L"textures-reloaded");
    const WBxResult loaded = PKe::LoadSegment(bytes, *copy.GetSegment());
    ASSERT_TRUE(loaded.IsOk()) << loaded.Describe().ToUtf8();
    const auto holders = ObjectsOfExactly<PaHolder>(*copy.GetSegment());
    ASSERT_EQ(holders.size(), 1u);
    check(holders[0]->stacks[0], false, "loaded");
}

// Older stored forms, made from a current one by cutting the fields the older writer did not have.
TEST_F(TextureAttrsTest, EveryOlderTextureVersionLoads) {
    auto saveAlone = [&](TNxPrimitiveAttr* attr) {
        // A holder keeps the attribute stored.
        auto* stack = Make<TNxPrimAttrStack>();
        stack->Push(attr);
        auto* holder = Make<PaHolder>();
        holder->Hold(stack);
        Bytes bytes;
        EXPECT_TRUE(PKe::SaveSegment(*seg(), bytes).IsOk());
        return bytes;
    };
    auto loadFirst = [&](const Bytes& bytes, PKeDatabase& into) -> TNxPrimitiveAttr* {
        const WBxResult r = PKe::LoadSegment(bytes, *into.GetSegment());
        EXPECT_TRUE(r.IsOk()) << r.Describe().ToUtf8();
        const auto holders = ObjectsOfExactly<PaHolder>(*into.GetSegment());
        if (holders.size() != 1 || holders[0]->stacks.empty() || holders[0]->stacks[0]->GetStackSize() != 1)
            return nullptr;
        return holders[0]->stacks[0]->GetAttrs()[0].Get();
    };
    // The holder is stored first, then its stack, then the attribute.
    constexpr int kAttr = 2;
    auto levelOf = [](const Bytes& stream, int depth) { return OwnFields(stream, depth, kAttr); };

    // The texture without its coordinate set (version 0).
    {
        doc = std::make_unique<PKeDatabase>(L"texture-v0");
        const BqGeMatrix3d shift = BqGeMatrix3d::translation({1, 0, 0});
        auto* texture = Make<TNxTexturePrimAttr>(7, 43002, &shift, 2);
        texture->SetTexCoordSet(3);
        const Bytes current = saveAlone(texture);
        Bytes own = levelOf(current, 0);
        own.resize(own.size() - 4);
        Bytes old = Splice(current, 0, own, kAttr);
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const TNxTexturePrimAttr*>(nullptr)), 0));
        PKeDatabase db(L"texture-v0-loaded");
        auto* back = dynamic_cast<TNxTexturePrimAttr*>(loadFirst(old, db));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(back->GetTextureID(), 7);
        EXPECT_EQ(back->GetStyleID(), 43002);
        EXPECT_EQ(back->GetTransform(), shift);
        EXPECT_EQ(back->GetTexCoordSet(), 0);
    }
    // The dynamic texture: version 0 stored the coordinate set, version 1 nothing of its own.
    for (const std::uint16_t version : {0, 1}) {
        doc = std::make_unique<PKeDatabase>(L"dynamic-old");
        auto* dynamic = Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 2);
        const Bytes current = saveAlone(dynamic);
        Bytes old = Splice(current, 0, version == 0 ? Pack(std::int32_t{5}) : Bytes{}, kAttr);
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const TNxDynamicTexturePrimAttr*>(nullptr)), version));
        PKeDatabase db(L"dynamic-old-loaded");
        auto* back = dynamic_cast<TNxDynamicTexturePrimAttr*>(loadFirst(old, db));
        ASSERT_NE(back, nullptr) << version;
        EXPECT_EQ(back->GetTextureID(), -1);
        EXPECT_EQ(back->GetLeadAttribute(), nullptr);
        EXPECT_EQ(back->GetTexCoordSet(), version == 0 ? 5 : 0);
    }
    // The decal: version 0 stored nothing, 1 no mapping flag and no transparency, 2 no transparency, 3 all.
    for (const std::uint16_t version : {0, 1, 2, 3}) {
        doc = std::make_unique<PKeDatabase>(L"decal-old");
        auto* decal = Make<TNxDecalTexturePrimAttr>(0, nullptr, 2);
        decal->SetStyleID(43000);
        TNxDecalMappingData mapping;
        mapping.m_modelWidth = 3.0;
        mapping.m_flag = false;
        decal->SetDecalMappingData(mapping);
        decal->SetIsTransparent(true);
        const Bytes current = saveAlone(decal);
        const Bytes own = levelOf(current, 0);
        // Mapping: 2 + 2 + 16 + 2 + 2 doubles, then the flag; the node reference, two empty vectors, the
        // transparency.
        constexpr std::size_t kFlagAt = (2 + 2 + 16 + 2 + 2 + 2) * 8;
        Bytes cut;
        if (version == 1)
            cut = Join(Bytes(own.begin(), own.begin() + kFlagAt), Bytes(own.begin() + kFlagAt + 1, own.end() - 1));
        else if (version == 2)
            cut = Bytes(own.begin(), own.end() - 1);
        else if (version == 3)
            cut = own;
        Bytes old = Splice(current, 0, cut, kAttr);
        ASSERT_TRUE(StoreAsVersion(old, _GetMeta(static_cast<const TNxDecalTexturePrimAttr*>(nullptr)), version));
        PKeDatabase db(L"decal-old-loaded");
        auto* back = dynamic_cast<TNxDecalTexturePrimAttr*>(loadFirst(old, db));
        ASSERT_NE(back, nullptr) << version;
        EXPECT_EQ(back->GetStyleID(), TNxTextureStyleIds::kDecal) << version;
        EXPECT_EQ(back->IsTransparent(), version == 3) << version;
        EXPECT_EQ(back->GetDecalMappingData().m_modelWidth, version == 0 ? 0.0 : 3.0) << version;
        EXPECT_EQ(back->GetDecalMappingData().m_flag, version == 0 || version == 1) << version;
    }
}

// A lead that follows the attribute, directly or through its own leads, is refused: a cycle of leads
// would draw, invalidate and end without end.
TEST_F(TextureAttrsTest, ALeadThatWouldCloseACycleIsRefused) {
    auto* a = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    auto* b = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    auto* c = Held<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    a->SetLeadAttribute(b);
    b->SetLeadAttribute(c);
    for (TNxDynamicTexturePrimAttr* closing : {a, b, c}) {
        c->SetLeadAttribute(closing);
        EXPECT_EQ(c->GetLeadAttribute(), nullptr);
    }
    b->SetLeadAttribute(a);
    EXPECT_EQ(b->GetLeadAttribute(), c);
    EXPECT_EQ(a->GetTextureImage(), c->GetTextureImage());
    a->Invalidate();
}

// A stored ring of leads refuses the load and leaves nothing behind; a stored lead naming its own
// attribute is dropped, as before.
TEST_F(TextureAttrsTest, AStoredRingOfLeadsRefusesTheLoad) {
    // The holder is stored first, then its stack, then the attributes a, b and c in stack order.
    auto* stack = Make<TNxPrimAttrStack>();
    auto* a = Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    auto* b = Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    auto* c = Make<TNxDynamicTexturePrimAttr>(TNxTextureStyleIds::kDefault, 0, nullptr, 1);
    a->SetLeadAttribute(b);
    b->SetLeadAttribute(c);
    for (TNxPrimitiveAttr* attr :
         {static_cast<TNxPrimitiveAttr*>(a), static_cast<TNxPrimitiveAttr*>(b), static_cast<TNxPrimitiveAttr*>(c)})
        stack->Push(attr);
    Make<PaHolder>()->Hold(stack);
    Bytes saved;
    ASSERT_TRUE(PKe::SaveSegment(*seg(), saved).IsOk());
    constexpr std::uint32_t kA = 3;
    // The lead pointer is the last field of an attribute's record (objects counted from 0 here).
    const auto withLead = [&](int object, std::uint32_t lead) {
        Bytes bytes = saved;
        std::memcpy(bytes.data() + ObjectAt(bytes, object + 1) - 4, &lead, 4);
        RawStream::RepairChecksum(bytes);
        return bytes;
    };
    struct Case {
        const char* name;
        int object;
        bool loads;
    };
    for (const Case& k : {Case{"b leads a", 3, false}, Case{"c leads a", 4, false}, Case{"a leads a", 2, true}}) {
        PKeDatabase loaded(L"texture-lead-ring");
        const WBxResult r = PKe::LoadSegment(withLead(k.object, kA), *loaded.GetSegment());
        EXPECT_EQ(r.IsOk(), k.loads) << k.name << ": " << r.Describe().ToUtf8();
        if (!k.loads) {
            EXPECT_EQ(loaded.GetSegment()->ObjectCount(), 0u) << k.name;
            continue;
        }
        const auto holders = ObjectsOfExactly<PaHolder>(*loaded.GetSegment());
        ASSERT_EQ(holders.size(), 1u);
        const auto& attrs = holders[0]->stacks[0]->GetAttrs();
        ASSERT_EQ(attrs.size(), 3u);
        EXPECT_EQ(static_cast<TNxDynamicTexturePrimAttr*>(attrs[0].Get())->GetLeadAttribute(), nullptr);
    }
}
