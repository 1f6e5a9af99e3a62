/*
 * Keeps two trees of named values, the registry and the options, in memory and mirrors them in one
 * XML file. `Load` fills both trees from the file; `CreateKey` and `SetValue` change a tree, call
 * `Save`, which writes both trees again, and take their change back when it fails. `Load` and
 * `Save` do not lock, so outside construction their caller must hold the lock. A load that leaves
 * an unusable file in place sets `m_readOnly`, which blocks saving until `UseFile` loads again.
 * Keys stay sorted by name because `FindKey` searches them by bisection.
 */
#include "wbx/SettingsStore.h"

#include "wbx/Message.h"
#include "wbx/ReplaceFile.h"

#include <fcntl.h>
#include <pugixml.hpp>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* kFormatVersion = "1";

/// The case folding of `WBxString16::CompareNoCase`: ASCII and Latin-1 letters.
wchar_t Fold(wchar_t c) {
    if (c >= L'A' && c <= L'Z')
        return static_cast<wchar_t>(c - L'A' + L'a');
    // 0xD7, the multiplication sign, lies among the capitals but has no small form. The others are
    // 0x20 apart: 0xC4 becomes 0xE4.
    if (c >= 0xC0 && c <= 0xDE && c != 0xD7)
        return static_cast<wchar_t>(c + 0x20);
    return c;
}

bool IsDigit(wchar_t c) { return c >= L'0' && c <= L'9'; }

/// Zero exactly when the names are equal ignoring case; digit runs compare by value, then by length.
int CompareNames(std::wstring_view a, std::wstring_view b) {
    std::size_t i = 0, j = 0;
    while (i < a.size() && j < b.size()) {
        // Digit runs are compared as whole numbers of any length without converting them, so
        // nothing can overflow: "Key 9" sorts before "Key 10" because one significant digit is
        // fewer than two.
        if (IsDigit(a[i]) && IsDigit(b[j])) {
            std::size_t ie = i, je = j;
            while (ie < a.size() && IsDigit(a[ie]))
                ++ie;
            while (je < b.size() && IsDigit(b[je]))
                ++je;
            std::size_t is = i, js = j;
            // Leading zeros are skipped but the last digit is kept, so "00" is compared as "0" and
            // not as an empty run.
            while (is + 1 < ie && a[is] == L'0')
                ++is;
            while (js + 1 < je && b[js] == L'0')
                ++js;
            if (ie - is != je - js)
                return ie - is < je - js ? -1 : 1;
            if (const int c = a.substr(is, ie - is).compare(b.substr(js, je - js)); c != 0)
                return c < 0 ? -1 : 1;
            // Equal values with different numbers of leading zeros must not count as equal, or
            // "a1" and "a01" would be one key. The shorter run comes first, so "a1" sorts before
            // "a01".
            if (ie - i != je - j)
                return ie - i < je - j ? -1 : 1;
            i = ie;
            j = je;
            continue;
        }
        const wchar_t x = Fold(a[i]), y = Fold(b[j]);
        if (x != y)
            return x < y ? -1 : 1;
        ++i;
        ++j;
    }
    // One name has run out while all before it matched; the shorter name sorts first.
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

WBxResult OsError(std::uint32_t code, const char* what, const std::string& path, int error) {
    std::string text(what);
    text.append(" ").append(path).append(": ").append(std::strerror(error));
    return WBxResult::Error(code, WBxString16::FromUtf8(text));
}

// --- The text form of values: never through the process's locale. ---

const char* KindName(WBxSettingsValue::Kind kind) {
    switch (kind) {
    case WBxSettingsValue::Kind::kDword: return "dword";
    case WBxSettingsValue::Kind::kLong: return "long";
    case WBxSettingsValue::Kind::kWord: return "word";
    case WBxSettingsValue::Kind::kBool: return "bool";
    case WBxSettingsValue::Kind::kFloat: return "float";
    case WBxSettingsValue::Kind::kDouble: return "double";
    case WBxSettingsValue::Kind::kString: return "string";
    }
    return "dword";
}

bool KindFromName(std::string_view name, WBxSettingsValue::Kind& kind) {
    // Matching against `KindName` keeps reading and writing on one set of names. A missing type
    // attribute arrives as an empty string, matches none of them and fails.
    for (auto k : {WBxSettingsValue::Kind::kDword, WBxSettingsValue::Kind::kLong, WBxSettingsValue::Kind::kWord,
                   WBxSettingsValue::Kind::kBool, WBxSettingsValue::Kind::kFloat, WBxSettingsValue::Kind::kDouble,
                   WBxSettingsValue::Kind::kString})
        if (name == KindName(k)) {
            kind = k;
            return true;
        }
    return false;
}

std::string FormatData(const WBxSettingsValue& v) {
    char buffer[64];
    std::to_chars_result r{};
    switch (v.kind) {
    case WBxSettingsValue::Kind::kLong:
        // `integer` holds the bits unsigned, so the cast restores the sign: 0xFFFFFFFF is written
        // as "-1", and `ParseData` turns it back into the same bits.
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<std::int32_t>(v.integer));
        break;
    case WBxSettingsValue::Kind::kDword:
    case WBxSettingsValue::Kind::kWord:
    case WBxSettingsValue::Kind::kBool: r = std::to_chars(buffer, buffer + sizeof buffer, v.integer); break;
    case WBxSettingsValue::Kind::kFloat:
        // Narrowing to float first gives the shortest text that reads back as the same float, such
        // as "0.1"; formatted as a double, the same value would show its extra digits.
        r = std::to_chars(buffer, buffer + sizeof buffer, static_cast<float>(v.real));
        break;
    case WBxSettingsValue::Kind::kDouble: r = std::to_chars(buffer, buffer + sizeof buffer, v.real); break;
    case WBxSettingsValue::Kind::kString: return v.text.ToUtf8();
    }
    return std::string(buffer, r.ptr);
}

template <class T> bool ParseNumber(std::string_view text, T& out) {
    if (text.empty())
        return false;
    const auto r = std::from_chars(text.data(), text.data() + text.size(), out);
    // The whole text must be consumed: "12" is accepted, "12x" and "12 " are refused. A number too
    // large for `T` fails through `ec`.
    return r.ec == std::errc() && r.ptr == text.data() + text.size();
}

bool ParseData(std::string_view text, WBxSettingsValue& v) {
    switch (v.kind) {
    case WBxSettingsValue::Kind::kLong: {
        std::int32_t n = 0;
        if (!ParseNumber(text, n))
            return false;
        v.integer = static_cast<std::uint32_t>(n);
        return true;
    }
    case WBxSettingsValue::Kind::kDword: return ParseNumber(text, v.integer);
    // The number is parsed at the full width of `integer` and then limited, so 65536 is refused as
    // a word instead of wrapping to 0.
    case WBxSettingsValue::Kind::kWord: return ParseNumber(text, v.integer) && v.integer <= 0xFFFF;
    case WBxSettingsValue::Kind::kBool: return ParseNumber(text, v.integer) && v.integer <= 1;
    case WBxSettingsValue::Kind::kFloat: {
        float f = 0;
        if (!ParseNumber(text, f))
            return false;
        v.real = f;
        return true;
    }
    case WBxSettingsValue::Kind::kDouble: return ParseNumber(text, v.real);
    case WBxSettingsValue::Kind::kString: v.text = WBxString16::FromUtf8(text); return true;
    }
    return false;
}

// --- The file's tree. ---

void WriteNode(const WBxSettingsNode& node, pugi::xml_node out, const char* keyElement) {
    // Values are written in their stored order and before the sub-keys. The recursion ends at keys
    // without sub-keys; `keyElement` is passed down unchanged, so one tree uses one element name
    // throughout.
    for (const auto& [name, value] : node.values) {
        auto e = out.append_child("value");
        e.append_attribute("name").set_value(name.ToUtf8().c_str());
        e.append_attribute("type").set_value(KindName(value.kind));
        e.append_attribute("data").set_value(FormatData(value).c_str());
    }
    for (const auto& key : node.keys) {
        auto e = out.append_child(keyElement);
        e.append_attribute("name").set_value(key->name.ToUtf8().c_str());
        WriteNode(*key, e, keyElement);
    }
}

/// Reads the children of `in` into `node`; false with a reason when anything is not as written.
bool ReadNode(pugi::xml_node in, WBxSettingsNode& node, const char* keyElement, bool nested, std::string& why) {
    // Fills `node` as it goes, so after a failure the tree is partly built and the caller has to
    // discard it.
    for (auto child : in.children()) {
        if (child.type() != pugi::node_element)
            continue;
        const auto nameAttr = child.attribute("name");
        if (!nameAttr) {
            why = std::string("a <") + child.name() + "> without a name";
            return false;
        }
        const WBxString16 name = WBxString16::FromUtf8(nameAttr.value());
        if (std::strcmp(child.name(), "value") == 0) {
            WBxSettingsValue v;
            if (!KindFromName(child.attribute("type").value(), v.kind) ||
                !ParseData(child.attribute("data").value(), v)) {
                why = "the value \"" + name.ToUtf8() + "\" cannot be read";
                return false;
            }
            // Duplicates are refused ignoring case, since `FindValue` would only ever reach the
            // first of them.
            if (node.FindValue(name)) {
                why = "the value \"" + name.ToUtf8() + "\" appears twice";
                return false;
            }
            node.values.emplace_back(name, std::move(v));
        } else if (std::strcmp(child.name(), keyElement) == 0 && (nested || node.parent == nullptr)) {
            if (name.IsEmpty() || node.FindKey(name)) {
                why = "the key \"" + name.ToUtf8() + "\" is empty or appears twice";
                return false;
            }
            auto key = std::make_unique<WBxSettingsNode>();
            key->name = name;
            // The parent must be set before the recursive call, which tests it to tell the root
            // from deeper nodes.
            key->parent = &node;
            if (!ReadNode(child, *key, keyElement, nested, why))
                return false;
            // The file need not list keys in order; each is inserted at its sorted place, because
            // `FindKey` relies on that order, already for the duplicate check on the next key.
            auto at =
                std::lower_bound(node.keys.begin(), node.keys.end(), name, [](const auto& k, const WBxString16& n) {
                    return WBxSettingsNode::LessName(k->name, n);
                });
            node.keys.insert(at, std::move(key));
        } else {
            why = std::string("an unexpected <") + child.name() + ">";
            return false;
        }
    }
    return true;
}

bool MakeFolders(const std::string& folder, int& error) {
    if (folder.empty())
        return true;
    struct stat st {};
    if (::stat(folder.c_str(), &st) == 0) {
        if (S_ISDIR(st.st_mode))
            return true;
        error = ENOTDIR;
        return false;
    }
    const auto slash = folder.find_last_of('/');
    // Missing parents are made first: for "/a/b/c" the calls go down to the nearest folder that
    // exists, then create the rest on the way back. `slash > 0` stops the recursion at the root.
    if (slash != std::string::npos && slash > 0 && !MakeFolders(folder.substr(0, slash), error))
        return false;
    // EEXIST is accepted because another process may have made the folder since the `stat` above.
    if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        error = errno;
        return false;
    }
    return true;
}

std::string FolderOf(const std::string& path) {
    const auto slash = path.find_last_of('/');
    // "a.xml" gives ".", "/a.xml" gives "/", and "/x/a.xml" gives "/x".
    return slash == std::string::npos ? std::string(".") : slash == 0 ? std::string("/") : path.substr(0, slash);
}

/// Moves a file that could not be understood to the first free name "<path>.damaged[.N]".
bool MoveAside(const std::string& path, std::string& aside) {
    for (int n = 0; n < 1000; ++n) {
        aside = path + ".damaged" + (n ? "." + std::to_string(n) : std::string());
        // `link` fails when the new name exists, so a file kept earlier is not overwritten. Only
        // EEXIST moves on to the next name (".damaged", ".damaged.1", ".damaged.2"); another error
        // leaves the loop for the fallback below.
        if (::link(path.c_str(), aside.c_str()) == 0)
            return ::unlink(path.c_str()) == 0;
        if (errno != EEXIST)
            break;
    }
    // A file system without hard links: rename, having checked that the name is free.
    for (int n = 0; n < 1000; ++n) {
        aside = path + ".damaged" + (n ? "." + std::to_string(n) : std::string());
        struct stat st {};
        // `lstat` does not follow links, so a dangling link also counts as a taken name.
        if (::lstat(aside.c_str(), &st) != 0 && errno == ENOENT)
            return ::rename(path.c_str(), aside.c_str()) == 0;
    }
    return false;
}

} // namespace

// --- Nodes ---

bool WBxSettingsNode::LessName(const WBxString16& a, const WBxString16& b) {
    const int c = CompareNames(a.view(), b.view());
    // Names that compare equal ignoring case are ordered by their exact characters, which makes
    // the sort order total.
    return c != 0 ? c < 0 : a.str() < b.str();
}

WBxSettingsNode* WBxSettingsNode::FindKey(const WBxString16& keyName) const {
    // Looks only at direct children and does not split paths. The search uses `CompareNames`
    // alone, which agrees with the order of `LessName` except for its tie-break, so another
    // spelling in case still finds the key.
    auto at = std::lower_bound(keys.begin(), keys.end(), keyName, [](const auto& k, const WBxString16& n) {
        return CompareNames(k->name.view(), n.view()) < 0;
    });
    return at != keys.end() && CompareNames((*at)->name.view(), keyName.view()) == 0 ? at->get() : nullptr;
}

const WBxSettingsValue* WBxSettingsNode::FindValue(const WBxString16& valueName) const {
    // Values are kept unsorted, hence the linear search.
    for (const auto& [name, value] : values)
        if (name.CompareNoCase(valueName) == 0)
            return &value;
    return nullptr;
}

// --- The store ---

std::string WBxSettingsStore::DefaultFolder() {
    // The first usable source wins, and an empty variable counts as unset. `TND_CONFIG_HOME` is
    // taken as the folder itself, while the others get "TNData" appended; a relative
    // `XDG_CONFIG_HOME` is ignored. The password entry is consulted only when `HOME` gives
    // nothing.
    if (const char* own = std::getenv("TND_CONFIG_HOME"); own && *own)
        return own;
    if (const char* xdg = std::getenv("XDG_CONFIG_HOME"); xdg && xdg[0] == '/')
        return std::string(xdg) + "/TNData";
    std::string home;
    if (const char* h = std::getenv("HOME"); h && *h)
        home = h;
    else if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir)
        home = pw->pw_dir;
    return home + "/.config/TNData";
}

WBxSettingsStore& WBxSettingsStore::Get() {
    // Created on first use and never deleted, so the store can still be used from destructors that
    // run at program exit.
    static WBxSettingsStore* const store = new WBxSettingsStore(DefaultFolder() + "/" + kFileName);
    return *store;
}

WBxSettingsStore::WBxSettingsStore(std::string path) : m_path(std::move(path)) { Load(); }

WBxSettingsStore::~WBxSettingsStore() = default;

std::string WBxSettingsStore::Path() const {
    const auto lock = Lock();
    return m_path;
}

WBxString16 WBxSettingsStore::LoadProblem() const {
    const auto lock = Lock();
    return m_loadProblem;
}

WBxResult WBxSettingsStore::UseFile(const std::string& path) {
    const auto lock = Lock();
    // `Load` replaces both trees and frees their nodes, so a node pointer held behind an open key
    // would dangle.
    if (m_openHandles > 0)
        return WBxErrorN(WBxSettingsErrors::kBusy, L"the settings cannot be read again while a key is open");
    m_path = path;
    Load();
    // A damaged or unreadable file is answered as an error, although the store is then usable with
    // empty trees and `m_path` already names the new file.
    return m_loadProblem.IsEmpty()
               ? WBxResult()
               : WBxResult::Error(WBxSettingsErrors::kInvalidData, m_loadProblem, __FILE__, __LINE__);
}

void WBxSettingsStore::Load() {
    // Each load starts from empty trees and cleared flags, so nothing of an earlier file or its
    // problem carries over.
    m_registry = std::make_unique<WBxSettingsNode>();
    m_options = std::make_unique<WBxSettingsNode>();
    m_loadProblem.Empty();
    m_readOnly = false;

    std::string text;
    {
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        // A missing file is no problem: the store stays writable, and the first save creates the
        // file.
        if (fd < 0 && errno == ENOENT)
            return; // a first run: the defaults
        int error = 0;
        if (fd >= 0) {
            char buffer[65536];
            for (;;) {
                const ssize_t n = ::read(fd, buffer, sizeof buffer);
                if (n < 0 && errno == EINTR)
                    continue;
                if (n < 0)
                    error = errno;
                if (n <= 0)
                    break;
                text.append(buffer, static_cast<std::size_t>(n));
            }
            ::close(fd);
        } else {
            error = errno;
        }
        if (error != 0) {
            // The contents are unknown here, so saving is blocked; otherwise the next change would
            // replace the user's file with little more than the defaults.
            m_readOnly = true;
            m_loadProblem =
                WBxString16::FromUtf8("The settings file " + m_path + " cannot be read (" + std::strerror(error) +
                                      "); the defaults are used and the file is left untouched.");
            WBx::BugAlertBox(m_loadProblem, false, nullptr);
            return;
        }
    }

    std::string why;
    pugi::xml_document doc;
    // Without `parse_wconv_attribute` a raw tab inside an attribute stays a tab instead of
    // becoming a space, which matters because string values are kept in attributes.
    const auto parsed = doc.load_buffer(text.data(), text.size(), pugi::parse_default & ~pugi::parse_wconv_attribute,
                                        pugi::encoding_utf8);
    const auto root = doc.document_element();
    if (!parsed) {
        why = std::string(parsed.description()) + " at byte " + std::to_string(parsed.offset);
    } else if (std::strcmp(root.name(), "settings") != 0) {
        why = "it is not a settings file";
    } else if (std::strcmp(root.attribute("version").value(), kFormatVersion) != 0) {
        why = std::string("its format version \"") + root.attribute("version").value() + "\" is not known";
    } else {
        // The two parts may come in either order, and either may be absent, which leaves its tree
        // empty.
        for (auto part : root.children()) {
            if (part.type() != pugi::node_element)
                continue;
            const bool registry = std::strcmp(part.name(), "registry") == 0;
            if (!registry && std::strcmp(part.name(), "options") != 0) {
                why = std::string("an unexpected <") + part.name() + ">";
                break;
            }
            WBxSettingsNode& into = registry ? *m_registry : *m_options;
            if (!into.keys.empty() || !into.values.empty()) {
                why = std::string("<") + part.name() + "> appears twice";
                break;
            }
            // Registry keys may nest to any depth; option groups form a single level.
            if (!ReadNode(part, into, registry ? "key" : "group", registry, why))
                break;
            if (!registry && !m_options->values.empty()) {
                why = "an option outside a group";
                break;
            }
        }
    }
    if (why.empty())
        return;

    // `ReadNode` may have stopped halfway, so both trees are replaced rather than used in part.
    m_registry = std::make_unique<WBxSettingsNode>();
    m_options = std::make_unique<WBxSettingsNode>();
    std::string aside;
    // Once the damaged file has been moved away, `m_readOnly` stays false and the next save writes
    // a new file under the old name.
    if (MoveAside(m_path, aside)) {
        m_loadProblem = WBxString16::FromUtf8("The settings file " + m_path + " is damaged (" + why +
                                              "); it was kept as " + aside + " and the defaults are used.");
    } else {
        // The damaged file is still in its place, so saving is blocked to keep it from being
        // replaced.
        m_readOnly = true;
        m_loadProblem = WBxString16::FromUtf8("The settings file " + m_path + " is damaged (" + why +
                                              ") and could not be moved aside; the defaults are used and "
                                              "no setting will be saved.");
    }
    WBx::BugAlertBox(m_loadProblem, false, nullptr);
}

WBxResult WBxSettingsStore::Save() {
    if (m_readOnly)
        return WBxErrorN(WBxSettingsErrors::kWriteFault, WBxString16(L"settings are not saved: ") + m_loadProblem);

    // The whole document is built anew from both trees, so a change in one also writes out the
    // other as it stands in memory.
    pugi::xml_document doc;
    auto root = doc.append_child("settings");
    root.append_attribute("version").set_value(kFormatVersion);
    WriteNode(*m_registry, root.append_child("registry"), "key");
    WriteNode(*m_options, root.append_child("options"), "group");
    struct Sink : pugi::xml_writer {
        std::string text;
        void write(const void* data, std::size_t size) override { text.append(static_cast<const char*>(data), size); }
    } sink;
    // The text is collected in memory first, so the file is not touched until the document is
    // complete.
    doc.save(sink, "  ", pugi::format_default, pugi::encoding_utf8);

    return WriteFileAtomically(m_path, sink.text);
}

WBxResult WBxSettingsStore::WriteFileAtomically(const std::string& path, std::string_view data) {
    const std::string folder = FolderOf(path);
    int error = 0;
    // The folder has to exist before `ReplaceFile` can create its temporary file in it. Mode 0600
    // lets only the owner read and write the settings.
    if (!MakeFolders(folder, error))
        return OsError(WBxSettingsErrors::kWriteFault, "cannot make the folder", folder, error);
    return WBx::ReplaceFile(path, data, 0600, WBxSettingsErrors::kWriteFault);
}

WBxResult WBxSettingsStore::CreateKey(WBxSettingsNode& parent, const WBxString16& name, WBxSettingsNode*& key,
                                      bool& created) {
    const auto lock = Lock();
    created = false;
    // An existing key is a success without a save; `created` tells the two cases apart.
    if (WBxSettingsNode* found = parent.FindKey(name)) {
        key = found;
        return {};
    }
    auto node = std::make_unique<WBxSettingsNode>();
    node->name = name;
    node->parent = &parent;
    // The node's address stays the same when ownership moves into `keys` and when later inserts
    // shift its neighbours, so `raw` remains valid after the move.
    WBxSettingsNode* raw = node.get();
    auto at = std::lower_bound(parent.keys.begin(), parent.keys.end(), name, [](const auto& k, const WBxString16& n) {
        return WBxSettingsNode::LessName(k->name, n);
    });
    at = parent.keys.insert(at, std::move(node));
    if (WBxResult saved = Save(); !saved.IsOk()) {
        // `at` was renewed by `insert`, and `Save` does not alter the trees, so it still points to
        // the new key. Erasing it frees the node, hence the null `key`.
        parent.keys.erase(at);
        key = nullptr;
        return saved;
    }
    key = raw;
    created = true;
    return {};
}

WBxResult WBxSettingsStore::SetValue(WBxSettingsNode& key, const WBxString16& name, const WBxSettingsValue& value) {
    const auto lock = Lock();
    auto at = std::find_if(key.values.begin(), key.values.end(),
                           [&](const auto& v) { return v.first.CompareNoCase(name) == 0; });
    if (at != key.values.end()) {
        // Writing the same value again costs no file access.
        if (at->second == value)
            return {}; // already stored: the file holds it
        // The old value is kept until the save has succeeded, so memory and file agree after a
        // failure. The name keeps the spelling it was first stored with.
        WBxSettingsValue previous = std::exchange(at->second, value);
        WBxResult saved = Save();
        if (!saved.IsOk())
            at->second = std::move(previous);
        return saved;
    }
    key.values.emplace_back(name, value);
    WBxResult saved = Save();
    // The new value is still the last one, so removing the last entry undoes exactly this change.
    if (!saved.IsOk())
        key.values.pop_back();
    return saved;
}
