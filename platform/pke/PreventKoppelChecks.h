#pragma once

/// While one lives, use-count changes made to restore references after a load are not checked against
/// the coupled host's records (`IsActive` tells the checking code). Scopes nest.
class PKePreventKoppelChecks {
public:
    PKePreventKoppelChecks() { ++Depth(); }
    ~PKePreventKoppelChecks() { --Depth(); }
    PKePreventKoppelChecks(const PKePreventKoppelChecks&) = delete;
    PKePreventKoppelChecks& operator=(const PKePreventKoppelChecks&) = delete;

    static bool IsActive() { return Depth() > 0; }

private:
    static int& Depth() {
        static int depth = 0;
        return depth;
    }
};
