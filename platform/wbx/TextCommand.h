#pragma once

#include "wbx/String16.h"

#include <cstddef>
#include <vector>

/// The words typed after a command's name.
class WBxTextCommandParameters {
public:
    WBxTextCommandParameters() = default;
    explicit WBxTextCommandParameters(std::vector<WBxString16> words) : m_words(std::move(words)) {}
    /// Splits at blanks; a word in double quotes may hold blanks (the quotes are dropped).
    static WBxTextCommandParameters Parse(const WBxString16& text);

    std::size_t GetCount() const { return m_words.size(); }
    bool IsEmpty() const { return m_words.empty(); }
    /// Empty past the end.
    WBxString16 GetAt(std::size_t i) const { return i < m_words.size() ? m_words[i] : WBxString16(); }
    const WBxString16& operator[](std::size_t i) const { return m_words.at(i); }
    auto begin() const { return m_words.begin(); }
    auto end() const { return m_words.end(); }

private:
    std::vector<WBxString16> m_words;
};

/// A command that users and scripts of the host type by name. Each is a static object of a derived class;
/// constructing it makes it known to the host's text-command facility and destroying it forgets it.
class WBxTextCommand {
public:
    WBxTextCommand(const WBxString16& name, const WBxString16& help);
    virtual ~WBxTextCommand();
    WBxTextCommand(const WBxTextCommand&) = delete;
    WBxTextCommand& operator=(const WBxTextCommand&) = delete;

    /// Runs the command with its parameters; the answer is the reply text shown to the user.
    virtual WBxString16 Execute(const WBxTextCommandParameters& parameters) = 0;

    const WBxString16& GetName() const { return m_name; }
    const WBxString16& GetHelp() const { return m_help; }

    /// The command of that name (exact first, else ignoring case); null when none.
    static WBxTextCommand* Find(const WBxString16& name);
    /// Runs a typed line: the first word names the command, the rest are its parameters. False, with
    /// `reply` telling so, when no command has that name.
    static bool Run(const WBxString16& line, WBxString16& reply);
    /// The names of the known commands, sorted.
    static std::vector<WBxString16> Names();

private:
    WBxString16 m_name;
    WBxString16 m_help;
};
