#pragma once

#include "pke/Event.h"
#include "scene/nodes/SceneNodeEvents.h"
#include "win/String.h"
#include "win/Types.h"

#include <cstdint>
#include <memory>

// Rendering news between the host's windows and the code that draws. Every one of these events has the
// same subject, the tag `TNxRenderEventSubject()`, so that one subscription hears them all; an observer
// tells them apart by class and code.

/// The subject tag of the render events: the value 1, which no object has.
inline const void* TNxRenderEventSubject() { return reinterpret_cast<const void*>(TNxHWSupportEvent::kSubjectTag); }

/// Drawing a frame failed.
class TNxRenderFailureEvent : public PKeEvent {
public:
    enum EventType : std::uint32_t {};
    explicit TNxRenderFailureEvent(EventType type) : PKeEvent(TNxRenderEventSubject(), type) {}
    std::unique_ptr<PKeEvent> Clone() const override {
        return std::unique_ptr<PKeEvent>(new TNxRenderFailureEvent(*this));
    }
};

/// A request to go on drawing a frame of a window.
class TNxContinueRenderEvent : public PKeEvent {
public:
    enum EventType : std::uint32_t {};
    TNxContinueRenderEvent(EventType type, HWND window, float value, std::int32_t first, std::int32_t second)
        : PKeEvent(TNxRenderEventSubject(), type), m_window(window), m_value(value), m_first(first), m_second(second) {}
    std::unique_ptr<PKeEvent> Clone() const override {
        return std::unique_ptr<PKeEvent>(new TNxContinueRenderEvent(*this));
    }

    HWND GetHWnd() const { return m_window; }
    float GetValue() const { return m_value; }
    std::int32_t GetFirst() const { return m_first; }
    std::int32_t GetSecond() const { return m_second; }

private:
    HWND m_window = nullptr;
    float m_value = 0.0f;
    std::int32_t m_first = 0;
    std::int32_t m_second = 0;
};

/// News from the ray tracer about a window.
class TNxLumetraEvent : public PKeEvent {
public:
    enum EventType : std::uint32_t {};
    TNxLumetraEvent(EventType type, HWND window) : PKeEvent(TNxRenderEventSubject(), type), m_window(window) {}
    std::unique_ptr<PKeEvent> Clone() const override { return std::unique_ptr<PKeEvent>(new TNxLumetraEvent(*this)); }

    HWND GetHWnd() const { return m_window; }
    /// The subject that observers of the render events subscribe to.
    static void* GetSubject() { return const_cast<void*>(TNxRenderEventSubject()); }

private:
    HWND m_window = nullptr;
};

/// The lighting environment changed; the text names it.
class TNxEnvironmentEvent : public PKeEvent {
public:
    enum EventType : std::uint32_t {};
    TNxEnvironmentEvent(EventType type, const CString& text) : PKeEvent(TNxRenderEventSubject(), type), m_text(text) {}
    std::unique_ptr<PKeEvent> Clone() const override {
        return std::unique_ptr<PKeEvent>(new TNxEnvironmentEvent(*this));
    }

    const CString& GetText() const { return m_text; }
    void SetText(const CString& text) { m_text = text; }

private:
    CString m_text;
};

/// A view stops displaying: sent when its graphics context ends.
class TNxStopDisplayEvent : public PKeEvent {
public:
    static constexpr std::uint32_t kStopDisplay = 1;
    explicit TNxStopDisplayEvent(HWND window) : PKeEvent(TNxRenderEventSubject(), kStopDisplay), m_window(window) {}
    std::unique_ptr<PKeEvent> Clone() const override {
        return std::unique_ptr<PKeEvent>(new TNxStopDisplayEvent(*this));
    }

    HWND GetHWnd() const { return m_window; }

private:
    HWND m_window = nullptr;
};
