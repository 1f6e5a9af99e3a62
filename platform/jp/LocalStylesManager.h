#pragma once

#include "bqge/Vector3d.h"
#include "jp/SceneOptions.h"
#include "jp/StylesManager.h"
#include "pke/IDed.h"
#include "wbx/Result.h"

class PKeCloneCommander;
class PKeStream;

/// The styles manager of a document: its style collections, the front and up directions its views start
/// from, and its scene options. Stored with the document; the collections are made again by their users.
/// The process-wide part holds the default directions of new documents.
class JPxLocalStylesManager : public PKeIDed, public JPxStylesManager {
public:
    /// The front and up directions that new views start from.
    static void SetSystemDefaultFrontAndUpViews(const BqGeVector3d& front, const BqGeVector3d& up);
    static BqGeVector3d GetSystemDefaultFrontView();
    static BqGeVector3d GetSystemDefaultUpView();

    /// Starts from the system default directions.
    JPxLocalStylesManager();
    explicit JPxLocalStylesManager(const PKeStream*) {}
    PKeMetaType* GetMeta() const override;

    const BqGeVector3d& GetFrontView() const { return m_front; }
    const BqGeVector3d& GetUpView() const { return m_up; }
    JPxSceneOptions& GetSceneOptions() { return m_sceneOptions; }
    const JPxSceneOptions& GetSceneOptions() const { return m_sceneOptions; }
    PKeSegment* GetSegment() override { return PKe::SegmentOf(this); }

    void Save(PKeStream& stream) const;
    void Load(PKeStream& stream);
    WBxResult Clone(JPxLocalStylesManager* clone, PKeCloneCommander* commander) const;

private:
    BqGeVector3d m_front{0.0, 0.0, -1.0};
    BqGeVector3d m_up{0.0, 1.0, 0.0};
    JPxSceneOptions m_sceneOptions;
};

PKeMetaType* _InitMeta(const JPxLocalStylesManager*);
PKeMetaType* _GetMeta(const JPxLocalStylesManager*);
