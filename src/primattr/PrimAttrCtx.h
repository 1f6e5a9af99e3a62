#pragma once

/// The primitive-attribute context of one traversal: which attribute of each kind is in force. Every
/// graphics context owns one, made empty with it.
class TNxPrimAttrCtx {
public:
    TNxPrimAttrCtx() = default;
    TNxPrimAttrCtx(const TNxPrimAttrCtx&) = delete;
    TNxPrimAttrCtx& operator=(const TNxPrimAttrCtx&) = delete;
    ~TNxPrimAttrCtx() = default;
};
