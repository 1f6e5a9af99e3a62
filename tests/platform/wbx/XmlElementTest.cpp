/*
 * Tests the XML element type, whose objects are handles: a copy refers to the same element, so
 * what is set through one handle shows through the other. Most tests build a tree, write it with
 * ToXml and read it back with Parse or LoadFile, which checks writer and reader against each
 * other. The rest cover typed attribute values, the rules of push_back on moving and loops, and
 * input that is malformed or very deep. Tests that need files put them below the settings store's
 * default folder.
 */
#include "wbx/XmlElement.h"

#include "platform/win/CommaLocale.h"
#include "wbx/SettingsStore.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace {

TEST(JPxXmlElement, HandlesShareOneElementThatLivesWhileAnyHolderDoes) {
    JPxXmlElement root(L"root");
    {
        JPxXmlElement node(L"TNxGroupNode");
        root.push_back(node); // appended first, filled afterwards, as the export does
        node[L"id"] = L"1";
        // A second handle, not a second element: the text and child added through it turn up in
        // the node under root.
        JPxXmlElement copy = node;
        copy.text(L"body");
        JPxXmlElement grandchild(L"child");
        copy.push_back(grandchild);
    }
    EXPECT_EQ(root.ToXml(false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><root><TNxGroupNode id=\"1\">body<child/>"
                                 "</TNxGroupNode></root>");

    JPxXmlElement kept = root.children()[0];
    root = JPxXmlElement(L"other"); // the old root goes; its child stays with its own subtree
    EXPECT_EQ(kept.text(), WBxString16(L"body"));
    ASSERT_EQ(kept.child_count(), 1u);
    EXPECT_EQ(kept.children()[0].name(), WBxString16(L"child"));
    // A child that has outlived its parent can be given a new one, and it arrives as the same
    // element, not as a copy.
    EXPECT_TRUE(root.push_back(kept));
    EXPECT_TRUE(root.children()[0].IsSameElement(kept));
}

TEST(JPxXmlElement, AttributesKeepTheirOrderAndASecondAssignmentReplacesInPlace) {
    JPxXmlElement e(L"style");
    e[L"Ambient"] = L"a";
    e[L"Diffuse"] = L"d";
    e[L"Specular"] = L"s";
    e[L"Ambient"] = L"A";
    EXPECT_EQ(e.attribute_names(), (std::vector<WBxString16>{L"Ambient", L"Diffuse", L"Specular"}));
    EXPECT_EQ(e.ToXml(false),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?><style Ambient=\"A\" Diffuse=\"d\" Specular=\"s\"/>");
    // Asking for an absent attribute with [] does not create it: the output below still lists
    // three.
    EXPECT_FALSE(e[L"ambient"]); // XML names keep their case

    // Indentation never touches a text: an element with text keeps its children on its line.
    JPxXmlElement root(L"root"), mixed(L"b"), inner(L"c");
    root.push_back(e);
    root.push_back(mixed);
    // The text makes everything below b stay on one line, including d, although its parent c has
    // no text of its own. A line break added there would become part of the content of b.
    mixed.text(L"text");
    mixed.push_back(inner);
    inner.push_back(JPxXmlElement(L"d"));
    EXPECT_EQ(root.ToXml(), "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<root>\n"
                            "  <style Ambient=\"A\" Diffuse=\"d\" Specular=\"s\"/>\n"
                            "  <b>text<c><d/></c></b>\n"
                            "</root>\n");
}

TEST(JPxXmlElement, TextAndValuesAreEscapedAndReadBackUnchanged) {
    // An XML parser turns a raw CR LF into LF, and raw tabs and line breaks in an attribute value
    // into spaces. Both strings can only come back unchanged if the writer puts such characters
    // down as character references.
    const WBxString16 text(L"<a & b> \"q\" 'x' ]]> \u00e9\u20ac\U0001F600\r\n\x01\t tail  ");
    const WBxString16 value(L"tab\there\nline\r\"quoted\" & <angled>");
    JPxXmlElement root(L"root");
    JPxXmlElement child(L"item");
    root.push_back(child);
    child.text(text);
    child[L"value"] = value;
    // A text of nothing but blanks looks like indentation, yet the reader has to keep it.
    JPxXmlElement spaces(L"spaces");
    root.push_back(spaces);
    spaces.text(L"   ");
    // The blank, <, & and > cannot stand in a name; each becomes one underscore, which gives
    // bad_name___.
    JPxXmlElement oddName(L"bad name<&>");
    root.push_back(oddName);

    for (bool indent : {true, false}) {
        const std::string xml = root.ToXml(indent);
        EXPECT_EQ(xml.find("<a &"), std::string::npos) << xml;
        JPxXmlElement back;
        ASSERT_TRUE(JPxXmlElement::Parse(xml, back).IsOk()) << xml;
        const auto items = back.children();
        // Indentation between the elements must not turn up as further children.
        ASSERT_EQ(items.size(), 3u);
        // U+0001 cannot stand in XML 1.0, so it comes back as the replacement character.
        std::wstring carried = text.str();
        carried[carried.find(L'\x01')] = L'\uFFFD';
        EXPECT_EQ(items[0].text(), WBxString16(carried));
        EXPECT_EQ(items[0][L"value"].as_str(), value);
        EXPECT_EQ(items[1].text(), WBxString16(L"   "));
        EXPECT_EQ(items[2].name(), WBxString16(L"bad_name___"));
    }
}

TEST(JPxXmlElement, EveryNameAndTextIsWrittenAsWellFormedXml) {
    // Every control character, the two non-characters and a lone surrogate, in names, texts and values.
    std::wstring hostile;
    // The loop begins with NUL, which a std::wstring can hold because it carries its own length.
    for (wchar_t c = 0; c < 0x20; ++c)
        hostile += c;
    hostile += L"\x7F\uFFFE\uFFFF";
    hostile += static_cast<wchar_t>(0xD800);
    hostile += L"end";
    // This name begins with a valid letter, while the child's begins with NUL, so both the first
    // and the later positions of a name are tried.
    JPxXmlElement root{WBxString16(L"r" + hostile)};
    JPxXmlElement child{WBxString16(hostile)};
    root.push_back(child);
    child.text(WBxString16(hostile));
    child[WBxString16(hostile)] = WBxString16(hostile);

    const auto folder = std::filesystem::path(WBxSettingsStore::DefaultFolder()) / "xml-wellformed";
    std::filesystem::create_directories(folder);
    for (bool indent : {true, false}) {
        const auto file = folder / (indent ? "indented.xml" : "flat.xml");
        std::ofstream(file, std::ios::binary) << root.ToXml(indent);
        // An independent reader: xmllint refuses what XML 1.0 does not allow.
        const std::string check = "xmllint --noout '" + file.string() + "'";
        // Zero means that the tool ran and accepted the file, so a machine without xmllint fails
        // here too.
        EXPECT_EQ(std::system(check.c_str()), 0) << root.ToXml(indent);

        JPxXmlElement back;
        ASSERT_TRUE(JPxXmlElement::Parse(root.ToXml(indent), back).IsOk());
        const std::wstring text = back.children().at(0).text().str();
        // Tab, line feed and carriage return survive; the rest become U+FFFD, one for one.
        ASSERT_EQ(text.size(), hostile.size());
        for (std::size_t i = 0; i < text.size(); ++i) {
            // 0x7F lies inside the range and stays, as XML 1.0 allows it. 0xD800, 0xFFFE and
            // 0xFFFF lie above it and are expected as U+FFFD.
            const wchar_t want = (hostile[i] == L'\t' || hostile[i] == L'\n' || hostile[i] == L'\r' ||
                                  (hostile[i] >= 0x20 && hostile[i] < 0xD800))
                                     ? hostile[i]
                                     : L'\uFFFD';
            EXPECT_EQ(text[i], want) << "at " << i;
        }
    }
}

TEST(JPxXmlElement, TypedAttributesUseTheCFormUnderACommaLocale) {
    // Stays in force for the whole test, so both the writing and the reading of the numbers happen
    // under the comma locale.
    CommaLocale comma;
    if (!comma.RuntimeHasComma())
        GTEST_SKIP() << "no locale with a decimal comma could be made";
    JPxXmlElement e(L"style");
    // The text has to be the short 0.1, not the longer digits that the float shows once widened to
    // double.
    e[L"Shininess"] = 0.1f;
    // A third has no finite decimal form; it compares equal after the round trip only if enough
    // digits were written, and 17 significant ones are enough for a double.
    e[L"Refraction"] = 1.0 / 3.0;
    e[L"IsMasked"] = 1;
    e[L"Language"] = std::uint32_t{1033};
    e[L"Flag"] = true;
    EXPECT_EQ(e[L"Shininess"].as_str(), WBxString16(L"0.1"));
    EXPECT_EQ(e[L"Flag"].as_str(), WBxString16(L"true"));

    JPxXmlElement back;
    ASSERT_TRUE(JPxXmlElement::Parse(e.ToXml(), back).IsOk());
    EXPECT_EQ(back[L"Shininess"].as_float(), 0.1f);
    EXPECT_EQ(back[L"Refraction"].as_double(), 1.0 / 3.0);
    EXPECT_TRUE(back[L"IsMasked"].as_bool());
    EXPECT_EQ(back[L"Language"].as_int(), 1033);
    EXPECT_TRUE(back[L"Flag"].as_bool());
}

TEST(JPxXmlElement, TypedReadingOfWhatOthersWrote) {
    // The expected values -1, 1u << 31 and -1.0 are the fallbacks passed below, so they mark a
    // text that has no such form. A number out of range is clamped instead: 99999999999 gives
    // 2147483647 and 4294967295. A fraction is not cut down to an integer, so 1.5 yields the
    // fallback.
    struct Case {
        const wchar_t* text;
        std::int32_t asInt;
        std::uint32_t asUint;
        double asDouble;
        bool asBool;
    } cases[] = {
        {L" 42 ", 42, 42, 42.0, false},
        {L"0x1F", 31, 31, -1.0, false}, // hexadecimal is an integer form only
        {L"-5", -5, 0, -5.0, false},    // clamped to the unsigned range
        {L"99999999999", 2147483647, 4294967295u, 99999999999.0, false},
        {L"1.5", -1, 1u << 31, 1.5, true},
        {L"+2.5e1", -1, 1u << 31, 25.0, false},
        {L"1,5", -1, 1u << 31, -1.0, true}, // a comma is not a decimal point here
        {L"true", -1, 1u << 31, -1.0, true},
        {L"Yes", -1, 1u << 31, -1.0, true},
        {L"0", 0, 0, 0.0, false},
        {L"", -1, 1u << 31, -1.0, false},
    };
    for (const auto& c : cases) {
        JPxXmlElement e(L"e");
        e[L"v"] = c.text;
        const auto v = e[L"v"];
        EXPECT_EQ(v.as_int(-1), c.asInt) << WBxString16(c.text).ToUtf8();
        EXPECT_EQ(v.as_uint(1u << 31), c.asUint) << WBxString16(c.text).ToUtf8();
        EXPECT_EQ(v.as_double(-1.0), c.asDouble) << WBxString16(c.text).ToUtf8();
        // The numeric value does not decide this: 1.5 reads as true, but 42 as false.
        EXPECT_EQ(v.as_bool(), c.asBool) << WBxString16(c.text).ToUtf8();
    }
    // For an absent attribute each typed reader returns the fallback it was given.
    const JPxXmlElement e(L"e");
    EXPECT_TRUE(e[L"absent"].empty());
    EXPECT_EQ(e[L"absent"].as_int(7), 7);
    EXPECT_EQ(e[L"absent"].as_float(0.5f), 0.5f);
    EXPECT_TRUE(e[L"absent"].as_bool(true));
    EXPECT_EQ(e[L"absent"].as_str(L"none"), WBxString16(L"none"));
}

TEST(JPxXmlElement, ParsesARecordFileInDocumentOrderWithoutExpandingEntities) {
    const auto secret = std::filesystem::path(WBxSettingsStore::DefaultFolder()) / "xml-secret.txt";
    std::filesystem::create_directories(secret.parent_path());
    // The file really exists, so a parser that followed the external entity below would bring its
    // word into the text.
    std::ofstream(secret) << "SECRET";
    // The document declares two kinds of entity: leak points to the file just written, and lol2 is
    // built from another entity and would expand to lollollol. Parsing has to succeed without
    // replacing either by its content.
    const std::string doc = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
                            "<!DOCTYPE map [<!ENTITY leak SYSTEM \"file://" +
                            secret.string() +
                            "\"><!ENTITY lol \"lol\"><!ENTITY lol2 \"&lol;&lol;&lol;\">]>\n"
                            "<map>\n"
                            "  <style InternalName=\" Gold \" Shininess=\"50\">\n"
                            "    <tr Language=\"1033\" Description=\"shiny\">Gold</tr>\n"
                            "    <tr Language=\"1031\">Gold &amp; &leak;&lol2;</tr>\n"
                            "  </style>\n"
                            "  <other MappingMavrinMaterialId=\"Prism-042\"/>\n"
                            "</map>\n";
    JPxXmlElement root;
    ASSERT_TRUE(JPxXmlElement::Parse(doc, root).IsOk());
    EXPECT_EQ(root.name(), WBxString16(L"map"));
    const auto records = root.children();
    ASSERT_EQ(records.size(), 2u);
    // Blanks inside an attribute value belong to it and are not trimmed.
    EXPECT_EQ(records[0][L"InternalName"].as_str(), WBxString16(L" Gold "));
    EXPECT_EQ(records[0][L"Shininess"].as_float(), 50.0f);
    EXPECT_EQ(records[1][L"MappingMavrinMaterialId"].as_str(), WBxString16(L"Prism-042"));
    const auto translations = records[0].children();
    ASSERT_EQ(translations.size(), 2u);
    EXPECT_EQ(translations[0].text(), WBxString16(L"Gold"));
    EXPECT_EQ(translations[0][L"Language"].as_int(), 1033);
    EXPECT_FALSE(translations[1].has_attribute(L"Category"));
    const std::string text = translations[1].text().ToUtf8();
    EXPECT_EQ(text.find("SECRET"), std::string::npos) << text;
    EXPECT_EQ(text.find("lollol"), std::string::npos) << text;
    // Searching backwards from position 0 tests for a prefix. The predefined &amp; is still
    // decoded, unlike the entities that the document declares.
    EXPECT_EQ(text.rfind("Gold & ", 0), 0u) << text;
}

TEST(JPxXmlElement, FilesRoundTripAndFailuresAreResults) {
    const auto folder = std::filesystem::path(WBxSettingsStore::DefaultFolder()) / "xml";
    // Clears what an earlier run left, so that none.xml is sure to be missing.
    std::filesystem::remove_all(folder);
    JPxXmlElement root(L"root");
    JPxXmlElement child(L"item");
    root.push_back(child);
    child[L"name"] = L"\u00e9";
    const WBxString16 path = WBxString16::FromUtf8((folder / "out.xml").string());
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "out.xml", std::ios::binary) << root.ToXml();
    JPxXmlElement back;
    ASSERT_TRUE(JPxXmlElement::LoadFile(path, back).IsOk());
    EXPECT_EQ(back.ToXml(), root.ToXml());
    // Messages about an element name the file it came from.
    JPxXmlElement item = back.children().at(0);
    EXPECT_EQ(back.document_url(), path);
    EXPECT_EQ(item.document_url(), path);
    EXPECT_EQ(root.document_url(), L"");
    root.push_back(item);
    // The address goes with the tree an element hangs in: under root, which was built in code, the
    // item no longer names the file.
    EXPECT_EQ(item.document_url(), L"");

    JPxXmlElement untouched(L"untouched");
    const WBxResult missing = JPxXmlElement::LoadFile(WBxString16::FromUtf8((folder / "none.xml").string()), untouched);
    // This is the HRESULT form of the Windows error 2, file not found.
    EXPECT_EQ(missing.Code(), 0x80070002u);
    // In turn: no content, an element left open, a closing tag of another name, no element at all,
    // and an attribute value whose quote never closes.
    for (const char* bad : {"", "<a>", "<a></b>", "text only", "<a x='1></a>"}) {
        const WBxResult r = JPxXmlElement::Parse(bad, untouched);
        EXPECT_FALSE(r.IsOk()) << bad;
        EXPECT_FALSE(r.Message().IsEmpty());
        // A failed parse leaves the caller's handle on the element it had.
        EXPECT_EQ(untouched.name(), WBxString16(L"untouched")) << bad;
    }
}

TEST(JPxXmlElement, RefusesLoopsAndMovesAChildThatIsAppendedElsewhere) {
    JPxXmlElement a(L"a"), b(L"b"), c(L"c");
    EXPECT_TRUE(a.push_back(b));
    EXPECT_TRUE(b.push_back(c));
    EXPECT_FALSE(a.push_back(a));
    // c lies below b and b below a, so hanging a or b under c would close a loop. With shared
    // handles the elements of such a loop would keep each other alive.
    EXPECT_FALSE(c.push_back(a));
    EXPECT_FALSE(c.push_back(b));
    EXPECT_TRUE(a.push_back(c)); // moves: c is now b's sibling
    EXPECT_EQ(b.child_count(), 0u);
    EXPECT_EQ(a.ToXml(false), "<?xml version=\"1.0\" encoding=\"UTF-8\"?><a><b/><c/></a>");
}

// Code that recursed once for each level could exhaust the stack at this depth, be it in writing,
// parsing or freeing the tree.
TEST(JPxXmlElement, ADeepTreeIsBuiltWrittenReadAndFreed) {
    constexpr int kDepth = 100000;
    std::string xml;
    {
        JPxXmlElement root(L"d");
        JPxXmlElement at = root;
        for (int i = 0; i < kDepth; ++i) {
            JPxXmlElement next(L"d");
            at.push_back(next);
            // Moves the handle one level down; the element it leaves stays alive because its
            // parent, or root for the first, holds it.
            at = next;
        }
        xml = root.ToXml(false);
        // Two blanks for each level, before the opening and the closing tag, would add about 2 *
        // 100000 * 100000 characters. The bound allows only 200 for each level, so the indentation
        // must stop growing at some depth.
        EXPECT_LT(root.ToXml(true).size(), xml.size() + 200 * (kDepth + 2));
    }
    // The first tree was freed at the end of the scope above, and only its text is left to read
    // from.
    JPxXmlElement back;
    ASSERT_TRUE(JPxXmlElement::Parse(xml, back).IsOk());
    int depth = 0;
    // Counts steps from parent to child: 100001 elements in a chain make 100000 steps.
    for (JPxXmlElement at = back; at.child_count() == 1; at = at.children()[0])
        ++depth;
    EXPECT_EQ(depth, kDepth);
}

} // namespace
