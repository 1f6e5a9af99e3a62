/*
 * Builds, clones and compares view events; equality needs the base's agreement, the same class and
 * the same window, so other event classes never match.
 */
#include "graphics/ViewEvent.h"

TNxViewEvent::TNxViewEvent(PKeDatabase* database, HWND window, ViewEventsType type)
    : PKeEvent(static_cast<const void*>(database), type), m_database(database), m_window(window) {}

std::unique_ptr<PKeEvent> TNxViewEvent::Clone() const { return std::unique_ptr<PKeEvent>(new TNxViewEvent(*this)); }

bool TNxViewEvent::Equal(const PKeEvent& other) const {
    const auto* view = dynamic_cast<const TNxViewEvent*>(&other);
    return PKeEvent::Equal(other) && view && view->m_window == m_window;
}
