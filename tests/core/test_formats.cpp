// Number and date pictures: a table of values in pictures, text read back,
// settings with other separators and names, and pictures that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "platform/core/Exception.h"
#include "platform/core/SysUtils.h"

using namespace platform;

namespace {

// Returns the message of the exception F throws, or a fixed text if it throws none, so a missing
// error shows up as an ordinary mismatch. Other exception types pass through to the test
// framework.
std::string Messages(const std::function<void()>& F) {
    try {
        F();
    } catch (const Exception& E) {
        return E.Message();
    }
    return "(no exception)";
}

// Builds a moment in local time, with no time zone applied. The date must be a real one, since
// nothing here checks the month or the day.
TDateTime At(int Y, unsigned Mo, unsigned D, int H = 0, int Mi = 0, int S = 0, int Ms = 0) {
    using namespace std::chrono;
    return local_days(year(Y) / month(Mo) / day(D)) + hours(H) + minutes(Mi) + seconds(S) + milliseconds(Ms);
}

const double Inf = std::numeric_limits<double>::infinity();

TEST(FormatFloat, WritesEachPictureAsTheTableSays) {
    // Rounding can carry into a new group: 999.5 in "#,##0" becomes 1000 and then "1,000". It
    // works on the shortest decimal text, which matters for 2.675: the stored double lies slightly
    // below that value, so rounding its exact binary value would give 2.67 instead of 2.68.
    struct {
        const char* Picture;
        // A value that rounds to zero is treated as zero before a section is chosen. So -0.001 in
        // "0.00;(0.00)" shows "0.00" without brackets, and takes the third section when there is
        // one. An empty negative section falls back to the first with a minus sign.
        double Value;
        // A std::string rather than a char pointer, because the longest results are put together
        // from repeated zeros.
        std::string Shown;
    } Cases[] = {
        {"0.00", 1234.5, "1234.50"},
        {"#,##0.00", 23935.2, "23,935.20"},
        {"#,##0.00", 21700.64, "21,700.64"},
        {"#,##0.00", -1234567.891, "-1,234,567.89"},
        {"#,##0", 1234567, "1,234,567"},
        {"#,##0", 999.5, "1,000"},
        {"#,##0.##", 12.5, "12.5"},
        {"#,##0.##", 12, "12"},
        {"00000", 42, "00042"},
        {".00", 12.5, "12.50"},
        {".00", 0.5, ".50"},
        // Rounding: half away from zero, on the shortest decimal form.
        {"0", 0.5, "1"},
        {"0", 1.5, "2"},
        {"0", 2.5, "3"},
        {"0", -0.5, "-1"},
        {"0.00", 2.675, "2.68"},
        {"0.00", -2.675, "-2.68"},
        {"0.000", 1.0005, "1.001"},
        // Zero, negative zero, and what rounds to zero show no sign.
        {"0.00", 0.0, "0.00"},
        {"0.00", -0.0, "0.00"},
        {"0.00", -0.001, "0.00"},
        // Sections: positive;negative;zero.
        {"0.00;(0.00)", -5.5, "(5.50)"},
        {"0.00;(0.00)", 5.5, "5.50"},
        {"0.00;(0.00)", -0.001, "0.00"},
        {"0.00;(0.00);'nil'", 0, "nil"},
        {"0.00;(0.00);'nil'", -0.001, "nil"},
        {"0.00;;'nil'", -2, "-2.00"},
        // Huge and tiny values.
        {"#,##0.00", 1e20, "100,000,000,000,000,000,000.00"},
        {"0", 1e300, "1" + std::string(300, '0')},
        {"#,##0", 123456789012345678.0, "123,456,789,012,345,680"},
        {"0.00", 1e-300, "0.00"},
        {"0.00", std::numeric_limits<double>::max(), "17976931348623157" + std::string(292, '0') + ".00"},
        // Exponents.
        {"0.00E+00", 12345, "1.23E+04"},
        {"0.00E+00", 0.000123, "1.23E-04"},
        {"0.0E-0", 12345, "1.2E4"},
        {"0.00e+00", 9.999e9, "1.00e+10"},
        {"0.00E+00", 0, "0.00E+00"},
        {"0.00E+00", -1.5e300, "-1.50E+300"},
        // Not numbers.
        {"0.00", std::nan(""), "NAN"},
        {"#,##0.00", Inf, "INF"},
        {"#,##0.00", -Inf, "-INF"},
        // Literal text, quoted, escaped or plain, in UTF-8.
        {"'$'#,##0.00", 5, "$5.00"},
        {"#,##0.00 \"kr\"", 5, "5.00 kr"},
        {"#,##0.00 '€'", 1234.5, "1,234.50 €"},
        {"0.0 °C", 21.5, "21.5 °C"},
        {"'Σ' 0;'−' 0", -3, "− 3"},
        {"\\#0", 5, "#5"},
        {"'0.00'", 5, "0.00"},
        {"'n/a'", 5, "n/a"},
        // No picture: the shortest form.
        {"", 23935.2, "23935.2"},
        {"", -0.0, "0"},
        {"", 1e25, "1E+25"},
        {"", 0.1 + 0.2, "0.30000000000000004"},
    };
    for (auto& C : Cases) {
        // The value is printed with six decimals here, so 1e-300 appears as 0.000000; the picture
        // helps to tell such rows apart.
        SCOPED_TRACE(std::string(C.Picture) + " of " + std::to_string(C.Value));
        EXPECT_EQ(FormatFloat(C.Picture, C.Value), C.Shown);
    }
}

TEST(FormatFloat, DecimalsOfADecimalTextAreKeptExactly) {
    TDecimal D;
    // Twenty significant digits are more than a double can hold. The decimals survive only because
    // the text goes straight into a TDecimal, where .895 then rounds to .90.
    ASSERT_TRUE(TDecimal::FromText("12345678901234567.895", D));
    EXPECT_EQ(TNumberFormat("#,##0.00").Format(D, TFormatSettings{}), "12,345,678,901,234,567.90");
    ASSERT_TRUE(TDecimal::FromText("-0.005", D));
    EXPECT_EQ(TNumberFormat("0.00").Format(D, TFormatSettings{}), "-0.01");
    // The smallest int64_t has no positive counterpart in that type, so a conversion that simply
    // negated it would overflow.
    EXPECT_EQ(TNumberFormat("0.00").Format(TDecimal::FromInt(std::numeric_limits<int64_t>::min()), TFormatSettings{}),
              "-9223372036854775808.00");
    // FromText takes plain number text only: a currency sign, a thousand separator, a missing
    // digit or an exponent out of range makes it return false.
    for (const char* Bad : {"", "-", ".", "1e", "1.2.3", "$1", "1,000", "1e999999"})
        EXPECT_FALSE(TDecimal::FromText(Bad, D)) << Bad;
}

TEST(FormatFloat, OtherSeparatorsComeFromTheSettings) {
    TFormatSettings S;
    // Separators are strings, not single characters, so one may take several bytes and its length
    // has to be respected both in writing and in reading.
    S.DecimalSeparator = ",";
    S.ThousandSeparator = "\u00a0";  // a no-break space, two bytes of UTF-8
    EXPECT_EQ(FormatFloat("#,##0.00", 1234567.5, S), "1\u00a0234\u00a0567,50");
    EXPECT_EQ(FormatFloat("", 2.5, S), "2,5");
    std::string Plain;
    ASSERT_TRUE(TNumberFormat("#,##0.00").Read("1\u00a0234\u00a0567,50", S, Plain));
    // Read gives back neutral text, with "." for decimals and no grouping, whatever separators the
    // settings use.
    EXPECT_EQ(Plain, "1234567.50");
    // With these settings "." is neither the decimal nor the thousand separator, so the text is
    // refused rather than guessed at.
    EXPECT_FALSE(TNumberFormat("#,##0.00").Read("1.5", S, Plain));
}

TEST(FormatFloat, TextWrittenInAPictureReadsBackAsPlainNumberText) {
    TFormatSettings S;
    // The plain text keeps the decimals as typed, so "1,234.5" gives "1234.5" and is not padded to
    // the picture's two places. Brackets from a negative section turn into a minus sign, and the
    // text of a zero section reads as "0".
    struct {
        const char* Picture;
        // Grouping is optional but must be right where it is used: "12,5" and "1,2345" fail
        // because three digits have to follow a separator, and ",123" because a digit has to come
        // before it.
        const char* Text;
        const char* Plain;   // nullptr: not a number of the picture
    } Cases[] = {
        {"#,##0.00;(#,##0.00)", "(1,234.50)", "-1234.50"},
        {"#,##0.00;(#,##0.00)", "1,234.50", "1234.50"},
        {"#,##0.00;(#,##0.00)", " 1,234.5 ", "1234.5"},
        {"#,##0.00", "-1,234,567", "-1234567"},
        {"#,##0.00", "12,5", nullptr},
        {"#,##0.00", "1,2345", nullptr},
        {"#,##0.00", ",123", nullptr},
        {"'$'#,##0.00", "$1,234.50", "1234.50"},
        {"#,##0.00 '€'", "1,234.50 €", "1234.50"},
        {"0.00;-0.00;'nil'", "nil", "0"},
        {"0.00E+00", "1.23E+04", "1.23e+04"},
        {"", "abc", nullptr},
        {"", "1.5x", nullptr},
        // An exponent no decimal holds is no number.
        {"", "5e12345638", nullptr},
        {"", "5e30", "5e30"},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Picture) + ": " + C.Text);
        std::string Plain;
        bool Ok = TNumberFormat(C.Picture).Read(C.Text, S, Plain);
        EXPECT_EQ(Ok, C.Plain != nullptr);
        // The second test keeps a null Plain out of the comparison when Read wrongly accepts a
        // text; the check above has already reported that.
        if (Ok && C.Plain) { EXPECT_EQ(Plain, C.Plain); }
    }
    // What a picture writes, it reads.
    for (const char* P : {"#,##0.00", "#,##0.00;(#,##0.00)", "'€ '#,##0.###", "0.000E+00"})
        for (double V : {0.0, 1.25, -1234567.125, 987654321.5}) {
            TNumberFormat F(P);
            std::string Plain;
            ASSERT_TRUE(F.Read(F.Format(V, S), S, Plain)) << P << " " << F.Format(V, S);
            // The written forms are compared, not the numbers, because a picture may drop digits.
            // In "0.000E+00" the value -1234567.125 is written as -1.235E+06 and reads back as
            // -1235000, which is written the same way again.
            EXPECT_EQ(F.Format(std::stod(Plain), S), F.Format(V, S)) << P;
        }
}

TEST(FormatFloat, APictureItCannotReadIsRefused) {
    // The message names the function called and quotes the whole picture, so the caller can find
    // the one at fault.
    EXPECT_EQ(Messages([] { FormatFloat("0.00 'kr", 1); }), "FormatFloat() Format '0.00 'kr' has an unterminated quotation.");
    EXPECT_EQ(Messages([] { FormatFloat("0;1;2;3", 1); }), "FormatFloat() Format '0;1;2;3' has more than three sections.");
    EXPECT_EQ(Messages([] { FormatDateTime("dd \"of", At(2026, 1, 1)); }),
              "FormatDateTime() Format 'dd \"of' has an unterminated quotation.");
}

TEST(FormatDateTime, WritesEachPictureAsTheTableSays) {
    // The single-digit parts show the padding: "hh" gives 09 and "h" gives 9, while 45
    // milliseconds are 045 in "zzz" and 45 in "z".
    const TDateTime Morning = At(2026, 12, 6, 9, 5, 3, 45);  // a Sunday
    const TDateTime Evening = At(2026, 12, 6, 21, 30);
    const TDateTime Midnight = At(2026, 12, 7);
    // The meaning of "m" depends on its place: after an hour it is minutes, so "h:mm" gives 9:05,
    // and elsewhere it is the month. A "/" stands for the date separator of the settings, "-" by
    // default, while "." is copied as it is.
    struct {
        const char* Picture;
        TDateTime Value;
        const char* Shown;
    } Cases[] = {
        {"yyyy-mm-dd", Morning, "2026-12-06"},
        {"dd.mm.yyyy", Morning, "06.12.2026"},
        {"d/m/yy", Morning, "6-12-26"},
        {"YYYY/MM/DD", Morning, "2026-12-06"},
        {"hh:nn:ss.zzz", Morning, "09:05:03.045"},
        {"h:mm", Morning, "9:05"},
        {"h:n:s.z", Morning, "9:5:3.45"},
        {"hh:mm am/pm", Morning, "09:05 AM"},
        {"h:nn a/p", Evening, "9:30 p"},
        {"h AM/PM", Midnight, "12 AM"},
        {"ddd d mmm yyyy", Morning, "Sun 6 Dec 2026"},
        {"dddd, mmmm d", Morning, "Sunday, December 6"},
        {"'Day' d", Morning, "Day 6"},
        {"\\d d", Morning, "d 6"},
        {"yyyy-mm-dd hh:nn", At(1, 1, 1), "0001-01-01 00:00"},
        {"", Morning, ""},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Picture);
        EXPECT_EQ(FormatDateTime(C.Picture, C.Value), C.Shown);
    }
    TFormatSettings S;
    // The month arrays count from zero, so index 11 is December.
    S.LongMonthNames[11] = "декабря";
    S.DateSeparator = ".";
    EXPECT_EQ(FormatDateTime("d mmmm yyyy 'г.'", Morning, S), "6 декабря 2026 г.");
    // The same "/" now comes out as ".", because the settings changed and not the picture.
    EXPECT_EQ(FormatDateTime("dd/mm/yyyy", Morning, S), "06.12.2026");
}

TEST(FormatDateTime, TextWrittenInAPictureReadsBack) {
    TFormatSettings S;
    S.LongMonthNames[11] = "Декабрь";
    // Blanks around the text are ignored, but anything else left over, such as the "x" after a
    // full date, refuses it. Month names match in either case, and a day that does not exist, such
    // as 29.02.2025, is refused.
    struct {
        const char* Picture;
        const char* Text;
        bool Ok;
        // A picture without a date gives a time on 1 January 1970. On the twelve-hour clock 09:05
        // PM becomes 21:05 and 12:05 am becomes 0:05, while 13 is out of range. Of two-digit
        // years, 26 is read as 2026 and 75 as 1975.
        TDateTime Value;
    } Cases[] = {
        {"dd.mm.yyyy", "06.12.2026", true, At(2026, 12, 6)},
        {"d.m.yy", " 6.12.26 ", true, At(2026, 12, 6)},
        {"d.m.yy", "6.12.75", true, At(1975, 12, 6)},
        {"hh:nn am/pm", "09:05 PM", true, At(1970, 1, 1, 21, 5)},
        {"hh:nn am/pm", "12:05 am", true, At(1970, 1, 1, 0, 5)},
        {"d mmm yyyy", "6 dec 2026", true, At(2026, 12, 6)},
        {"ddd d mmmm yyyy", "Sun 6 Декабрь 2026", true, At(2026, 12, 6)},
        {"yyyy-mm-dd hh:nn:ss.zzz", "2026-12-06 09:05:03.045", true, At(2026, 12, 6, 9, 5, 3, 45)},
        {"dd.mm.yyyy", "32.12.2026", false, {}},
        {"dd.mm.yyyy", "29.02.2025", false, {}},
        {"dd.mm.yyyy", "06.12.2026x", false, {}},
        {"dd.mm.yyyy", "06-12-2026", false, {}},
        {"hh:nn am/pm", "13:05 PM", false, {}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(std::string(C.Picture) + ": " + C.Text);
        TDateTime V{};
        EXPECT_EQ(TDateTimeFormat(C.Picture).Read(C.Text, S, V), C.Ok);
        // The value is compared only after a successful read, so the test promises nothing about V
        // when a text is refused.
        if (C.Ok) { EXPECT_EQ(V, C.Value); }
    }
}

TEST(FormatDateTime, TypedDatesFollowTheSettingsDateOrder) {
    TFormatSettings S;
    // The order settles texts that could be read two ways: 6 December is "6.12.2026" in doDMY and
    // "12/6/2026" in doMDY. A text that starts with a four-digit year is read year first even
    // under doMDY.
    struct {
        TDateOrder Order;
        const char* Text;
        bool Ok;
        // The ".5" after the seconds is a fraction, so it means 500 milliseconds and not 5. A time
        // alone falls on 1 January 1970, but a date without its year is refused.
        TDateTime Value;
    } Cases[] = {
        {TDateOrder::doYMD, "2026-12-06", true, At(2026, 12, 6)},
        {TDateOrder::doYMD, "2026-12-06T09:05", true, At(2026, 12, 6, 9, 5)},
        {TDateOrder::doDMY, "6.12.2026", true, At(2026, 12, 6)},
        {TDateOrder::doDMY, "06/12/26 09:05:03.5", true, At(2026, 12, 6, 9, 5, 3, 500)},
        {TDateOrder::doMDY, "12/6/2026", true, At(2026, 12, 6)},
        {TDateOrder::doMDY, "2026-12-06", true, At(2026, 12, 6)},
        {TDateOrder::doDMY, "09:05:03", true, At(1970, 1, 1, 9, 5, 3)},
        {TDateOrder::doDMY, "13/13/2026", false, {}},
        {TDateOrder::doDMY, "6.12", false, {}},
        {TDateOrder::doDMY, "25:00", false, {}},
        {TDateOrder::doDMY, "", false, {}},
    };
    for (auto& C : Cases) {
        SCOPED_TRACE(C.Text);
        // The settings are shared by all rows, so the order has to be set anew for each.
        S.DateOrder = C.Order;
        TDateTime V{};
        EXPECT_EQ(TryStrToDateTime(C.Text, S, V), C.Ok);
        if (C.Ok) { EXPECT_EQ(V, C.Value); }
    }
}

} // namespace
