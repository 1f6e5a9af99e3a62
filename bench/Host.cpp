#include "wbx/Host.h"

#include "Figure.h"
#include "appearance/preferences/DisplayPreferences.h"

void TndPrepareHost() {
    // What an installer does before the first run: the preferences then read without alerts.
    WBxRegister::SetRun(WBxRegister::ERun::kReregister);
    DllRegisterServer();
    WBxRegister::SetRun(WBxRegister::ERun::kNormal);
}
