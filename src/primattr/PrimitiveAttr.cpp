/*
 * Decides whether an attribute takes effect and keeps its undo in step with that decision. Apply
 * registers with the context and then calls OnApply; UnApply calls OnUnApply and then removes the
 * registration.
 */
#include "primattr/PrimitiveAttr.h"

#include "primattr/PrimAttrCtx.h"
#include "qg/DrawTarget.h"
#include "xmlexport/XMLContext.h"
#include "xmlexport/XMLObjectId.h"

void TNxPrimitiveAttr::Dump_Attributes(PKeDumpAttrs& attrs) const {
    PKeCountedObj::Dump_Attributes(attrs);
    attrs.AddAttr(L"Priority", static_cast<std::int32_t>(GetPriority()));
}

void TNxPrimitiveAttr::Apply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Equal priority passes, so of two equals the one applied later wins.
    if (GetPriority() < ctx->GetPriority(GetPrimitiveType()))
        return;
    // The push comes first because OnApply may write the applied word, which lives in the new undo
    // entry.
    ctx->Push(SmartPtr<TNxPrimitiveAttr>(this));
    OnApply(target, ctx);
}

void TNxPrimitiveAttr::UnApply(QGxDrawTarget* target, TNxPrimAttrCtx* ctx) {
    // Pop drops the context's reference, which could be the last one to this object.
    const SmartPtr<TNxPrimitiveAttr> hold(this);
    if (ctx->Top(GetPrimitiveType()).Get() != this)
        return;
    // Has to run before Pop, which discards the applied word that the undo reads.
    OnUnApply(target, ctx);
    ctx->Pop();
}

void TNxPrimitiveAttr::OnApply(QGxDrawTarget*, TNxPrimAttrCtx*) {}

// Takes back exactly one push, so a subclass that pushes none, or more, needs its own override.
void TNxPrimitiveAttr::OnUnApply(QGxDrawTarget* target, TNxPrimAttrCtx*) { target->Pop(nullptr); }

void TNxPrimitiveAttr::AddToDump(CStringArray& lines) const { AddBaseDumpLines(lines); }

void TNxPrimitiveAttr::AddBaseDumpLines(CStringArray& lines) const {
    lines.Add(CString(L"priority, &attr, refcnt"));
    CString line;
    line.Format(L"p%d @0x%p  ref=%d", static_cast<std::int32_t>(GetPriority()), static_cast<const void*>(this),
                static_cast<std::int32_t>(GetUseCount()));
    lines.Add(line);
}

void TNxPrimitiveAttr::AddToXML(TNxXMLContext* context) const {
    RecordNotHandledType(context, this);
    auto node = context->makeNewNode(TNxXMLKeys::kPrimAttr);
    node[TNxXMLKeys::kRtti] = GetRuntimeTypeName(this);
    node[TNxXMLKeys::kTypeAttr] = WBxString16(L"TNxPrimitiveAttr");
}
