#pragma once

#include "wbx/Result.h"
#include "wbx/String16.h"

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

/// The failure codes of the registry, the options and the settings file: the system's error numbers
/// in the 0x8007xxxx range, as the registry functions of other platforms answer them.
struct WBxSettingsErrors {
    static constexpr std::uint32_t kNotFound = 0x80070002;         // no such key or value
    static constexpr std::uint32_t kAccessDenied = 0x80070005;     // the handle lacks the right
    static constexpr std::uint32_t kInvalidHandle = 0x80070006;    // not an open key
    static constexpr std::uint32_t kInvalidData = 0x8007000D;      // a damaged file or document
    static constexpr std::uint32_t kWriteFault = 0x8007001D;       // the file could not be written
    static constexpr std::uint32_t kInvalidParameter = 0x80070057; // a bad name or buffer
    static constexpr std::uint32_t kMoreData = 0x800700EA;         // the buffer is too small
    static constexpr std::uint32_t kBusy = 0x800700AA;             // keys are open
    static constexpr std::uint32_t kTypeMismatch = 0x8007065D;     // stored with a kind that does not convert
};

/// One stored value of the registry or of an option group. The kind it was written with is kept, so
/// that the file shows what the writer meant; readers convert between the kinds that interchange.
struct WBxSettingsValue {
    enum class Kind : std::uint8_t { kDword, kLong, kWord, kBool, kFloat, kDouble, kString };

    Kind kind = Kind::kDword;
    /// The 32-bit pattern of the integer kinds (a long is stored two's complement, a bool as 0 or 1).
    std::uint32_t integer = 0;
    /// The float and double kinds; a float is held exactly as a double.
    double real = 0.0;
    WBxString16 text;

    bool IsInteger() const { return kind <= Kind::kBool; }
    bool IsReal() const { return kind == Kind::kFloat || kind == Kind::kDouble; }
    friend bool operator==(const WBxSettingsValue&, const WBxSettingsValue&) = default;
};

/// A key of the registry, or an option group: named values and sub-keys. Names ignore case and keep
/// the case they were first written with. Sub-keys are held in a stable order (see `LessName`).
struct WBxSettingsNode {
    WBxString16 name;
    WBxSettingsNode* parent = nullptr;
    std::vector<std::unique_ptr<WBxSettingsNode>> keys;
    std::vector<std::pair<WBxString16, WBxSettingsValue>> values;

    WBxSettingsNode* FindKey(const WBxString16& keyName) const;
    const WBxSettingsValue* FindValue(const WBxString16& valueName) const;

    /// The order of sub-keys: letters ignoring case, runs of digits by their number ("2" before
    /// "10"), and the exact text last, so that the order is total and the same on every run.
    static bool LessName(const WBxString16& a, const WBxString16& b);
};

/// The file that keeps the registry and the application options of the current user between runs.
///
/// The whole file is read on first use. Every change that alters what is stored (a new key, a new or
/// different value) is written at once by replacing the file atomically; when that write fails the
/// change is undone in memory and reported, and the previous file stays as it was. A file that cannot
/// be understood is moved aside (never overwritten), one alert (`WBx::BugAlertBox`) says so, and the
/// defaults apply.
///
/// The file lies in `$TND_CONFIG_HOME`, else `$XDG_CONFIG_HOME/TNData`, else `~/.config/TNData`, and
/// is named `settings.xml`. Its format is described in docs/settings.md.
class WBxSettingsStore {
public:
    /// The process-wide store; made on first use and never destroyed.
    static WBxSettingsStore& Get();

    /// The folder of the settings file, from the environment as above.
    static std::string DefaultFolder();
    static constexpr const char* kFileName = "settings.xml";

    /// Replaces the file at `path` by `data`: written beside it, flushed, then renamed over it, so that
    /// the old file stays whole when the write is cut short. Makes the missing folders (mode 0700).
    static WBxResult WriteFileAtomically(const std::string& path, std::string_view data);

    /// The file in use.
    std::string Path() const;
    /// Reads `path` in place of the current file, as on a fresh start: what is in memory is dropped.
    /// Refused while a registry key is open, since its handle would refer to the dropped tree.
    WBxResult UseFile(const std::string& path);
    /// Reads the current file again, as on a fresh start.
    WBxResult Reload() { return UseFile(Path()); }
    /// What went wrong while reading the file last time (damaged, unreadable); empty when all was well.
    WBxString16 LoadProblem() const;

    // The tree. Callers hold `Lock()` around every use of the nodes.
    std::unique_lock<std::recursive_mutex> Lock() const { return std::unique_lock(m_mutex); }
    WBxSettingsNode& RegistryRoot() { return *m_registry; }
    WBxSettingsNode& OptionsRoot() { return *m_options; }

    /// Finds or creates `name` below `parent` and saves when it was created. On a failed save the new
    /// key is removed again and the failure answered.
    WBxResult CreateKey(WBxSettingsNode& parent, const WBxString16& name, WBxSettingsNode*& key, bool& created);
    /// Stores a value and saves when it differs from what is stored. On a failed save the previous
    /// value (or its absence) is put back and the failure answered.
    WBxResult SetValue(WBxSettingsNode& key, const WBxString16& name, const WBxSettingsValue& value);

    /// Open registry handles, counted so that `UseFile` can refuse while any is open.
    void AddOpenHandle() { ++m_openHandles; }
    void RemoveOpenHandle() { --m_openHandles; }

    /// A store over `path`, read at once. The process-wide one is made by `Get`.
    explicit WBxSettingsStore(std::string path);
    ~WBxSettingsStore();
    WBxSettingsStore(const WBxSettingsStore&) = delete;
    WBxSettingsStore& operator=(const WBxSettingsStore&) = delete;

private:
    void Load();
    WBxResult Save();

    mutable std::recursive_mutex m_mutex;
    std::string m_path;
    std::unique_ptr<WBxSettingsNode> m_registry;
    std::unique_ptr<WBxSettingsNode> m_options;
    WBxString16 m_loadProblem;
    /// Set when the file on disk could not be read and was not moved aside: writing would destroy it.
    bool m_readOnly = false;
    int m_openHandles = 0;
};
