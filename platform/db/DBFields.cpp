// Fields: a dataset's columns, calculated and lookup fields, and the value
// each one reads in the record the dataset shows.

#include <cmath>

#include "platform/core/SysUtils.h"
#include "platform/db/DBInternal.h"

namespace platform {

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

TField::~TField() {
    if (FDataSet) FDataSet->RemoveField(this);
}

void TField::Fail(const std::string& What) const {
    std::string Pre = FDataSet ? FDataSet->Prefix() : std::string();
    throw EDatabaseError(Pre + What);
}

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
        if (!FFieldName.empty() && Value->FindField(FFieldName))
            throw EDatabaseError(Value->Prefix() + "Duplicate field name '" + FFieldName + "'.");
        Value->AddField(this);
        FreeNotification(Value);
    }
}

int TField::Index() const { return FDataSet ? FDataSet->FFields.IndexOf(this) : -1; }

void TField::SetLookupDataSet(TDataSet* Value) {
    if (Value == FLookupDataSet) return;
    if (Value && Value == FDataSet) Fail("Circular datalinks are not allowed.");
    if (FLookupDataSet) RemoveFreeNotification(FLookupDataSet);
    FLookupDataSet = Value;
    if (Value) FreeNotification(Value);
}

void TField::Notification(TComponent* AComponent, TOperation Operation) {
    inherited::Notification(AComponent, Operation);
    if (Operation != TOperation::opRemove) return;
    if (AComponent == FLookupDataSet) FLookupDataSet = nullptr;
    if (AComponent == FDataSet) {
        FDataSet->RemoveField(this);
    }
}

const TDbValue& TField::Value() const {
    static const TDbValue Null{};
    const TDataSet* D = FDataSet;
    if (!D || D->FState == TDataSetState::dsInactive) Fail("Cannot perform this operation on a closed dataset.");
    // The record the dataset shows (DisplayRecord): every field read of a
    // walk or a screen passes this way.
    TRecord* R = D->FCalcRecord ? D->FCalcRecord : D->FRecords.Shown();
    if (!R || FSlot < 0) return Null;
    if (FFieldKind == TFieldKind::fkData) return R->Values[size_t(FSlot)];
    if (!R->CalcDone) {
        // OnCalcFields may free the dataset, and the record with it.
        auto Life = D->LifeToken();
        FDataSet->CalculateFields(*R);
        if (Life.expired()) return Null;
    }
    if (size_t(FSlot) >= R->Calc.size()) return Null;
    return R->Calc[size_t(FSlot)];
}

void TField::SetValue(const TDbValue& V) {
    bool Calc = FFieldKind == TFieldKind::fkCalculated || FFieldKind == TFieldKind::fkInternalCalc;
    if (!FDataSet || FDataSet->State() != TDataSetState::dsCalcFields || !Calc)
        Fail("Field '" + FFieldName + "' cannot be modified.");
    TRecord* R = FDataSet->DisplayRecord();
    if (R && FSlot >= 0 && size_t(FSlot) < R->Calc.size()) R->Calc[size_t(FSlot)] = V;
}

bool TField::IsNull() const { return Value().IsNull(); }

const std::string& TField::AsString() const {
    const TDbValue& V = Value();
    if ((V.Kind() == TDbValueKind::Text || V.Kind() == TDbValueKind::Blob) && FDataType != TFieldType::ftBoolean)
        return V.AsText();
    FText = ValueToText(FDataType, V);
    return FText;
}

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

void TField::SetAsString(const std::string& V) { SetValue(TDbValue::Text(V)); }
void TField::SetAsInteger(int64_t V) { SetValue(TDbValue::Integer(V)); }
void TField::SetAsFloat(double V) { SetValue(TDbValue::Float(V)); }
void TField::SetAsBoolean(bool V) { SetValue(TDbValue::Integer(V ? 1 : 0)); }
void TField::Clear() { SetValue(TDbValue()); }

TField* TFields::FindField(const std::string& Name) const {
    for (TField* F : FList)
        if (SameText(F->FieldName(), Name)) return F;
    return nullptr;
}

// ---- TDataSet: open and close ------------------------------------------------------

} // namespace platform
