#pragma once

#include "pke/CountedObj.h"

class CStringArray;
class TNxXMLContext;

/// The scene attributes that a node carries, or that are in force at an occurrence. Counted: a node holds it
/// through `SmartPtr`, and it deletes itself at its last release.
class TNxAttributeStack : public PKeCountedObj {
public:
    TNxAttributeStack() = default;
    ~TNxAttributeStack() override;

    virtual bool IsEmpty() const;
    virtual void AddToDump(CStringArray& lines) const;
    virtual void AddToXML(TNxXMLContext* context) const;
    /// What the winning attribute of each kind says; true, true and false without one.
    virtual bool IsVisible() const;
    virtual bool IsSelectable() const;
    virtual bool IsLightWeightScene() const;
};
