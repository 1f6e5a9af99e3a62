#pragma once

#include "pke/Allocator.h"
#include "pke/Ref.h"
#include "scene/traversal/SceneContext.h"
#include "wbx/String16.h"
#include "wbx/XmlElement.h"

#include <cstdint>
#include <typeinfo>
#include <unordered_map>
#include <vector>

class TNxDisplayListItem;

/// The XML export of scene data: objects write themselves under the current element with `AddToXML`, and
/// the host serialises `RootXmlElement()` at the end. The first child of the root is "nothandled", the record
/// of objects written by a catch-all writer.
class TNxXMLContext : public TNxSceneContext {
public:
    using IdMap = std::unordered_map<const void*, WBxString16>;

    /// A scoped child element: current while it lives. Never copied or moved; nodes end in reverse order.
    class XMLNode {
    public:
        /// One attribute of the node's element.
        class attribute {
        public:
            attribute& operator=(const WBxString16& value);
            ~attribute();

        private:
            friend class XMLNode;
            attribute(XMLNode& node, const WBxString16& name) : m_node(node), m_name(name) {}
            XMLNode& m_node;
            WBxString16 m_name;
        };

        XMLNode(const XMLNode&) = delete;
        XMLNode& operator=(const XMLNode&) = delete;
        /// Makes the previous element current again; the element stays in the tree.
        ~XMLNode();

        attribute operator[](const WBxString16& name) { return attribute(*this, name); }
        void setText(const WBxString16& text) { m_element.text(text); }
        JPxXmlElement& Element() { return m_element; }
        /// The context the node was made in; children of the node are made through it.
        TNxXMLContext* Context() const { return m_context; }

    private:
        friend class TNxXMLContext;
        XMLNode(TNxXMLContext* context, const WBxString16& name);

        TNxXMLContext* m_context = nullptr;
        JPxXmlElement m_element;
        JPxXmlElement* m_previous = nullptr;
    };

    explicit TNxXMLContext(TNxGraphicsContext* graphics);
    /// Also frees the process-wide sorted-list cache.
    ~TNxXMLContext() override;

    JPxXmlElement& RootXmlElement() { return m_root; }
    const JPxXmlElement& RootXmlElement() const { return m_root; }
    void sortDisplayLists(bool sort) { m_sortDisplayLists = sort; }
    bool sortingDisplayLists() const { return m_sortDisplayLists; }
    /// The stable order of a list's items (`GatherSortedDisplayLists`); the sequence is the sorted-list
    /// cache's. Always true.
    bool getSortedItems(const std::vector<PKeRef<TNxDisplayListItem>, PKeAllocator<PKeRef<TNxDisplayListItem>>>& items,
                        const std::vector<PKeRef<TNxDisplayListItem>>*& sorted) const;

    /// A new element under the current one, named "base" instead when `nextIsBase` was called.
    XMLNode makeNewNode(const WBxString16& name);
    /// The next element made is the base part of the object being written.
    void nextIsBase() { m_nextIsBase = true; }
    bool IsNextBase() const { return m_nextIsBase; }
    JPxXmlElement& NotHandledElement() { return m_notHandled; }

    // Object identity (shared objects get one id for the whole export).
    IdMap& ObjectIds() { return m_objectIds; }
    std::unordered_map<WBxString16, std::uint32_t>& TypeCounters() { return m_typeCounters; }
    std::vector<IdMap>& SavedIdMaps() { return m_savedIdMaps; }

private:
    IdMap m_objectIds{};
    std::unordered_map<WBxString16, std::uint32_t> m_typeCounters{};
    JPxXmlElement m_root;
    JPxXmlElement* m_current = nullptr;
    bool m_nextIsBase = false;
    JPxXmlElement m_notHandled;
    bool m_sortDisplayLists = false;
    std::vector<IdMap> m_savedIdMaps{};
};

/// The run-time class name of any polymorphic object: "class TNxGroupNode". `object` is not null.
WBxString16 GetRuntimeTypeName(const std::type_info& type);
template <class T> WBxString16 GetRuntimeTypeName(const T* object) { return GetRuntimeTypeName(typeid(*object)); }

/// Records a catch-all writer's object under "nothandled", unless the object is being written as a base.
void RecordNotHandledType(TNxXMLContext* context, const WBxString16& typeName);
template <class T> void RecordNotHandledType(TNxXMLContext* context, const T* object) {
    if (!context->IsNextBase())
        RecordNotHandledType(context, GetRuntimeTypeName(object));
}

/// "true" or "false".
WBxString16& BoolToXMLString(WBxString16& out, bool value);

/// The key strings of the export.
namespace TNxXMLKeys {
extern const WBxString16 kNode, kAttr, kAttrStack, kPrimAttrStack, kPrimAttr, kDLItem, kTransform, kMember, kBase,
    kType, kTextStyleManager, kTextStyle;
extern const WBxString16 kRows[4];
extern const WBxString16 kColumns[4];
extern const WBxString16 kTypeAttr, kRtti, kName, kIndex, kItemId, kMask, kEmpty, kReferenceId, kDefinedHere, kX, kY,
    kZ, kRed, kGreen, kBlue, kAlpha, kContinuous;
extern const WBxString16 kTrue, kFalse, kInt, kUInt16, kUInt32, kLong, kFloat, kDouble, kEnum;
} // namespace TNxXMLKeys
