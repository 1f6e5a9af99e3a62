/*
 * Keeps a process-wide table of text commands and runs typed lines against it. Constructing a
 * WBxTextCommand enters it in the table under its name, and destroying it takes it out. Run splits
 * a line with Parse, looks the first word up with Find and hands the remaining words to Execute.
 * One mutex guards the table in these functions.
 */
#include "wbx/TextCommand.h"

#include <algorithm>
#include <map>
#include <mutex>

namespace {

struct Commands {
    std::mutex mutex;
    std::multimap<WBxString16, WBxTextCommand*> byName;
};

// Never destroyed: commands are static objects that leave it during exit.
Commands& TheCommands() {
    static auto* commands = new Commands;
    return *commands;
}

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

} // namespace

WBxTextCommandParameters WBxTextCommandParameters::Parse(const WBxString16& text) {
    std::vector<WBxString16> words;
    const std::wstring& s = text.str();
    std::size_t i = 0;
    while (i < s.size()) {
        while (i < s.size() && IsBlank(s[i]))
            ++i;
        if (i == s.size())
            break;
        std::wstring word;
        // A quote counts as an opening quote at the start of a word; further in it is an ordinary
        // character, so a"b c" gives the two words a"b and c". An unclosed quote takes the rest of
        // the line, and a pair with nothing between gives an empty word.
        if (s[i] == L'"') {
            const auto close = s.find(L'"', i + 1);
            word = s.substr(i + 1, close == std::wstring::npos ? std::wstring::npos : close - i - 1);
            i = close == std::wstring::npos ? s.size() : close + 1;
        } else {
            while (i < s.size() && !IsBlank(s[i]))
                word += s[i++];
        }
        words.emplace_back(std::move(word));
    }
    return WBxTextCommandParameters(std::move(words));
}

WBxTextCommand::WBxTextCommand(const WBxString16& name, const WBxString16& help) : m_name(name), m_help(help) {
    std::lock_guard lock(TheCommands().mutex);
    TheCommands().byName.emplace(m_name, this);
}

WBxTextCommand::~WBxTextCommand() {
    std::lock_guard lock(TheCommands().mutex);
    auto& byName = TheCommands().byName;
    // Searches by pointer, not by name: several commands may share a name, and the others must
    // stay.
    for (auto it = byName.begin(); it != byName.end(); ++it)
        if (it->second == this) {
            byName.erase(it);
            break;
        }
}

WBxTextCommand* WBxTextCommand::Find(const WBxString16& name) {
    std::lock_guard lock(TheCommands().mutex);
    auto& byName = TheCommands().byName;
    if (auto it = byName.find(name); it != byName.end())
        return it->second;
    for (auto& [key, command] : byName)
        if (key.EqualsNoCase(name))
            return command;
    return nullptr;
}

bool WBxTextCommand::Run(const WBxString16& line, WBxString16& reply) {
    const WBxTextCommandParameters words = WBxTextCommandParameters::Parse(line);
    if (words.IsEmpty()) {
        reply = L"No command given.";
        return false;
    }
    WBxTextCommand* command = Find(words[0]);
    if (!command) {
        reply = L"Unknown command: " + words[0];
        return false;
    }
    // Find has released the mutex by now, so Execute may itself call Find, Names or Run without a
    // deadlock.
    reply = command->Execute(WBxTextCommandParameters(std::vector<WBxString16>(words.begin() + 1, words.end())));
    return true;
}

std::vector<WBxString16> WBxTextCommand::Names() {
    std::lock_guard lock(TheCommands().mutex);
    std::vector<WBxString16> names;
    for (auto& [key, command] : TheCommands().byName)
        names.push_back(key);
    return names;
}
