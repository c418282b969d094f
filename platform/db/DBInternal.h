// Internals of the dataset layer shared by its sources and its tests.
#pragma once

#include <string>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/Drivers.h"

namespace platform {

// One fetched record: the values of the dataset's columns (and any hidden
// identity the dataset appends), the values of its calculated and lookup
// fields, worked out on first use, and its place in a query's result.
struct TRecord {
    TDbRow Values;
    TDbRow Calc;
    bool CalcDone = false;
    int64_t Seq = -1;
};

// Splits a ";" list into trimmed names; empty entries are dropped.
std::vector<std::string> SplitFieldNames(const std::string& List);

// Converts Text for a field of type T into a value to bind; raises
// "'<Text>' is not a valid <kind> value." when it does not convert.
TDbValue TextToValue(TFieldType T, const std::string& Text);
// The same without raising: false when Text is no value of type T.
bool TryTextToValue(TFieldType T, const std::string& Text, TDbValue& Out);

// The value as text in the field type's form (booleans as True/False,
// floats in their shortest exact form).
std::string ValueToText(TFieldType T, const TDbValue& V);

// A date and time as the text a field of type T stores: yyyy-mm-dd for a
// date, hh:nn:ss[.ffffff] for a time, both for the others.
std::string DateTimeToText(TFieldType T, TDateTime V);

// Text read as a value (blanks around it and a leading plus sign allowed);
// false when it does not read as one.
bool ParseInt(const std::string& S, int64_t& V);
bool ParseFloat(const std::string& S, double& V);
// t, true, 1, yes, y and f, false, 0, no, n, ignoring case.
bool ParseBool(const std::string& S, bool& V);

bool IsStringType(TFieldType T);
bool IsIntegerType(TFieldType T);
bool IsBlobType(TFieldType T);
bool IsFloatType(TFieldType T);

} // namespace platform
