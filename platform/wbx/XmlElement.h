#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

/// An XML element: a name, attributes in the order they were first given, a text and child elements.
///
/// A value of this class is a handle: copies share one element, and an element appended to a parent
/// is that element itself, not a copy, so that what is given afterwards through any handle shows in
/// the tree. The element lives while any handle or parent holds it.
///
/// Numbers are written and read in the C form ("1.5") whatever the process's locale. Documents are
/// read without a document type: no entity is expanded and nothing outside the document is fetched.
class JPxXmlElement {
    struct Node;

public:
    /// The attribute `name` of one element: assigning gives it a value (replacing the value in place when
    /// it exists); reading answers its text or typed value, or the fallback when it is absent.
    class attribute {
    public:
        attribute& operator=(const WBxString16& value);
        attribute& operator=(const wchar_t* value) { return *this = WBxString16(value); }
        attribute& operator=(std::int32_t value);
        attribute& operator=(std::uint32_t value);
        attribute& operator=(float value);
        attribute& operator=(double value);
        /// Written as "true" or "false".
        attribute& operator=(bool value);
        ~attribute();

        const WBxString16& name() const { return m_name; }
        bool empty() const;
        explicit operator bool() const { return !empty(); }

        WBxString16 as_str(const WBxString16& fallback = {}) const;
        /// Decimal, or hexadecimal after "0x"; clamped to the type's range. Text that is not a number
        /// answers the fallback, as does an absent attribute.
        std::int32_t as_int(std::int32_t fallback = 0) const;
        std::uint32_t as_uint(std::uint32_t fallback = 0) const;
        float as_float(float fallback = 0) const;
        double as_double(double fallback = 0) const;
        /// True when the text begins with 1, t, T, y or Y; an absent attribute answers the fallback.
        bool as_bool(bool fallback = false) const;

    private:
        friend class JPxXmlElement;
        attribute(std::shared_ptr<Node> node, WBxString16 name) : m_node(std::move(node)), m_name(std::move(name)) {}
        const WBxString16* Find() const;

        std::shared_ptr<Node> m_node;
        WBxString16 m_name;
    };

    /// A new element without name, attributes, text or children.
    JPxXmlElement();
    /// A new element with that name.
    explicit JPxXmlElement(const WBxString16& name);
    ~JPxXmlElement();
    JPxXmlElement(const JPxXmlElement&) = default;
    JPxXmlElement& operator=(const JPxXmlElement&) = default;

    WBxString16 name() const;

    attribute operator[](const WBxString16& name) { return attribute(m_node, name); }
    const attribute operator[](const WBxString16& name) const { return attribute(m_node, name); }
    bool has_attribute(const WBxString16& name) const;
    /// The attribute names in their order.
    std::vector<WBxString16> attribute_names() const;

    void text(const WBxString16& text);
    WBxString16 text() const;

    /// Appends the element itself as the last child. An element that is already a child elsewhere
    /// moves here. Appending this element or one of its ancestors would make a loop: that is refused
    /// and answers false.
    bool push_back(const JPxXmlElement& child);
    std::size_t child_count() const;
    /// Handles to the children, in order.
    std::vector<JPxXmlElement> children() const;
    /// The first child of that name; when there is none, a new element of that name outside the tree,
    /// and `*found` false.
    JPxXmlElement child(const WBxString16& name, bool* found = nullptr) const;

    /// Whether both handles share one element.
    bool IsSameElement(const JPxXmlElement& other) const { return m_node == other.m_node; }

    /// The document's root element from UTF-8 (or UTF-16 with a byte-order mark) text.
    static WBxResult Parse(std::string_view text, JPxXmlElement& root);
    /// Stored paths are taken with either separator (`WBx::NativePath`).
    static WBxResult LoadFile(const WBxString16& path, JPxXmlElement& root);
    /// The path that the document holding this element was loaded from, as given to `LoadFile`; empty for
    /// a tree made in memory or parsed from text. Follows the element when it is appended elsewhere.
    WBxString16 document_url() const;
    /// The document with this element as its root, in UTF-8 with an XML declaration; indented by two
    /// spaces a level (up to 40 levels) unless `indent` is false, except inside an element that has a
    /// text. Texts and attribute values are escaped so that they read back unchanged.
    std::string ToXml(bool indent = true) const;

private:
    explicit JPxXmlElement(std::shared_ptr<Node> node) : m_node(std::move(node)) {}

    std::shared_ptr<Node> m_node;
};
