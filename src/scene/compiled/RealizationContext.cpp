/*
 * The flags are copied at construction, so later changes to the context don't reach them.
 */
#include "scene/compiled/RealizationContext.h"

TNxDrawingSimpleCondition::TNxDrawingSimpleCondition(TNxRealizationContext* context) : m_context(context) {
    if (context) {
        m_shaded = context->IsShadedView();
        m_transient = context->IsTransient();
        m_hlr = context->IsHLR();
    }
}
