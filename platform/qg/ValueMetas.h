#pragma once

class PKeMetaType;
struct QGxCappingStyle;
class QGxColor;
class QGxLineStyle;
class QGxMaterial;
class QGxPoint3f;
struct QGxSectionPlaneDesc;
class QGxTexCoord2;
class QGxTextStyleTemplate;
class QGxVector3f;

// The meta types of the graphics library's embedded value types, made and registered on first use. The
// stored form of each is its own `Save` and `Load`.
PKeMetaType* _InitMeta(const QGxColor*);
PKeMetaType* _InitMeta(const QGxPoint3f*);
PKeMetaType* _InitMeta(const QGxVector3f*);
PKeMetaType* _InitMeta(const QGxTexCoord2*);
PKeMetaType* _InitMeta(const QGxMaterial*);
PKeMetaType* _InitMeta(const QGxLineStyle*);
PKeMetaType* _InitMeta(const QGxTextStyleTemplate*);
PKeMetaType* _InitMeta(const QGxSectionPlaneDesc*);
PKeMetaType* _InitMeta(const QGxCappingStyle*);
PKeMetaType* _GetMeta(const QGxColor*);
PKeMetaType* _GetMeta(const QGxPoint3f*);
PKeMetaType* _GetMeta(const QGxVector3f*);
PKeMetaType* _GetMeta(const QGxTexCoord2*);
PKeMetaType* _GetMeta(const QGxMaterial*);
PKeMetaType* _GetMeta(const QGxLineStyle*);
PKeMetaType* _GetMeta(const QGxTextStyleTemplate*);
PKeMetaType* _GetMeta(const QGxSectionPlaneDesc*);
PKeMetaType* _GetMeta(const QGxCappingStyle*);
/// Registers all of them.
void QGxInitValueMetas();
