// The module's meta types as a host finds them once the library has started: every class the runtime
// stores or types, in registration order, with the identifiers of the stored format. The order is that of
// first registration in a process, so this runs in a process of its own, where nothing registers a meta
// before the library starts.

#include "persistence/MetaTypes.h"
#include "pke/MetaType.h"
#include "win/Module.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace {

// Marks a row whose class has no stored form. The stored rows carry versions from 0 to 18, so -1
// cannot be mistaken for a real one. The test turns the mark into the expected answer of
// IsTransient and then skips the checks on stored identity.
constexpr int kTransient = -1;

// One expected meta type. The rows are filled by position, so a field inserted or moved here
// shifts the meaning of the initialisers in kRows. The place of a row matters as much as its
// content: row i is compared with the i-th meta that IsOurs accepts, so a class registered earlier
// or later in the library needs its row moved to match.
struct Row {
    // Compared exactly, letter for letter and in sequence, and used as the trace label for
    // failures in that row.
    const wchar_t* name;
    // Compared by name only, so a parent need not have a row itself: PKeIDed, PKeCountedObj and
    // FWxMavrinStyleBase appear here as parents but not as rows. A null turns into an empty
    // string, which is also what the test produces for a meta whose GetParent is null.
    const wchar_t* parent; ///< null: registered without a parent
    // For a stored class this must equal GetRevID. Raising a class's version in the library
    // therefore means changing its row as well.
    int version;           ///< kTransient for a class typed but never stored
    // The flag word without kTransientMeta. The test masks that bit out of the actual flags
    // because the version column already says whether a class is transient. TNxCompiledSceneNode,
    // for example, is listed as 0x18 although its meta also has the transient bit.
    std::uint32_t flags;
    // The words are what a 16-byte copy of the GUID yields on a little-endian machine, so bytes 01
    // 00 00 00 read as 1. Related classes often differ in the first word alone: TNxDisplayListItem
    // has 2812194000 and TNxDisplayListPoint 2812194003, with the other three words equal. When
    // adding a row from a neighbour, that first word is the one to watch.
    std::array<std::uint32_t, 4> guid; ///< the class GUID as four little-endian words
    // Written just as EmbeddedNames builds it: slot order, no space after the comma, an empty
    // string for no members. Repeats count, because each slot is listed: FWxRenderingStyle names
    // QGxColor three times and TNxDisplayListEnhancedPolyline names QGxVector3f twice.
    const wchar_t* embedded;           ///< the embedded member metas, comma-separated
};

// clang-format off
const Row kRows[] = {
    {L"TNxDisplayListItem", L"PKeIDed", 0, 0x8F18, {2812194000u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListPoint", L"TNxDisplayListItem", 2, 0xF18, {2812194003u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"DUxDisplayListHotPoint", L"TNxDisplayListPoint", 3, 0xF18, {1093685524u, 1682969042u, 2243166304u, 2961646444u}, L""},
    {L"TNxCompiledSceneNode", L"PKeIDed", kTransient, 0x18, {}, L""},
    {L"TNxCompiledNodeList", L"TNxCompiledSceneNode", kTransient, 0x18, {}, L""},
    {L"TNxOccurrenceTree", L"TNxCompiledNodeList", kTransient, 0x18, {}, L""},
    {L"TNxSpatialDBBridge", L"PKeIDed", kTransient, 0x18, {}, L""},
    {L"TNxImageSet", L"PKeIDed", kTransient, 0x18, {}, L""},
    {L"TNxAttributePriority", nullptr, 0, 0x0, {2874233901u, 78582226u, 2600009824u, 2954507973u}, L""},
    {L"TNxPrimitiveAttr", L"PKeCountedObj", 0, 0x8F08, {1223394822u, 118231506u, 2600009824u, 2954507973u}, L""},
    {L"TNxPrimAttrStack", L"PKeCountedObj", 2, 0xF08, {1223394823u, 118231506u, 2600009824u, 2954507973u}, L""},
    {L"TNxColorMaterialPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {1223394824u, 118231506u, 2600009824u, 2954507973u}, L"QGxColor,QGxMaterial"},
    {L"TNxAttribute", L"PKeCountedObj", 0, 0x8F08, {302154989u, 24318418u, 2600009824u, 2954507973u}, L"TNxAttributePriority"},
    {L"TNxOccSpecAttribute", L"TNxAttribute", 3, 0xF08, {302154990u, 24318418u, 2600009824u, 2954507973u}, L""},
    {L"TNxAttributeStack", L"TNxAttribute", 1, 0xF08, {302154991u, 24318418u, 2600009824u, 2954507973u}, L""},
    {L"TNxTraversalAttributeStack", L"TNxAttributeStack", kTransient, 0x8, {}, L""},
    {L"TNxCompiledAttribute", L"PKeVMeta", kTransient, 0x8, {}, L""},
    {L"TNxTransparencyOverridePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {2884535324u, 2950188666u, 2323837095u, 3253111405u}, L""},
    {L"TNxVisibilityPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002851u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxPrintablePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {1299142106u, 1571966011u, 2530292634u, 1428269669u}, L""},
    {L"TNxBackfaceMaterialPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002850u, 166990290u, 2600009824u, 2954507973u}, L"QGxMaterial"},
    {L"TNxSelectablePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002859u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxDepthPriorityPrimAttr", L"TNxPrimitiveAttr", 1, 0xF08, {3006002853u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxFaceCullingPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002854u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxNonScalablePrimAttr", L"TNxPrimitiveAttr", 1, 0xF08, {3006002855u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxLineStylePrimAttr", L"TNxPrimitiveAttr", 2, 0xF08, {3006002860u, 166990290u, 2600009824u, 2954507973u}, L"QGxLineStyle"},
    {L"TNxMarkerStylePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002856u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxTextStylePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002861u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxTexturePrimAttr", L"TNxPrimitiveAttr", 1, 0xF08, {1932785773u, 2109936084u, 2379284496u, 3037350592u}, L""},
    {L"TNxDynamicTexturePrimAttr", L"TNxTexturePrimAttr", 2, 0xF08, {434744209u, 1574965718u, 2388131856u, 3037350592u}, L""},
    {L"TNxDecalTexturePrimAttr", L"TNxDynamicTexturePrimAttr", 4, 0xF08, {3150549879u, 1590038998u, 2388131856u, 3037350592u}, L""},
    {L"TNxSlicingPlanePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002862u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxSwitchCasePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {3006002857u, 166990290u, 2600009824u, 2954507973u}, L""},
    {L"TNxDepthRangePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {2061558179u, 842535378u, 3077177440u, 2966239532u}, L""},
    {L"TNxBillboardPrimAttr", L"TNxPrimitiveAttr", 1, 0xF08, {3265092625u, 2081558995u, 2552692736u, 0u}, L""},
    {L"TNxMultiPassPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {2186121177u, 2154238420u, 2379284496u, 3037350592u}, L""},
    {L"TNxScenePrimAttrStack", L"TNxOccSpecAttribute", 0, 0xF18, {411138033u, 406786514u, 2600206432u, 2954507973u}, L""},
    {L"TNxTextStyleManagerPrimAttr", L"TNxPrimitiveAttr", 0, 0x2F18, {823256230u, 2432585392u, 2284156856u, 428595032u}, L""},
    {L"TNxSceneVisibilityAttr", L"TNxOccSpecAttribute", 0, 0xF08, {1989699617u, 1551765970u, 2600730720u, 2954507973u}, L""},
    {L"TNxSceneSelectabilityAttr", L"TNxOccSpecAttribute", 0, 0xF08, {3171979711u, 3217101266u, 3078946912u, 2966239532u}, L""},
    {L"TNxSceneSlicingAttr", L"TNxOccSpecAttribute", 0, 0xF08, {2210094835u, 466817492u, 3085762656u, 2966239532u}, L""},
    {L"TNxSceneSliceCapAttr", L"TNxSceneSlicingAttr", 1, 0xF08, {2577040497u, 3876327890u, 3079471200u, 2966239532u}, L"QGxMaterial"},
    {L"TNxEditTargetAttr", L"TNxOccSpecAttribute", 0, 0xF08, {3279173951u, 1937129550u, 2721467932u, 494215533u}, L""},
    {L"TNxMeshAspectsPrimAttr", L"TNxPrimitiveAttr", kTransient, 0x8, {}, L""},
    {L"TNxAttributePendingInactiveState", L"TNxAttribute", kTransient, 0x8, {}, L""},
    {L"TNxLightWeightSceneAttr", L"TNxOccSpecAttribute", kTransient, 0x8, {}, L""},
    {L"TNxLightWeightVisibilityAttr", L"TNxSceneVisibilityAttr", kTransient, 0x8, {}, L""},
    {L"TNxColorSchemeColorMaterialPrimAttr", L"TNxColorMaterialPrimAttr", 0, 0xF08, {2399868427u, 1035407830u, 2388000784u, 3037350592u}, L""},
    {L"TNxColorSchemeLineStylePrimAttr", L"TNxLineStylePrimAttr", 1, 0xF08, {2399868428u, 1035407830u, 2388000784u, 3037350592u}, L""},
    {L"PMxColorStylePrimAttr", L"TNxColorMaterialPrimAttr", 4, 0xF08, {2940753423u, 2378633684u, 2379546640u, 3037350592u}, L""},
    {L"PMxMultiColorStylePrimAttr", L"TNxColorMaterialPrimAttr", 2, 0xF08, {1148822763u, 708317654u, 2387935248u, 3037350592u}, L""},
    {L"TNxViewPlacementPrimAttr", L"TNxPrimitiveAttr", 1, 0xF08, {2311995188u, 2878687936u, 2197608192u, 1968911796u}, L""},
    {L"TNxRelativeViewPlacementPrimAttr", L"TNxViewPlacementPrimAttr", 0, 0xF08, {3942480958u, 3895282257u, 2636202761u, 2356219607u}, L""},
    {L"TNxLayerPrimAttr", L"TNxPrimitiveAttr", 4, 0xF08, {4076549469u, 130564820u, 2246081440u, 3884666183u}, L""},
    {L"TNxNXDExportPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {1141713705u, 4084090532u, 2916864505u, 2401050683u}, L""},
    {L"TNx3DAAlwaysReadablePrimAttr", L"TNxPrimitiveAttr", 2, 0xF08, {2543183210u, 1961509929u, 2848101596u, 463237064u}, L""},
    {L"TNx3DABillboardPrimAttr", L"TNxBillboardPrimAttr", 1, 0xF08, {2991970567u, 3257356023u, 2840058791u, 1115148130u}, L""},
    {L"TNx3DANonScalablePrimAttr", L"TNxNonScalablePrimAttr", 2, 0xF08, {1847028662u, 234638148u, 2668983223u, 1295561361u}, L""},
    {L"TNxEnableDepthModifyPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {2213072791u, 3370535595u, 2410837951u, 2105052u}, L""},
    {L"TNxChildrenAreSelectablePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {657068886u, 1569408421u, 2182488129u, 3646158978u}, L""},
    {L"TNxWorkplaneLabelPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {182529796u, 170411137u, 2351344895u, 1998650615u}, L""},
    {L"TNxRelativePositionPrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {2036636117u, 2082686268u, 2266300233u, 304087805u}, L""},
    {L"TNx2dRentainedCurvePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {2586970307u, 1377389550u, 3190587551u, 2331951276u}, L""},
    {L"TNxVisualStyleAttr", L"TNxOccSpecAttribute", 0, 0xF08, {2719218541u, 3657843525u, 3149966294u, 4179296708u}, L""},
    {L"TNxSectionViewAttr", L"TNxOccSpecAttribute", 0, 0xF08, {122965333u, 3643032348u, 2841642640u, 359303548u}, L"QGxSectionPlaneDesc,QGxCappingStyle"},
    {L"TNxSceneNode", L"PKeIDed", 0, 0x8F18, {2770981345u, 3499102672u, 3149662208u, 165473569u}, L""},
    {L"TNxGroupNode", L"TNxSceneNode", 0, 0xF18, {2770981346u, 3499102672u, 3149662208u, 165473569u}, L""},
    {L"TNxClientGraphicsCollectionNode", L"TNxGroupNode", 1, 0xF18, {2885221782u, 874844629u, 2384986128u, 3041377272u}, L""},
    {L"TNxCustomGraphicsNode", L"TNxGroupNode", 1, 0xF18, {1591613584u, 22090197u, 2383806480u, 3041377272u}, L""},
    {L"TNxDisplayListNode", L"TNxGroupNode", 0, 0xF18, {363095243u, 3275690449u, 2325938272u, 2966318004u}, L""},
    {L"TNxCustomGraphicsGroupDLNode", L"TNxDisplayListNode", 6, 0xF18, {2843882948u, 2492928468u, 2382037008u, 3041377272u}, L""},
    {L"TNxGraphicsDataSetsCollection", L"PKeIDed", 1, 0xF18, {1318392464u, 1085084117u, 2385248272u, 3041377272u}, L""},
    {L"TNxGraphicsDataSets", L"PKeIDed", 1, 0xF18, {1318392465u, 1085084117u, 2385248272u, 3041377272u}, L""},
    {L"TNxModelProxy", L"PKeCountedObj", 0, 0x8F08, {3981401313u, 763630034u, 2600337504u, 2954507973u}, L""},
    {L"TNxDLModelProxy", L"TNxModelProxy", 0, 0x8F08, {3163847217u, 816124370u, 2600337504u, 2954507973u}, L""},
    {L"TNxDisplayList", L"TNxDisplayListItem", 0, 0xF18, {2812193999u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListSwitch", L"TNxDisplayList", 0, 0xF18, {3857499505u, 3765768657u, 2760312832u, 165471494u}, L""},
    {L"TNxDisplayListLOD", L"TNxDisplayListSwitch", 0, 0xF18, {1368713634u, 681251282u, 3077177440u, 2966239532u}, L""},
    {L"TNxStencilWindows", nullptr, 1, 0x200, {91407593u, 1780499399u, 2912750778u, 2259210682u}, L""},
    {L"TNxDisplayListMask", L"TNxDisplayList", 1, 0xF18, {2812194001u, 3263238609u, 2325938272u, 2966318004u}, L"TNxStencilWindows"},
    {L"TNxATCrossSectionDisplayList", L"TNxDisplayList", 0, 0xF18, {3563985225u, 3355395789u, 3145220743u, 494253164u}, L""},
    {L"TNxConstraintBarDL", L"TNxDisplayList", 0, 0xF18, {3981429745u, 204489584u, 3138793683u, 965879102u}, L""},
    {L"TNxCoordinateSet", L"PKeIDed", 2, 0xF18, {3740904706u, 2494697940u, 2382037008u, 3041377272u}, L"QGxPoint3f"},
    {L"TNxCoordinatesPairSet", L"PKeIDed", 0, 0xF18, {1326222969u, 1598965782u, 2838804168u, 89219735u}, L"QGxPoint3f"},
    {L"TNxIndexSet", L"PKeIDed", 2, 0xF18, {3740904707u, 2494697940u, 2382037008u, 3041377272u}, L""},
    {L"TNxColorSet", L"PKeIDed", 3, 0xF18, {2472595277u, 2467172820u, 2381643792u, 3041377272u}, L"QGxColor"},
    {L"TNxNormalSet", L"PKeIDed", 2, 0xF18, {1695619022u, 2470384084u, 2381774864u, 3041377272u}, L"QGxVector3f"},
    {L"TNxTexCoordSet", L"PKeIDed", 3, 0xF18, {3740904708u, 2494697940u, 2382037008u, 3041377272u}, L"QGxTexCoord2"},
    {L"TNxDisplayListIndexedMesh", L"TNxDisplayListItem", 1, 0xF18, {3790301276u, 2483556820u, 2381971472u, 3041377272u}, L""},
    {L"TNxDisplayListSemiAnchoredLines", L"TNxDisplayListIndexedMesh", 0, 0xF18, {3166372202u, 3677635041u, 2719978942u, 1524038343u}, L""},
    {L"TNxDisplayListMesh", L"TNxDisplayListItem", 5, 0xF18, {2812194002u, 3263238609u, 2325938272u, 2966318004u}, L"QGxPoint3f,QGxVector3f,QGxTexCoord2"},
    {L"TNxDisplayListEnhancedMesh", L"TNxDisplayListMesh", 3, 0xF18, {3617248243u, 3668920181u, 2335877132u, 3228126347u}, L""},
    {L"TNxDisplayListMeshSilhouettes", L"PKeIDed", 1, 0xF18, {1580048257u, 2608009682u, 2541853692u, 156269656u}, L""},
    {L"TNxDisplayListUnitCone", L"TNxDisplayListItem", 0, 0xF18, {979347569u, 3359773138u, 3079077984u, 2966239532u}, L""},
    {L"TNxDisplayListCone", L"TNxDisplayListUnitCone", 0, 0xF18, {979347570u, 3359773138u, 3079077984u, 2966239532u}, L""},
    {L"TNxDisplayListRefinedCone", L"TNxDisplayListCone", 0, 0xF18, {2578588783u, 2626306694u, 2848832541u, 639604658u}, L""},
    {L"TNxDisplayListUnitSphere", L"TNxDisplayListItem", 0, 0xF18, {2064411051u, 537739732u, 2677205126u, 1922841978u}, L""},
    {L"TNxDisplayListSphere", L"TNxDisplayListUnitSphere", 0, 0xF18, {2615284311u, 2387296413u, 2769637548u, 1732675347u}, L""},
    {L"TNxDisplayListUnitCylinder", L"TNxDisplayListItem", 0, 0xF18, {3198935341u, 2700233189u, 2750127676u, 2732613703u}, L""},
    {L"TNxDisplayListCylinder", L"TNxDisplayListUnitCylinder", 0, 0xF18, {584345887u, 1983137078u, 2333339038u, 2459572764u}, L""},
    {L"TNxCompiledPrimAttribute", L"TNxCompiledAttribute", kTransient, 0x8, {}, L""},
    {L"TNxSpatialDLNode", L"TNxDisplayListNode", 1, 0xF18, {4217303737u, 3358331345u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListPointSet", L"TNxDisplayListItem", 0, 0xF18, {2959719530u, 716706261u, 2384855056u, 3041377272u}, L""},
    {L"TNxDisplayListText", L"TNxDisplayListItem", 3, 0xF18, {2812194005u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListLine", L"TNxDisplayListItem", 0, 0xF18, {2812193991u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListPolyLine", L"TNxDisplayListItem", 1, 0xF18, {2812193995u, 3263238609u, 2325938272u, 2966318004u}, L"QGxPoint3f"},
    {L"TNxDisplayListEnhancedPolyline", L"TNxDisplayListPolyLine", 0, 0xF18, {1650907341u, 2276674109u, 2975837581u, 903984923u}, L"QGxVector3f,QGxVector3f"},
    {L"TNxDisplayListPolyLineSet", L"TNxDisplayListPolyLine", 0, 0xF18, {1357384141u, 2015826386u, 3077898336u, 2966239532u}, L""},
    {L"TNxDisplayListIndexedPolyLine", L"TNxDisplayListItem", 0, 0xF18, {3111718926u, 2137854420u, 2472738832u, 2197993812u}, L""},
    {L"TNxDisplayListArc", L"TNxDisplayListItem", 1, 0xF18, {2812193996u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListArc2", L"TNxDisplayListItem", 0, 0xF18, {1264049237u, 628036050u, 3077046368u, 2968209819u}, L""},
    {L"TNxDisplayListEllipArc2", L"TNxDisplayListItem", 0, 0xF18, {1264049238u, 628036050u, 3077046368u, 2968209819u}, L""},
    {L"TNxDisplayListCircle", L"TNxDisplayListItem", 1, 0xF18, {2812193997u, 3263238609u, 2325938272u, 2966318004u}, L""},
    {L"TNxDisplayListEllipArc", L"TNxDisplayListItem", 1, 0xF18, {2950024939u, 3765506513u, 2760312832u, 165471494u}, L""},
    {L"TNxDisplayListEllipse", L"TNxDisplayListItem", 1, 0xF18, {2950024940u, 3765506513u, 2760312832u, 165471494u}, L""},
    {L"TNxDisplayListEllipStrip", L"TNxDisplayListEllipArc", 0, 0xF18, {2186473110u, 215500054u, 2583037758u, 1526536399u}, L""},
    {L"TNxDisplayListSpline2d", L"TNxDisplayListItem", 0, 0xF18, {3550828289u, 3954905553u, 2533535330u, 3663937624u}, L""},
    {L"TNxDisplayListSpline3d", L"TNxDisplayListItem", 0, 0xF18, {3550828290u, 3954905553u, 2533535330u, 3663937624u}, L""},
    {L"TNxDisplayListDashLine", L"TNxDisplayListLine", 0, 0xF18, {2279760177u, 695800274u, 2913927264u, 2961685731u}, L""},
    {L"TNxDisplayListInstance", L"TNxDisplayListItem", 0, 0xF18, {1881164463u, 1412186358u, 2994432696u, 277084906u}, L""},
    {L"TNxImageNode", L"TNxSceneNode", 0, 0xF18, {3839178546u, 3777514443u, 2989103446u, 2825299209u}, L""},
    {L"TNxPersistentScenePath", nullptr, 2, 0x600, {36356529u, 221581778u, 2600009824u, 2954507973u}, L""},
    {L"FWxRenderingStyle", L"FWxMavrinStyleBase", 18, 0xF18, {1733941359u, 2016940498u, 3079929952u, 2968257035u}, L"QGxMaterial,QGxColor,QGxColor,QGxColor"},
    {L"TNxTextStyleMapItem", nullptr, 0, 0x200, {4011736036u, 351932882u, 2600140896u, 2954507973u}, L"QGxTextStyleTemplate"},
    {L"TNxTextStyleManager", L"PKeIDed", 0, 0xF18, {4011736037u, 351932882u, 2600140896u, 2954507973u}, L"TNxTextStyleMapItem"},
    {L"TNxSceneManager", nullptr, 0, 0x200, {4011736035u, 351932882u, 2600140896u, 2954507973u}, L""},
    {L"TNxMarkerStyleManager", nullptr, 0, 0x200, {4011736038u, 351932882u, 2600140896u, 2954507973u}, L""},
    {L"TNxTextureStyleManager", nullptr, 0, 0x200, {4011736039u, 351932882u, 2600140896u, 2954507973u}, L""},
    {L"TNxInstanceNode", L"TNxSceneNode", 1, 0x8F18, {2770981347u, 3499102672u, 3149662208u, 165473569u}, L""},
    {L"TNxCachedGraphicsSceneNode", L"TNxSceneNode", 0, 0xF18, {603058260u, 4119414909u, 2842774268u, 591265751u}, L""},
    {L"TNxTextureTypePrimAttr", L"TNxPrimitiveAttr", 0, 0xF08, {4236658851u, 2407746749u, 2422946074u, 1636750011u}, L""},
    {L"TNx3DIndicatorNode", L"TNxDisplayListNode", kTransient, 0x18, {}, L""},
    {L"TNx3DIndicatorLabelsNode", L"TNxDisplayListNode", kTransient, 0x18, {}, L""},
    {L"TNxCompiledNodeAttribute", L"TNxCompiledAttribute", kTransient, 0x8, {}, L""},
    {L"PMxPartRoleAttr", L"TNxOccSpecAttribute", 0, 0xF08, {3386528009u, 847319508u, 2378891280u, 3037350592u}, L""},
};
// clang-format on

std::string Narrow(const WBxString16& text) { return text.ToUtf8(); }
// Null gives an empty string, which lets the test compare an absent parent in a row with an absent
// parent in a meta without a special case. Both overloads return UTF-8 so that a failed comparison
// prints readable names.
std::string Narrow(const wchar_t* text) { return text ? WBxString16(text).ToUtf8() : std::string(); }

// Picks the metas that kRows must account for out of the process-wide registry. A transient meta
// is accepted whatever its library, so the comparison of names also fails if some other transient
// class has been registered in this process by then. A stored meta is accepted only when its
// library GUID matches this module's.
bool IsOurs(const PKeMetaType* meta) {
    if (meta->IsTransient())
        return true;
    // A meta may have no library GUID at all. The null test comes before the comparison, so such a
    // meta is left out instead of being read through a null pointer.
    const WBxGUID* library = meta->GetLibraryGUID();
    // Compares the sixteen bytes and not the addresses, so a meta that carries its own copy of the
    // GUID still lands in the list. The test later compares the pointers and reports such a copy
    // there.
    return library && std::memcmp(library, GetLibraryGUID(), sizeof(WBxGUID)) == 0;
}

// Renders the embedded member metas in the notation of Row::embedded, so that one string
// comparison covers their number, order and repeats. A meta with slots for QGxColor and
// QGxMaterial gives "QGxColor,QGxMaterial"; one without slots gives an empty string.
std::string EmbeddedNames(const PKeMetaType* meta) {
    std::string names;
    for (std::uint16_t slot = 0; slot < meta->GetEmbeddedCount(); ++slot) {
        // The comma goes in front of each name after the first, so there is no trailing one to
        // trim.
        if (!names.empty())
            names += ',';
        const PKeMetaType* member = meta->GetEmbeddedMT(slot);
        // An unfilled slot becomes the text "(null)", which no row contains. It then shows up as a
        // failed comparison that names the position, where calling GetName on the null member
        // would bring the whole test down.
        names += member ? Narrow(member->GetName()) : std::string("(null)");
    }
    return names;
}

// Works in two stages. The names are compared as whole lists first, which settles count and order;
// only then does the loop pair each meta with its row and compare the details. Fatal assertions
// guard the steps that later code relies on, while the details use EXPECT so that one run reports
// all the rows that differ.
TEST(MetaTypeTable, TheLibraryRegistersEveryClassInOrderWithItsStoredIdentity) {
    // Fatal, because without a started library the registry says nothing about what this test is
    // after.
    ASSERT_TRUE(WinAttachModule(GetModuleHandleW(L"TNData.dll")));

    // Filtering keeps the registry's order, so positions in this list are still positions of first
    // registration relative to one another.
    std::vector<PKeMetaType*> ours;
    for (PKeMetaType* meta : PKeMetaType::RegisteredInOrder())
        if (IsOurs(meta))
            ours.push_back(meta);
    // Comparing lists of strings instead of pointers makes the failure message show which name is
    // missing, extra or out of place.
    std::vector<std::string> registered, expected;
    for (const PKeMetaType* meta : ours)
        registered.push_back(Narrow(meta->GetName()));
    for (const Row& row : kRows)
        expected.push_back(Narrow(row.name));
    // This has to be fatal. The loop below indexes kRows with positions taken from the registered
    // list, and the equality of the two lists is what proves that the index stays inside the table
    // and that both sides mean the same class.
    ASSERT_EQ(registered, expected) << "the module's metas, in the order of their first registration";

    // The copies below take sixteen bytes, the size of the four-word array. A GUID type of another
    // size would be copied in part or read past its end, so the size is settled at compile time.
    static_assert(sizeof(WBxGUID) == 16);
    std::array<std::uint32_t, 4> library{};
    std::memcpy(library.data(), GetLibraryGUID(), sizeof(library));
    // The extra parentheses keep the macro from splitting its argument at the commas inside the
    // braces. The literal pins the library's identity itself, since IsOurs only checks that metas
    // agree with whatever GetLibraryGUID returns.
    EXPECT_EQ(library, (std::array<std::uint32_t, 4>{3830794129u, 3370861451u, 2632124318u, 3546932399u}));
    for (std::size_t i = 0; i < ours.size(); ++i) {
        const PKeMetaType* meta = ours[i];
        const Row& row = kRows[i];
        // Adds the class name to each failure in this pass of the loop; the checks themselves
        // would only print numbers.
        SCOPED_TRACE(Narrow(row.name));
        EXPECT_EQ(meta->GetParent() ? Narrow(meta->GetParent()->GetName()) : std::string(), Narrow(row.parent));
        // The transient bit is removed here and checked on the next line, so a class that wrongly
        // gains or loses it is reported once, as transient or not, and not as a puzzling flag
        // value.
        EXPECT_EQ(meta->GetFlags() & ~PKeMetaType::kTransientMeta, row.flags);
        EXPECT_EQ(meta->IsTransient(), row.version == kTransient);
        // The lookup must give back this very object. If two metas carried the same name, the
        // lookup could return only one of them and the check would fail for the other.
        EXPECT_EQ(PKeMetaType::FindByName(meta->GetName()), meta);
        // Transient classes have no stored identity, and their rows leave those columns empty.
        // Without this jump their revision would be compared with -1 and their GUID with four zero
        // words.
        if (row.version == kTransient)
            continue;
        EXPECT_EQ(meta->GetRevID(), row.version);
        // Compares addresses, which is stricter than the byte comparison in IsOurs: each stored
        // meta has to point at the single GUID object of the module.
        EXPECT_EQ(meta->GetLibraryGUID(), GetLibraryGUID()) << "every meta shares the one library GUID";
        // Copying the bytes avoids reading the GUID through a pointer of another type, which the
        // language does not allow and which could also be misaligned.
        std::array<std::uint32_t, 4> words{};
        std::memcpy(words.data(), &meta->GetClassGUID(), sizeof(words));
        EXPECT_EQ(words, row.guid);
        // Checks the way back from GUID to meta. Two classes that shared a GUID would both pass
        // the comparison with their rows if the rows shared it too, but this lookup can return
        // only one of them, so the clash still shows.
        EXPECT_EQ(PKeMetaType::Find(meta->GetClassGUID()), meta);
        EXPECT_EQ(EmbeddedNames(meta), Narrow(row.embedded));
    }
}

// Registration has to be repeatable, because other code in a process may ask for it again; the
// rendering style tests, for instance, call TNxRegisterMetaTypes before each test.
TEST(MetaTypeTable, StartingAgainRegistersNothingMore) {
    // Attached here as well, so the test also holds when it is run alone and not after the one
    // above.
    ASSERT_TRUE(WinAttachModule(GetModuleHandleW(L"TNData.dll")));
    // Held as a copy. A reference to the registry's own list would compare that list with itself
    // at the end and could not fail.
    const std::vector<PKeMetaType*> before = PKeMetaType::RegisteredInOrder();
    TNxRegisterMetaTypes();
    // Covers the whole registry, not just this module's part, and compares pointers in order. A
    // meta that was added, moved or replaced by a new object under the same name would each make
    // the lists differ.
    EXPECT_EQ(PKeMetaType::RegisteredInOrder(), before);
}

} // namespace
