// Fields: how their values show (display and edit formats, alignment,
// currency and decimals) and how text typed in those formats reads back.

#include <cmath>

#include "platform/core/SysUtils.h"
#include "platform/db/DBInternal.h"

namespace platform {

namespace {

bool IsDateTimeType(TFieldType T) {
    return T == TFieldType::ftDate || T == TFieldType::ftTime || T == TFieldType::ftDateTime ||
           T == TFieldType::ftTimeStamp;
}

bool IsNumberType(TFieldType T) { return IsIntegerType(T) || IsFloatType(T); }

bool IsDecimalType(TFieldType T) { return T == TFieldType::ftBCD || T == TFieldType::ftFMTBcd; }

// A stored value as decimal digits: integers and decimal text exactly,
// floats by their shortest form.
bool ValueDigits(const TDbValue& V, TDecimal& D) {
    switch (V.Kind()) {
    case TDbValueKind::Integer: D = TDecimal::FromInt(V.AsInteger()); return true;
    case TDbValueKind::Float: D = TDecimal::FromDouble(V.AsFloat()); return true;
    case TDbValueKind::Text: {
        std::string T = Trim(V.AsText());
        if (TDecimal::FromText(T, D)) return true;
        // Money text with its sign and separators.
        double F;
        if (!ParseFloat(T, F)) return false;
        D = TDecimal::FromDouble(F);
        return true;
    }
    default: return false;
    }
}

// "TField.SetDisplayFormat() " and the sentence of a picture's error.
[[noreturn]] void RefusePicture(const char* Method, const Exception& E) {
    const std::string& M = E.Message();
    size_t At = M.find("() ");
    throw Exception(std::string("TField.") + Method + "() " + (At == std::string::npos ? M : M.substr(At + 3)));
}

} // namespace

// What a field parsed from its formats, for the type and size it has now
// (a persistent field takes its column's type when the dataset opens).
struct TFieldFormats {
    enum class TKind { None, Number, DateTime };
    TFieldType Type = TFieldType::ftUnknown;
    int Size = 0;
    TKind Kind = TKind::None;
    // No display rule: the value shows as AsString (in "." settings).
    bool Plain = true;
    TNumberFormat DisplayNumber, EditNumber;
    TDateTimeFormat DisplayDate, EditDate;
};

const TFieldFormats& TField::Formats() const {
    if (FFormats && FFormats->Type == FDataType && FFormats->Size == FSize) [[likely]]
        return *FFormats;
    auto F = std::make_shared<TFieldFormats>();
    F->Type = FDataType;
    F->Size = FSize;
    // A picture checked for another type may not read as this one's: it
    // then shows the value plainly rather than failing a paint.
    try {
        if (IsNumberType(FDataType)) {
            F->Kind = TFieldFormats::TKind::Number;
            std::string Display = FDisplayFormat;
            if (Display.empty() && IsFloatType(FDataType)) {
                bool Cur = Currency();
                int Decimals = FPrecision;
                if (Decimals < 0 && Cur) Decimals = 2;
                if (Decimals < 0 && IsDecimalType(FDataType) && FSize > 0) Decimals = std::min(FSize, MaxFieldPrecision);
                if (Cur)
                    Display = "#,##0";
                else if (Decimals >= 0)
                    Display = "0";
                if (Decimals > 0) Display += "." + std::string(size_t(Decimals), '0');
            }
            F->Plain = Display.empty();
            F->DisplayNumber = TNumberFormat(Display);
            F->EditNumber = TNumberFormat(FEditFormat);
        } else if (IsDateTimeType(FDataType)) {
            F->Kind = TFieldFormats::TKind::DateTime;
            F->Plain = FDisplayFormat.empty();
            F->DisplayDate = TDateTimeFormat(FDisplayFormat);
            F->EditDate = TDateTimeFormat(FEditFormat);
        }
    } catch (const Exception&) {
        F = std::make_shared<TFieldFormats>();
        F->Type = FDataType;
        F->Size = FSize;
    }
    FFormats = F;
    return *F;
}

void TField::FormatsChanged() {
    FFormats.reset();
    // Whatever shows this field shows it anew.
    if (TDataSet* D = FDataSet; D && D->Active()) {
        auto Life = D->LifeToken();
        D->FChangedField = this;
        D->DataEvent(TDataEvent::deRecordChange);
        if (!Life.expired()) D->FChangedField = nullptr;
    }
}

namespace {
// A picture the field's type would refuse, refused when it is set. A
// field of no type yet checks both kinds.
void CheckPicture(const char* Method, TFieldType T, const std::string& Picture) {
    try {
        if (!IsDateTimeType(T)) TNumberFormat Number(Picture);
        TDateTimeFormat Date(Picture);
    } catch (const Exception& E) {
        RefusePicture(Method, E);
    }
}
} // namespace

void TField::SetDisplayFormat(const std::string& Value) {
    if (Value == FDisplayFormat) return;
    CheckPicture("SetDisplayFormat", FDataType, Value);
    FDisplayFormat = Value;
    FormatsChanged();
}

void TField::SetEditFormat(const std::string& Value) {
    if (Value == FEditFormat) return;
    CheckPicture("SetEditFormat", FDataType, Value);
    FEditFormat = Value;
    FormatsChanged();
}

TAlignment TField::Alignment() const {
    if (FAlignmentSet) return FAlignment;
    if (IsNumberType(FDataType)) return TAlignment::taRightJustify;
    if (FDataType == TFieldType::ftBoolean) return TAlignment::taCenter;
    return TAlignment::taLeftJustify;
}

void TField::SetAlignment(TAlignment Value) {
    bool Same = FAlignmentSet && FAlignment == Value;
    FAlignment = Value;
    FAlignmentSet = true;
    if (!Same) FormatsChanged();
}

void TField::SetCurrency(bool Value) {
    bool Same = FCurrencySet && FCurrency == Value;
    FCurrency = Value;
    FCurrencySet = true;
    if (!Same) FormatsChanged();
}

void TField::SetPrecision(int Value) {
    if (Value < -1 || Value > MaxFieldPrecision)
        throw Exception("TField.SetPrecision() Precision " + std::to_string(Value) + " is not between -1 and " +
                        std::to_string(MaxFieldPrecision) + ".");
    if (Value == FPrecision) return;
    FPrecision = Value;
    FormatsChanged();
}

std::string TField::DisplayText() const {
    const TDbValue& V = Value();
    if (V.IsNull()) return {};
    const TFieldFormats& F = Formats();
    switch (F.Kind) {
    case TFieldFormats::TKind::Number: {
        const TFormatSettings& S = FormatSettings();
        if (F.Plain && S.DecimalSeparator == ".") return AsString();
        TDecimal D;
        if (!ValueDigits(V, D)) return AsString();
        return F.DisplayNumber.Format(D, S);
    }
    case TFieldFormats::TKind::DateTime: {
        if (F.Plain) return AsString();
        TDateTime T;
        try {
            T = AsDateTime();
        } catch (const EDatabaseError&) {
            return AsString();
        }
        return F.DisplayDate.Format(T, FormatSettings());
    }
    case TFieldFormats::TKind::None: break;
    }
    return AsString();
}

std::string TField::EditText() const {
    const TDbValue& V = Value();
    if (V.IsNull()) return {};
    const TFieldFormats& F = Formats();
    switch (F.Kind) {
    case TFieldFormats::TKind::Number: {
        const TFormatSettings& S = FormatSettings();
        if (F.EditNumber.Picture().empty() && S.DecimalSeparator == ".") return AsString();
        TDecimal D;
        if (!ValueDigits(V, D)) return AsString();
        // Without an edit format: the shortest form in the settings' separator.
        return F.EditNumber.Format(D, S);
    }
    case TFieldFormats::TKind::DateTime: {
        if (F.EditDate.Picture().empty()) return AsString();
        TDateTime T;
        try {
            T = AsDateTime();
        } catch (const EDatabaseError&) {
            return AsString();
        }
        return F.EditDate.Format(T, FormatSettings());
    }
    case TFieldFormats::TKind::None: break;
    }
    return AsString();
}

bool TField::ReadFormatted(const std::string& Text, std::string& Plain) const {
    const TFieldFormats& F = Formats();
    if (F.Kind == TFieldFormats::TKind::None) return false;
    const TFormatSettings& S = FormatSettings();
    TDbValue Read;
    if (F.Kind == TFieldFormats::TKind::Number) {
        // Plain text in the usual separators reads as it always did.
        if (S.DecimalSeparator == "." && S.ThousandSeparator == "," && TryTextToValue(FDataType, Text, Read))
            return false;
        for (const TNumberFormat* P : {&F.EditNumber, &F.DisplayNumber}) {
            TDecimal D;
            if (!P->Read(Text, S, Plain) || !TDecimal::FromText(Plain, D)) continue;
            // "1,234.00" is an integer's 1234; a decimal keeps every digit.
            Plain = D.PlainText();
            if (TryTextToValue(FDataType, Plain, Read)) return true;
        }
        return false;
    }
    if (TryTextToValue(FDataType, Text, Read)) return false;
    TDateTime T;
    bool Ok = (!F.EditDate.Picture().empty() && F.EditDate.Read(Text, S, T)) ||
              (!F.DisplayDate.Picture().empty() && F.DisplayDate.Read(Text, S, T)) || TryStrToDateTime(Text, S, T);
    if (!Ok) return false;
    Plain = DateTimeToText(FDataType, T);
    return true;
}

} // namespace platform
