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
// time separators), quoted text and `\x` literal, any other character literal.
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
enum class TDateOrder {
    doYMD, ///< year, month, day (2026-12-31)
    doDMY, ///< day, month, year (31/12/2026)
    doMDY  ///< month, day, year (12/31/2026)
};

/// How numbers and dates are written and read, for the whole application.
/// The separators are UTF-8 text; the decimal and thousands separators must
/// differ. The defaults are ISO dates and English names.
struct TFormatSettings {
    std::string DecimalSeparator = ".";  ///< the "." of a number picture
    std::string ThousandSeparator = ","; ///< the "," of a number picture
    std::string DateSeparator = "-";     ///< the "/" of a date picture
    std::string TimeSeparator = ":";     ///< the ":" of a date picture
    TDateOrder DateOrder = TDateOrder::doYMD; ///< for TryStrToDateTime
    /// What am/pm in a date picture shows before and after noon.
    ///@{
    std::string TimeAMString = "AM";
    std::string TimePMString = "PM";
    ///@}
    /// Month names, January first: mmm shows the short ones, mmmm the long.
    ///@{
    std::array<std::string, 12> ShortMonthNames{"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    std::array<std::string, 12> LongMonthNames{"January", "February", "March",     "April",   "May",      "June",
                                               "July",    "August",   "September", "October", "November", "December"};
    ///@}
    /// Day names, Sunday first: ddd shows the short ones, dddd the long.
    ///@{
    std::array<std::string, 7> ShortDayNames{"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    std::array<std::string, 7> LongDayNames{"Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday",
                                            "Saturday"};
    ///@}
};

/// The settings in force; change them before values are shown. One set for
/// the whole program, used by the user-interface thread: not guarded.
TFormatSettings& FormatSettings();

/// A number as decimal digits: Digits without leading or trailing zeros
/// ("" for zero), the value being 0.Digits times ten to the power Point.
/// Exact: a database's decimal number keeps all its digits on the way to
/// the screen, where a double would lose some.
struct TDecimal {
    /// A number, or one of the two values that are none.
    enum class TKind {
        Finite,  ///< Digits and Point hold the value
        NaN,     ///< not a number
        Infinite ///< infinity, of the sign Negative tells
    };
    TKind Kind = TKind::Finite; ///< Finite unless made from a NaN or an infinity
    bool Negative = false;      ///< the sign (minus zero has it too)
    std::string Digits;         ///< "0" to "9", no leading or trailing zero
    int Point = 0;              ///< the power of ten of 0.Digits

    /// The shortest digits that read back as V.
    static TDecimal FromDouble(double V);
    /// All digits of V.
    static TDecimal FromInt(int64_t V);
    /// Plain number text: sign, digits, a "." and an exponent; false for
    /// anything else.
    static bool FromText(std::string_view Text, TDecimal& Out);
    /// A finite zero (of either sign).
    bool IsZero() const { return Kind == TKind::Finite && Digits.empty(); }
    /// Rounded half away from zero to Decimals digits after the point.
    void Round(int Decimals);
    /// Plain text ("-1234.5"), as the database reads a number.
    std::string PlainText() const;
};

/// A number picture parsed once; raises "FormatFloat() ..." for a picture it
/// cannot read (an unterminated quotation, more than three sections). Keep
/// one where the same picture shows many values (a column): FormatFloat
/// parses its picture at every call.
class TNumberFormat {
public:
    /// The empty picture: the shortest form.
    TNumberFormat() = default;
    /// Parses Picture (see the header's opening comment for its syntax).
    explicit TNumberFormat(const std::string& Picture);
    /// The picture as given.
    const std::string& Picture() const { return FPicture; }
    /// V in this picture, with S's separators.
    ///@{
    std::string Format(const TDecimal& V, const TFormatSettings& S) const;
    std::string Format(double V, const TFormatSettings& S) const { return Format(TDecimal::FromDouble(V), S); }
    ///@}
    /// Text this picture wrote (or plain number text in the settings' form)
    /// as plain number text; false when it is no number.
    bool Read(const std::string& Text, const TFormatSettings& S, std::string& Plain) const;

    /// One piece of a parsed section.
    struct TToken {
        /// What the piece stands for.
        enum class TKind {
            Literal,   ///< text shown as it is
            IntDigit,  ///< a 0 or # before the point
            Point,     ///< the decimal separator
            FracDigit, ///< a 0 or # after the point
            Exponent   ///< E+00 or E-00
        };
        TKind Kind;            ///< what the piece is
        bool Zero = false;     ///< 0 rather than #
        std::string Text;      ///< literal text; "E"/"e" and the sign mode of an exponent
    };
    /// One of the picture's sections (positive; negative; zero), parsed.
    struct TSection {
        std::vector<TToken> Tokens; ///< the pieces in order
        int IntDigits = 0;       ///< placeholders before the point
        int ForcedInt = 0;       ///< of which shown always (from the first 0 on)
        int FracDigits = 0;      ///< placeholders after the point
        int ForcedFrac = 0;      ///< up to the last 0 after the point
        bool Grouping = false;   ///< a "," among the integer digits: thousands separated
        bool Scientific = false; ///< has an exponent
        bool ExpPlus = false;    ///< the exponent shows "+" as well as "-"
        int ExpDigits = 0;       ///< the exponent's least number of digits
        bool HasDigits = false;  ///< has any digit placeholder (else it is text only)
        /// The literal text before and after the digits.
        ///@{
        std::string Prefix, Suffix;
        ///@}
    };

private:
    std::string Render(const TSection& Sec, TDecimal V, const TFormatSettings& S) const;
    std::string FPicture;
    std::vector<TSection> FSections;
};

/// A date picture parsed once; raises "FormatDateTime() ..." for an
/// unterminated quotation. Keep one where the same picture shows many
/// values: FormatDateTime parses its picture at every call.
class TDateTimeFormat {
public:
    /// The empty picture.
    TDateTimeFormat() = default;
    /// Parses Picture (see the header's opening comment for its syntax).
    explicit TDateTimeFormat(const std::string& Picture);
    /// The picture as given.
    const std::string& Picture() const { return FPicture; }
    /// V in this picture, with S's separators and names.
    std::string Format(TDateTime V, const TFormatSettings& S) const;
    /// Text in this picture back as a date and time; parts the picture lacks
    /// are those of 1970-01-01 00:00. Two-digit years are 2000 to 2049 and
    /// 1950 to 1999. False, and Out unchanged, when Text does not follow the
    /// picture or names no real date.
    bool Read(const std::string& Text, const TFormatSettings& S, TDateTime& Out) const;

    /// What a piece of a parsed date picture stands for.
    enum class TKind {
        Literal,    ///< text shown as it is
        DateSep,    ///< "/", the date separator
        TimeSep,    ///< ":", the time separator
        Year2,      ///< yy
        Year4,      ///< yyyy
        Month,      ///< m
        Month2,     ///< mm
        MonthShort, ///< mmm
        MonthLong,  ///< mmmm
        Day,        ///< d
        Day2,       ///< dd
        DayShort,   ///< ddd
        DayLong,    ///< dddd
        Hour,       ///< h
        Hour2,      ///< hh
        Minute,     ///< n, or m right after an hour
        Minute2,    ///< nn, or mm right after an hour
        Second,     ///< s
        Second2,    ///< ss
        Milli,      ///< z
        Milli3,     ///< zzz
        AmPm,       ///< am/pm
        AP          ///< a/p
    };
    /// One piece of the parsed picture.
    struct TToken {
        TKind Kind;       ///< what the piece is
        std::string Text; ///< a literal's text
    };

private:
    std::string FPicture;
    std::vector<TToken> FTokens;
    bool FTwelveHour = false;
};

/// The value in the picture, with FormatSettings() or the settings given;
/// a picture that cannot be read raises as TNumberFormat's and
/// TDateTimeFormat's constructors do.
///@{
std::string FormatFloat(const std::string& Format, double Value);
std::string FormatFloat(const std::string& Format, double Value, const TFormatSettings& Settings);
std::string FormatDateTime(const std::string& Format, TDateTime Value);
std::string FormatDateTime(const std::string& Format, TDateTime Value, const TFormatSettings& Settings);
///@}

/// Typed date text that follows no picture: ISO (yyyy-mm-dd, a time after a
/// blank or T), or three numbers in the settings' DateOrder split by "/",
/// ".", "-" or the date separator, then a time hh:nn[:ss[.zzz]]; a time
/// alone reads as one on 1970-01-01.
bool TryStrToDateTime(const std::string& Text, const TFormatSettings& Settings, TDateTime& Out);

} // namespace platform
