/*
 * Binds textures to a draw target and takes them off again, for images already in a style table
 * and for images generated on demand. A dynamic texture either owns an image resource or borrows
 * the image of a lead attribute, which may itself have a lead. Its application creates a missing
 * style or image, then goes through the plain texture's application to bind it. Each application
 * records what it did in the context's word and lead stack, and the undo reads just those records.
 * Released images are marked by the id -1, which makes the next application generate a new one.
 */
#include "primattr/TextureAttrs.h"

#include "appearance/styles/TextureStyleManager.h"
#include "graphics/DataUtil.h"
#include "pke/Segment.h"
#include "primattr/MultiPassPrimAttr.h"
#include "primattr/PrimAttrCtx.h"
#include "qg/DrawState.h"
#include "qg/DrawTarget.h"
#include "qg/DriverSettings.h"
#include "qg/Factory.h"
#include "qg/Image.h"
#include "qg/ImageStyle.h"
#include "scene/SceneManager.h"

namespace {

/// What a texture saves of the target's state: textures and their matrices, and (options) the
/// texture-coordinate set with the rest of the texture options.
constexpr std::uint32_t kTextureState = QGxState::kTextures | QGxState::kTextureMatrices;
constexpr std::uint32_t kTextureOptions = 3100;
/// The second channel a multi-pass texture binds, and the shift of its matrix.
constexpr std::int32_t kMultiPassChannel = 16;
constexpr double kMultiPassShift = 5.0;
/// How a new dynamic-texture style is configured.
constexpr std::int32_t kDynamicStyleConfig[4] = {3, 1, 1, 0};
constexpr std::int32_t kBulletinMotive = 1;
/// What an application did, in its word of the attribute context: the texture applied the multi-pass
/// context; the dynamic texture (or its lead) bound its image with a second push.
constexpr std::uint64_t kAppliedMultiPass = 0x1;
// The two flags are separate bits because a dynamic texture in the multi-pass style sets both,
// giving 0x3.
constexpr std::uint64_t kAppliedBound = 0x2;

// Apply and undo must name the same context object, so both get it here; it is built on first use.
TNxMultiPassLogicContext& TexturePassContext() {
    static TNxMultiPassLogicContext context(2);
    return context;
}

// Gives null without a scene manager or a style table, so callers have to check. With create
// false, a lookup never adds a style as a side effect.
QGxTextureStyle* StyleOf(std::int32_t styleID, bool create) {
    TNxSceneManager* scene = TNxDataUtil::GetSceneManager();
    TNxTextureStyleManager* table = scene ? scene->GetTextureStyleMgr() : nullptr;
    if (!table)
        return nullptr;
    if (create)
        table->AddStyle(styleID);
    return table->GetStyle(styleID);
}

} // namespace

// ---- Texture ----

TNxTexturePrimAttr::TNxTexturePrimAttr(std::int32_t textureID, std::int32_t styleID, const BqGeMatrix3d* transform,
                                       int priority)
    : TNxPrimitiveAttr(priority), m_textureID(textureID), m_styleID(styleID) {
    if (transform)
        SetTransform(*transform);
}

TNxTexturePrimAttr::~TNxTexturePrimAttr() { FreeTransform(); }

void TNxTexturePrimAttr::FreeTransform() { PKeFreeOwnedValue(m_pTransform); }

// A null pointer stands for the identity, so textures without a transform store no matrix.
BqGeMatrix3d TNxTexturePrimAttr::GetTransform() const { return m_pTransform ? *m_pTransform : BqGeMatrix3d::kIdentity; }

void TNxTexturePrimAttr::SetTransform(const BqGeMatrix3d& matrix) {
    PKeSetOwnedValue(m_pTransform, matrix, BqGeMatrix3d::kIdentity, this);
}

QGxTextureStyle* TNxTexturePrimAttr::Style(bool create) const { return StyleOf(m_styleID, create); }

QGxImage* TNxTexturePrimAttr::GetTextureImage() const {
    QGxTextureStyle* style = Style(false);
    return style ? style->GetImage(GetTextureID()) : nullptr;
}

// The style is created even when the image is null; the result is then -1.
std::int32_t TNxTexturePrimAttr::AddTextureImage(QGxImage* image) {
    QGxTextureStyle* style = Style(true);
    return style && image ? style->AddImage(image) : -1;
}

bool TNxTexturePrimAttr::RemoveTextureImage(std::int32_t id, bool destroy) {
    QGxTextureStyle* style = Style(false);
    if (!style)
        return false;
    style->RemoveImage(id, destroy);
    // True says that the style exists, not that it held an image of this id.
    return true;
}

void TNxTexturePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Saving the textures, matrices and options before any change lets a single Pop in OnUnApply
    // restore them all.
    target->Push(kTextureState, kTextureOptions);
    QGxImage* image = GetTextureImage();
    target->EnableTexture(true, image, false);
    const BqGeMatrix3d m = GetTransform();
    target->SetTextureMatrix(m);
    std::uint64_t& applied = ctx->AppliedWord(GetPrimitiveType());
    // Only this class's own bit is touched; the dynamic texture keeps another flag in the same
    // word.
    applied &= ~kAppliedMultiPass;
    if (GetVXRSupport() != 0 && m_styleID == TNxTextureStyleIds::kMultiPass) {
        target->ApplyLogicalContext(&TexturePassContext());
        applied |= kAppliedMultiPass;
        target->EnableTexture(kMultiPassChannel, true, image);
        // The second channel keeps the rotation and scale of the matrix, but its translation is
        // replaced, not added to. A translation of (2, 3, 1) on the first channel becomes (5, 0,
        // 0) here.
        BqGeMatrix3d shifted = m;
        shifted[0][3] = kMultiPassShift;
        shifted[1][3] = 0.0;
        shifted[2][3] = 0.0;
        target->SetTextureMatrix(kMultiPassChannel, shifted);
    }
    target->SetTextureCoordinateSet(m_texcoordSet);
}

void TNxTexturePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // The recorded bit is tested rather than the support setting and style id, because either
    // could have changed since the application and leave the context applied or removed once too
    // often.
    if (ctx->AppliedWord(GetPrimitiveType()) & kAppliedMultiPass)
        target->UnApplyLogicalContext(&TexturePassContext());
    target->Pop(nullptr);
}

bool TNxTexturePrimAttr::operator==(TNxPrimitiveAttr& other) {
    // Transforms are compared by value, so one without a matrix equals one that stores the
    // identity.
    const auto* o = TNxSameKindAs<TNxTexturePrimAttr>(*this, other);
    return o && GetTextureID() == o->GetTextureID() && m_styleID == o->m_styleID &&
           GetTransform() == o->GetTransform() && m_texcoordSet == o->m_texcoordSet;
}

void TNxTexturePrimAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    TNxPrimitiveAttr::Dump_Attributes(attrs);
    attrs.AddAttr(L"TextureID", m_textureID);
    attrs.AddAttr(L"StyleID", m_styleID);
    CString set;
    set.Format(L"0x%x", static_cast<std::uint32_t>(m_texcoordSet));
    attrs.AddAttr(L"TexcoordSet", WBxString16(set.GetString()));
    if (m_pTransform)
        attrs.AddAttrMatrix(L"Transform", *m_pTransform);
}

void TNxTexturePrimAttr::AddMatrixDumpLines(CStringArray& lines) const {
    if (m_pTransform)
        DumpMatrixLines(lines, L"matrix", *m_pTransform);
}

void TNxTexturePrimAttr::DumpMatrixLines(CStringArray& lines, const wchar_t* label, const BqGeMatrix3d& m) {
    // Each row takes two lines, a label and its values; rows after the first are labelled with
    // dots, which makes eight lines per matrix.
    for (int r = 0; r < 4; ++r) {
        lines.Add(CString(r == 0 ? label : L".."));
        CString row;
        row.Format(L"%f, %f, %f, %f", m[r][0], m[r][1], m[r][2], m[r][3]);
        lines.Add(row);
    }
}

void TNxTexturePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxTexturePrimAttr"));
    CString line;
    line.Format(L"m_textureID %d  m_styleID %d m_texcoordSet %d", GetTextureID(), m_styleID, m_texcoordSet);
    lines.Add(line);
    AddMatrixDumpLines(lines);
    AddBaseDumpLines(lines);
}

// ---- Image resource and bulletin ----

TNxDynamicTextureImageResource::~TNxDynamicTextureImageResource() { Release(); }

// Resetting the id makes a repeated call harmless, which matters because the owner may release
// explicitly before the destructor does so again. When the style has already gone, the id is
// simply forgotten.
void TNxDynamicTextureImageResource::Release() {
    if (m_imageID == -1)
        return;
    if (QGxTextureStyle* style = StyleOf(m_styleID, false))
        style->RemoveImage(m_imageID, true);
    m_imageID = -1;
}

// Removes the image by the ids the bulletin carries. An attribute that still names this image
// finds it missing from the style at its next application and generates another.
void TNxDynamicTextureImageResourceBulletin::Drop() {
    if (m_styleID == -1 || m_imageID == -1)
        return;
    if (QGxTextureStyle* style = StyleOf(m_styleID, false))
        style->RemoveImage(m_imageID, true);
    m_imageID = -1;
}

// ---- Dynamic texture ----

TNxDynamicTexturePrimAttr::TNxDynamicTexturePrimAttr(int priority)
    : TNxTexturePrimAttr(priority),
      m_pImageResource(std::make_unique<TNxDynamicTextureImageResource>(TNxTextureStyleIds::kDefault)) {}

// The base gets texture id -1, since no image exists until the first application generates one.
TNxDynamicTexturePrimAttr::TNxDynamicTexturePrimAttr(std::int32_t styleID, std::int32_t texcoordSet,
                                                     const BqGeMatrix3d* transform, int priority)
    : TNxTexturePrimAttr(-1, styleID, transform, priority),
      m_pImageResource(std::make_unique<TNxDynamicTextureImageResource>(styleID)) {
    SetTexCoordSet(texcoordSet);
}

// The stored style id is not known yet at this point, so the resource starts with the default
// style and _PostRestore corrects it.
TNxDynamicTexturePrimAttr::TNxDynamicTexturePrimAttr(const PKeStream* s)
    : TNxTexturePrimAttr(s),
      m_pImageResource(std::make_unique<TNxDynamicTextureImageResource>(TNxTextureStyleIds::kDefault)) {}

TNxDynamicTexturePrimAttr::~TNxDynamicTexturePrimAttr() {
    // With a lead, the image dropped is the one at the end of the lead chain, which is generated
    // again when next applied. An image this attribute still holds itself goes when the resource
    // is destroyed.
    if (TNxDynamicTexturePrimAttr* lead = m_spLeadPrimAttr.Get())
        lead->Invalidate();
    else
        m_pImageResource->Release();
    m_spLeadPrimAttr = nullptr;
}

void TNxDynamicTexturePrimAttr::ReleaseHeld() {
    // The lead is released at the end of the scope, when the member is already null, so code run
    // by that release cannot reach the lead through this object.
    const SmartPtr<TNxDynamicTexturePrimAttr> lead = std::move(m_spLeadPrimAttr);
    m_spLeadPrimAttr = nullptr;
}

bool TNxDynamicTexturePrimAttr::Generate(QGxImage*, QGxDrawTarget*) { return false; }
bool TNxDynamicTexturePrimAttr::Generate(QGxImage*) { return false; }
bool TNxDynamicTexturePrimAttr::DoRegenerate() { return false; }

void TNxDynamicTexturePrimAttr::Invalidate() {
    // Passes the request along the chain, since the image in use belongs to the last lead. Its id
    // becomes -1, and the next application fills it again.
    if (TNxDynamicTexturePrimAttr* lead = m_spLeadPrimAttr.Get())
        lead->Invalidate();
    else
        m_pImageResource->Release();
}

void TNxDynamicTexturePrimAttr::SetLeadAttribute(TNxDynamicTexturePrimAttr* lead) {
    // Refuses a lead whose own chain comes back here. With A led by B, making A the lead of B
    // would send Invalidate, GetTextureImage and OnApply round without end.
    if (lead == this || (lead && lead->LeadChainMeets(this)))
        return; // an attribute cannot lead itself
    m_spLeadPrimAttr = lead;
}

// Tells whether goal is among the leads above this attribute; the attribute itself is not
// compared, which is why SetLeadAttribute tests that case separately.
bool TNxDynamicTexturePrimAttr::LeadChainMeets(const TNxDynamicTexturePrimAttr* goal) const {
    // Two walkers, one twice as fast: in a chain that comes round they meet.
    const TNxDynamicTexturePrimAttr* slow = m_spLeadPrimAttr.Get();
    // The fast walker is compared with goal at every hop, so it cannot jump over it. For leads B,
    // C, B, C and so on, with goal elsewhere, the walkers stand at B and C after one round and
    // both at B after the second, which ends the search.
    const TNxDynamicTexturePrimAttr* fast = slow;
    while (fast) {
        if (fast == goal)
            return true;
        fast = fast->m_spLeadPrimAttr.Get();
        if (!fast)
            return false;
        if (fast == goal)
            return true;
        fast = fast->m_spLeadPrimAttr.Get();
        slow = slow->m_spLeadPrimAttr.Get();
        if (fast && fast == slow)
            return false; // a cycle of others
    }
    return false;
}

QGxImage* TNxDynamicTexturePrimAttr::GetTextureImage() const {
    if (const TNxDynamicTexturePrimAttr* lead = m_spLeadPrimAttr.Get())
        return lead->GetTextureImage();
    QGxTextureStyle* style = Style(false);
    return style ? style->GetImage(GetTextureID()) : nullptr;
}

void TNxDynamicTexturePrimAttr::OnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // This push happens in every application, with or without a lead or an image, and is matched
    // by one Pop in OnUnApply.
    target->Push(0, QGxState::kSaveTexCoordSet);
    if (TNxDynamicTexturePrimAttr* lead = m_spLeadPrimAttr.Get()) {
        // The lead's application writes the word; this one's own part is the push above. The lead goes on
        // the context's chain after the lead's own leads, so that the undo meets them in reverse.
        lead->OnApply(target, ctx);
        ctx->PushThrough(SmartPtr<TNxPrimitiveAttr>(lead));
        // The lead has set its own matrix while binding; this replaces it with the follower's.
        // Without a bound image there is no matrix to replace.
        if (ctx->AppliedWord(GetPrimitiveType()) & kAppliedBound)
            target->SetTextureMatrix(GetTransform());
        target->SetTextureCoordinateSet(GetTexCoordSet());
        return;
    }
    // The null entry marks the end of the chain. Without it the undo would pop an entry belonging
    // to another application.
    ctx->PushThrough(nullptr);
    ctx->AppliedWord(GetPrimitiveType()) = 0;
    QGxTextureStyle* style = Style(false);
    if (!style) {
        TNxSceneManager* scene = TNxDataUtil::GetSceneManager();
        TNxTextureStyleManager* table = scene ? scene->GetTextureStyleMgr() : nullptr;
        // Only a style added just now is configured; one that was already in the table keeps its
        // settings.
        if (table && table->AddStyle(GetStyleID()) == TNxTextureStyleManager::eAdded)
            if ((style = table->GetStyle(GetStyleID())) != nullptr)
                style->Configure(kDynamicStyleConfig[0], kDynamicStyleConfig[1], kDynamicStyleConfig[2],
                                 kDynamicStyleConfig[3]);
        style = table ? table->GetStyle(GetStyleID()) : nullptr;
    }
    // Asked in each application without a lead, before the image is looked at, though the answer
    // counts only when an image is already there.
    const bool regenerate = DoRegenerate();
    // An id can outlive its image, for example after a bulletin removed it. If the id is 7 and the
    // style has no image 7, a new image is generated and the id replaced.
    const bool missing = GetTextureID() >= 0 && (!style || !style->HasImage(GetTextureID()));
    if (GetTextureID() == -1 || missing) {
        QGxFactory* factory = TNxSceneManager::GetGraphicsFactory();
        std::unique_ptr<QGxImage> image = factory ? factory->CreateImage() : nullptr;
        if (image && style) {
            // Must come before AddImage, which takes over ownership and leaves the local pointer
            // null.
            Generate(image.get(), target);
            const std::int32_t id = style->AddImage(std::move(image));
            // The resource has to hold the new id before the bulletin is made from it.
            m_pImageResource->Set(id, GetStyleID());
            PKeSegment* segment = PKe::SegmentOf(this);
            // The bulletin ties the image to the transaction's end, and is posted only if an image
            // was really added and the segment accepts bulletins.
            if (id != -1 && PKeTransactions::AcceptsBulletins(segment))
                PKeTransactions::Post(std::make_unique<TNxDynamicTextureImageResourceBulletin>(*m_pImageResource),
                                      PKe::DatabaseOf(this), segment, kBulletinMotive, PKeTransactions::eAtEnd);
        } else {
            m_pImageResource->Set(-1, GetStyleID());
        }
    } else if (regenerate) {
        // Draws into the image already bound to the id, so the id stays the same and no bulletin
        // is posted.
        Generate(GetTextureImage(), target);
    }
    // Nothing is bound and the word stays 0, so the undo will pop just the first push.
    if (GetTextureID() == -1)
        return;
    TNxTexturePrimAttr::OnApply(target, ctx);
    // Set after the base call, once its push has been made; the undo then knows that there are two
    // to pop.
    ctx->AppliedWord(GetPrimitiveType()) |= kAppliedBound;
}

void TNxDynamicTexturePrimAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // What to undo is what this application did, whatever the image id or the leads have become since.
    if (const SmartPtr<TNxPrimitiveAttr> lead = ctx->PopThrough()) {
        target->Pop(nullptr);
        // The cast holds because the non-null leads on this stack come from OnApply above, which
        // pushes dynamic textures. The local handle keeps the lead alive even if it has since been
        // replaced.
        static_cast<TNxDynamicTexturePrimAttr*>(lead.Get())->OnUnApply(target, ctx);
        return;
    }
    // The base undo removes the binding's push; the Pop after it removes the push made first in
    // OnApply.
    if (ctx->AppliedWord(GetPrimitiveType()) & kAppliedBound)
        TNxTexturePrimAttr::OnUnApply(target, ctx);
    target->Pop(nullptr);
}

bool TNxDynamicTexturePrimAttr::operator==(TNxPrimitiveAttr& other) {
    const auto* o = TNxSameKindAs<TNxDynamicTexturePrimAttr>(*this, other);
    if (!o)
        return false;
    const TNxDynamicTexturePrimAttr* mine = m_spLeadPrimAttr.Get();
    const TNxDynamicTexturePrimAttr* theirs = o->m_spLeadPrimAttr.Get();
    // Equal means drawing the same image: one is the direct lead of the other, or both have the
    // same direct lead. Two attributes without leads are not equal, as each generates its own
    // image, and a lead further up the chain is not considered.
    const bool shared = (!mine && theirs == this) || (!theirs && mine == o) || (mine && mine == theirs);
    return shared && GetTransform() == o->GetTransform() && GetTexCoordSet() == o->GetTexCoordSet();
}

void TNxDynamicTexturePrimAttr::AddToDump(CStringArray& lines) const {
    lines.Add(CString(L"TNxDynamicTexturePrimAttr"));
    CString line;
    line.Format(L"m_textureID %d  m_styleID %d m_texcoordSet %d m_spLeadPrimAttr 0x%08x", GetTextureID(), GetStyleID(),
                GetTexCoordSet(), static_cast<std::uint32_t>(reinterpret_cast<std::uintptr_t>(m_spLeadPrimAttr.Get())));
    lines.Add(line);
    AddMatrixDumpLines(lines);
    AddBaseDumpLines(lines);
}

void TNxDynamicTexturePrimAttr::_PostRestore() {
    // Runs once the stored fields are in place, and replaces the default style given by the stream
    // constructor. A resource that already holds an image keeps its style, which it needs to
    // remove that image.
    if (m_pImageResource && m_pImageResource->IsEmpty())
        m_pImageResource->SetStyleID(GetStyleID());
}
