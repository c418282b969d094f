// Number and date pictures: the text a value shows in, and reading that text
// back. SysUtils.h includes this header.
//
// Number pictures: 0 (a digit, always), # (a digit where there is one), the
// first . (the decimal separator), a , among the digits of the integer part
// (thousands separators), E+00 / E-00 (an exponent: "+" shows its sign
// always, "-" only when negative; one digit per 0), text in '...' or "..."
// and a character after \ (literal, UTF-8), any other character literal.
// Up to three sections split by ";": positive;negative;zero. A negative value
// without a negative section shows "-" before the positive form; a value that
// rounds to zero shows the zero section when there is one, else the positive
// form without a sign. Values round half away from zero on their shortest
// decimal form (2.675 shows as 2.68 with two decimals). NaN and infinities
// show as NAN, INF and -INF. An empty picture shows the shortest form.
//
// Date pictures (letters in either case): yyyy and yy (year), m and mm
// (month; minutes right after an hour), mmm and mmmm (month names), d and dd,
// ddd and dddd (day names), h and hh, n and nn (minutes), s and ss, z and zzz
// (milliseconds), am/pm and a/p (a 12-hour clock), / and : (the date and
// time separators), quoted text and \x literal, any other character literal.
// The names are FormatSettings' tables: English until the application sets
// others.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

/// Local civil time, as records hold it (the same type as the dataset layer's).
using TDateTime = std::chrono::local_time<std::chrono::microseconds>;

/// The order in which typed dates that follow no picture give their numbers.
enum class TDateOrder { doYMD, doDMY, doMDY };

/// How numbers and dates are written and read, for the whole application.
/// The separators are UTF-8 text; the decimal and thousands separators must
/// differ.
struct TFormatSettings {
    std::string DecimalSeparator = ".";
    std::string ThousandSeparator = ",";
    std::string DateSeparator = "-";
    std::string TimeSeparator = ":";
    TDateOrder DateOrder = TDateOrder::doYMD;
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    /// Sunday first.
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                            "Saturday"};
};

/// The settings in force; change them before values are shown.
TFormatSettings& FormatSettings();

/// A number as decimal digits: Digits without leading or trailing zeros
/// ("" for zero), the value being 0.Digits times ten to the power Point.
struct TDecimal {
    enum class TKind { Finite, NaN, Infinite };
    TKind Kind = TKind::Finite;
    bool Negative = false;
    std::string Digits;
    int Point = 0;

    static TDecimal FromDouble(double V);
    static TDecimal FromInt(int64_t V);
    /// Plain number text: sign, digits, a "." and an exponent; false for
    /// anything else.
    static bool FromText(std::string_view Text, TDecimal& Out);
    bool IsZero() const { return Kind == TKind::Finite && Digits.empty(); }
    /// Rounded half away from zero to Decimals digits after the point.
    void Round(int Decimals);
    /// Plain text ("-1234.5"), as the database reads a number.
    std::string PlainText() const;
};

/// A number picture parsed once; raises "FormatFloat() ..." for a picture it
/// cannot read (an unterminated quotation, more than three sections).
class TNumberFormat {
public:
    TNumberFormat() = default;
    explicit TNumberFormat(const std::string& Picture);
    const std::string& Picture() const { return FPicture; }
    std::string Format(const TDecimal& V, const TFormatSettings& S) const;
    std::string Format(double V, const TFormatSettings& S) const { return Format(TDecimal::FromDouble(V), S); }
    /// Text this picture wrote (or plain number text in the settings' form)
    /// as plain number text; false when it is no number.
    bool Read(const std::string& Text, const TFormatSettings& S, std::string& Plain) const;

    struct TToken {
        enum class TKind { Literal, IntDigit, Point, FracDigit, Exponent };
        TKind Kind;
        bool Zero = false;     ///< 0 rather than #
        std::string Text;      ///< literal text; "E"/"e" and the sign mode of an exponent
    };
    struct TSection {
        std::vector<TToken> Tokens;
        int IntDigits = 0;       ///< placeholders before the point
        int ForcedInt = 0;       ///< of which shown always (from the first 0 on)
        int FracDigits = 0;      ///< placeholders after the point
        int ForcedFrac = 0;      ///< up to the last 0 after the point
        bool Grouping = false;
        bool Scientific = false;
        bool ExpPlus = false;
        int ExpDigits = 0;
        bool HasDigits = false;
        std::string Prefix, Suffix;  ///< literal text around the digits
    };

private:
    std::string Render(const TSection& Sec, TDecimal V, const TFormatSettings& S) const;
    std::string FPicture;
    std::vector<TSection> FSections;
};

/// A date picture parsed once.
class TDateTimeFormat {
public:
    TDateTimeFormat() = default;
    explicit TDateTimeFormat(const std::string& Picture);
    const std::string& Picture() const { return FPicture; }
    std::string Format(TDateTime V, const TFormatSettings& S) const;
    /// Text in this picture back as a date and time; parts the picture lacks
    /// are those of 1970-01-01 00:00. Two-digit years are 2000 to 2049 and
    /// 1950 to 1999.
    bool Read(const std::string& Text, const TFormatSettings& S, TDateTime& Out) const;

    enum class TKind {
        Literal, DateSep, TimeSep, Year2, Year4, Month, Month2, MonthShort, MonthLong, Day, Day2, DayShort,
        DayLong, Hour, Hour2, Minute, Minute2, Second, Second2, Milli, Milli3, AmPm, AP
    };
    struct TToken {
        TKind Kind;
        std::string Text;
    };

private:
    std::string FPicture;
    std::vector<TToken> FTokens;
    bool FTwelveHour = false;
};

/// The value in the picture, with FormatSettings() or the settings given.
std::string FormatFloat(const std::string& Format, double Value);
std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings);
std::string FormatDateTime(const std::string& Format, TDateTime Value);
std::string FormatDateTime(const std::string& Format, TDateTime Value, const TFormatSettings& Settings);

/// Typed date text that follows no picture: ISO (yyyy-mm-dd, a time after a
/// blank or T), or three numbers in the settings' DateOrder split by "/",
/// ".", "-" or the date separator, then a time hh:nn[:ss[.zzz]]; a time
/// alone reads as one on 1970-01-01.
bool TryStrToDateTime(const std::string& Text, const TFormatSettings& Settings, TDateTime& Out);

} // namespace platform
