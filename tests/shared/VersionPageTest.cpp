// The reading rules of the version pages, for both readers: the converter (marker, server version
// number, display version, result code) and the update wizard (marker, flag).
#include "shared/VersionPage.h"

#include <gtest/gtest.h>

#include <optional>

namespace kvo {
namespace {

// One page text and what each reading function must give for it; newerForMain compares the page's
// number with 1, so only last digits 2 to 9 count as newer.
struct PageCase {
    const char* name;
    QString page;
    bool marker;
    bool wizardFlags;
    std::optional<int> mainNumber;
    bool newerForMain; // against Main's own version 1
    QString display;
};

// Lets gtest print a failing case by its name instead of dumping the struct's bytes.
void PrintTo(const PageCase& c, std::ostream* os) {
    *os << c.name;
}

class ReadingRules : public ::testing::TestWithParam<PageCase> {};

TEST_P(ReadingRules, BothReadersReadThePageAsDefined) {
    const PageCase& c = GetParam();
    EXPECT_EQ(HasStatusMarker(c.page), c.marker);
    EXPECT_EQ(IsFlaggedForUpdate(c.page), c.wizardFlags);
    EXPECT_EQ(ServerVersionNumber(c.page), c.mainNumber);
    EXPECT_EQ(IsNewerOnServer(c.page, 1), c.newerForMain);
    EXPECT_EQ(DisplayVersion(c.page), c.display);
    // IsReadableForMain is defined by the two other answers: the marker is present and the last
    // character gave a number.
    EXPECT_EQ(IsReadableForMain(c.page), c.marker && c.mainNumber.has_value());
}

// The rows fix these rules. The marker is an upper-case "OK" at index 0. The number is the last
// character only when it is an ASCII digit; a trailing line break or blank is not trimmed. The
// wizard flag needs a last digit from 1 to 9 and no marker. The display is five characters from
// index 3, so " OK 1.6.0 2" gives " 1.6." and "<html>…" gives "ml>OK", while three or fewer
// characters give an empty display.
INSTANTIATE_TEST_SUITE_P(
    Pages, ReadingRules,
    ::testing::Values(
        PageCase{"ends_in_2", u"OK 1.6.0 build 2"_qs, true, true, 2, true, u"1.6.0"_qs},
        PageCase{"ends_in_1", u"OK 1.5.0 1"_qs, true, true, 1, false, u"1.5.0"_qs},
        PageCase{"ends_in_0", u"OK 1.5.0 0"_qs, true, false, 0, false, u"1.5.0"_qs},
        PageCase{"ends_in_9", u"OK 2.0.0 9"_qs, true, true, 9, true, u"2.0.0"_qs},
        PageCase{"line_break_after_digit", u"OK 1.6.0 2\n"_qs, true, false, std::nullopt, false, u"1.6.0"_qs},
        PageCase{"crlf_after_digit", u"OK 1.6.0 2\r\n"_qs, true, false, std::nullopt, false, u"1.6.0"_qs},
        PageCase{"blank_after_digit", u"OK 1.6.0 2 "_qs, true, false, std::nullopt, false, u"1.6.0"_qs},
        PageCase{"ends_in_letter", u"OK 1.6.0 b"_qs, true, false, std::nullopt, false, u"1.6.0"_qs},
        PageCase{"ends_in_fullwidth_digit", u"OK 1.6.0 ２"_qs, true, false, std::nullopt, false, u"1.6.0"_qs},
        PageCase{"small_letter_marker", u"ok 1.6.0 2"_qs, false, true, 2, true, u"1.6.0"_qs},
        PageCase{"mixed_case_marker", u"Ok 1.6.0 2"_qs, false, true, 2, true, u"1.6.0"_qs},
        PageCase{"marker_not_at_start", u" OK 1.6.0 2"_qs, false, true, 2, true, u" 1.6."_qs},
        PageCase{"empty_body", QString(), false, false, std::nullopt, false, QString()},
        PageCase{"one_character", u"O"_qs, false, false, std::nullopt, false, QString()},
        PageCase{"only_the_marker", u"OK"_qs, true, false, std::nullopt, false, QString()},
        PageCase{"single_digit", u"5"_qs, false, true, 5, true, QString()},
        PageCase{"three_characters", u"OK4"_qs, true, true, 4, true, QString()},
        PageCase{"four_characters", u"OK 4"_qs, true, true, 4, true, u"4"_qs},
        PageCase{"six_characters_ending_in_3", u"OK 1.3"_qs, true, true, 3, true, u"1.3"_qs},
        PageCase{"eight_characters", u"OK 1.5.7"_qs, true, true, 7, true, u"1.5.7"_qs},
        PageCase{"html_around_the_text", u"<html>OK 1.6.0 2</html>"_qs, false, false, std::nullopt, false,
                 u"ml>OK"_qs}),
    [](const ::testing::TestParamInfo<PageCase>& info) { return std::string(info.param.name); });

// A main page and a data page, checked against own version numbers 1 and 1, with the expected
// newer-bits and start-up result code.
struct CheckCase {
    const char* name;
    QString mainPage;
    QString dataPage;
    int flags;
    int result;
};

void PrintTo(const CheckCase& c, std::ostream* os) {
    *os << c.name;
}

class CheckResult : public ::testing::TestWithParam<CheckCase> {};

TEST_P(CheckResult, GivesTheResultCodeOfTheStartUpCheck) {
    const CheckCase& c = GetParam();
    EXPECT_EQ(NewerComponentFlags(c.mainPage, c.dataPage, 1, 1), c.flags);
    EXPECT_EQ(CheckResultCode(c.mainPage, c.dataPage, 1, 1), c.result);
}

// Main newer is bit value 1 and data newer is 2, so both give 3. The result code equals the flags
// when any bit is set, and is 999 only when no bit is set and either page is unreadable. A page
// without marker still counts as newer by its last digit: "XX 1.0.0 3" sets data's bit, so the
// code is 3, not 999.
INSTANTIATE_TEST_SUITE_P(
    Pairs, CheckResult,
    ::testing::Values(CheckCase{"both_current", u"OK 1.5.0 1"_qs, u"OK 1.0.0 1"_qs, 0, 0},
                      CheckCase{"both_zero", u"OK 1.5.0 0"_qs, u"OK 1.0.0 0"_qs, 0, 0},
                      CheckCase{"main_newer", u"OK 1.6.0 2"_qs, u"OK 1.0.0 1"_qs, 1, 1},
                      CheckCase{"data_newer", u"OK 1.5.0 1"_qs, u"OK 1.0.0 7"_qs, 2, 2},
                      CheckCase{"both_newer", u"OK 1.6.0 2"_qs, u"OK 1.0.0 2"_qs, 3, 3},
                      CheckCase{"main_without_marker", u"NO 1.5.0 1"_qs, u"OK 1.0.0 1"_qs, 0, 999},
                      CheckCase{"data_without_marker", u"OK 1.5.0 1"_qs, u"ok 1.0.0 1"_qs, 0, 999},
                      CheckCase{"flag_replaces_page_error", u"OK 1.6.0 5"_qs, u"XX 1.0.0 3"_qs, 3, 3},
                      CheckCase{"main_flag_replaces_error", u"OK 1.6.0 2"_qs, QString(), 1, 1},
                      CheckCase{"data_not_a_digit", u"OK 1.5.0 1"_qs, u"OK 1.0.0 1\n"_qs, 0, 999},
                      CheckCase{"main_empty", QString(), u"OK 1.0.0 1"_qs, 0, 999},
                      CheckCase{"both_empty", QString(), QString(), 0, 999}),
    [](const ::testing::TestParamInfo<CheckCase>& info) { return std::string(info.param.name); });

// Newer means strictly greater than the own number: a main digit 3 against own 3 is not newer, but
// a data digit 3 against own 2 is.
TEST(CheckResult, ComparesWithTheOwnVersionNumbers) {
    EXPECT_EQ(CheckResultCode(u"OK 1.6.0 3"_qs, u"OK 1.0.0 3"_qs, 3, 2), DataNewer);
    EXPECT_EQ(CheckResultCode(u"OK 1.6.0 4"_qs, u"OK 1.0.0 3"_qs, 3, 3), MainNewer);
    EXPECT_EQ(CheckResultCode(u"OK 1.6.0 3"_qs, u"OK 1.0.0 3"_qs, 3, 3), NothingNewer);
}

TEST(PageText, AFailedFetchReadsAsAPageWithoutMarker) {
    // The second member holds the page text; with ok false it is discarded even though it looks
    // like a valid page.
    const inet::FetchResult failed{false, u"OK 1.6.0 2"_qs, u"refused"_qs};
    // A refused fetch therefore reads exactly like an empty page, which has no marker and no flag.
    EXPECT_TRUE(PageText(failed).isEmpty());
    EXPECT_FALSE(HasStatusMarker(PageText(failed)));
    EXPECT_FALSE(IsFlaggedForUpdate(PageText(failed)));
    const inet::FetchResult fetched{true, u"OK 1.6.0 2"_qs, {}};
    EXPECT_EQ(PageText(fetched), u"OK 1.6.0 2"_qs);
}

} // namespace
} // namespace kvo
