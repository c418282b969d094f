// The dataset layer: fields, datasets, data sources and data links.
//
// Sections: value conversions; TField and TFields; TDataSet (open and close,
// the record window, navigation, bookmarks and locate, calculated fields,
// notices); TDataSource; TDataLink and TFieldDataLink.

#include "platform/db/DB.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <string_view>

#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBInternal.h"

namespace platform {

// ---- Value conversions -----------------------------------------------------------

std::vector<std::string> SplitFieldNames(const std::string& List) {
    std::vector<std::string> R;
    size_t Pos = 0;
    // The bound includes the size itself, so the loop also ends cleanly after a trailing
    // separator. Empty pieces are dropped: " ID ; Name;" gives "ID" and "Name".
    while (Pos <= List.size()) {
        size_t End = List.find(';', Pos);
        if (End == std::string::npos) End = List.size();
        std::string N = Trim(List.substr(Pos, End - Pos));
        if (!N.empty()) R.push_back(N);
        Pos = End + 1;
    }
    return R;
}

// Types whose values are handled as plain text. Memo types count here and in IsBlobType as well,
// and an unknown type is treated as text.
bool IsStringType(TFieldType T) {
    switch (T) {
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString:
    case TFieldType::ftMemo:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftGuid:
    case TFieldType::ftVariant:
    case TFieldType::ftUnknown: return true;
    default: return false;
    }
}

bool IsIntegerType(TFieldType T) {
    return T == TFieldType::ftSmallint || T == TFieldType::ftInteger || T == TFieldType::ftWord ||
           T == TFieldType::ftLargeint || T == TFieldType::ftAutoInc;
}

bool IsBlobType(TFieldType T) {
    switch (T) {
    case TFieldType::ftBlob:
    case TFieldType::ftMemo:
    case TFieldType::ftGraphic:
    case TFieldType::ftFmtMemo:
    case TFieldType::ftParadoxOle:
    case TFieldType::ftDBaseOle:
    case TFieldType::ftTypedBinary:
    case TFieldType::ftOraBlob:
    case TFieldType::ftOraClob: return true;
    default: return false;
    }
}

namespace {

// The record at I of a window, the deque's arithmetic inlined whatever the
// compiler makes of the rest of this file: every field read of a walk or a
// screen, and every step of a walk, comes this way.
[[gnu::flatten]] TRecord* WindowAt(const std::deque<TRecordPtr>& W, size_t I) {
    return W[I].get();
}

bool IsFloatType(TFieldType T) {
    return T == TFieldType::ftFloat || T == TFieldType::ftCurrency || T == TFieldType::ftBCD ||
           T == TFieldType::ftFMTBcd;
}

// Without blanks around it (codes 0 to 32, as Trim removes) and without a
// leading plus sign.
std::string_view Bare(const std::string& S) {
    size_t B = 0, E = S.size();
    while (B < E && static_cast<unsigned char>(S[B]) <= 32) ++B;
    while (E > B && static_cast<unsigned char>(S[E - 1]) <= 32) --E;
    // std::from_chars accepts a minus sign but no plus, so the plus is dropped here. The result is
    // a view into S and lives no longer than S.
    if (B < E && S[B] == '+') ++B;
    return std::string_view(S).substr(B, E - B);
}

// The whole text must be a number: "12a" fails because parsing stops before the end, and a value
// outside 64 bits fails through the error code.
bool ParseInt(const std::string& S, int64_t& V) {
    std::string_view T = Bare(S);
    auto R = std::from_chars(T.data(), T.data() + T.size(), V);
    return !T.empty() && R.ec == std::errc() && R.ptr == T.data() + T.size();
}

bool ParseFloat(const std::string& S, double& V) {
    std::string_view T = Bare(S);
    auto R = std::from_chars(T.data(), T.data() + T.size(), V);
    if (!T.empty() && R.ec == std::errc() && R.ptr == T.data() + T.size()) return true;
    // The server's money text carries a currency sign and group separators.
    std::string M(T);
    // "$1,234.50" fails the first attempt and is read here as 1234.50. Commas are removed wherever
    // they stand; their grouping is not checked.
    if (!M.empty() && M[0] == '$') M.erase(0, 1);
    M.erase(std::remove(M.begin(), M.end(), ','), M.end());
    R = std::from_chars(M.data(), M.data() + M.size(), V);
    return !M.empty() && R.ec == std::errc() && R.ptr == M.data() + M.size();
}

bool ParseBool(const std::string& S, bool& V) {
    std::string T = LowerCase(Trim(S));
    if (T == "t" || T == "true" || T == "1" || T == "yes" || T == "y") return V = true, true;
    if (T == "f" || T == "false" || T == "0" || T == "no" || T == "n") return V = false, true;
    return false;
}

// Checks the bounds itself, so callers may pass a position beyond the end of the text and get
// false.
bool Digits(const std::string& S, size_t Pos, size_t N) {
    if (Pos + N > S.size()) return false;
    for (size_t I = Pos; I < Pos + N; ++I)
        if (S[I] < '0' || S[I] > '9') return false;
    return true;
}

// Checks the form at Pos, four digits, two and two with dashes between, but not whether the month
// or day exists. Text after the tenth character is left for the caller to judge.
bool IsDate(const std::string& S, size_t Pos = 0) {
    return Digits(S, Pos, 4) && S.size() > Pos + 4 && S[Pos + 4] == '-' && Digits(S, Pos + 5, 2) &&
           S.size() > Pos + 7 && S[Pos + 7] == '-' && Digits(S, Pos + 8, 2);
}

// Accepts hours and minutes alone, or with seconds and a fraction. "12:30" and "12:30:05.25+02"
// both pass; after the minutes the text must either end or go on with seconds.
bool IsTime(const std::string& S, size_t Pos) {
    if (!(Digits(S, Pos, 2) && S.size() > Pos + 2 && S[Pos + 2] == ':' && Digits(S, Pos + 3, 2))) return false;
    size_t P = Pos + 5;
    if (P == S.size()) return true;
    if (S[P] != ':' || !Digits(S, P + 1, 2)) return false;
    P += 3;
    if (P < S.size() && S[P] == '.') {
        ++P;
        while (P < S.size() && S[P] >= '0' && S[P] <= '9') ++P;
    }
    // A zone offset or name may follow.
    return true;
}

// std::to_chars without a precision writes the shortest text that reads back as the same double,
// so 0.1 stays "0.1".
std::string FloatText(double D) {
    char Buf[64];
    auto R = std::to_chars(Buf, Buf + sizeof Buf, D);
    return std::string(Buf, R.ptr);
}

} // namespace

// Out is written only on success, so after false the caller still has its old value. Blob and
// plain text are stored unchanged with their blanks, while dates and times are stored trimmed.
bool TryTextToValue(TFieldType T, const std::string& Text, TDbValue& Out) {
    if (IsIntegerType(T)) {
        int64_t V;
        if (!ParseInt(Text, V)) return false;
        Out = TDbValue::Integer(V);
        return true;
    }
    if (IsFloatType(T)) {
        double V;
        if (!ParseFloat(Text, V)) return false;
        Out = TDbValue::Float(V);
        return true;
    }
    if (T == TFieldType::ftBoolean) {
        bool V;
        if (!ParseBool(Text, V)) return false;
        Out = TDbValue::Integer(V ? 1 : 0);
        return true;
    }
    std::string S = Trim(Text);
    bool Ok = true;
    // A date must be exactly ten characters. A date with time may stop there too, or go on with a
    // blank or T at index 10 and the time from index 11, as in "2024-05-01 12:30".
    if (T == TFieldType::ftDate)
        Ok = IsDate(S) && S.size() == 10;
    else if (T == TFieldType::ftTime)
        Ok = IsTime(S, 0);
    else if (T == TFieldType::ftDateTime || T == TFieldType::ftTimeStamp)
        Ok = IsDate(S) && (S.size() == 10 || ((S[10] == ' ' || S[10] == 'T') && IsTime(S, 11)));
    else if (T == TFieldType::ftBlob) {
        Out = TDbValue::Blob(Text);
        return true;
    } else {
        Out = TDbValue::Text(Text);
        return true;
    }
    if (!Ok) return false;
    Out = TDbValue::Text(S);
    return true;
}

// The throwing form of TryTextToValue. The message names the kind of value by the same type tests
// that chose the conversion.
TDbValue TextToValue(TFieldType T, const std::string& Text) {
    TDbValue V;
    if (TryTextToValue(T, Text, V)) return V;
    const char* Kind = IsIntegerType(T)                                               ? "a valid integer value"
                       : IsFloatType(T)                                               ? "a valid floating point value"
                       : T == TFieldType::ftBoolean                                   ? "a valid boolean value"
                       : T == TFieldType::ftDate                                      ? "a valid date"
                       : T == TFieldType::ftTime                                      ? "a valid time"
                                                                                      : "a valid date and time";
    throw Exception("'" + Text + "' is not " + Kind + ".");
}

// The stored kind decides the text, not the field type, except for booleans: an integer 1 and a
// text "t" both show as "True". Null gives an empty text.
std::string ValueToText(TFieldType T, const TDbValue& V) {
    switch (V.Kind()) {
    case TDbValueKind::Null: return std::string();
    case TDbValueKind::Integer:
        if (T == TFieldType::ftBoolean) return V.AsInteger() ? "True" : "False";
        return std::to_string(V.AsInteger());
    case TDbValueKind::Float: return FloatText(V.AsFloat());
    default:
        // Text that is no known boolean word falls through and is shown as it is.
        if (T == TFieldType::ftBoolean) {
            bool B;
            if (ParseBool(V.AsText(), B)) return B ? "True" : "False";
        }
        return V.AsText();
    }
}

// ---- TField and TFields ----------------------------------------------------------

VELT_PUBLISHED(TField, TComponent, P) {
    P.Text("FieldName", &TField::FieldName, &TField::SetFieldName)
     .Text("DisplayLabel", &TField::DisplayLabel, &TField::SetDisplayLabel)
     .Enum<TFieldKind>("FieldKind", &TField::FieldKind, &TField::SetFieldKind)
     .Enum<TFieldType>("DataType", &TField::DataType, &TField::SetDataType)
     .Int("Size", &TField::Size, &TField::SetSize)
     .Bool("Visible", &TField::Visible, &TField::SetVisible)
     .Ref<TDataSet>("DataSet", &TField::DataSet, &TField::SetDataSet)
     .Ref<TDataSet>("LookupDataSet", &TField::LookupDataSet, &TField::SetLookupDataSet)
     .Text("KeyFields", &TField::KeyFields, &TField::SetKeyFields)
     .Text("LookupKeyFields", &TField::LookupKeyFields, &TField::SetLookupKeyFields)
     .Text("LookupResultField", &TField::LookupResultField, &TField::SetLookupResultField);
}

TField::TField(TComponent* AOwner) : TComponent(AOwner) {}

// A field that dies before its dataset takes itself off the field list, which also makes the data
// links let go of it.
TField::~TField() {
    if (FDataSet) FDataSet->RemoveField(this);
}

// Leaves only by an exception, so the conversions below can end a branch with it and return
// nothing. The dataset's name goes in front when the field has a dataset.
void TField::Fail(const std::string& What) const {
    std::string Pre = FDataSet ? FDataSet->Prefix() : std::string();
    throw EDatabaseError(Pre + What);
}

// Columns are matched to fields by name while the dataset opens, so the name may not change until
// it is closed again. The kind and the data type follow the same rule.
void TField::SetFieldName(const std::string& Value) {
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
    FDataType = Value;
}

bool TField::IsBlob() const { return IsBlobType(FDataType); }

// Moves the field between datasets, both of which must be closed, since slots and data links of an
// open one rely on its field list.
void TField::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    // A default field is owned by the dataset's FDefaultFields and is freed on close, so it cannot
    // be handed to another dataset.
    if (FDefault) Fail("Field '" + FFieldName + "' belongs to its dataset.");
    if ((FDataSet && FDataSet->Active()) || (Value && Value->Active()))
        Fail("Cannot perform this operation on an open dataset.");
    if (FDataSet) {
        FDataSet->RemoveField(this);
        RemoveFreeNotification(FDataSet);
    }
    if (Value) {
        if (!FFieldName.empty() && Value->FindField(FFieldName))
            throw EDatabaseError(Value->Prefix() + "Duplicate field name '" + FFieldName + "'.");
        // AddField sets FDataSet; the free notification makes the field hear when that dataset
        // goes away.
        Value->AddField(this);
        FreeNotification(Value);
    }
}

int TField::Index() const { return FDataSet ? FDataSet->FFields.IndexOf(this) : -1; }

void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == FLookupDataSet) return;
    // A field that looked itself up in its own dataset would move in a circle, so this is refused.
    // Null is allowed and just disconnects.
    if (Value && Value == FDataSet) Fail("Circular datalinks are not allowed.");
    if (FLookupDataSet) RemoveFreeNotification(FLookupDataSet);
    FLookupDataSet = Value;
    if (Value) FreeNotification(Value);
}

// Drops pointers to a dataset that is being freed, whether it served as the lookup source or as
// the owner of the field list.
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
// checks whether it has been made yet.
constinit const TDbValue KNoValue{};
} // namespace

// Finds the value in the record being calculated if there is one, else in the window record the
// dataset shows. Data fields read Values; the other kinds read Calc, filled on first use. The
// reference points into the record and is good only as long as that record keeps its values.
const TDbValue& TField::Value() const {
    const TDbValue& Null = KNoValue;
    const TDataSet* D = FDataSet;
    if (!D || D->FState == TDataSetState::dsInactive) Fail("Cannot perform this operation on a closed dataset.");
    // The record the dataset shows (DisplayRecord), worked out here: every
    // field read of a walk or a screen passes this way.
    TRecord* R = D->FCalcRecord;
    if (!R && !D->FWindow.empty()) {
        // A link that paints other rows shifts the read by FDisplayOffset. An offset that leads
        // outside the window falls back to the current record.
        int I = D->FCur + D->FDisplayOffset;
        if (I < 0 || I >= int(D->FWindow.size())) I = D->FCur;
        R = WindowAt(D->FWindow, size_t(I));
    }
    // An empty dataset, or a field not bound to any column, reads as null and raises no error.
    if (!R || FSlot < 0) return Null;
    if (FFieldKind == TFieldKind::fkData) return R->Values[size_t(FSlot)];
    if (!R->CalcDone) {
        // OnCalcFields may free the dataset, and the record with it.
        auto Life = D->LifeToken();
        FDataSet->CalculateFields(*R);
        if (Life.expired()) return Null;
    }
    // Calc was sized by the slots counted at opening; a slot beyond it reads as null.
    if (size_t(FSlot) >= R->Calc.size()) return Null;
    return R->Calc[size_t(FSlot)];
}

// Values can be set only in calculated fields and only while OnCalcFields runs; CalculateFields
// puts the dataset in that state. Lookup fields are refused because their result comes from the
// lookup.
void TField::SetValue(const TDbValue& V) {
    bool Calc = FFieldKind == TFieldKind::fkCalculated || FFieldKind == TFieldKind::fkInternalCalc;
    if (!FDataSet || FDataSet->State() != TDataSetState::dsCalcFields || !Calc)
        Fail("Field '" + FFieldName + "' cannot be modified.");
    // During OnCalcFields this is the record being calculated, not necessarily the current one.
    TRecord* R = FDataSet->DisplayRecord();
    if (R && FSlot >= 0 && size_t(FSlot) < R->Calc.size()) R->Calc[size_t(FSlot)] = V;
}

bool TField::IsNull() const { return Value().IsNull(); }

// Text is returned by reference straight from the record. Other kinds are converted into FText,
// which the next converting call on this same field overwrites, so keep a copy if the text is
// needed longer.
const std::string& TField::AsString() const {
    const TDbValue& V = Value();
    if ((V.Kind() == TDbValueKind::Text || V.Kind() == TDbValueKind::Blob) && FDataType != TFieldType::ftBoolean)
        return V.AsText();
    FText = ValueToText(FDataType, V);
    return FText;
}

// Null reads as 0. Text is tried as an integer first, so that long numbers keep all their digits,
// and then as a float that is rounded: "12.6" gives 13.
int64_t TField::AsLargeInt() const {
    const TDbValue& V = Value();
    switch (V.Kind()) {
    case TDbValueKind::Null: return 0;
    case TDbValueKind::Integer: return V.AsInteger();
    case TDbValueKind::Float: return int64_t(std::llround(V.AsFloat()));
    default: {
        int64_t I;
        if (ParseInt(V.AsText(), I)) return I;
        double D;
        if (ParseFloat(V.AsText(), D)) return int64_t(std::llround(D));
        bool B;
        if (FDataType == TFieldType::ftBoolean && ParseBool(V.AsText(), B)) return B;
        Fail("'" + V.AsText() + "' is not a valid integer value.");
    }
    }
}

// Values that do not fit an int raise an error instead of being cut off.
int TField::AsInteger() const {
    int64_t V = AsLargeInt();
    if (V < std::numeric_limits<int>::min() || V > std::numeric_limits<int>::max())
        Fail("Field '" + FFieldName + "' value " + std::to_string(V) + " is out of the integer range.");
    return int(V);
}

double TField::AsFloat() const {
    const TDbValue& V = Value();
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

// Null reads as false and any number other than zero as true; text must be one of the words
// ParseBool knows.
bool TField::AsBoolean() const {
    const TDbValue& V = Value();
    switch (V.Kind()) {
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

// This and the setters below go through SetValue, so they work only inside OnCalcFields. The text
// is stored as given, without conversion to the field's type.
void TField::SetAsString(const std::string& V) { SetValue(TDbValue::Text(V)); }
void TField::SetAsInteger(int64_t V) { SetValue(TDbValue::Integer(V)); }
void TField::SetAsFloat(double V) { SetValue(TDbValue::Float(V)); }
void TField::SetAsBoolean(bool V) { SetValue(TDbValue::Integer(V ? 1 : 0)); }
void TField::Clear() { SetValue(TDbValue()); }

// The first match wins, without regard to ASCII letter case; null when there is none.
TField* TFields::FindField(const std::string& Name) const {
    for (TField* F : FList)
        if (SameText(F->FieldName(), Name)) return F;
    return nullptr;
}

// ---- TDataSet: open and close ------------------------------------------------------

VELT_PUBLISHED(TDataSet, TComponent, P) {
    P.Bool("Active", &TDataSet::Active, &TDataSet::SetActive)
     .Text("Filter", &TDataSet::Filter, &TDataSet::SetFilter)
     .Bool("Filtered", &TDataSet::Filtered, &TDataSet::SetFiltered)
     .Event("BeforeOpen", &TDataSet::BeforeOpen)
     .Event("AfterOpen", &TDataSet::AfterOpen)
     .Event("BeforeClose", &TDataSet::BeforeClose)
     .Event("AfterClose", &TDataSet::AfterClose)
     .Event("BeforeScroll", &TDataSet::BeforeScroll)
     .Event("AfterScroll", &TDataSet::AfterScroll)
     .Event("OnCalcFields", &TDataSet::OnCalcFields);
}

TDataSet::TDataSet(TComponent* AOwner) : TComponent(AOwner) {}

TDataSet::~TDataSet() {
    // The sources go first, so no link is told anything by a dataset that is half destroyed.
    DetachForDestroy();
    // A subclass closes itself; what is left goes without a word.
    FWindow.clear();
    FState = TDataSetState::dsInactive;
    FreeDefaultFields();
    // Fields the dataset does not own live on. Clearing their pointer keeps their destructors from
    // calling back into this object.
    for (TField* F : FFields) F->FDataSet = nullptr;
    FFields.FList.Clear();
}

// Setting a source's dataset to null removes that source from FDataSources, which is what ends the
// loop.
void TDataSet::DetachForDestroy() {
    while (!FDataSources.empty()) FDataSources.back()->SetDataSet(nullptr);
}

// Meant for a subclass to run while it still exists: once ~TDataSet runs, the derived part that
// knows how to close is gone. The close is quiet, without events or notices.
void TDataSet::CloseForDestroy() {
    DetachForDestroy();
    if (Active()) DoClose(true);
}

std::string TDataSet::Prefix() const { return Name().empty() ? std::string() : Name() + ": "; }

void TDataSet::CheckActive(const char* Operation) const {
    if (!Active()) throw EDatabaseError(Prefix() + "Cannot perform this operation on a closed dataset.");
}

void TDataSet::SetActive(bool Value) {
    // While the component is being loaded, other properties may still be missing, so the wish to
    // be open is only noted; Loaded acts on it.
    if (IsLoading()) {
        FStreamedActive = Value;
        return;
    }
    if (Value == Active()) return;
    if (Value)
        DoOpen();
    else
        DoClose(false);
}

void TDataSet::Loaded() {
    inherited::Loaded();
    // The flag is cleared before opening, so a failed opening is not tried again by a later
    // Loaded.
    if (FStreamedActive) {
        FStreamedActive = false;
        SetActive(true);
    }
}

// A filter text is an error only where it would take effect: in a dataset that cannot filter, with
// Filtered on and a text that is not blank.
void TDataSet::CheckFilter() const {
    if (!CanFilter() && FFiltered && !Trim(FFilter).empty())
        throw EDatabaseError(Prefix() + "Filters are not supported by this dataset.");
}

void TDataSet::SetFilter(const std::string& Value) {
    if (Value == FFilter) return;
    // The old text is kept because FilterChanged may fail, and then the property must again say
    // what the records show.
    std::string Old = FFilter;
    FFilter = Value;
    if (!Active() || !FFiltered) return;
    try {
        CheckFilter();
        FilterChanged();
    } catch (...) {
        FFilter = Old;
        throw;
    }
}

void TDataSet::SetFiltered(bool Value) {
    if (Value == FFiltered) return;
    FFiltered = Value;
    // Switching a blank filter on or off changes no records, so nothing is read again.
    if (!Active() || Trim(FFilter).empty()) return;
    try {
        CheckFilter();
        FilterChanged();
    } catch (...) {
        FFiltered = !Value;
        throw;
    }
}

// Calculated and lookup fields do not count: with only those defined, the dataset still makes
// default fields for its columns.
bool TDataSet::HasPersistentDataFields() const {
    for (TField* F : FFields)
        if (!F->FDefault && F->FFieldKind == TFieldKind::fkData) return true;
    return false;
}

// Takes one result column. If the user defined data fields, the column is bound to those of the
// same name, and a column without such a field is left out; otherwise a default field is created
// for it.
void TDataSet::AddColumn(const std::string& Name, TFieldType Type, int Size, const std::string& TypeName,
                         int Slot) {
    if (HasPersistentDataFields()) {
        for (TField* F : FFields)
            if (!F->FDefault && F->FFieldKind == TFieldKind::fkData && SameText(F->FFieldName, Name)) {
                F->FSlot = Slot;
                F->FDataType = Type;
                F->FSize = Size;
                F->FTypeName = TypeName;
            }
        return;
    }
    // Repeated names in a query's result get a suffix.
    std::string Unique = Name;
    // A result with three columns named ID gets the fields ID, ID_1 and ID_2. A suffixed name that
    // is already taken is passed over too.
    for (int N = 1; FFields.FindField(Unique); ++N) Unique = Name + "_" + std::to_string(N);
    auto F = std::make_unique<TField>(nullptr);
    F->FFieldName = Unique;
    F->FDataType = Type;
    F->FSize = Size;
    F->FTypeName = TypeName;
    F->FSlot = Slot;
    F->FDefault = true;
    F->FDataSet = this;
    // The count of default fields so far is the place to insert, so they stand in column order
    // ahead of calculated fields defined beforehand.
    FFields.FList.Insert(int(FDefaultFields.size()), F.get());
    FDefaultFields.push_back(std::move(F));
}

void TDataSet::AddField(TField* F) {
    F->FDataSet = this;
    FFields.FList.Add(F);
}

// Every link of every source is told, because a link may hold a plain pointer to the field that
// would otherwise dangle.
void TDataSet::RemoveField(TField* F) {
    FFields.FList.Remove(F);
    F->FDataSet = nullptr;
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FLinks) L->FieldRemoved(F);
}

void TDataSet::FreeDefaultFields() {
    while (!FDefaultFields.empty()) {
        // The field is taken out of the owning list first and unlinked next. As RemoveField clears
        // its dataset pointer, its destructor at the end of the round does not unlink it a second
        // time.
        std::unique_ptr<TField> F = std::move(FDefaultFields.back());
        FDefaultFields.pop_back();
        RemoveField(F.get());
    }
}

// Calculated and lookup fields number their own slots from 0, since they index a record's Calc,
// while data fields index Values.
void TDataSet::BuildCalcFields() {
    FCalcSlots = 0;
    for (TField* F : FFields)
        if (F->FFieldKind != TFieldKind::fkData) F->FSlot = FCalcSlots++;
}

// Opens in a fixed order: the query, the check of the fields, the slots, the first records, and
// only then the notices. Up to the notices a failure puts the dataset back to closed.
void TDataSet::DoOpen() {
    // Each notice below may reach a handler that frees the dataset.
    auto Life = LifeToken();
    if (BeforeOpen) {
        BeforeOpen(this);
        // BeforeOpen may also have opened the dataset itself, and then nothing is left to do.
        if (Life.expired() || Active()) return;
    }
    CheckFilter();
    TBatchScope Batch(this);
    try {
        // The -1 marks a data field as unbound. AddColumn sets the slot during InternalOpen, so a
        // field that still has -1 afterwards names a column the result lacks.
        for (TField* F : FFields)
            if (F->FFieldKind == TFieldKind::fkData) F->FSlot = -1;
        InternalOpen();
        for (TField* F : FFields)
            if (F->FFieldKind == TFieldKind::fkData && F->FSlot < 0)
                throw EDatabaseError(Prefix() + "Field '" + F->FFieldName + "' not found.");
        // What shows the dataset may refuse its fields before it is open.
        for (TDataSource* S : FDataSources) S->CheckLinks(this, S->Enabled());
        BuildCalcFields();
        FState = TDataSetState::dsBrowse;
        ClearWindow();
        // Reads the current record and enough after it to fill the largest link.
        FillAfter(MaxBufferCount() - 1);
        FRecNoBase = 1;
        FBOF = true;
        FEOF = FWindow.empty();
    } catch (...) {
        FState = TDataSetState::dsInactive;
        ClearWindow();
        // An error while cleaning up is swallowed, so the caller sees the one that made the
        // opening fail.
        try {
            InternalClose();
        } catch (...) {
        }
        FreeDefaultFields();
        throw;
    }
    // The state goes first, because a link ignores data changes until it has become active.
    DataEvent(TDataEvent::deUpdateState);
    if (Life.expired()) return;
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    if (AfterOpen) {
        AfterOpen(this);
        if (Life.expired()) return;
    }
    DoAfterScroll();
}

// With Quiet there are no events and no notices, as suits an object being destroyed. Otherwise
// BeforeClose may free or close the dataset itself, and the rest is skipped.
void TDataSet::DoClose(bool Quiet) {
    auto Life = LifeToken();
    if (!Quiet && BeforeClose) {
        BeforeClose(this);
        if (Life.expired() || !Active()) return;
    }
    // Marked closed before the window goes, so a field read from here on reports a closed dataset.
    FState = TDataSetState::dsInactive;
    ClearWindow();
    try {
        InternalClose();
    } catch (...) {
        // Closing never fails: a lost connection is simply dropped.
    }
    if (!Quiet) {
        DataEvent(TDataEvent::deUpdateState);
        if (Life.expired()) return;
    }
    // Default fields are freed after the links have heard that the dataset is closed, and before
    // AfterClose runs.
    FreeDefaultFields();
    if (!Quiet && AfterClose) AfterClose(this);
}

// ---- TDataSet: the record window -------------------------------------------------------

namespace {
// The first page of a walk, also used by FindFirst and Lookup; later pages double from here.
constexpr int KMinPage = 32;

constexpr int KMaxPage = 16384;
// Pages of a walk on a local database grow no further: a longer page only
// holds more records out of the processor's caches (and memory) by the time
// they are read. On a server each page costs a round trip, and pages grow
// to KMaxPage.
constexpr int KMaxLocalWalkPage = 1024;
// How far records may pile up behind a walk before they are dropped. Dropping many at a time keeps
// the cost of each step low.
constexpr int KTrimSlack = 512;
// Successive pages are 32, 64, 128 and so on up to the limit, so a short walk reads little and a
// long one needs few fetches.
int GrowPage(int P, bool Local) {
    return P == 0 ? KMinPage : std::min(P * 2, Local ? KMaxLocalWalkPage : KMaxPage);
}
// Asks for every cache line of a record's values (a record of several
// columns spans a few), to be written or read.
void PrefetchValues(const TRecord& R, bool Write) {
    const char* P = reinterpret_cast<const char*>(R.Values.data());
    const size_t Bytes = R.Values.size() * sizeof(TDbValue);
    // Steps by 64 bytes, a usual cache line. The builtin wants its read or write argument as a
    // constant, hence the two calls.
    for (size_t B = 0; B < Bytes; B += 64) {
        if (Write)
            __builtin_prefetch(P + B, 1);
        else
            __builtin_prefetch(P + B, 0);
    }
}
} // namespace

// Takes a used record from the pool if there is one, which saves an allocation for each record of
// a walk.
TRecordPtr TDataSet::NewRecord() {
    if (FPool.empty()) return std::make_shared<TRecord>();
    TRecordPtr R = std::move(FPool.back());
    FPool.pop_back();
    // A page fills records one after another: the next ones from the pool
    // are on their way meanwhile.
    size_t N = FPool.size();
    if (N >= 4) __builtin_prefetch(FPool[N - 4].get(), 1);
    if (N >= 2) PrefetchValues(*FPool[N - 2], true);
    // The calculated part and Seq are reset, but Values keeps its old contents, so whoever fills
    // the record must write each value.
    R->Calc.clear();
    R->CalcDone = false;
    R->Seq = -1;
    return R;
}

// Only a record nobody else holds (a bookmark, a query's rows) is reused.
void TDataSet::Recycle(TRecordPtr R) {
    // The pool is capped at 16384 + 2 * 512 = 17408 records. A record beyond that, or one held
    // elsewhere too, is just released by this pointer.
    if (R && R.use_count() == 1 && FPool.size() < size_t(KMaxPage + 2 * KTrimSlack)) FPool.push_back(std::move(R));
}

// Brings the window back to knowing nothing: no position, no ends, no count, and page growth
// starting afresh. Callers that must survive a failed fetch read the new records before calling
// this.
void TDataSet::ClearWindow() {
    for (auto& R : FWindow) Recycle(std::move(R));
    FWindow.clear();
    FCur = 0;
    FBofKnown = FEofKnown = false;
    FBOF = FEOF = true;
    FRecNoBase = -1;
    FRecordCount = -1;
    FForwardPage = FBackwardPage = 0;
    FDisplayOffset = 0;
}

// The copy shares the records with the window. Recycle therefore sees a second holder and leaves
// them alone if the window is cleared while the copy exists.
TDataSet::TWindowState TDataSet::SaveWindow() const {
    return TWindowState{FWindow, FCur, FBofKnown, FEofKnown, FBOF, FEOF, FRecNoBase};
}

// For when the saved window is no longer needed: records held by nobody else go back to the pool.
void TDataSet::DiscardWindow(TWindowState S) {
    for (auto& R : S.Window) Recycle(std::move(R));
}

// Puts back position, ends and numbering together, since FCur and FRecNoBase make sense only with
// the window they were taken from.
void TDataSet::RestoreWindow(TWindowState S) {
    FWindow = std::move(S.Window);
    FCur = S.Cur;
    FBofKnown = S.BofKnown;
    FEofKnown = S.EofKnown;
    FBOF = S.AtBOF;
    FEOF = S.AtEOF;
    FRecNoBase = S.RecNoBase;
    FDisplayOffset = 0;
}

// At least 1, so that a dataset without links still reads its current record.
int TDataSet::MaxBufferCount() const {
    int B = 1;
    for (TDataSource* S : FDataSources)
        for (TDataLink* L : S->FLinks) B = std::max(B, L->FBufferCount);
    return B;
}

int TDataSet::RecordsBefore() const { return FWindow.empty() ? 0 : FCur; }
int TDataSet::RecordsAfter() const { return FWindow.empty() ? 0 : int(FWindow.size()) - FCur - 1; }

TRecordPtr TDataSet::CurrentRecord() const {
    if (FWindow.empty()) return nullptr;
    return FWindow[size_t(FCur)];
}

TRecord* TDataSet::DisplayRecord() const {
    if (FCalcRecord) return FCalcRecord;
    if (FWindow.empty()) return nullptr;
    int I = FCur + FDisplayOffset;
    if (I < 0 || I >= int(FWindow.size())) I = FCur;
    return WindowAt(FWindow, size_t(I));
}

// Makes sure at least Want records follow the current one, unless the end
// comes first. An empty window starts with the first record.
void TDataSet::FillAfter(int Want) {
    if (FWindow.empty() && !FEofKnown) {
        // One more than Want, for the current record itself.
        int N = std::max(Want, 0) + 1;
        TRecordList L;
        FetchFirst(N, L);
        for (auto& R : L) FWindow.push_back(std::move(R));
        // The window now starts at the first record of the data, so the beginning is known. Fewer
        // records than asked for means the end has been reached as well.
        FBofKnown = true;
        if (int(FWindow.size()) < N) FEofKnown = true;
    }
    while (!FEofKnown && !FWindow.empty() && RecordsAfter() < Want) {
        int N = Want - RecordsAfter();
        TRecordList L;
        FetchAfter(*FWindow.back(), N, L);
        for (auto& R : L) FWindow.push_back(std::move(R));
        // A short page is the sign of the end. Each round either gets all it asked for or sets
        // this, so the loop finishes.
        if (int(L.size()) < N) FEofKnown = true;
    }
}

void TDataSet::FillBefore(int Want) {
    while (!FBofKnown && !FWindow.empty() && FCur < Want) {
        int N = Want - FCur;
        TRecordList L;
        FetchBefore(*FWindow.front(), N, L);
        // Each record is put in front of the one before it, so FetchBefore must deliver the
        // nearest record first.
        for (auto& R : L) FWindow.push_front(std::move(R));
        // The current record moved back by as many places as were added in front; FCur follows it,
        // and the number of the front record drops by the same amount.
        FCur += int(L.size());
        if (FRecNoBase >= 0) FRecNoBase -= int64_t(L.size());
        if (int(L.size()) < N) {
            FBofKnown = true;
            // With the beginning reached the front record is number 1, whatever was known before.
            FRecNoBase = 1;
        }
    }
}

// Fetches what the links will show once the current record has moved by
// Distance: each link's rows around its current row, and where the data
// ends on one side, the rows that then show on the other.
void TDataSet::EnsureAround(int Distance) {
    // Only active links with more than one row count. For each, F gets its row count and the row
    // the current record will take after the move.
    auto Each = [&](auto&& F) {
        for (TDataSource* S : FDataSources)
            for (TDataLink* L : S->FLinks)
                if (L->FActive && L->FBufferCount > 1)
                    F(L->FBufferCount, std::clamp(L->FActiveRecord + Distance, 0, L->FBufferCount - 1));
    };
    int NeedBefore = 0, NeedAfter = 0;
    Each([&](int B, int A) {
        NeedBefore = std::max(NeedBefore, A);
        NeedAfter = std::max(NeedAfter, B - 1 - A);
    });
    // No grid is showing, so the current record is enough and nothing is fetched.
    if (NeedBefore == 0 && NeedAfter == 0) return;
    FillBefore(NeedBefore);
    FillAfter(NeedAfter);
    // Second pass, once it is known where the data ends. A grid of 10 rows with its current record
    // in row 3 wants 6 after it; if only 4 exist, it needs 9 - 4 = 5 before it.
    // TDataLink::UpdateRange reaches the same row by the same sum.
    int Before = RecordsBefore(), After = RecordsAfter();
    NeedBefore = NeedAfter = 0;
    Each([&](int B, int A) {
        if (A > Before) NeedAfter = std::max(NeedAfter, B - 1 - Before);
        if (B - 1 - A > After) NeedBefore = std::max(NeedBefore, B - 1 - After);
    });
    FillAfter(NeedAfter);
    FillBefore(NeedBefore);
}


// Drops records the motion has left behind, beyond what links show.
void TDataSet::TrimBehind(bool Forward) {
    // A cheap test first, as a walk comes here after nearly every step.
    if ((Forward ? FCur : RecordsAfter()) <= KTrimSlack) return;
    int Keep = MaxBufferCount() + 64;
    if (Forward) {
        // Without grids Keep is 65. A walk that reaches index 578 drops 513 records and stands at
        // index 65; a front number of 1 becomes 514, so RecNo still gives 579.
        if (FCur > Keep + KTrimSlack) {
            int Drop = FCur - Keep;
            for (int I = 0; I < Drop; ++I) Recycle(std::move(FWindow[size_t(I)]));
            FWindow.erase(FWindow.begin(), FWindow.begin() + Drop);
            FCur -= Drop;
            // Records exist again before the front one, so a move back must fetch them.
            FBofKnown = false;
            if (FRecNoBase >= 0) FRecNoBase += Drop;
        }
    } else {
        int Ahead = RecordsAfter();
        if (Ahead > Keep + KTrimSlack) {
            int Drop = Ahead - Keep;
            for (size_t I = FWindow.size() - size_t(Drop); I < FWindow.size(); ++I) Recycle(std::move(FWindow[I]));
            FWindow.erase(FWindow.end() - Drop, FWindow.end());
            // The end was cut off with the dropped records, so a move forward has to fetch again.
            FEofKnown = false;
        }
    }
}

void TDataSet::Resync() { ResyncFrom({}, 0); }

// Starts again at the first record. Asked is how many records were requested for FirstPage, and
// fewer than that mean the data ends there; an empty page with 0 asked leaves all the reading to
// FillAfter.
void TDataSet::ResyncFrom(TRecordList FirstPage, int Asked) {
    if (!Active()) return;
    TBatchScope Batch(this);
    ClearWindow();
    for (auto& R : FirstPage) FWindow.push_back(std::move(R));
    FBofKnown = true;
    if (int(FWindow.size()) < Asked) FEofKnown = true;
    FillAfter(MaxBufferCount() - 1);   // the first page itself when none was fetched
    FRecNoBase = 1;
    FBOF = true;
    FEOF = FWindow.empty();
    DataEvent(TDataEvent::deDataSetChange);
}

// Builds a window from one record and fetches its neighbours. Its number stays unknown unless the
// beginning turns up, and RecNo counts it when asked.
void TDataSet::ResyncAround(const TRecordPtr& Current) {
    TBatchScope Batch(this);
    ClearWindow();
    FWindow.push_back(Current);
    FBOF = FEOF = false;
    EnsureAround();
    DataEvent(TDataEvent::deDataSetChange);
}

void TDataSet::Refresh() {
    CheckActive("Refresh");
    TBatchScope Batch(this);
    // Holding the pointer keeps the old record alive while RefreshRecords uses it. If that finds
    // the record again the position is kept; otherwise the dataset goes to the first one.
    TRecordPtr Cur = CurrentRecord();
    TRecordPtr Again = RefreshRecords(Cur.get());
    if (Again) {
        ResyncAround(Again);
    } else {
        Resync();
    }
}

// ---- TDataSet: navigation ---------------------------------------------------------------

void TDataSet::DoBeforeScroll() {
    if (BeforeScroll) BeforeScroll(this);
}

void TDataSet::DoAfterScroll() {
    if (AfterScroll) AfterScroll(this);
}

void TDataSet::First() {
    CheckActive("First");
    auto Life = LifeToken();
    TBatchScope Batch(this);
    DoBeforeScroll();
    if (Life.expired() || !Active()) return;
    // The window still reaches the first record, so moving the index is enough and no query is
    // needed.
    if (FBofKnown && !FWindow.empty()) {
        FCur = 0;
        FDisplayOffset = 0;
        FRecNoBase = 1;
        EnsureAround();
    } else {
        // As in Last: nothing is dropped before the first page is read.
        int N = MaxBufferCount();
        TRecordList L;
        FetchFirst(N, L);
        ClearWindow();
        for (auto& R : L) FWindow.push_back(std::move(R));
        FBofKnown = true;
        if (int(FWindow.size()) < N) FEofKnown = true;
        FRecNoBase = 1;
    }
    FBOF = true;
    FEOF = FWindow.empty();
    FForwardPage = FBackwardPage = 0;
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    DoAfterScroll();
}

// Goes to the last record, reading only the final page when the end is not in the window already.
// The records before it are fetched when a move or a link needs them.
void TDataSet::Last() {
    CheckActive("Last");
    auto Life = LifeToken();
    TBatchScope Batch(this);
    DoBeforeScroll();
    if (Life.expired() || !Active()) return;
    if (FEofKnown && !FWindow.empty()) {
        FCur = int(FWindow.size()) - 1;
        FDisplayOffset = 0;
        EnsureAround();
    } else {
        // The old window stays until the new one is read: a failed fetch
        // leaves the dataset where it was.
        int B = MaxBufferCount();
        TRecordList L;
        FetchLast(B, L);
        ClearWindow();
        // FetchLast must deliver the last record first: each one is put in front, which leaves the
        // window in ascending order.
        for (auto& R : L) FWindow.push_front(std::move(R));
        FEofKnown = true;
        // Fewer records than asked for means the page holds the whole data, so the beginning and
        // the numbering are known too.
        if (int(FWindow.size()) < B) {
            FBofKnown = true;
            FRecNoBase = 1;
        }
        FCur = std::max(0, int(FWindow.size()) - 1);
    }
    FEOF = true;
    FBOF = FWindow.empty();
    FForwardPage = FBackwardPage = 0;
    DataEvent(TDataEvent::deDataSetChange);
    if (Life.expired()) return;
    DoAfterScroll();
}

void TDataSet::Next() { MoveBy(1); }
void TDataSet::Prior() { MoveBy(-1); }

// Moves by up to Distance records and returns how many it really moved, negative for backwards.
// Landing on the last record does not set FEOF; it is set when a move could not go its full
// distance.
int TDataSet::MoveBy(int Distance) {
    CheckActive("MoveBy");
    if (Distance == 0) return 0;
    // One step forward inside the window, with no link showing rows to keep
    // filled: nothing to fetch.
    if (Distance == 1 && FCur + 1 < int(FWindow.size()) && !FCalcRecord && MaxBufferCount() == 1) {
        // Watched only when a notice can reach anybody: a walk with the
        // controls disabled and no scroll handlers pays nothing for it.
        bool Watch = Heard();
        std::weak_ptr<void> Life;
        if (Watch) Life = LifeToken();
        auto Gone = [&] { return Watch && (Life.expired() || !Active()); };
        DoBeforeScroll();
        // BeforeScroll may have moved the position or changed the window, so the room for the step
        // is tested again.
        if (Gone() || FCur + 1 >= int(FWindow.size())) return 0;
        FDisplayOffset = 0;
        ++FCur;
        FBOF = FEOF = false;
        // A walk reads the records it fetched a page ago, scattered in memory
        // and out of the nearest caches by then: ask for the next ones early.
        size_t Ahead = size_t(FCur) + 8;
        if (Ahead < FWindow.size()) __builtin_prefetch(WindowAt(FWindow, Ahead));
        // Reading a record's value pointer needs the record itself, which was asked for four steps
        // earlier, so its values are asked for only now.
        if (Ahead - 4 < FWindow.size()) PrefetchValues(*WindowAt(FWindow, Ahead - 4), false);
        if (FCur > KTrimSlack) TrimBehind(true);
        DataEvent(TDataEvent::deDataSetScroll, 1);
        if (Watch && Life.expired()) return 1;
        DoAfterScroll();
        return 1;
    }
    // Already stopped at this end by an earlier move: return without events or notices, so
    // repeated calls do nothing.
    if ((Distance > 0 && FEOF && FEofKnown && FCur + 1 >= int(FWindow.size())) ||
        (Distance < 0 && FBOF && FBofKnown && FCur == 0))
        return 0;
    auto Life = LifeToken();
    DoBeforeScroll();
    if (Life.expired() || !Active()) return 0;
    TBatchScope Batch(this);
    FDisplayOffset = 0;
    int Moved = 0;
    if (Distance > 0) {
        while (Moved < Distance) {
            if (FCur + 1 >= int(FWindow.size())) {
                if (FEofKnown) break;
                FForwardPage = GrowPage(FForwardPage, IsSequenced());
                // A walk in single steps reads a growing page; one long jump reads its whole
                // distance, in pieces of at most KMaxPage.
                FillAfter(std::max(FForwardPage, std::min(Distance - Moved, KMaxPage)));
                if (FCur + 1 >= int(FWindow.size())) break;
            }
            int Step = std::min(Distance - Moved, int(FWindow.size()) - 1 - FCur);
            FCur += Step;
            // Moved counts apart from FCur, because trimming shifts FCur in the middle of a move.
            Moved += Step;
            TrimBehind(true);   // a long move keeps no more than a short one
        }
        if (Moved > 0) FBOF = false;
        // From the eighth of ten records MoveBy(5) goes two steps, sets FEOF and returns 2.
        FEOF = Moved < Distance;
    } else {
        int Want = -Distance;
        while (Moved < Want) {
            if (FCur == 0) {
                if (FBofKnown) break;
                FBackwardPage = GrowPage(FBackwardPage, IsSequenced());
                FillBefore(std::max(FBackwardPage, std::min(Want - Moved, KMaxPage)));
                if (FCur == 0) break;
            }
            int Step = std::min(Want - Moved, FCur);
            FCur -= Step;
            Moved += Step;
            TrimBehind(false);
        }
        if (Moved > 0) FEOF = false;
        FBOF = Moved < Want;
    }
    if (FWindow.empty()) FBOF = FEOF = true;
    int Signed = Distance > 0 ? Moved : -Moved;
    if (Moved > 0) {
        // The links have not moved their rows yet, so the distance is passed on to work out where
        // they will stand.
        EnsureAround(Signed);
        TrimBehind(Distance > 0);
        DataEvent(TDataEvent::deDataSetScroll, Signed);
        if (Life.expired()) return Signed;
    }
    DoAfterScroll();
    return Signed;
}

// The number is that of the front record plus the index. If the front's number is unknown, it is
// counted once and kept; moves and trimming then carry it along. 0 means closed or empty.
int TDataSet::RecNo() const {
    if (!Active() || FWindow.empty()) return 0;
    if (FRecNoBase < 0) {
        auto* Self = const_cast<TDataSet*>(this);
        TBatchScope Batch(Self);
        FRecNoBase = FBofKnown ? 1 : Self->CountBefore(*FWindow.front()) + 1;
    }
    return int(FRecNoBase + FCur);
}

int TDataSet::RecordCount() const {
    if (!Active()) return 0;
    if (FRecordCount < 0) {
        auto* Self = const_cast<TDataSet*>(this);
        TBatchScope Batch(Self);
        // With both ends in the window its size is the count; otherwise the database is asked.
        // DataEvent forgets the number at each data change.
        FRecordCount = (FBofKnown && FEofKnown) ? int64_t(FWindow.size()) : Self->CountAll();
    }
    return int(FRecordCount);
}

TField* TDataSet::FieldByName(const std::string& FieldName) const {
    TField* F = FindField(FieldName);
    if (!F) throw EDatabaseError(Prefix() + "Field '" + FieldName + "' not found.");
    return F;
}

void TDataSet::GetFieldNames(TStrings& List) const {
    List.BeginUpdate();
    List.Clear();
    for (TField* F : FFields) List.Add(F->FieldName());
    List.EndUpdate();
}

// ---- TDataSet: bookmarks and locate ----------------------------------------------------------

bool TDataSet::SameRecord(const TRecord& A, const TRecord& B) const { return &A == &B; }

// The pointer is compared first; SameRecord then lets a subclass recognise a record that was
// fetched anew as another object.
int TDataSet::FindInWindow(const TRecord& R) const {
    for (size_t I = 0; I < FWindow.size(); ++I)
        if (FWindow[I].get() == &R || SameRecord(*FWindow[I], R)) return int(I);
    return -1;
}

TBookmark TDataSet::GetBookmark() const {
    TBookmark B;
    if (!Active()) return B;
    B.FRecord = CurrentRecord();
    // The bookmark shares the record, which keeps it from being reused, and notes its dataset, as
    // only that one may go to it. Closed or empty datasets give an empty bookmark.
    if (B.FRecord) B.FOwner = this;
    return B;
}

// Asks the database whether the record is still there, without moving the position.
bool TDataSet::BookmarkValid(const TBookmark& B) const {
    if (!Active() || B.Empty() || B.FOwner != this) return false;
    return const_cast<TDataSet*>(this)->FetchAgain(*B.FRecord) != nullptr;
}

void TDataSet::MoveToRecord(const TRecordPtr& R) {
    int I = FindInWindow(*R);
    // A record in the window needs only a new index; for any other the window is built anew around
    // it. In both cases the links hear of a full change, not a scroll.
    if (I >= 0) {
        FCur = I;
        FDisplayOffset = 0;
        FBOF = FEOF = false;
        FForwardPage = FBackwardPage = 0;
        EnsureAround();
        DataEvent(TDataEvent::deDataSetChange);
    } else {
        ResyncAround(R);
    }
}

void TDataSet::GotoBookmark(const TBookmark& B) {
    CheckActive("GotoBookmark");
    TBatchScope Batch(this);
    if (B.Empty()) return;
    if (B.FOwner != this) throw EDatabaseError(Prefix() + "Invalid bookmark.");
    // Asked of the database even while the window holds the record: another
    // user may have deleted it since it was read.
    TRecordPtr R = FetchAgain(*B.FRecord);
    if (!R) throw EDatabaseError(Prefix() + "Record not found.");
    auto Life = LifeToken();
    DoBeforeScroll();
    if (Life.expired() || !Active()) return;
    MoveToRecord(R);
    if (Life.expired()) return;
    DoAfterScroll();
}

// Compares text-like types by their text, with the options, and all others by value. Null matches
// nothing.
bool TDataSet::MatchValue(const TField& F, const TDbValue& V, const std::string& Value, TLocateOptions Options) {
    if (V.IsNull()) return false;
    TFieldType T = F.DataType();
    if (IsStringType(T) || T == TFieldType::ftBlob || T == TFieldType::ftDate || T == TFieldType::ftTime ||
        T == TFieldType::ftDateTime || T == TFieldType::ftTimeStamp) {
        std::string S = ValueToText(T, V);
        bool Insensitive = Options.Contains(TLocateOption::loCaseInsensitive);
        std::string A = Insensitive ? UnicodeUpperCase(S) : S;
        std::string B = Insensitive ? UnicodeUpperCase(Value) : Value;
        // The value must be the beginning of the field's text; a text shorter than the value does
        // not match.
        if (Options.Contains(TLocateOption::loPartialKey)) return A.compare(0, B.size(), B) == 0;
        return A == B;
    }
    TDbValue Want;
    // Text that is no value of the type matches only that very text, which
    // a local column of numeric affinity may hold beside its numbers.
    if (!TryTextToValue(T, Value, Want)) return V.Kind() == TDbValueKind::Text && V.AsText() == Value;
    // Integers are compared as integers, because a double loses digits beyond 2^53.
    if (Want.Kind() == TDbValueKind::Integer && V.Kind() == TDbValueKind::Integer)
        return Want.AsInteger() == V.AsInteger();
    // Mixed kinds meet as doubles, so a stored integer 5 matches a wanted "5.0" in a float field.
    double X = Want.Kind() == TDbValueKind::Integer ? double(Want.AsInteger()) : Want.AsFloat();
    double Y;
    if (V.Kind() == TDbValueKind::Integer)
        Y = double(V.AsInteger());
    else if (V.Kind() == TDbValueKind::Float)
        Y = V.AsFloat();
    else if (T == TFieldType::ftBoolean) {
        bool B;
        if (!ParseBool(V.AsText(), B)) return false;
        Y = B;
    } else if (!ParseFloat(V.AsText(), Y))
        return false;
    return X == Y;
}

// Reads a field from a given record by making it the calculation record for one call. The old one
// is put back even after an error, so the calls may nest. The reference points into R, which the
// caller must keep.
const TDbValue& TDataSet::RecordValue(TRecord& R, const TField& F) {
    TRecord* Saved = FCalcRecord;
    FCalcRecord = &R;
    const TDbValue* V = nullptr;
    try {
        V = &F.Value();
    } catch (...) {
        FCalcRecord = Saved;
        throw;
    }
    FCalcRecord = Saved;
    return *V;
}

// Steps through the records with the fetch hooks, leaving the position alone.
TRecordPtr TDataSet::FindFirst(TField& Field, const std::string& Value, TLocateOptions Options) {
    TRecordList Page;
    FetchFirst(KMinPage, Page);
    int Size = KMinPage;
    while (!Page.empty()) {
        for (auto& R : Page)
            if (MatchValue(Field, RecordValue(*R, Field), Value, Options)) return R;
        // Fewer records than asked for mean this was the last page, which saves one more fetch.
        if (int(Page.size()) < Size) break;
        // The next page starts after this record; the pointer keeps it alive when the page is
        // cleared.
        TRecordPtr Last = Page.back();
        Page.clear();
        Size = std::min(Size * 2, KMaxPage);
        FetchAfter(*Last, Size, Page);
    }
    return nullptr;
}

bool TDataSet::Locate(const std::string& KeyField, const std::string& Value, TLocateOptions Options) {
    CheckActive("Locate");
    TBatchScope Batch(this);
    TField* F = FieldByName(KeyField);
    TRecordPtr R = FindFirst(*F, Value, Options);
    // The search reads through the fetch hooks, so an unsuccessful Locate leaves the position
    // alone and raises no scroll event.
    if (!R) return false;
    auto Life = LifeToken();
    DoBeforeScroll();
    if (Life.expired() || !Active()) return false;
    MoveToRecord(R);
    if (Life.expired()) return true;
    DoAfterScroll();
    return true;
}

bool TDataSet::Lookup(const std::string& KeyFields, const std::vector<std::string>& Values,
                      const std::string& ResultField, std::string& Result, bool& IsNull) {
    CheckActive("Lookup");
    std::vector<std::string> Names = SplitFieldNames(KeyFields);
    // Names and values are paired by position, so their numbers must agree and there must be at
    // least one.
    if (Names.size() != Values.size() || Names.empty())
        throw EDatabaseError(Prefix() + "Lookup() takes one value per key field.");
    std::vector<TField*> Keys;
    for (auto& N : Names) Keys.push_back(FieldByName(N));
    TField* Res = FieldByName(ResultField);
    TRecordList Page;
    FetchFirst(KMinPage, Page);
    int Size = KMinPage;
    while (!Page.empty()) {
        for (auto& R : Page) {
            bool All = true;
            for (size_t I = 0; I < Keys.size() && All; ++I)
                All = MatchValue(*Keys[I], RecordValue(*R, *Keys[I]), Values[I], {});
            if (All) {
                const TDbValue& V = RecordValue(*R, *Res);
                // The matching record ends the search. IsNull tells a null result from an empty
                // text; after false, neither output has been written.
                IsNull = V.IsNull();
                Result = ValueToText(Res->DataType(), V);
                return true;
            }
        }
        if (int(Page.size()) < Size) break;
        TRecordPtr Last = Page.back();
        Page.clear();
        Size = std::min(Size * 2, KMaxPage);
        FetchAfter(*Last, Size, Page);
    }
    return false;
}

// ---- TDataSet: calculated fields ------------------------------------------------------------

void TDataSet::CalculateFields(TRecord& R) {
    // Marked done before anything is computed: a calculated field read by OnCalcFields then
    // returns what Calc holds so far and does not start the calculation again.
    R.CalcDone = true;
    R.Calc.assign(size_t(FCalcSlots), TDbValue());
    if (FCalcSlots == 0) return;
    TRecord* SavedRecord = FCalcRecord;
    TDataSetState SavedState = FState;
    // While this is set, each field of the dataset reads from R, so OnCalcFields and the key
    // fields see the right record wherever the current one stands.
    FCalcRecord = &R;
    // A lookup's dataset or OnCalcFields may free this dataset, and R with it.
    auto Life = LifeToken();
    try {
        for (TField* F : FFields) {
            if (F->FFieldKind != TFieldKind::fkLookup || !F->FLookupDataSet || !F->FLookupDataSet->Active())
                continue;
            std::vector<std::string> Keys = SplitFieldNames(F->FKeyFields), Values;
            // Without key fields there is nothing to look up; this is treated like a null key and
            // the field stays null.
            bool AnyNull = Keys.empty();
            for (auto& K : Keys) {
                TField* KF = FieldByName(K);
                if (KF->IsNull()) AnyNull = true;
                Values.push_back(KF->AsString());
            }
            if (AnyNull) continue;
            std::string Result;
            bool Null = true;
            bool Found = F->FLookupDataSet->Lookup(F->FLookupKeyFields, Values, F->FLookupResultField, Result, Null);
            if (Life.expired()) return;
            // The result is stored as text whatever its type was; the field's own conversions turn
            // it back into a number when asked.
            if (Found && !Null) R.Calc[size_t(F->FSlot)] = TDbValue::Text(Result);
        }
        if (OnCalcFields) {
            // Lookups are finished by now, so OnCalcFields can use their results. This state is
            // what lets SetValue write.
            FState = TDataSetState::dsCalcFields;
            OnCalcFields(this);
            if (Life.expired()) return;
        }
    } catch (...) {
        // If the dataset is gone, its members may not be touched, and the error is just passed on.
        if (Life.expired()) throw;
        FState = SavedState;
        FCalcRecord = SavedRecord;
        throw;
    }
    FState = SavedState;
    FCalcRecord = SavedRecord;
}

// ---- TDataSet: notices ---------------------------------------------------------------------

void TDataSet::DisableControls() {
    // Calls nest. The first one notes whether the dataset was open, so the last EnableControls can
    // tell whether the links must learn a new state.
    if (FDisableCount++ == 0) FDisabledActive = Active();
}

void TDataSet::EnableControls() {
    // A call without a matching DisableControls does nothing.
    if (FDisableCount == 0) return;
    if (--FDisableCount > 0) return;
    // Opened or closed in the meantime: the links hear of the state first, so that they are active
    // when the data change follows.
    if (FDisabledActive != Active()) {
        auto Life = LifeToken();
        SendToLinks(TDataEvent::deUpdateState, 0);
        if (Life.expired()) return;
    }
    if (Active()) SendToLinks(TDataEvent::deDataSetChange, 0);
}

void TDataSet::DataEvent(TDataEvent Event, int Info) {
    // Each notice puts reads back on the current record, even while controls are disabled. The
    // cached count is dropped here for the same reason, ahead of the test.
    FDisplayOffset = 0;
    if (Event == TDataEvent::deDataSetChange) FRecordCount = -1;
    if (FDisableCount > 0) return;
    SendToLinks(Event, Info);
}

// True if a move can run foreign code through a scroll event or a source; MoveBy uses it to decide
// whether to watch for the dataset being freed.
bool TDataSet::Heard() const {
    return BeforeScroll || AfterScroll || (FDisableCount == 0 && !FDataSources.empty());
}

void TDataSet::SendToLinks(TDataEvent Event, int Info) {
    if (FDataSources.empty()) return;
    // With one source nothing is touched after the call, so the dataset may be freed in it and no
    // copy of the list is needed.
    if (FDataSources.size() == 1) {
        FDataSources.front()->DataEvent(Event, Info);
        return;
    }
    // A handler may disconnect sources, free them or free the dataset: the
    // sources as they were are told in turn while they are still attached,
    // and the walk ends with the dataset.
    auto Life = LifeToken();
    std::vector<TDataSource*> Sources = FDataSources;
    for (TDataSource* S : Sources) {
        if (Life.expired()) return;
        if (std::find(FDataSources.begin(), FDataSources.end(), S) != FDataSources.end()) S->DataEvent(Event, Info);
    }
}

// Called when a link's row count grows or a source is attached.
void TDataSet::LinkBufferChanged() {
    if (!Active() || FWindow.empty()) return;
    TBatchScope Batch(this);
    EnsureAround();
}

// Shifts field reads by Offset rows from the current record without moving it; a grid uses this to
// paint its other rows. The next notice or move ends it.
void TDataSet::SetDisplayRecord(int Offset) { FDisplayOffset = Offset; }

void TDataSet::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    for (TField* F : FFields)
        if (F->FLookupDataSet == AComponent) F->FLookupDataSet = nullptr;
}

// ---- TDataSource -------------------------------------------------------------------------

VELT_PUBLISHED(TDataSource, TComponent, P) {
    P.Ref<TDataSet>("DataSet", &TDataSource::DataSet, &TDataSource::SetDataSet)
     .Bool("Enabled", &TDataSource::Enabled, &TDataSource::SetEnabled)
     .Event("OnDataChange", &TDataSource::OnDataChange)
     .Event("OnStateChange", &TDataSource::OnStateChange);
}

TDataSource::TDataSource(TComponent* AOwner) : TComponent(AOwner) {}

TDataSource::~TDataSource() {
    // The removal notice goes out while the links still hold the source, so
    // the components they serve recognise it; links left after it lose
    // their source and hear that they are inactive.
    NotifyRemoval();
    while (!FLinks.empty()) {
        TDataLink* L = FLinks.back();
        // Taken off the list and cut loose before the call, so a link freed by its own handler
        // does not reach back into this list.
        FLinks.pop_back();
        L->FDataSource = nullptr;
        L->UpdateState();
    }
    // Leaves the dataset directly, without SetDataSet, so no further notices go out from a source
    // being destroyed.
    if (FDataSet) {
        auto& V = FDataSet->FDataSources;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
        FDataSet = nullptr;
    }
}

TDataSetState TDataSource::State() const {
    return FDataSet && FEnabled ? FDataSet->State() : TDataSetState::dsInactive;
}

void TDataSource::SetDataSet(TDataSet* Value) {
    if (Value == FDataSet) return;
    // The links may refuse the new dataset by an exception; asked before anything changes, the
    // source then keeps the old one.
    if (Value && Value->Active()) CheckLinks(Value, FEnabled);
    // Taken before the switch, so that OnStateChange fires only if the state seen through this
    // source really differs.
    TDataSetState Old = State();
    if (FDataSet) {
        auto& V = FDataSet->FDataSources;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
        RemoveFreeNotification(FDataSet);
    }
    FDataSet = Value;
    if (Value) {
        Value->FDataSources.push_back(this);
        FreeNotification(Value);
        Value->LinkBufferChanged();
    }
    // A false result means a handler freed this source, and no member may be used any more.
    if (!NotifyLinksActive()) return;
    if (State() != Old && OnStateChange) OnStateChange(this);
}

void TDataSource::SetEnabled(bool Value) {
    if (Value == FEnabled) return;
    // Enabling shows the dataset to the links, so they are asked just as for a new one.
    if (Value && FDataSet && FDataSet->Active()) CheckLinks(FDataSet, true);
    TDataSetState Old = State();
    FEnabled = Value;
    if (!NotifyLinksActive()) return;
    if (State() != Old && OnStateChange) OnStateChange(this);
}

bool TDataSource::NotifyLinksActive() {
    auto Life = LifeToken();
    // A handler may change the list, so a copy is walked, and each link is looked up in the real
    // list before it is called.
    std::vector<TDataLink*> Links = FLinks;
    for (TDataLink* L : Links) {
        if (Life.expired()) return false;
        if (std::find(FLinks.begin(), FLinks.end(), L) != FLinks.end()) L->UpdateState();
    }
    return !Life.expired();
}

void TDataSource::CheckLinks(const TDataSet* DataSet, bool Enabled) const {
    if (!DataSet || !Enabled) return;
    for (TDataLink* L : FLinks) L->CheckDataSet(*DataSet);
}

void TDataSource::DataEvent(TDataEvent Event, int Info) {
    // Handled ahead of the test for Enabled, so a state change reaches the links of a disabled
    // source too; these work out for themselves whether they are active.
    if (Event == TDataEvent::deUpdateState) {
        if (!NotifyLinksActive()) return;
        if (OnStateChange) OnStateChange(this);
        return;
    }
    if (!FEnabled) return;
    // A link's handler may free other links, this source or the dataset, or
    // give the source another dataset: the links as they were are told in
    // turn while they are still attached, and the walk ends when the source
    // goes or no longer shows the dataset that raised the notice.
    auto Life = LifeToken();
    TDataSet* From = FDataSet;
    auto Gone = [&] { return Life.expired() || FDataSet != From; };
    if (FLinks.size() == 1) {
        // One link, told without a copy: a scroll of a single grid.
        FLinks.front()->DataEvent(Event, Info);
        if (Gone()) return;
    } else {
        std::vector<TDataLink*> Links = FLinks;
        for (TDataLink* L : Links) {
            if (std::find(FLinks.begin(), FLinks.end(), L) == FLinks.end()) continue;
            L->DataEvent(Event, Info);
            if (Gone()) return;
        }
    }
    if (OnDataChange) OnDataChange(this, nullptr);
}

void TDataSource::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation == TOperation::opRemove && AComponent == FDataSet) SetDataSet(nullptr);
}

// ---- TDataLink and TFieldDataLink ----------------------------------------------------------

TDataLink::~TDataLink() {
    if (FDataSource) {
        auto& V = FDataSource->FLinks;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
        FDataSource = nullptr;
    }
}

TDataSet* TDataLink::DataSet() const { return FDataSource ? FDataSource->DataSet() : nullptr; }

// Moves the link to another source. CheckDataSet comes first and may refuse by an exception, which
// leaves the link where it was.
void TDataLink::SetDataSource(TDataSource* Value) {
    if (Value == FDataSource) return;
    if (Value && Value->Enabled())
        if (TDataSet* D = Value->DataSet(); D && D->Active()) CheckDataSet(*D);
    if (FDataSource) {
        auto& V = FDataSource->FLinks;
        V.erase(std::remove(V.begin(), V.end(), this), V.end());
    }
    FDataSource = Value;
    if (Value) {
        Value->FLinks.push_back(this);
        if (TDataSet* D = Value->DataSet()) D->LinkBufferChanged();
    }
    UpdateState();
}

// Works out afresh whether there is an enabled source with an open dataset. ActiveChanged runs
// only when the answer differs from before, so repeated calls are harmless.
void TDataLink::UpdateState() {
    TDataSet* D = DataSet();
    bool NewActive = FDataSource && FDataSource->Enabled() && D && D->Active();
    if (NewActive == FActive) return;
    // Set before the virtual call, so handlers already see the new state and row.
    FActive = NewActive;
    FActiveRecord = 0;
    if (FActive) UpdateRange(0);
    ActiveChanged();
}

void TDataLink::SetBufferCount(int Value) {
    if (Value < 1) Value = 1;
    if (Value == FBufferCount) return;
    FBufferCount = Value;
    // The records for the new size are fetched first, as UpdateRange places the current row by the
    // records that are in the window.
    if (TDataSet* D = DataSet()) D->LinkBufferChanged();
    if (FActive) UpdateRange(0);
}

// Works out which row of the link holds the current record after a move of Distance. A step beyond
// the last row stays on it, so the rows scroll instead.
void TDataLink::UpdateRange(int Distance) {
    TDataSet* D = DataSet();
    if (!D || !D->Active()) {
        FActiveRecord = 0;
        return;
    }
    int B = FBufferCount;
    int A = std::clamp(FActiveRecord + Distance, 0, B - 1);
    int Before = D->RecordsBefore(), After = D->RecordsAfter();
    // The current record cannot stand lower than there are records above it.
    A = std::min(A, Before);
    // Rows below the current record run out at the end: show more above.
    if (After < B - 1 - A) A = std::max(A, std::min(Before, B - 1 - After));
    // With 10 rows, the current record at index 95 of 100 and row 3 so far, 4 records follow where
    // 6 are needed. The row becomes 9 - 4 = 5, and the link shows the records 90 to 99.
    FActiveRecord = std::max(0, A);
}

int TDataLink::ActiveRecord() const { return FShownRecord >= 0 ? FShownRecord : FActiveRecord; }

// Chooses the row that fields are read from, without moving the dataset. With the current record
// in row 3, asking for row 5 makes the fields read two records further on.
void TDataLink::SetActiveRecord(int Value) {
    TDataSet* D = DataSet();
    if (!FActive || !D) return;
    // Row 0 is accepted for an empty dataset as well, as the count is taken as at least 1.
    if (Value < 0 || Value >= std::max(1, RecordCount()))
        throw Exception("TDataLink.SetActiveRecord() Record index out of range: " + std::to_string(Value) + ".");
    FShownRecord = Value == FActiveRecord ? -1 : Value;
    D->SetDisplayRecord(Value - FActiveRecord);
}

int TDataLink::RecordCount() const {
    TDataSet* D = DataSet();
    if (!FActive || !D || !D->Active() || D->IsEmpty()) return 0;
    // Rows really filled: those up to the current one and the records that follow it, at most the
    // size of the link.
    return std::min(FBufferCount, FActiveRecord + 1 + D->RecordsAfter());
}

void TDataLink::DataEvent(TDataEvent Event, int Info) {
    // Goes together with the display offset the dataset resets before it sends a notice, so both
    // point to the current record again.
    FShownRecord = -1;
    if (!FActive) return;
    switch (Event) {
    case TDataEvent::deDataSetChange:
        UpdateRange(0);
        DataSetChanged();
        break;
    case TDataEvent::deDataSetScroll:
        // The row is brought up to date before the handler runs, so what the handler paints
        // matches the new position.
        UpdateRange(Info);
        DataSetScrolled(Info);
        break;
    case TDataEvent::deLayoutChange:
        UpdateRange(0);
        LayoutChanged();
        break;
    case TDataEvent::deRecordChange: RecordChanged(nullptr); break;
    case TDataEvent::deUpdateState: break;
    }
}

void TFieldDataLink::SetFieldName(const std::string& Value) {
    if (Value == FFieldName) return;
    FFieldName = Value;
    UpdateField();
}

void TFieldDataLink::UpdateField() {
    TField* F = nullptr;
    // A name the open dataset does not have raises an error here. While inactive the name is only
    // kept, and ActiveChanged resolves it later.
    if (Active() && !FFieldName.empty()) F = DataSet()->FieldByName(FFieldName);
    // The data-change event goes out only if the link now shows another field.
    if (F != FField) {
        FField = F;
        RecordChanged(nullptr);
    }
}

void TFieldDataLink::ActiveChanged() {
    // Cleared before UpdateField, which then finds no difference: closing raises OnActiveChange
    // but no data-change event.
    if (!Active()) FField = nullptr;
    auto Life = LifeToken();
    UpdateField();   // its data-change notice may free the link
    if (Life.expired()) return;
    if (OnActiveChange) OnActiveChange(this);
}

void TFieldDataLink::LayoutChanged() { UpdateField(); }

void TFieldDataLink::RecordChanged(TField* Field) {
    // A null Field means the whole record may have changed, which concerns every link; a
    // particular field concerns only the link that shows it.
    if ((Field == nullptr || Field == FField) && OnDataChange) OnDataChange(this);
}

void TFieldDataLink::FieldRemoved(TField* F) {
    // Only the pointer is dropped and no event is raised, as the field may be in the middle of its
    // destruction.
    if (F == FField) FField = nullptr;
}

} // namespace platform
