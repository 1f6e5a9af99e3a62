#pragma once

// The colours of a colour scheme, in the order a registry scheme reads them. Each row:
// C(id, registry value, getter, built-in default, registry fallback kind, fallback colour), or
// H(...) without the getter for the colours that are only read. `kKeepsZero` leaves an absent value
// at the transparent black that a registry scheme starts from; `kFallback` stores the fallback first.
// The work colours derive from each other while they are read (see FWxColorScheme).
#define TNX_COLOR_SCHEME_COLORS(C, H)                                                                                  \
    C(kSubObjectHighlight, L"SubObjectHighlightColor", GetSubObjectHighlightColor, Rgb(0xff0000, 1.0f), kKeepsZero,    \
      kZeroColor)                                                                                                      \
    C(kSubObjectSelect, L"SubObjectSelectColor", GetSubObjectSelectColor, Rgb(0xffffff, 1.0f), kKeepsZero, kZeroColor) \
    C(kScreen, L"ScreenColor", GetScreenColor, Rgb(0x002142, 1.0f), kKeepsZero, kZeroColor)                            \
    C(kTopScreen, L"TopScreenColor", GetTopScreenColor, Rgb(0xc8c8c8, 1.0f), kKeepsZero, kZeroColor)                   \
    C(kBottomScreen, L"BottomScreenColor", GetBottomScreenColor, Rgb(0x646464, 1.0f), kKeepsZero, kZeroColor)          \
    C(kHighlight, L"HighlightColor", GetHighlightColor, Rgb(0xff0000, 1.0f), kKeepsZero, kZeroColor)                   \
    C(kPrimarySelect, L"PrimarySelectColor", GetPrimarySelectColor, Rgb(0xffffff, 1.0f), kKeepsZero, kZeroColor)       \
    C(kSecondarySelect, L"SecondarySelectColor", GetSecondarySelectColor, Rgb(0x8080c0, 1.0f), kKeepsZero, kZeroColor) \
    C(kTertiarySelect, L"TertiarySelectColor", GetTertiarySelectColor, Rgb(0xc80096, 1.0f), kFallback,                 \
      Rgb(0xc80096, 1.0f))                                                                                             \
    C(kSupplementalSelect, L"SupplementalSelectColor", GetSupplementalSelectColor, Rgb(0x14fa14, 1.0f), kFallback,     \
      Rgb(0x14fa14, 1.0f))                                                                                             \
    C(kAuxiliarySelect, L"AuxiliarySelectColor", GetAuxiliarySelectColor, Rgb(0xc832c8, 1.0f), kFallback,              \
      Rgb(0xc832c8, 1.0f))                                                                                             \
    C(kPrimaryAnalysisFeedback, L"PrimaryAnalysisFeedbackColor", GetPrimaryAnalysisFeedbackColor, Rgb(0xff0000, 1.0f), \
      kFallback, Rgb(0xff0000, 1.0f))                                                                                  \
    C(kFlatPatternWire, L"FlatPatternWireColor", GetFlatPatternWireColor, Rgb(0xeb7500, 1.0f), kFallback,              \
      Rgb(0xeb7500, 1.0f))                                                                                             \
    C(kPunchWire, L"PunchWireColor", GetPunchWireColor, Rgb(0xeb7500, 1.0f), kFallback, Rgb(0xeb7500, 1.0f))           \
    C(kBendGlyph, L"BendGlyphColor", GetBendGlyphColor, Rgb(0xb88253, 1.0f), kFallback, Rgb(0xb88253, 1.0f))           \
    C(kBendGlyphBorder, L"BendGlyphBorderColor", GetBendGlyphBorderColor, Rgb(0x694423, 1.0f), kFallback,              \
      Rgb(0x694423, 1.0f))                                                                                             \
    C(kCornerGlyph, L"CornerGlyphColor", GetCornerGlyphColor, Rgb(0xf8f3cd, 1.0f), kFallback, Rgb(0xf8f3cd, 1.0f))     \
    C(kCornerGlyphBorder, L"CornerGlyphBorderColor", GetCornerGlyphBorderColor, Rgb(0xca6502, 1.0f), kFallback,        \
      Rgb(0xca6502, 1.0f))                                                                                             \
    C(kGlyphEdit, L"GlyphEditColor", GetGlyphEditColor, Rgb(0x50a519, 1.0f), kFallback, Rgb(0x50a519, 1.0f))           \
    C(kGlyphEditBorder, L"GlyphEditBorderColor", GetGlyphEditBorderColor, Rgb(0x000000, 1.0f), kFallback,              \
      Rgb(0x000000, 1.0f))                                                                                             \
    C(kGlyphBorder, L"GlyphBorderColor", GetGlyphBorderColor, Rgb(0x000000, 1.0f), kFallback, Rgb(0x000000, 1.0f))     \
    C(kGlyph, L"GlyphColor", GetGlyphColor, Rgb(0xffffff, 1.0f), kFallback, Rgb(0xffffff, 1.0f))                       \
    C(kElasticFill, L"ElasticFillColor", GetElasticFillColor, Rgb(0xd4d4d4, 0.15f), kFallback, Rgb(0xd4d4d4, 0.15f))   \
    C(kTransientSurface, L"TransientSurfaceColor", GetTransientSurfaceColor, Rgb(0x1c8dff, 1.0f), kFallback,           \
      Rgb(0x1c8dff, 1.0f))                                                                                             \
    C(kBendOrderGlyph, L"BendOrderGlyphColor", GetBendOrderGlyphColor, Rgb(0xb88253, 1.0f), kFallback,                 \
      Rgb(0xb88253, 1.0f))                                                                                             \
    C(kBendOrderGlyphBorder, L"BendOrderGlyphBorderColor", GetBendOrderGlyphBorderColor, Rgb(0x694423, 1.0f),          \
      kFallback, Rgb(0x694423, 1.0f))                                                                                  \
    C(kRollWire, L"RollWireColor", GetRollWireColor, Rgb(0xeb7500, 1.0f), kFallback, Rgb(0xeb7500, 1.0f))              \
    C(kInteroperabilityMatched, L"InteroperabilityMatchedColor", GetInteroperabilityMatchedColor, Rgb(0x000000, 1.0f), \
      kFallback, Rgb(0x000000, 1.0f))                                                                                  \
    C(kInteroperabilityUpdated, L"InteroperabilityUpdatedColor", GetInteroperabilityUpdatedColor, Rgb(0x00ff00, 1.0f), \
      kFallback, Rgb(0x00ff00, 1.0f))                                                                                  \
    C(kInteroperabilityDeleted, L"InteroperabilityDeletedColor", GetInteroperabilityDeletedColor, Rgb(0xff0000, 1.0f), \
      kFallback, Rgb(0xff0000, 1.0f))                                                                                  \
    C(kInteroperabilityOrphaned, L"InteroperabilityOrphanedColor", GetInteroperabilityOrphanedColor,                   \
      Rgb(0xff001c, 1.0f), kFallback, Rgb(0xff001c, 1.0f))                                                             \
    C(kSick, L"SickColor", GetSickColor, Rgb(0xff0000, 1.0f), kKeepsZero, kZeroColor)                                  \
    C(kAddPreview, L"AddPreviewColor", GetAddPreviewColor, Rgb(0x00ff00, 1.0f), kKeepsZero, kZeroColor)                \
    C(kIntersectPreview, L"IntersectPreviewColor", GetIntersectPreviewColor, Rgb(0x0000ff, 1.0f), kKeepsZero,          \
      kZeroColor)                                                                                                      \
    C(kCutPreview, L"CutPreviewColor", GetCutPreviewColor, Rgb(0xff0000, 1.0f), kKeepsZero, kZeroColor)                \
    C(kSketchPreview, L"SketchPreviewColor", GetSketchPreviewColor, Rgb(0xff0000, 1.0f), kKeepsZero, kZeroColor)       \
    C(kReticle, L"ReticleColor", GetReticleColor, Rgb(0x8080c0, 1.0f), kKeepsZero, kZeroColor)                         \
    C(kDOFFree, L"DOFFreeColor", GetDOFFreeColor, Rgb(0x00ff00, 1.0f), kKeepsZero, kZeroColor)                         \
    C(kDOFFixed, L"DOFFixedColor", GetDOFFixedColor, Rgb(0x00009f, 1.0f), kKeepsZero, kZeroColor)                      \
    C(kWorkFeature, L"WorkFeatureColor", GetWorkFeatureColor, kZeroColor, kKeepsZero, kZeroColor)                      \
    C(kWorkPlane, L"WorkPlaneColor", GetWorkPlaneColor, Rgb(0x197da0, 0.1f), kKeepsZero, kZeroColor)                   \
    C(kWorkPlaneEdge, L"WorkPlaneEdgeColor", GetWorkPlaneEdgeColor, Rgb(0x197da0, 1.0f), kKeepsZero, kZeroColor)       \
    H(kWorkAxis, L"WorkAxisColor", Rgb(0x197da0, 1.0f), kKeepsZero, kZeroColor)                                        \
    H(kWorkPoint, L"WorkPointColor", Rgb(0x197da0, 1.0f), kKeepsZero, kZeroColor)                                      \
    C(kWorkPlaneBack, L"WorkPlaneBackColor", GetWorkPlaneBackColor, kZeroColor, kKeepsZero, kZeroColor)                \
    C(kConstructionFace, L"ConstructionFaceColor", GetConstructionFaceColor, Rgb(0x197da0, 0.1f), kFallback,           \
      Rgb(0xffff00, 0.2f))                                                                                             \
    C(kConstructionEdge, L"ConstructionEdgeColor", GetConstructionEdgeColor, Rgb(0x197da0, 1.0f), kFallback,           \
      Rgb(0xffff00, 1.0f))                                                                                             \
    C(kUnderConstrainCurve, L"UnderConstrainCurveColor", GetUnderConstrainCurveColor, Rgb(0x00ff00, 1.0f), kKeepsZero, \
      kZeroColor)                                                                                                      \
    C(kFullConstrainCurve, L"FullConstrainCurveColor", GetFullConstrainCurveColor, Rgb(0x009b80, 1.0f), kKeepsZero,    \
      kZeroColor)                                                                                                      \
    C(kOverConstrainCurve, L"OverConstrainCurveColor", GetOverConstrainCurveColor, Rgb(0xff0000, 1.0f), kKeepsZero,    \
      kZeroColor)                                                                                                      \
    C(kUnderConstrainConstruction, L"UnderConstrainConstructionColor", GetUnderConstrainConstructionColor,             \
      Rgb(0x00ff00, 1.0f), kKeepsZero, kZeroColor)                                                                     \
    C(kFullConstrainConstruction, L"FullConstrainConstructionColor", GetFullConstrainConstructionColor,                \
      Rgb(0x009b80, 1.0f), kKeepsZero, kZeroColor)                                                                     \
    H(kOverConstrainConstruction, L"OverConstrainConstructionColor", Rgb(0xff0000, 1.0f), kKeepsZero, kZeroColor)      \
    C(kDimension, L"DimensionColor", GetDimensionColor, Rgb(0xc0c0c0, 1.0f), kKeepsZero, kZeroColor)                   \
    H(kDrivenDimension, L"DrivenDimensionColor", Rgb(0xc0c0c0, 1.0f), kKeepsZero, kZeroColor)                          \
    C(kGrid, L"GridColor", GetGridColor, Rgb(0x505050, 1.0f), kKeepsZero, kZeroColor)                                  \
    H(kConstrainCurve, L"ConstrainCurveColor", Rgb(0x009b80, 1.0f), kKeepsZero, kZeroColor)                            \
    H(kConstrainConstruction, L"ConstrainConstructionColor", Rgb(0x009b80, 1.0f), kKeepsZero, kZeroColor)              \
    C(kEnabledInactiveComponent, L"EnabledInactiveComponentColor", GetEnabledInactiveComponentColor,                   \
      Rgb(0x8080c0, 1.0f), kKeepsZero, kZeroColor)                                                                     \
    C(kBackgroundComponent, L"BackgroundComponentColor", GetBackgroundComponentColor, Rgb(0x3232ff, 1.0f), kKeepsZero, \
      kZeroColor)                                                                                                      \
    C(kSheet2D, L"2DSheetColor", Get2DSheetColor, Rgb(0x6060af, 1.0f), kKeepsZero, kZeroColor)                         \
    C(kSheetBorder2D, L"2DSheetBorderColor", Get2DSheetBorderColor, Rgb(0x6060af, 1.0f), kKeepsZero, kZeroColor)       \
    C(kPrimarySelect2D, L"2DPrimarySelectColor", Get2DPrimarySelectColor, Rgb(0x6060af, 1.0f), kKeepsZero, kZeroColor) \
    C(kHighlight2D, L"2DHighlightColor", Get2DHighlightColor, Rgb(0xff0000, 1.0f), kKeepsZero, kZeroColor)             \
    C(kScreen2D, L"2DScreenColor", Get2DScreenColor, Rgb(0x002142, 1.0f), kKeepsZero, kZeroColor)                      \
    C(kTopScreen2D, L"2DTopScreenColor", Get2DTopScreenColor, Rgb(0xc8c8c8, 1.0f), kKeepsZero, kZeroColor)             \
    C(kBottomScreen2D, L"2DBottomScreenColor", Get2DBottomScreenColor, Rgb(0x646464, 1.0f), kKeepsZero, kZeroColor)    \
    C(kBBoxShaded, L"BBoxShadedColor", GetBBoxShadedColor, Rgb(0xf0d72c, 1.0f), kFallback, Rgb(0xf0d72c, 1.0f))        \
    C(kBBoxEdge, L"BBoxEdgeColor", GetBBoxEdgeColor, QGxColor::notAColor, kFallback, QGxColor::notAColor)              \
    H(kSplineHandle, L"SplineHandleColor", Rgb(0xb4c8b4, 1.0f), kFallback, Rgb(0xb4c8b4, 1.0f))                        \
    C(kTriadOrigin, L"TriadOriginColor", GetTriadOriginColor, Rgb(0xc880ff, 1.0f), kFallback, Rgb(0xc880ff, 1.0f))     \
    C(kTriadX, L"TriadXColor", GetTriadXColor, Rgb(0x990000, 1.0f), kFallback, Rgb(0x990000, 1.0f))                    \
    C(kTriadY, L"TriadYColor", GetTriadYColor, Rgb(0x00cc00, 1.0f), kFallback, Rgb(0x00cc00, 1.0f))                    \
    C(kTriadZ, L"TriadZColor", GetTriadZColor, Rgb(0x0000ff, 1.0f), kFallback, Rgb(0x0000ff, 1.0f))                    \
    C(kTriadUnselectable, L"TriadUnselectableColor", GetTriadUnselectableColor, Rgb(0x808080, 1.0f), kFallback,        \
      Rgb(0x808080, 1.0f))                                                                                             \
    C(kTriadInactive, L"TriadInactiveColor", GetTriadInactiveColor, Rgb(0xffffff, 1.0f), kFallback,                    \
      Rgb(0xffffff, 1.0f))                                                                                             \
    C(kMeasure, L"MeasureColor", GetMeasureColor, Rgb(0x0000ff, 1.0f), kFallback, Rgb(0x0000ff, 1.0f))                 \
    C(kReferenceCurve, L"ReferenceCurveColor", GetReferenceCurveColor, Rgb(0x8000ff, 1.0f), kFallback,                 \
      Rgb(0x8000ff, 1.0f))                                                                                             \
    C(kInclusiveSelection, L"InclusiveSelectionColor", GetInclusiveSelectionColor, Rgb(0x000000, 0.0f), kFallback,     \
      Rgb(0x000000, 0.0f))                                                                                             \
    C(kExclusiveSelection, L"ExclusiveSelectionColor", GetExclusiveSelectionColor, Rgb(0x000000, 0.0f), kFallback,     \
      Rgb(0x000000, 0.0f))                                                                                             \
    C(kTSplineSymmetryFace, L"TSplineSymmetryFaceColor", GetTSplineSymmetryFaceColor, Rgb(0xa8d0a8, 0.2f), kFallback,  \
      Rgb(0xa8d0a8, 0.2f))                                                                                             \
    C(kTSplineSymmetryEdge, L"TSplineSymmetryEdgeColor", GetTSplineSymmetryEdgeColor, Rgb(0xfdfa15, 1.0f), kFallback,  \
      Rgb(0xfdfa15, 1.0f))                                                                                             \
    C(kTSplineCrease, L"TSplineCreaseColor", GetTSplineCreaseColor, Rgb(0x64ff00, 1.0f), kFallback,                    \
      Rgb(0x64ff00, 1.0f))                                                                                             \
    C(kTSplinePartialCrease, L"TSplinePartialCreaseColor", GetTSplinePartialCreaseColor, Rgb(0xa0a0dc, 1.0f),          \
      kFallback, Rgb(0xa0a0dc, 1.0f))                                                                                  \
    C(kTSplineFrontFace, L"TSplineFrontFaceColor", GetTSplineFrontFaceColor, Rgb(0xc896fa, 1.0f), kFallback,           \
      Rgb(0xc896fa, 1.0f))                                                                                             \
    C(kTSplineBackFace, L"TSplineBackFaceColor", GetTSplineBackFaceColor, Rgb(0xc8c8ff, 0.9f), kFallback,              \
      Rgb(0xc8c8ff, 0.9f))                                                                                             \
    C(kTSplineEdge, L"TSplineEdgeColor", GetTSplineEdgeColor, Rgb(0x000000, 1.0f), kFallback, Rgb(0x000000, 1.0f))     \
    C(kTSplineBorderEdgeHighlight, L"TSplineBorderEdgeHighlightColor", GetTSplineBorderEdgeHighlightColor,             \
      Rgb(0xff0000, 1.0f), kFallback, Rgb(0xff0000, 1.0f))                                                             \
    C(kTSplineBorderEdgeSelect, L"TSplineBorderEdgeSelectColor", GetTSplineBorderEdgeSelectColor, Rgb(0xffffff, 1.0f), \
      kFallback, Rgb(0xffffff, 1.0f))                                                                                  \
    C(kTSplineCreaseEdgeHighlight, L"TSplineCreaseEdgeHighlightColor", GetTSplineCreaseEdgeHighlightColor,             \
      Rgb(0xff0000, 1.0f), kFallback, Rgb(0xff0000, 1.0f))                                                             \
    C(kTSplineCreaseEdgeSelect, L"TSplineCreaseEdgeSelectColor", GetTSplineCreaseEdgeSelectColor, Rgb(0xffffff, 1.0f), \
      kFallback, Rgb(0xffffff, 1.0f))                                                                                  \
    C(kTSplinePartialCreaseEdgeHighlight, L"TSplinePartialCreaseEdgeHighlightColor",                                   \
      GetTSplinePartialCreaseEdgeHighlightColor, Rgb(0xff0000, 1.0f), kFallback, Rgb(0xff0000, 1.0f))                  \
    C(kTSplinePartialCreaseEdgeSelect, L"TSplinePartialCreaseEdgeSelectColor", GetTSplinePartialCreaseEdgeSelectColor, \
      Rgb(0xffffff, 1.0f), kFallback, Rgb(0xffffff, 1.0f))                                                             \
    C(kTSplineSymmetryEdgeHighlight, L"TSplineSymmetryEdgeHighlightColor", GetTSplineSymmetryEdgeHighlightColor,       \
      Rgb(0xff0000, 1.0f), kFallback, Rgb(0xff0000, 1.0f))                                                             \
    C(kTSplineSymmetryEdgeSelect, L"TSplineSymmetryEdgeSelectColor", GetTSplineSymmetryEdgeSelectColor,                \
      Rgb(0xffffff, 1.0f), kFallback, Rgb(0xffffff, 1.0f))                                                             \
    C(kTSplineWeightVertex, L"TSplineVertexColor", GetTSplineWeightVertexColor, Rgb(0xff0000, 1.0f), kFallback,        \
      Rgb(0xff0000, 1.0f))                                                                                             \
    C(kTSplineLightVertex, L"TSplineEndVertexColor", GetTSplineLightVertexColor, Rgb(0xffffff, 1.0f), kFallback,       \
      Rgb(0xffffff, 1.0f))                                                                                             \
    C(kLinearMoveGrip, L"LinearMoveGripColor", GetLinearMoveGripColor, Rgb(0xffffff, 1.0f), kFallback,                 \
      Rgb(0xffffff, 1.0f))                                                                                             \
    C(kLinearScaleGrip, L"LinearScaleGripColor", GetLinearScaleGripColor, Rgb(0xffff00, 0.5f), kFallback,              \
      Rgb(0xffff00, 0.5f))                                                                                             \
    C(kPlanarMoveGrip, L"PlanarMoveGripColor", GetPlanarMoveGripColor, Rgb(0xe5ffff, 0.5f), kFallback,                 \
      Rgb(0xe5ffff, 0.5f))                                                                                             \
    C(kPlanarScaleGrip, L"PlanarScaleGripColor", GetPlanarScaleGripColor, Rgb(0xe5ff00, 0.5f), kFallback,              \
      Rgb(0xe5ff00, 0.5f))                                                                                             \
    C(kRotateSphereGrip, L"RotateSphereGripColor", GetRotateSphereGripColor, Rgb(0xffffff, 1.0f), kFallback,           \
      Rgb(0xffffff, 1.0f))                                                                                             \
    C(kRotateSector, L"RotateSectorColor", GetRotateSectorColor, Rgb(0xffffff, 0.8f), kFallback, Rgb(0xffffff, 0.8f))  \
    C(kRotateLeadingLine, L"RotateLeadingLineColor", GetRotateLeadingLineColor, Rgb(0xffffff, 1.0f), kFallback,        \
      Rgb(0xffffff, 1.0f))                                                                                             \
    C(kGlobalMoveGrip, L"GlobalMoveGripColor", GetGlobalMoveGripColor, Rgb(0xffffff, 1.0f), kFallback,                 \
      Rgb(0xffffff, 1.0f))                                                                                             \
    C(kGlobalScaleGrip, L"GlobalScaleGripColor", GetGlobalScaleGripColor, Rgb(0xffff00, 0.5f), kFallback,              \
      Rgb(0xffff00, 0.5f))                                                                                             \
    C(kGripHighlighting, L"GripHighlightingColor", GetGripHighlightingColor, Rgb(0xff9900, 1.0f), kFallback,           \
      Rgb(0xff9900, 1.0f))                                                                                             \
    C(kSketchTriadOrigin3D, L"3DSketchTriadOriginColor", Get3DSketchTriadOriginColor, Rgb(0x3c3c3c, 0.8f), kFallback,  \
      Rgb(0x3c3c3c, 0.8f))                                                                                             \
    C(kSketchTriadX3D, L"3DSketchTriadXColor", Get3DSketchTriadXColor, Rgb(0xb20000, 0.8f), kFallback,                 \
      Rgb(0xb20000, 0.8f))                                                                                             \
    C(kSketchTriadY3D, L"3DSketchTriadYColor", Get3DSketchTriadYColor, Rgb(0x00b200, 0.8f), kFallback,                 \
      Rgb(0x00b200, 0.8f))                                                                                             \
    C(kSketchTriadZ3D, L"3DSketchTriadZColor", Get3DSketchTriadZColor, Rgb(0x0000b2, 0.8f), kFallback,                 \
      Rgb(0x0000b2, 0.8f))                                                                                             \
    C(kSketchTriadPlane3D, L"3DSketchTriadPlaneColor", Get3DSketchTriadPlaneColor, Rgb(0xb3b3b3, 0.4f), kFallback,     \
      Rgb(0xb3b3b3, 0.4f))                                                                                             \
    C(kSketchTriadPlaneBorder3D, L"3DSketchTriadPlaneBorderColor", Get3DSketchTriadPlaneBorderColor,                   \
      Rgb(0x4d4d4d, 0.4f), kFallback, Rgb(0x4d4d4d, 0.4f))                                                             \
    C(kSketchTriadHighlight3D, L"3DSketchTriadHighlightColor", Get3DSketchTriadHighlightColor, Rgb(0xfbb040, 0.4f),    \
      kFallback, Rgb(0xfbb040, 0.4f))                                                                                  \
    C(kShrinkwrapKeepStateHighlight, L"ShrinkwrapKeepStateHighlightColor", GetShrinkwrapKeepStateHighlightColor,       \
      Rgb(0x00ff00, 0.0f), kFallback, Rgb(0x00ff00, 0.0f))                                                             \
    C(kShrinkwrapPreserveFace, L"ShrinkwrapPreserveFaceColor", GetShrinkwrapPreserveFaceColor, Rgb(0x00ff00, 0.6f),    \
      kFallback, Rgb(0x00ff00, 0.6f))                                                                                  \
    C(kShrinkwrapPreserveEdge, L"ShrinkwrapPreserveEdgeColor", GetShrinkwrapPreserveEdgeColor, Rgb(0x00ff00, 1.0f),    \
      kFallback, Rgb(0x00ff00, 1.0f))
