/*
 * Creates the single forwarder on the first request and hands out that pointer from then on.
 */
#include "appearance/preferences/DrawingPreferences.h"

TNxDrawingPreferences* TNxDrawingPreferences::m_theOnlyOne = nullptr;

TNxDrawingPreferences* TNxDrawingPreferences::GetDrawingPreferences() {
    if (!m_theOnlyOne)
        m_theOnlyOne = new TNxDrawingPreferences();
    return m_theOnlyOne;
}
