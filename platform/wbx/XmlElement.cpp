/*
 * Implements a shared XML element tree, its reading from text or a file and its writing back as
 * text. Handles and attribute objects hold a Node through a shared pointer, and a parent holds its
 * children the same way; the link back to the parent is a plain pointer that push_back, Parse and
 * the Node destructor keep in step with the child lists. LoadFile reads the bytes and passes them
 * to Parse, which copies pugixml's tree into Nodes. Nothing here locks, so threads that share a
 * tree must arrange that themselves.
 */
#include "wbx/XmlElement.h"

#include "wbx/Path.h"

#include <fcntl.h>
#include <pugixml.hpp>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <limits>
#include <type_traits>
#include <utility>

// The element behind the handles. A node with a parent stands exactly once in that parent's
// `children`; push_back relies on this when it detaches a node.
struct JPxXmlElement::Node {
    WBxString16 name;
    std::vector<std::pair<WBxString16, WBxString16>> attributes;
    WBxString16 text;
    std::vector<std::shared_ptr<Node>> children;
    /// Not owning; cleared when the parent dies or lets the child go.
    Node* parent = nullptr;
    /// Of a document's root: where the document was read from.
    WBxString16 url;

    // Iterative, so that a deep tree cannot exhaust the stack.
    ~Node() {
        // Takes over the children first, so that the member list is already empty when it is
        // destroyed and cannot start a recursive chain of destructors.
        std::vector<std::shared_ptr<Node>> pending = std::move(children);
        for (auto& c : pending)
            c->parent = nullptr;
        while (!pending.empty()) {
            std::shared_ptr<Node> n = std::move(pending.back());
            pending.pop_back();
            // A count of one means that only `n` still holds the node, which dies at the end of
            // this pass; its children move to the work list beforehand. With a higher count a
            // handle somewhere keeps the node, so its subtree stays whole and it simply becomes a
            // root.
            if (n.use_count() == 1) {
                for (auto& c : n->children) {
                    c->parent = nullptr;
                    pending.push_back(std::move(c));
                }
                n->children.clear();
            }
        }
    }

    // The pointer goes into the vector, so it holds only until an attribute is added.
    WBxString16* FindAttribute(const WBxString16& attributeName) {
        for (auto& [n, v] : attributes)
            if (n == attributeName)
                return &v;
        return nullptr;
    }
};

namespace {

constexpr std::uint32_t kNotFound = 0x80070002;
constexpr std::uint32_t kInvalidData = 0x8007000D;
/// Deeper levels are indented no further, so that the text of a deep tree stays linear in its size.
constexpr std::size_t kMaxIndentDepth = 40;

// The result is a view into `text` and must not outlive it.
std::string_view Trimmed(const std::string& text) {
    std::string_view v(text);
    while (!v.empty() && (v.front() == ' ' || v.front() == '\t' || v.front() == '\n' || v.front() == '\r'))
        v.remove_prefix(1);
    while (!v.empty() && (v.back() == ' ' || v.back() == '\t' || v.back() == '\n' || v.back() == '\r'))
        v.remove_suffix(1);
    return v;
}

/// An integer in decimal or "0x" hexadecimal, clamped to [lo, hi]; false when the text is not one.
bool ParseInteger(const std::string& text, std::int64_t lo, std::int64_t hi, std::int64_t& out) {
    std::string_view v = Trimmed(text);
    bool negative = false;
    if (!v.empty() && (v.front() == '-' || v.front() == '+')) {
        negative = v.front() == '-';
        v.remove_prefix(1);
    }
    int base = 10;
    // More than two characters are required, so a bare "0x" stays decimal and is then refused,
    // because the conversion stops at the x.
    if (v.size() > 2 && v[0] == '0' && (v[1] == 'x' || v[1] == 'X')) {
        base = 16;
        v.remove_prefix(2);
    }
    if (v.empty())
        return false;
    std::uint64_t magnitude = 0;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), magnitude, base);
    // On overflow from_chars still moves past all the digits, so the pointer test tells a number
    // that is too large, which gets clamped, from one with trailing text such as "12abc", which is
    // refused.
    if (r.ptr != v.data() + v.size() || (r.ec != std::errc() && r.ec != std::errc::result_out_of_range))
        return false;
    // Staying at or below 2^62 lets the magnitude be cast to a signed value and negated without
    // overflow. With the range of as_int, "4294967296" becomes 2147483647; with that of as_uint,
    // "-5" becomes max(0, -5) = 0.
    const bool huge = r.ec == std::errc::result_out_of_range || magnitude > (std::uint64_t{1} << 62);
    if (negative)
        out = huge ? lo : std::max(lo, -static_cast<std::int64_t>(magnitude));
    else
        out = huge ? hi : std::min(hi, static_cast<std::int64_t>(magnitude));
    return true;
}

template <class T> bool ParseReal(const std::string& text, T& out) {
    std::string_view v = Trimmed(text);
    // from_chars does not accept a leading plus sign.
    if (!v.empty() && v.front() == '+')
        v.remove_prefix(1);
    if (v.empty())
        return false;
    const auto r = std::from_chars(v.data(), v.data() + v.size(), out);
    // The whole text must be a number: "1.5px" is refused. A value out of range such as "1e999" is
    // refused too, unlike in ParseInteger, which clamps.
    return r.ec == std::errc() && r.ptr == v.data() + v.size();
}

template <class T> WBxString16 FormatNumber(T value) {
    char buffer[64];
    // Without a precision, to_chars gives the shortest text that reads back as the same value, so
    // the float 0.1f becomes "0.1". At most a few dozen characters result, so the buffer cannot
    // run out.
    const auto r = std::to_chars(buffer, buffer + sizeof buffer, value);
    return WBxString16::FromUtf8(std::string_view(buffer, static_cast<std::size_t>(r.ptr - buffer)));
}

bool IsNameStart(wchar_t c) {
    return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z') || c == L'_' || c == L':' || c >= 0xC0;
}

/// A well-formed XML name for `name`: characters that cannot appear in one become '_'.
std::string XmlName(const WBxString16& name) {
    std::wstring n = name.str();
    if (n.empty())
        return "_";
    for (std::size_t i = 0; i < n.size(); ++i) {
        const wchar_t c = n[i];
        // Digits, '-' and '.' are accepted after the first position only: "2nd item" becomes
        // "_nd_item".
        const bool ok = IsNameStart(c) || (i > 0 && ((c >= L'0' && c <= L'9') || c == L'-' || c == L'.'));
        // Surrogates and the two noncharacters need a test of their own, because IsNameStart
        // accepts everything from 0xC0 up.
        if (!ok || (c >= 0xD800 && c <= 0xDFFF) || c == 0xFFFE || c == 0xFFFF)
            n[i] = L'_';
    }
    return WBxString16(std::move(n)).ToUtf8();
}

/// Whether XML 1.0 can carry `c` at all, literally or as a character reference.
bool IsXmlChar(std::uint32_t c) {
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD) ||
           (c >= 0x10000 && c <= 0x10FFFF);
}

/// Appends `text` as XML character data, or as an attribute value. A character that XML 1.0 cannot carry
/// (most controls, U+FFFE, U+FFFF, a lone surrogate) is written as U+FFFD, so that every reader accepts the
/// file; tab, line feed and carriage return are written as references where a reader would fold them.
void Escape(const WBxString16& text, bool attribute, std::string& out) {
    std::wstring carried = text.str();
    for (wchar_t& ch : carried) {
        // Going through the unsigned type of the same width keeps a signed wchar_t from being
        // sign-extended into a huge code.
        if (!IsXmlChar(static_cast<std::uint32_t>(static_cast<std::make_unsigned_t<wchar_t>>(ch))))
            ch = static_cast<wchar_t>(0xFFFD);
    }
    const std::string utf8 = WBxString16(std::move(carried)).ToUtf8();
    // Working byte by byte is sound in UTF-8: the bytes of a multi-byte character are all 0x80 or
    // higher and match none of the cases below.
    for (const char ch : utf8) {
        const auto c = static_cast<unsigned char>(ch);
        switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        // Escaping this one too keeps the sequence "]]>", which XML forbids in character data, out
        // of the text.
        case '>': out += "&gt;"; break;
        case '"': out += attribute ? "&quot;" : "\""; break;
        case '\r': out += "&#13;"; break;
        case '\t':
        case '\n':
            // A reader turns a raw tab or line feed in an attribute value into a space. A tab is
            // therefore written there as "&#9;", but as itself in element text.
            if (attribute)
                out += "&#" + std::to_string(c) + ';';
            else
                out += ch;
            break;
        default: out += ch;
        }
    }
}

} // namespace

// --- Attributes ---

JPxXmlElement::attribute::~attribute() = default;

// Looks the name up anew at each call, so an attribute object sees values given later through
// other handles and never keeps a pointer that a growing vector has invalidated.
const WBxString16* JPxXmlElement::attribute::Find() const { return m_node->FindAttribute(m_name); }

JPxXmlElement::attribute& JPxXmlElement::attribute::operator=(const WBxString16& value) {
    // Replacing in place keeps the attribute's position in the output; a new name goes to the end.
    if (WBxString16* existing = m_node->FindAttribute(m_name))
        *existing = value;
    else
        m_node->attributes.emplace_back(m_name, value);
    return *this;
}

JPxXmlElement::attribute& JPxXmlElement::attribute::operator=(std::int32_t value) {
    // The typed assignments make a string first and pass through the string overload, which is the
    // one place that changes the list.
    return *this = FormatNumber(value);
}
JPxXmlElement::attribute& JPxXmlElement::attribute::operator=(std::uint32_t value) {
    return *this = FormatNumber(value);
}
JPxXmlElement::attribute& JPxXmlElement::attribute::operator=(float value) { return *this = FormatNumber(value); }
JPxXmlElement::attribute& JPxXmlElement::attribute::operator=(double value) { return *this = FormatNumber(value); }
JPxXmlElement::attribute& JPxXmlElement::attribute::operator=(bool value) {
    return *this = WBxString16(value ? L"true" : L"false");
}

// Tells whether the attribute is absent: one that is present with an empty text is not empty in
// this sense.
bool JPxXmlElement::attribute::empty() const { return Find() == nullptr; }

WBxString16 JPxXmlElement::attribute::as_str(const WBxString16& fallback) const {
    const WBxString16* v = Find();
    return v ? *v : fallback;
}

std::int32_t JPxXmlElement::attribute::as_int(std::int32_t fallback) const {
    const WBxString16* v = Find();
    std::int64_t n = 0;
    // Clamped, not wrapped: "0xFFFFFFFF" is 4294967295 and answers 2147483647, not -1.
    if (!v || !ParseInteger(v->ToUtf8(), std::numeric_limits<std::int32_t>::min(),
                            std::numeric_limits<std::int32_t>::max(), n))
        return fallback;
    return static_cast<std::int32_t>(n);
}

std::uint32_t JPxXmlElement::attribute::as_uint(std::uint32_t fallback) const {
    const WBxString16* v = Find();
    std::int64_t n = 0;
    // A negative number is still a number, so it answers 0 and not the fallback.
    if (!v || !ParseInteger(v->ToUtf8(), 0, std::numeric_limits<std::uint32_t>::max(), n))
        return fallback;
    return static_cast<std::uint32_t>(n);
}

float JPxXmlElement::attribute::as_float(float fallback) const {
    const WBxString16* v = Find();
    float f = 0;
    return v && ParseReal(v->ToUtf8(), f) ? f : fallback;
}

double JPxXmlElement::attribute::as_double(double fallback) const {
    const WBxString16* v = Find();
    double d = 0;
    return v && ParseReal(v->ToUtf8(), d) ? d : fallback;
}

bool JPxXmlElement::attribute::as_bool(bool fallback) const {
    const WBxString16* v = Find();
    if (!v)
        return fallback;
    // The first character alone decides, with no trimming: "yes" is true, while "on" and " true"
    // are false. Once the attribute exists, the fallback plays no part.
    const wchar_t c = v->GetAt(0);
    return c == L'1' || c == L't' || c == L'T' || c == L'y' || c == L'Y';
}

// --- Elements ---

JPxXmlElement::JPxXmlElement() : m_node(std::make_shared<Node>()) {}

JPxXmlElement::JPxXmlElement(const WBxString16& name) : m_node(std::make_shared<Node>()) { m_node->name = name; }

JPxXmlElement::~JPxXmlElement() = default;

WBxString16 JPxXmlElement::name() const { return m_node->name; }

bool JPxXmlElement::has_attribute(const WBxString16& name) const { return m_node->FindAttribute(name) != nullptr; }

std::vector<WBxString16> JPxXmlElement::attribute_names() const {
    std::vector<WBxString16> names;
    names.reserve(m_node->attributes.size());
    for (const auto& [n, v] : m_node->attributes)
        names.push_back(n);
    return names;
}

void JPxXmlElement::text(const WBxString16& text) { m_node->text = text; }

WBxString16 JPxXmlElement::text() const { return m_node->text; }

bool JPxXmlElement::push_back(const JPxXmlElement& child) {
    Node* const c = child.m_node.get();
    // Only an element with children can be an ancestor of another; a leaf needs no walk.
    if (c == m_node.get())
        return false;
    // With A holding B and B holding C, appending A to C walks from C to B to A, meets the child
    // itself and refuses. Without this the nodes would own each other in a ring and never be
    // freed.
    if (!c->children.empty())
        for (const Node* p = m_node->parent; p; p = p->parent)
            if (p == c)
                return false;
    // Leaves the old parent before joining the new one, so that a node never stands in two lists.
    // The handle `child` keeps the node alive in between. If the old parent is this same element,
    // the child just moves to the end.
    if (Node* old = c->parent) {
        auto& siblings = old->children;
        siblings.erase(std::find(siblings.begin(), siblings.end(), child.m_node));
    }
    c->parent = m_node.get();
    m_node->children.push_back(child.m_node);
    return true;
}

std::size_t JPxXmlElement::child_count() const { return m_node->children.size(); }

std::vector<JPxXmlElement> JPxXmlElement::children() const {
    // The result is a list of its own, so a caller may move or append children while going through
    // it.
    std::vector<JPxXmlElement> out;
    out.reserve(m_node->children.size());
    for (const auto& c : m_node->children)
        out.push_back(JPxXmlElement(c));
    return out;
}

JPxXmlElement JPxXmlElement::child(const WBxString16& name, bool* found) const {
    for (const auto& c : m_node->children)
        if (c->name == name) {
            if (found)
                *found = true;
            return JPxXmlElement(c);
        }
    if (found)
        *found = false;
    // Values given to this element reach the tree only if the caller appends it with push_back.
    return JPxXmlElement(name);
}

// --- Text form ---

WBxResult JPxXmlElement::Parse(std::string_view text, JPxXmlElement& root) {
    // parse_ws_pcdata_single keeps a blank text only where it is the sole content of its element:
    // the space in <a> </a> survives, while the line breaks and indentation between child elements
    // are dropped. The document is local, and everything needed is copied out of it below.
    pugi::xml_document doc;
    // No parse_doctype: a document type declaration is skipped, so no entity it declares is expanded.
    const auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_ws_pcdata_single,
                                        pugi::encoding_auto);
    if (!parsed)
        return WBxErrorN(kInvalidData, WBxString16::FromUtf8(std::string("XML error: ") + parsed.description() +
                                                             " at byte " + std::to_string(parsed.offset)));
    const pugi::xml_node top = doc.document_element();
    if (!top)
        return WBxErrorN(kInvalidData, L"XML error: no root element");

    JPxXmlElement made;
    // Pairs of a source element and the node to fill. The plain Node pointers stay valid because
    // `made` holds the root and each child is already in its parent's list when it is queued.
    std::vector<std::pair<pugi::xml_node, Node*>> pending{{top, made.m_node.get()}};
    while (!pending.empty()) {
        // Copies the pair, since the entry is destroyed by the pop on the next line.
        auto [in, out] = pending.back();
        pending.pop_back();
        out->name = WBxString16::FromUtf8(in.name());
        for (const auto a : in.attributes()) {
            const WBxString16 n = WBxString16::FromUtf8(a.name());
            // If a name is repeated, the first value wins, which keeps names unique within a node
            // as FindAttribute expects.
            if (!out->FindAttribute(n))
                out->attributes.emplace_back(n, WBxString16::FromUtf8(a.value()));
        }
        // All text and CDATA pieces of an element are joined: <a>x<b/>y</a> gives the text "xy"
        // and one child b, so the place of the child within the text is not kept.
        std::string text;
        for (auto c = in.first_child(); c; c = c.next_sibling()) {
            if (c.type() == pugi::node_pcdata || c.type() == pugi::node_cdata) {
                text += c.value();
            } else if (c.type() == pugi::node_element) {
                auto child = std::make_shared<Node>();
                child->parent = out;
                // Children are listed here in document order; the order in which the stack visits
                // them later does not matter.
                out->children.push_back(child);
                pending.emplace_back(c, child.get());
            }
        }
        out->text = WBxString16::FromUtf8(text);
    }
    // The caller's handle is set only after the whole tree is built, so a failed parse leaves it
    // as it was. Other handles to the element it held before still see that element.
    root = made;
    return {};
}

WBxResult JPxXmlElement::LoadFile(const WBxString16& path, JPxXmlElement& root) {
    const std::string file = WBx::NativePath(path);
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    // Only a missing file gets the not-found code; other causes, such as a lack of permission,
    // count as invalid data and differ in the message.
    if (fd < 0)
        return WBxErrorN(errno == ENOENT ? kNotFound : kInvalidData,
                         WBxString16::FromUtf8("cannot open " + file + ": " + std::strerror(errno)));
    std::string data;
    char buffer[65536];
    int error = 0;
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        // A signal may interrupt the read before any data arrives; that is not an error, and the
        // read is repeated.
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            error = errno;
        if (n <= 0)
            break;
        data.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    // Uses the saved code, because close may have changed errno since the read failed.
    if (error != 0)
        return WBxErrorN(kInvalidData, WBxString16::FromUtf8("cannot read " + file + ": " + std::strerror(error)));
    WBxResult parsed = Parse(data, root);
    if (!parsed.IsOk())
        return WBxResult::Error(parsed.Code(), WBxString16::FromUtf8(file + ": ") + parsed.Message(), __FILE__,
                                __LINE__);
    // Must come after Parse, which points `root` at a new node; set earlier, the path would land
    // on the element held before.
    root.m_node->url = path;
    return parsed;
}

WBxString16 JPxXmlElement::document_url() const {
    const Node* n = m_node.get();
    // The topmost node answers. A loaded root appended under another element keeps its own path
    // stored, but that path shows again only once it has no parent.
    while (n->parent)
        n = n->parent;
    return n->url;
}

std::string JPxXmlElement::ToXml(bool indent) const {
    // Written here rather than by pugixml, so that every character of a text reads back unchanged (a raw
    // carriage return would be folded into a line feed by any reader).
    std::string out = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>";
    if (indent)
        out += '\n';
    // One visit to a node. An element with children gets two: one writes its start tag and text,
    // the other, marked `closing`, its end tag.
    struct Step {
        const Node* node = nullptr;
        std::size_t depth = 0;
        bool closing = false;
        bool inside = false; // inside mixed content: no indentation, which would change the text
    };
    // Without indentation the root starts as if inside mixed content, which turns off the added
    // blanks and line breaks for the whole tree.
    std::vector<Step> pending{{m_node.get(), 0, false, !indent}};
    while (!pending.empty()) {
        const Step step = pending.back();
        pending.pop_back();
        const Node& n = *step.node;
        const std::string name = XmlName(n.name);
        // Covers this element's content, whereas `step.inside` covers the place where the element
        // stands. For a root p with the text x and a child b the result is <p>x<b/></p> and then a
        // line feed: nothing is added within p, but a line feed after it.
        const bool mixed = step.inside || !n.text.IsEmpty();
        if (step.closing) {
            if (!mixed)
                out.append(2 * std::min(step.depth, kMaxIndentDepth), ' ');
            out += "</" + name + ">";
            if (!step.inside)
                out += '\n';
            continue;
        }
        if (!step.inside)
            out.append(2 * std::min(step.depth, kMaxIndentDepth), ' ');
        out += '<' + name;
        for (const auto& [a, v] : n.attributes) {
            out += ' ' + XmlName(a) + "=\"";
            Escape(v, true, out);
            out += '"';
        }
        if (n.children.empty()) {
            if (n.text.IsEmpty()) {
                out += "/>";
            } else {
                out += '>';
                Escape(n.text, false, out);
                out += "</" + name + ">";
            }
            if (!step.inside)
                out += '\n';
            continue;
        }
        out += '>';
        Escape(n.text, false, out);
        if (!mixed)
            out += '\n';
        // The closing visit is pushed before the children and so is popped after all of them. The
        // children go on in reverse, which makes the first child the next one out.
        pending.push_back({step.node, step.depth, true, step.inside});
        for (auto c = n.children.rbegin(); c != n.children.rend(); ++c)
            pending.push_back({c->get(), step.depth + 1, false, mixed});
    }
    return out;
}
