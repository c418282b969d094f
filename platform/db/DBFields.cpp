// Fields: a dataset's columns, calculated and lookup fields, and the value
// each one reads in the record the dataset shows.

#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>

#include "platform/core/SysUtils.h"
#include "platform/db/DBInternal.h"

namespace platform {

// ---- TField and TFields ----------------------------------------------------------

VELT_PUBLISHED(TField, TComponent, P) {
    // Alignment and Currency carry a StoredIf test because their getters answer even when nothing
    // was set: Alignment() then derives right, centre or left from the data type.
    P.Text("FieldName", &TField::FieldName, &TField::SetFieldName)
     .Text("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
     .Enum<TFieldKind>("FieldKind", &TField::FieldKind, &TField::SetFieldKind)
     .Enum<TFieldType>("DataType", &TField::DataType, &TField::SetDataType)
     .Int("Size", &TField::Size, &TField::SetSize)
     .Bool("Visible", &TField::Visible, &TField::SetVisible)
     .Bool("Required", &TField::Required, &TField::SetRequired)
     .Bool("ReadOnly", &TField::ReadOnly, &TField::SetReadOnly)
     .Text("DisplayFormat", &TField::DisplayFormat, &TField::SetDisplayFormat)
     .Text("EditFormat", &TField::EditFormat, &TField::SetEditFormat)
     .Enum<TAlignment>("Alignment", &TField::Alignment, &TField::SetAlignment)
     .StoredIf(&TField::IsAlignmentStored)
     .Bool("Currency", &TField::Currency, &TField::SetCurrency)
     .StoredIf(&TField::IsCurrencyStored)
     .Int("Precision", &TField::Precision, &TField::SetPrecision)
     .Ref<TDataSet>("DataSet", &TField::DataSet, &TField::SetDataSet)
     .Ref<TDataSet>("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet)
     .Text("KeyFields", &TField::KeyFields, &TField::SetKeyFields)
     .Text("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields)
     .Text("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField)
     .Event("OnChange", &TField::OnChange)
     .Event("OnValidate", &TField::OnValidate);
}

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

TField::~TField() {
    // Leaves the dataset's field list first, so that the dataset is not left pointing at a freed
    // field.
    if (FDataSet) FDataSet->RemoveField(this);
}

// Always throws, so callers use it to end a branch: the typed reads below have no return after it.
// The dataset's prefix goes in front of the message when the field belongs to one.
void TField::Fail(const std::string& What) const {
    std::string Pre = FDataSet ? FDataSet->Prefix() : std::string();
    throw EDatabaseError(Pre + What);
}

void TField::SetFieldName(const std::string& Value) {
    // The test for an equal value comes first, so setting the name it already has is accepted even
    // while the dataset is open.
    if (Value == FFieldName) return;
    if (FDataSet && FDataSet->Active()) Fail("Cannot perform this operation on an open dataset.");
    FFieldName = Value;
}

void TField::SetFieldKind(TFieldKind Value) {
    if (Value == FFieldKind) return;
    if (FDataSet && FDataSet->Active()) Fail("Cannot perform this operation on an open dataset.");
    FFieldKind = Value;
}

void TField::SetDataType(TFieldType Value) {
    if (Value == FDataType) return;
    if (FDataSet && FDataSet->Active()) Fail("Cannot perform this operation on an open dataset.");
    // The cached formats need no reset here: Formats() compares the type and size they were parsed
    // for with the current ones and parses again when they differ.
    FDataType = Value;
}

bool TField::IsBlob() const { return IsBlobType(FDataType); }

// Moves the field between datasets, or detaches it when Value is null. Both the dataset it leaves
// and the one it joins must be closed.
void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    if (FDefault) Fail("Field '" + FFieldName + "' belongs to its dataset.");
    if ((FDataSet && FDataSet->Active()) || (Value && Value->Active()))
        Fail("Cannot perform this operation on an open dataset.");
    if (FDataSet) {
        FDataSet->RemoveField(this);
        RemoveFreeNotification(FDataSet);
    }
    if (Value) {
        // A field with no name yet skips the duplicate check, so several unnamed fields can join
        // one dataset.
        if (!FFieldName.empty() && Value->FindField(FFieldName))
            throw EDatabaseError(Value->Prefix() + "Duplicate field name '" + FFieldName + "'.");
        Value->AddField(this);
        // Asks to be told when the dataset is freed; Notification() relies on it to take the field
        // out.
        FreeNotification(Value);
    }
}

int TField::Index() const { return FDataSet ? FDataSet->FFields.IndexOf(this) : -1; }

void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == FLookupDataSet) return;
    // A lookup field may not look into its own dataset. Null passes, which is how the link is
    // cleared.
    if (Value && Value == FDataSet) Fail("Circular datalinks are not allowed.");
    if (FLookupDataSet) RemoveFreeNotification(FLookupDataSet);
    FLookupDataSet = Value;
    if (Value) FreeNotification(Value);
}

// Drops the pointers to a dataset being removed. The two tests are independent, and a component
// that is neither the lookup dataset nor the owner changes nothing here.
void TField::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FLookupDataSet) FLookupDataSet = nullptr;
    if (AComponent == FDataSet) {
        FDataSet->RemoveField(this);
    }
}

namespace {
// Read by fields with no record to show; at file scope, so that no read
// checks whether it has been made yet (not constinit: not every standard
// library can make a string at compile time).
const TDbValue KNoValue{};
} // namespace

// Value() of anything but a data field of the record on show (the short
// way, inline in the header): the record the dataset shows (DisplayRecord),
// its calculated values worked out on first use.
const TDbValue& TField::OtherValue() const {
    const TDbValue& Null = KNoValue;
    const TDataSet* D = FDataSet;
    // A closed dataset is an error, whereas an open one with no record to show, or a field without
    // a slot, reads as null.
    if (!D || D->FState == TDataSetState::dsInactive) Fail("Cannot perform this operation on a closed dataset.");
    // FCalcRecord goes before the shown record when it is set, so a read made then sees that
    // record's values.
    TRecord* R = D->FCalcRecord ? D->FCalcRecord : D->FRecords.Shown();
    if (!R || FSlot < 0) return Null;
    // FSlot indexes Values for a data field and Calc for the other kinds, so the kind has to be
    // tested before the slot is used.
    if (FFieldKind == TFieldKind::fkData) return R->Values[size_t(FSlot)];
    // SetValue() clears CalcDone when a data field changes, which makes the next read of a
    // calculated field come through here again.
    if (!R->CalcDone) {
        // OnCalcFields may free the dataset, and the record with it.
        auto Life = D->LifeToken();
        FDataSet->CalculateFields(*R);
        if (Life.expired()) return Null;
    }
    // A slot past the end reads as null: with two calculated values, slots 0 and 1 have one and
    // slot 2 gives null.
    if (size_t(FSlot) >= R->Calc.size()) return Null;
    return R->Calc[size_t(FSlot)];
}

// The text of a value that is not text, for messages.
namespace {
std::string Shown(const TDbValue& V) {
    switch (V.Kind()) {
    case TDbValueKind::Null: return "NULL";
    case TDbValueKind::Integer: return std::to_string(V.AsInteger());
    case TDbValueKind::Float: return ValueToText(TFieldType::ftFloat, V);
    default: return V.AsText();
    }
}

// Counts the characters of UTF-8 text by skipping continuation bytes (binary 10xxxxxx). "é" is the
// bytes C3 A9: C3 counts, A9 does not, so the result is 1.
size_t Characters(const std::string& S) {
    size_t N = 0;
    for (unsigned char C : S) N += (C & 0xC0) != 0x80;
    return N;
}
} // namespace

// Turns a value into the form the field's type stores, or throws. Null passes for every type;
// whether the field is required is not asked here.
TDbValue TField::Checked(const TDbValue& V) const {
    if (V.IsNull()) return V;
    TFieldType T = FDataType;
    auto Refuse = [&](const char* Kind) {
        Fail("'" + Shown(V) + "' is not " + Kind + " for field '" + FFieldName + "'.");
    };
    if (IsIntegerType(T)) {
        if (V.Kind() == TDbValueKind::Integer) return V;
        if (V.Kind() == TDbValueKind::Float) {
            double D = V.AsFloat();
            // Whole floats convert, so 3.0 becomes 3 while 3.5 is refused. The 9.2e18 bound stays
            // inside the int64 range (about 9.223e18), beyond which the cast would be undefined.
            if (std::isfinite(D) && D == std::trunc(D) && std::fabs(D) < 9.2e18) return TDbValue::Integer(int64_t(D));
            Refuse("a valid integer value");
        }
        int64_t I;
        if (!ParseInt(V.AsText(), I)) Refuse("a valid integer value");
        return TDbValue::Integer(I);
    }
    // A number for a string field becomes text and is checked once more, so the length limit below
    // applies to it too. The second pass sees Text, so it goes no deeper.
    if (IsStringType(T) && V.Kind() != TDbValueKind::Text && V.Kind() != TDbValueKind::Blob)
        return Checked(TDbValue::Text(ValueToText(T, V)));
    if (V.Kind() == TDbValueKind::Text) {
        TDbValue Out;
        if (!TryTextToValue(T, V.AsText(), Out)) {
            Refuse(IsFloatType(T) ? "a valid floating point value"
                   : T == TFieldType::ftBoolean ? "a valid boolean value"
                   : T == TFieldType::ftDate    ? "a valid date"
                   : T == TFieldType::ftTime    ? "a valid time"
                                                : "a valid date and time");
        }
        // Size limits characters, not bytes, and a size of 0 means no limit.
        if (IsStringType(T) && FSize > 0 && Characters(Out.AsText()) > size_t(FSize))
            Fail("Field '" + FFieldName + "' takes at most " + std::to_string(FSize) + " characters.");
        // A decimal written as plain number text keeps every digit it has,
        // which a float would round; the database reads it as its number.
        if (T == TFieldType::ftBCD || T == TFieldType::ftFMTBcd) {
            std::string Digits = Trim(V.AsText());
            // std::from_chars takes no leading plus, so it is removed first: "+1.50" is stored as
            // the text "1.50".
            if (!Digits.empty() && Digits[0] == '+') Digits.erase(0, 1);
            double D = 0;
            auto [End, Ec] = std::from_chars(Digits.data(), Digits.data() + Digits.size(), D);
            // The number parsed is only a test, and the digits are what is kept. The text must be
            // used up to its end, and isfinite turns away "inf" and "nan", which from_chars would
            // read. Text that fails here is stored as the value TryTextToValue made.
            if (Ec == std::errc() && End == Digits.data() + Digits.size() && std::isfinite(D))
                return TDbValue::Text(Digits);
        }
        return Out;
    }
    if (T == TFieldType::ftBoolean) {
        // Booleans are held as the integers 0 and 1, as SetAsBoolean() writes them; 2 is refused
        // rather than taken as true.
        if (V.Kind() == TDbValueKind::Integer && (V.AsInteger() == 0 || V.AsInteger() == 1)) return V;
        Refuse("a valid boolean value");
    }
    if (IsFloatType(T)) {
        if (V.Kind() == TDbValueKind::Integer) return TDbValue::Float(double(V.AsInteger()));
        if (V.Kind() == TDbValueKind::Float) return V;
    }
    if (V.Kind() == TDbValueKind::Blob && (T == TFieldType::ftBlob || IsBlobType(T))) return V;
    if (T == TFieldType::ftVariant || T == TFieldType::ftUnknown) return V;
    Refuse(T == TFieldType::ftDate ? "a valid date" : T == TFieldType::ftTime ? "a valid time" : "a valid value");
    return V;
}

// Every SetAs method and Clear() end here. A value is checked, put in the record, offered to
// OnValidate, announced to the dataset's links and then reported through OnChange.
void TField::SetValue(const TDbValue& V) {
    TDataSet* D = FDataSet;
    bool Calc = FFieldKind == TFieldKind::fkCalculated || FFieldKind == TFieldKind::fkInternalCalc;
    // While the dataset calculates, a calculated field writes straight into the record's Calc
    // list: no check, no events, no modified mark. A slot outside the list is ignored.
    if (D && D->State() == TDataSetState::dsCalcFields && Calc) {
        TRecord* R = D->DisplayRecord();
        if (R && FSlot >= 0 && size_t(FSlot) < R->Calc.size()) R->Calc[size_t(FSlot)] = V;
        return;
    }
    if (!D || !D->Active()) Fail("Cannot perform this operation on a closed dataset.");
    if (FFieldKind != TFieldKind::fkData || FReadOnly || FSlot < 0)
        Fail("Field '" + FFieldName + "' cannot be modified.");
    if (D->State() != TDataSetState::dsEdit && D->State() != TDataSetState::dsInsert)
        Fail("Dataset not in edit or insert mode.");
    // Links showing other rows read through the current record again.
    D->SetDisplayRecord(0);
    // R shares ownership of the record, so the record outlives whatever the handlers below do to
    // the dataset.
    TRecordPtr R = D->CurrentRecord();
    // Checked before the slot is touched, so a refused value leaves the record as it was.
    TDbValue New = Checked(V);
    TDbValue& Slot = R->Values[size_t(FSlot)];
    if (OnValidate) {
        // The new value is in place before OnValidate runs, so the handler reads it through the
        // field; the old one is kept aside for a refusal.
        TDbValue Old = std::move(Slot);
        Slot = New;
        auto Life = LifeToken();
        try {
            OnValidate(this);
        } catch (...) {
            // A throwing handler gets the old value put back. R itself counts as one owner, so a
            // count above 1 means something else still holds the record; otherwise there is
            // nothing left to restore it for.
            if (!Life.expired() && R.use_count() > 1) R->Values[size_t(FSlot)] = std::move(Old);
            throw;
        }
        // The handler may have freed this field, and from here on no member may be touched.
        if (Life.expired()) return;
    } else {
        Slot = std::move(New);
    }
    R->CalcDone = false;
    D->FModified = true;
    auto Life = LifeToken();
    D->FChangedField = this;
    D->DataEvent(TDataEvent::deRecordChange);
    if (Life.expired()) return;
    // Reads FDataSet again instead of using D, as the handlers of the event may have detached the
    // field from its dataset.
    if (FDataSet) FDataSet->FChangedField = nullptr;
    if (OnChange) OnChange(this);
}

const TDbValue& TField::OldValue() const {
    static const TDbValue Null{};
    const TDataSet* D = FDataSet;
    if (!D || !D->Active()) Fail("Cannot perform this operation on a closed dataset.");
    // The saved record answers only for data fields during an edit. An insert has no earlier value
    // and gives null; in other states, and for calculated fields, the current value stands in.
    if (D->State() == TDataSetState::dsEdit && D->FOldRecord && FFieldKind == TFieldKind::fkData && FSlot >= 0)
        return D->FOldRecord->Values[size_t(FSlot)];
    if (D->State() == TDataSetState::dsInsert) return Null;
    return Value();
}

bool TField::IsNull() const { return Value().IsNull(); }

// The typed reads beyond their common case (the short way is inline in the
// header).
const std::string& TField::StringOf(const TDbValue& V) const {
    // Booleans are left out so that one held as text also goes through ValueToText.
    if ((V.Kind() == TDbValueKind::Text || V.Kind() == TDbValueKind::Blob) && FDataType != TFieldType::ftBoolean)
        return V.AsText();
    // FText is one buffer per field: the returned reference shows the new text after the next
    // converted read, so a caller that needs to keep the text must copy it.
    FText = ValueToText(FDataType, V);
    return FText;
}

int64_t TField::LargeIntOf(const TDbValue& V) const {
    switch (V.Kind()) {
    case TDbValueKind::Null: return 0;
    case TDbValueKind::Integer: return V.AsInteger();
    // llround rounds halves away from zero: 2.5 gives 3 and -2.5 gives -3.
    case TDbValueKind::Float: return int64_t(std::llround(V.AsFloat()));
    default: {
        int64_t I;
        // Tried before the float reading, since a double cannot hold every integer above 2^53 and
        // long digit strings would lose their last digits.
        if (ParseInt(V.AsText(), I)) return I;
        double D;
        if (ParseFloat(V.AsText(), D)) return int64_t(std::llround(D));
        bool B;
        if (FDataType == TFieldType::ftBoolean && ParseBool(V.AsText(), B)) return B;
        Fail("'" + V.AsText() + "' is not a valid integer value.");
    }
    }
}

int TField::AsInteger() const {
    int64_t V = AsLargeInt();
    // A value such as 3000000000 raises an error here instead of wrapping in the cast.
    if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
        Fail("Field '" + FFieldName + "' value " + std::to_string(V) + " is out of the integer range.");
    return int(V);
}

double TField::FloatOf(const TDbValue& V) const {
    switch (V.Kind()) {
    case TDbValueKind::Null: return 0;
    case TDbValueKind::Integer: return double(V.AsInteger());
    case TDbValueKind::Float: return V.AsFloat();
    default: {
        double D;
        if (ParseFloat(V.AsText(), D)) return D;
        Fail("'" + V.AsText() + "' is not a valid floating point value.");
    }
    }
}

bool TField::AsBoolean() const {
    const TDbValue& V = Value();
    switch (V.Kind()) {
    // Null reads as false; a caller that must tell the two apart asks IsNull().
    case TDbValueKind::Null: return false;
    case TDbValueKind::Integer: return V.AsInteger() != 0;
    case TDbValueKind::Float: return V.AsFloat() != 0;
    default: {
        bool B;
        if (ParseBool(V.AsText(), B)) return B;
        Fail("'" + V.AsText() + "' is not a valid boolean value.");
    }
    }
}

// Text typed in the field's formats (or the settings' separators) is
// written as the plain text its type reads.
void TField::SetAsString(const std::string& V) {
    std::string Plain;
    // False means either that the text is already plain or that no format reads it. Both cases
    // pass the text on unchanged, and Checked() then accepts it or refuses it, quoting what was
    // typed.
    if (ReadFormatted(V, Plain)) return SetValue(TDbValue::Text(Plain));
    SetValue(TDbValue::Text(V));
}
void TField::SetAsInteger(int64_t V) { SetValue(TDbValue::Integer(V)); }
void TField::SetAsFloat(double V) { SetValue(TDbValue::Float(V)); }
void TField::SetAsBoolean(bool V) { SetValue(TDbValue::Integer(V ? 1 : 0)); }

namespace {
// The last two decimal digits, zero-padded: 7 gives "07" and 123 gives "23".
std::string Two(unsigned V) { return std::string(1, char('0' + V / 10 % 10)) + char('0' + V % 10); }
} // namespace

std::string DateTimeToText(TFieldType T, TDateTime V) {
    using namespace std::chrono;
    // floor, not truncation, keeps moments before 1970 on their own day: one hour before the epoch
    // is 1969-12-31 with a clock of 23:00:00, not a negative time.
    auto Day = floor<days>(V);
    year_month_day Ymd{Day};
    hh_mm_ss<microseconds> Time{V - Day};
    std::string Date = std::to_string(int(Ymd.year()));
    while (Date.size() < 4) Date.insert(Date.begin(), '0');
    Date += "-" + Two(unsigned(Ymd.month())) + "-" + Two(unsigned(Ymd.day()));
    std::string Clock = Two(unsigned(Time.hours().count())) + ":" + Two(unsigned(Time.minutes().count())) + ":" +
                        Two(unsigned(Time.seconds().count()));
    if (auto Us = Time.subseconds().count(); Us != 0) {
        // Adding 1000000 and dropping the leading 1 keeps the zeros in front: 50000 microseconds
        // becomes "1050000", then "050000", and ".05" once the zeros at the end are cut. Us is not
        // 0, so that cutting stops at a digit.
        std::string F = std::to_string(Us + 1000000).substr(1);
        while (F.back() == '0') F.pop_back();
        Clock += "." + F;
    }
    if (T == TFieldType::ftDate) return Date;
    if (T == TFieldType::ftTime) return Clock;
    return Date + " " + Clock;
}

// Dates and times are stored as text in the form AsDateTime() reads back.
void TField::SetAsDateTime(TDateTime V) { SetValue(TDbValue::Text(DateTimeToText(FDataType, V))); }

// Reads a date, a clock or both from the stored text. Null gives the epoch, 1970-01-01 00:00, and
// a value that is not text is refused.
TDateTime TField::AsDateTime() const {
    using namespace std::chrono;
    const TDbValue& V = Value();
    if (V.IsNull()) return TDateTime{};
    if (V.Kind() != TDbValueKind::Text) Fail("'" + Shown(V) + "' is not a valid date and time.");
    const std::string& S = V.AsText();
    // Reads exactly N digits at Pos, and fails on a shorter text or any other character, signs and
    // spaces included.
    auto Num = [&](size_t Pos, size_t N, int& Out) {
        if (Pos + N > S.size()) return false;
        Out = 0;
        for (size_t I = Pos; I < Pos + N; ++I) {
            if (S[I] < '0' || S[I] > '9') return false;
            Out = Out * 10 + (S[I] - '0');
        }
        return true;
    };
    // Parts absent from the text keep these values, so "08:30" alone becomes 08:30 on 1970-01-01.
    int Y = 1970, Mo = 1, D = 1, H = 0, Mi = 0, Se = 0;
    long Us = 0;
    size_t P = 0;
    bool Ok = true;
    if (S.size() >= 10 && S[4] == '-' && S[7] == '-') {
        Ok = Num(0, 4, Y) && Num(5, 2, Mo) && Num(8, 2, D);
        P = 10;
        if (P < S.size() && (S[P] == ' ' || S[P] == 'T')) ++P;
    }
    // Hours and minutes are the least a clock can have; seconds, and a fraction after them, are
    // optional.
    if (Ok && P + 5 <= S.size() && S[P + 2] == ':') {
        Ok = Num(P, 2, H) && Num(P + 3, 2, Mi);
        P += 5;
        if (Ok && P + 3 <= S.size() && S[P] == ':') {
            Ok = Num(P + 1, 2, Se);
            P += 3;
            if (Ok && P < S.size() && S[P] == '.') {
                // The first decimal is worth 100000 microseconds, the next a tenth of that: ".25"
                // gives 200000 + 50000. After six digits Scale is 0, so further digits are passed
                // over without effect.
                long Scale = 100000;
                for (++P; P < S.size() && S[P] >= '0' && S[P] <= '9'; ++P, Scale /= 10) Us += (S[P] - '0') * Scale;
            }
        }
    } else if (P == 0) {
        // Neither a date nor a clock was found. A date alone has moved P to 10 or more and is
        // accepted.
        Ok = false;
    }
    year_month_day Ymd{year(Y), month(unsigned(Mo)), day(unsigned(D))};
    // Ymd.ok() refuses days the month lacks, such as 02-30. A second of 60 is let through and
    // carries over: 23:59:60 becomes midnight of the next day.
    if (!Ok || !Ymd.ok() || H > 23 || Mi > 59 || Se > 60) Fail("'" + S + "' is not a valid date and time.");
    return local_days(Ymd) + hours(H) + minutes(Mi) + seconds(Se) + microseconds(Us);
}
// Null takes the same path as any other value, so the edit-mode test, OnValidate and OnChange
// apply to it too.
void TField::Clear() { SetValue(TDbValue()); }

// Walks the list in order, ignoring case, and returns the first match or null when no field has
// the name.
TField* TFields::FindField(const std::string& Name) const {
    for (TField* F : FList)
        if (SameText(F->FieldName(), Name)) return F;
    return nullptr;
}

// ---- TDataSet: open and close ------------------------------------------------------

} // namespace platform
