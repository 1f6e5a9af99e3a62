/*
 * Exercises the command registry with a command that echoes its words. Constructing a command
 * makes it findable by name in either case, Run splits a line into the name and the words for
 * Execute, and destroying the command takes it out of the registry.
 */
#include "wbx/TextCommand.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

class EchoCommand : public WBxTextCommand {
public:
    EchoCommand() : WBxTextCommand(L"Echo", L"Repeat the words.") {}
    WBxString16 Execute(const WBxTextCommandParameters& p) override {
        WBxString16 reply;
        // The brackets make word boundaries visible, so a quoted pair reads as [two words] and not
        // as [two][words].
        for (const auto& word : p)
            reply += L"[" + word + L"]";
        return reply;
    }
};

} // namespace

TEST(WBxTextCommand, TheHostFindsCommandsByNameAndPassesTheWords) {
    auto echo = std::make_unique<EchoCommand>();
    EXPECT_EQ(WBxTextCommand::Find(L"Echo"), echo.get());
    EXPECT_EQ(WBxTextCommand::Find(L"echo"), echo.get());
    EXPECT_EQ(echo->GetHelp(), L"Repeat the words.");

    WBxString16 reply;
    ASSERT_TRUE(WBxTextCommand::Run(L"  Echo on  \"two words\"\tlast", reply));
    EXPECT_EQ(reply, L"[on][two words][last]");
    ASSERT_TRUE(WBxTextCommand::Run(L"Echo", reply));
    // The reply still held the words of the run before, so this also shows that Run replaces it.
    EXPECT_EQ(reply, L"");
    EXPECT_FALSE(WBxTextCommand::Run(L"nosuch x", reply));
    EXPECT_FALSE(WBxTextCommand::Run(L"   ", reply));

    echo.reset();
    EXPECT_EQ(WBxTextCommand::Find(L"Echo"), nullptr);
}

TEST(WBxTextCommandParameters, CountsWordsAndReadsPastTheEndAsEmpty) {
    const auto p = WBxTextCommandParameters::Parse(L"full multi single");
    ASSERT_EQ(p.GetCount(), 3u);
    EXPECT_EQ(p[2], L"single");
    EXPECT_EQ(p.GetAt(3), L"");
    EXPECT_TRUE(WBxTextCommandParameters::Parse(L"").IsEmpty());
    EXPECT_EQ(WBxTextCommandParameters::Parse(L"\"unclosed quote").GetAt(0), L"unclosed quote");
}
