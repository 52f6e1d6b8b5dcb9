// The viewer's entry in the Delphi Tools menu: where it goes and what "Count" becomes.

#include <map>

#include "InstallRecord.h"
#include "setup_fixture.h"

namespace setup_test {
namespace {

// The Title, Path, WorkingDir and Params values under this key carry an index suffix, and Count
// tells how many indexes are in use.
constexpr const char* kTransfer = "SOFTWARE\\Borland\\Delphi\\3.0\\Transfer";

struct MenuCase {
    const char* name;
    std::optional<const char*> count;           // "Count" as stored; nullopt: absent
    std::map<std::string, std::string> titles;  // existing entries' titles
    int expectedIndex;                          // where the viewer's entry is written
    std::optional<const char*> expectedCount;   // "Count" afterwards; nullopt: absent
};

class ToolsMenu : public SetupFixture, public ::testing::WithParamInterface<MenuCase> {};

// Count and the entries are seeded, Count is parsed the way setup reads it, and UpdateToolsMenu
// writes the entry for program folder "/prog/"; the checks then look at index expectedIndex and at
// every other seeded entry.
TEST_P(ToolsMenu, EntryIsAddedOrRewrittenAndOtherEntriesStay) {
    const MenuCase& c = GetParam();
    if (c.count) WriteUserRegString(kTransfer, "Count", *c.count);
    for (const auto& [name, title] : c.titles) {
        WriteUserRegString(kTransfer, name, title);
        // substr(5) drops "Title", so "Title1" pairs with "Path1"; each path is distinct, so an
        // overwritten entry would show.
        WriteUserRegString(kTransfer, "Path" + name.substr(5), "/other/" + title);
    }
    // An absent Count reads as "", which ParseTransferCount turns into 0.
    const auto count = setup::ParseTransferCount(ReadUserRegString(kTransfer, "Count", ""));
    setup::UpdateToolsMenu("3.0", count, "/prog/");

    const std::string n = std::to_string(c.expectedIndex);
    EXPECT_EQ(ReadUserRegString(kTransfer, "Title" + n, ""), "Quorix Tellwick");
    EXPECT_EQ(ReadUserRegString(kTransfer, "Path" + n, ""), "/prog/Debugger.exe");
    EXPECT_EQ(ReadUserRegString(kTransfer, "WorkingDir" + n, ""), "/prog/");
    EXPECT_TRUE(HasValue(plat::HKEY_CURRENT_USER, kTransfer, "Params" + n));
    // The default "x" tells an empty value from a missing one; HasValue above already requires the
    // value to exist.
    EXPECT_EQ(ReadUserRegString(kTransfer, "Params" + n, "x"), "");
    if (c.expectedCount)
        EXPECT_EQ(ReadUserRegString(kTransfer, "Count", ""), *c.expectedCount);
    else
        EXPECT_FALSE(HasValue(plat::HKEY_CURRENT_USER, kTransfer, "Count"));
    for (const auto& [name, title] : c.titles) {
        // The rewritten entry is the only one allowed to change.
        if (name == "Title" + n) continue;
        EXPECT_EQ(ReadUserRegString(kTransfer, name, ""), title) << name;
        EXPECT_EQ(ReadUserRegString(kTransfer, "Path" + name.substr(5), ""), "/other/" + title);
    }
}

// Worked examples: with Count "3" and no match among Title0 to Title2, the entry goes to index 3
// and Count becomes "4"; with Count "1", only Title0 is searched, so the matching Title1 is
// overwritten as a new entry and Count becomes "2"; a title matches only in exact letter case, and
// the highest match wins.
INSTANTIATE_TEST_SUITE_P(
    Cases, ToolsMenu,
    ::testing::Values(
        MenuCase{"CountAbsent", std::nullopt, {}, 0, "1"}, MenuCase{"CountZero", "0", {}, 0, "1"},
        MenuCase{"MatchAtOneOfThree",
                 "3",
                 {{"Title0", "A"}, {"Title1", "Quorix Tellwick"}, {"Title2", "B"}},
                 1,
                 "3"},
        MenuCase{
            "NoMatchInThree", "3", {{"Title0", "A"}, {"Title1", "B"}, {"Title2", "C"}}, 3, "4"},
        MenuCase{"TwoMatchesHighestWins",
                 "3",
                 {{"Title0", "Quorix Tellwick"}, {"Title1", "B"}, {"Title2", "Quorix Tellwick"}},
                 2,
                 "3"},
        MenuCase{"MatchOnlyByCaseIsNoMatch",
                 "2",
                 {{"Title0", "A"}, {"Title1", "quorix tellwick"}},
                 2,
                 "3"},
        MenuCase{"TitleBeyondCountIsNotSearched",
                 "1",
                 {{"Title0", "A"}, {"Title1", "Quorix Tellwick"}},
                 1,
                 "2"},
        MenuCase{"NegativeCountCountsAsZero", "-2", {}, 0, "1"},
        // A count that is no whole number: the entries are counted, none is overwritten, and
        // "Count" is repaired.
        MenuCase{"CountNotANumberAppends", "two", {{"Title0", "A"}, {"Title1", "B"}}, 2, "3"},
        MenuCase{"CountNotANumberFindsOwnEntry",
                 "3x",
                 {{"Title0", "A"}, {"Title1", "Quorix Tellwick"}},
                 1,
                 "2"}),
    [](const ::testing::TestParamInfo<MenuCase>& info) { return std::string(info.param.name); });

// Empty text counts as 0, a leading sign is accepted and the int32 range is enforced: 2147483647
// parses but 2147483648 does not; spaces, hex prefixes and trailing letters are rejected.
TEST(TransferCount, OnlyDecimalWholeNumbersAreCounts) {
    const std::pair<const char*, std::optional<std::int32_t>> cases[] = {
        {"", 0},
        {"0", 0},
        {"3", 3},
        {"-1", -1},
        {"+4", 4},
        {"2147483647", 2147483647},
        {"2147483648", {}},
        {"3a", {}},
        {" 3", {}},
        {"0x10", {}},
        {"three", {}},
        {"-", {}},
    };
    for (const auto& [text, expected] : cases)
        EXPECT_EQ(setup::ParseTransferCount(text), expected) << '"' << text << '"';
}

}  // namespace
}  // namespace setup_test
