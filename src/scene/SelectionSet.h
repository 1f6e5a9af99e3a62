#pragma once

#include "pke/CountedObj.h"

/// The set a pick fills; the host's subclass keeps the selections it is given.
class FWxSelectionSet : public PKeCountedObj {
public:
    ~FWxSelectionSet() override;
};
