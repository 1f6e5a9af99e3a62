/*
 * Keeps the parameters of one pick in plain fields that recording code writes and replaying code
 * reads. Each SetRecord method and its GetReplay partner share one field, so a new value replaces
 * the old one and no history is kept here. The setters and getters do not look at the recording
 * and replaying flags; callers have to test those themselves.
 */
#pragma once

#include "bqge/Point3d.h"
#include "bqge/Vector3d.h"

#include <cstdint>

class TNxSelectionOptions;

/// Records the parameters of each pick while recording and gives them back while replaying, so that a
/// recorded sequence of picks gives the same results again. Recording and replaying are switched by the host.
class TNxSelectionController {
public:
    /// The one instance, made on first call.
    static TNxSelectionController* Get();
    // A copy is a snapshot: changing it leaves the shared instance alone, but both point to the
    // same selection options object.
    TNxSelectionController(const TNxSelectionController&) = default;
    TNxSelectionController& operator=(const TNxSelectionController&) = default;
    ~TNxSelectionController() = default;

    void SetRecording(bool on) { m_recording = on; }
    bool IsRecording() const { return m_recording; }
    void SetReplaying(bool on) { m_replaying = on; }
    bool IsReplaying() const { return m_replaying; }

    // Separate from the 2D selection point further down; setting one does not change the other.
    void SetRecordSelectionPoint(const BqGePoint3d& p) { m_selectionPoint = p; }
    const BqGePoint3d& GetReplaySelectionPoint() const { return m_selectionPoint; }
    void SetRecordSelectionDir(const BqGeVector3d& v) { m_selectionDir = v; }
    const BqGeVector3d& GetReplaySelectionDir() const { return m_selectionDir; }
    void SetRecordCameraDepth(double depth) { m_cameraDepth = depth; }
    double GetReplayCameraDepth() const { return m_cameraDepth; }
    void SetRecordCameraPoint(const BqGePoint3d& p) { m_cameraPoint = p; }
    const BqGePoint3d& GetReplayCameraPoint() const { return m_cameraPoint; }
    /// Pixels.
    void SetRecordDeviceTol(std::uint16_t tol) { m_deviceTol = tol; }
    std::uint16_t GetReplayDeviceTol() const { return m_deviceTol; }
    void SetRecordPerspective(bool on) { m_perspective = on; }
    bool IsReplayPerspective() const { return m_perspective; }
    // Replaces the count. The value is converted to a signed one, so numbers above 2147483647 come
    // out negative.
    void SetRecordNextSelection(std::uint32_t n) { m_nextSelection = static_cast<std::int32_t>(n); }
    // Adds to the count instead of replacing it, and n may be negative: after setting 2, recording
    // 1 and then -2 leaves 1.
    void RecordNextSelection(std::int32_t n) { m_nextSelection += n; }
    std::int32_t GetReplayNextSelection() const { return m_nextSelection; }
    /// Not owned.
    void SetSelectionOptions(TNxSelectionOptions* options) { m_options = options; }
    // Returns the same pointer as the replay getter. The options object must outlive its use here,
    // and the pointer is null until one is set.
    TNxSelectionOptions* GetRecordSelectionOptions() const { return m_options; }
    TNxSelectionOptions* GetReplaySelectionOptions() const { return m_options; }
    void SetRecordToleranceFigurerEyePoint(const BqGePoint3d& p) { m_figurerEye = p; }
    const BqGePoint3d& GetReplayToleranceFigurerEyePoint() const { return m_figurerEye; }
    void SetRecordToleranceFigurerViewDir(const BqGeVector3d& v) { m_figurerViewDir = v; }
    const BqGeVector3d& GetReplayToleranceFigurerViewDir() const { return m_figurerViewDir; }
    void SetRecordToleranceFigurerBaseTol(double tol) { m_figurerBaseTol = tol; }
    double GetReplayToleranceFigurerBaseTol() const { return m_figurerBaseTol; }
    void SetRecordModelTol(double tol) { m_modelTol = tol; }
    double GetReplayModelTol() const { return m_modelTol; }
    void SetRecord2DSelectionPoint(const BqGePoint3d& p) { m_selectionPoint2d = p; }
    const BqGePoint3d& GetReplay2DSelectionPoint() const { return m_selectionPoint2d; }

private:
    TNxSelectionController() = default;

    // The two flags are independent; switching one on does not switch the other off.
    bool m_recording = false;
    bool m_replaying = false;
    // Before anything is recorded, the getters return these start values.
    BqGePoint3d m_selectionPoint{};
    BqGeVector3d m_selectionDir{};
    double m_cameraDepth = 0.0;
    BqGePoint3d m_cameraPoint{};
    std::uint16_t m_deviceTol = 0;
    bool m_perspective = false;
    std::int32_t m_nextSelection = 0;
    TNxSelectionOptions* m_options = nullptr;
    BqGePoint3d m_figurerEye{};
    BqGeVector3d m_figurerViewDir{};
    double m_figurerBaseTol = 0.0;
    double m_modelTol = 0.0;
    BqGePoint3d m_selectionPoint2d{};
};
