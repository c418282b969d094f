// Positions: where the current record stands in the whole result, and going
// to about a place, without reading the records before it (a scroll bar's
// thumb, a status line's "12,345 of 50,000"). See TRecordPosition in DB.h.
//
// Sections: the dataset's side; a table's estimate from its order's key
// range; a query's numbered rows; the position as text.

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "platform/db/DBTables.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

// ---- The dataset's side -----------------------------------------------------------------

void TDataSet::ForgetPosition() {
    FPositionCount = -1;
    PositionForgotten();
}

TRecordPosition TDataSet::Position() const {
    TRecordPosition P;
    if (!Active() || FRecords.Empty()) return P;
    auto* Self = const_cast<TDataSet*>(this);
    TBatchScope Batch(Self);
    if (FPositionCount < 0) Self->FPositionCount = Self->CountAll();
    int64_t Count = FPositionCount;
    if (int64_t Known = FRecords.KnownRecNo(); Known > 0) {
        P.RecNo = Known;
        P.Exact = true;
    } else if (FRecords.HoldsLast()) {
        P.RecNo = Count - FRecords.After();
        P.Exact = true;
    } else {
        int64_t Before = 0;
        if (Self->EstimateBefore(*FRecords.Current(), Count, Before)) {
            P.RecNo = Before + 1;
        } else {
            P.RecNo = Self->FRecords.RecNo();
            P.Exact = true;
        }
    }
    // A count other users have since outgrown still holds what is on show.
    P.RecNo = std::max<int64_t>(P.RecNo, 1);
    P.RecordCount = std::max({Count, P.RecNo, int64_t(FRecords.Size())});
    return P;
}

void TDataSet::MoveToPosition(int64_t RecNo) {
    CheckActive("MoveToPosition");
    if (!LeaveEditing() || FRecords.Empty()) return;
    TBatchScope Batch(this);
    TRecordPosition Now = Position();
    int64_t Count = Now.RecordCount;
    RecNo = std::clamp<int64_t>(RecNo, 1, Count);
    if (RecNo == Now.RecNo) return;
    if (RecNo == 1) return First();
    if (RecNo == Count) return Last();
    // A page away is a walk: cheap, and the number stays what it was.
    int64_t Distance = RecNo - Now.RecNo;
    int64_t Near = int64_t(MaxBufferCount()) + TRecordWindow::KMinPage;
    if (std::llabs(Distance) <= Near) {
        MoveBy(int(Distance));
        return;
    }
    if (TRecordPtr R = FetchNear(RecNo - 1, Count)) {
        MoveToRecord(R);
        return;
    }
    // No seek: a walk from the nearer end.
    auto Life = LifeToken();
    if (RecNo - 1 <= Count - RecNo) {
        First();
        if (!Life.expired() && Active()) MoveBy(int(std::min<int64_t>(RecNo - 1, INT32_MAX)));
    } else {
        Last();
        if (!Life.expired() && Active()) MoveBy(-int(std::min<int64_t>(Count - RecNo, INT32_MAX)));
    }
}

// ---- A table: the key range of its order ----------------------------------------------------

namespace {

enum class TKeyKind { None, Integer, Float, Text };

TKeyKind KeyKindOf(TFieldType T) {
    switch (T) {
    case TFieldType::ftSmallint:
    case TFieldType::ftInteger:
    case TFieldType::ftWord:
    case TFieldType::ftAutoInc:
    case TFieldType::ftLargeint: return TKeyKind::Integer;
    case TFieldType::ftFloat:
    case TFieldType::ftCurrency:
    case TFieldType::ftBCD:
    case TFieldType::ftFMTBcd: return TKeyKind::Float;
    case TFieldType::ftString:
    case TFieldType::ftFixedChar:
    case TFieldType::ftWideString: return TKeyKind::Text;
    default: return TKeyKind::None;
    }
}

// Text is placed by its first few characters, each a digit of a number
// in base 0x110000 (every code point), so "M" lies halfway from "A" to "Z".
constexpr double KCodeBase = 0x110000;
constexpr int KTextDigits = 3;

double TextNumber(const std::string& S) {
    double N = 0, Scale = 1;
    size_t I = 0;
    for (int D = 0; D < KTextDigits && I < S.size(); ++D) {
        unsigned char C = static_cast<unsigned char>(S[I]);
        char32_t Code = C;
        int Len = C < 0x80 ? 1 : (C >> 5) == 6 ? 2 : (C >> 4) == 14 ? 3 : (C >> 3) == 30 ? 4 : 1;
        if (Len > 1 && I + size_t(Len) <= S.size()) {
            Code = C & (0xFF >> (Len + 1));
            for (int K = 1; K < Len; ++K) Code = (Code << 6) | (static_cast<unsigned char>(S[I + size_t(K)]) & 0x3F);
        } else {
            Len = 1;   // a stray byte stands for itself
        }
        I += size_t(Len);
        Scale /= KCodeBase;
        N += double(Code) * Scale;
    }
    return N;
}

void AppendUtf8(std::string& S, char32_t C) {
    if (C < 0x80) {
        S += char(C);
    } else if (C < 0x800) {
        S += char(0xC0 | (C >> 6));
        S += char(0x80 | (C & 0x3F));
    } else if (C < 0x10000) {
        S += char(0xE0 | (C >> 12));
        S += char(0x80 | ((C >> 6) & 0x3F));
        S += char(0x80 | (C & 0x3F));
    } else {
        S += char(0xF0 | (C >> 18));
        S += char(0x80 | ((C >> 12) & 0x3F));
        S += char(0x80 | ((C >> 6) & 0x3F));
        S += char(0x80 | (C & 0x3F));
    }
}

// The text a number stands for: valid UTF-8 without NUL, which every
// database takes as a bound value.
std::string NumberText(double N) {
    std::string S;
    for (int D = 0; D < KTextDigits; ++D) {
        N *= KCodeBase;
        double Digit = std::floor(N);
        N -= Digit;
        auto Code = char32_t(std::clamp(Digit, 0.0, KCodeBase - 1));
        if (Code == 0) Code = 1;
        if (Code >= 0xD800 && Code <= 0xDFFF) Code = 0xE000;
        AppendUtf8(S, Code);
    }
    return S;
}

bool KeyNumber(TKeyKind K, const TDbValue& V, double& Out) {
    if (V.IsNull()) return false;
    if (K == TKeyKind::Text) {
        if (V.Kind() != TDbValueKind::Text) return false;
        Out = TextNumber(V.AsText());
        return true;
    }
    switch (V.Kind()) {
    case TDbValueKind::Integer: Out = double(V.AsInteger()); return true;
    case TDbValueKind::Float: Out = V.AsFloat(); return std::isfinite(Out);
    case TDbValueKind::Text: {
        // A server hands numbers over as its text.
        const std::string& T = V.AsText();
        char* End = nullptr;
        Out = std::strtod(T.c_str(), &End);
        return End != T.c_str() && std::isfinite(Out);
    }
    default: return false;
    }
}

// The kind of the table's first order column.
TKeyKind FirstKeyKind(const TTableEngine& E, const TFields& Fields, int (*SlotOf)(const TField&)) {
    if (E.Order.empty()) return TKeyKind::None;
    int Slot = E.Order[0].Slot;
    if (Slot == int(E.Info.Columns.size())) return TKeyKind::Integer;   // the rowid
    for (TField* F : Fields)
        if (SlotOf(*F) == Slot) return KeyKindOf(F->DataType());
    return TKeyKind::None;
}

} // namespace

void TTable::PositionForgotten() {
    if (FEngine) FEngine->RangeState = 0;
}

bool TTable::KeyRange() {
    if (!FEngine || FEngine->NoRows) return false;
    TTableEngine& E = *FEngine;
    if (E.RangeState != 0) return E.RangeState > 0;
    E.RangeState = -1;
    TKeyKind Kind = FirstKeyKind(E, *Fields(), &TDataSet::FieldSlot);
    if (Kind == TKeyKind::None) return false;
    const TOrderColumn& C = E.Order[0];
    double Ends[2] = {0, 0};
    for (int End = 0; End < 2; ++End) {
        // One seek at each end of the index.
        TSqlFragment NotNull(C.Sql + " IS NOT NULL");
        TSqlFragment Q("SELECT " + C.Sql + " FROM " + E.From);
        AppendWhere(Q, E, &NotNull);
        Q << " ORDER BY " << C.Sql << (End ? " DESC" : "") << " LIMIT 1";
        BeforeStatement();
        TDbConnection& Conn = *Connection();
        TDbParams P;
        std::string Sql = Q.Render(Conn, P);
        auto Cursor = DbOpenCursor(Conn, Sql, P);
        TDbRow Row;
        if (!DbFetch(*Cursor, Row) || Row.empty() || !KeyNumber(Kind, Row[0], Ends[End])) return false;
    }
    E.RangeLow = Ends[0];
    E.RangeHigh = Ends[1];
    E.RangeState = 1;
    return true;
}

bool TTable::EstimateBefore(const TRecord& R, int64_t Count, int64_t& Before) {
    if (Count <= 1 || !KeyRange()) return false;
    const TTableEngine& E = *FEngine;
    TKeyKind Kind = FirstKeyKind(E, *Fields(), &TDataSet::FieldSlot);
    const TDbValue& V = R.Values[size_t(E.Order[0].Slot)];
    double X;
    double F;
    if (!KeyNumber(Kind, V, X)) {
        // NULLs stand together at the end the database sorts them to.
        F = DbCapabilities(*Connection()).NullsSortFirst ? 0.0 : 1.0;
    } else if (E.RangeHigh <= E.RangeLow) {
        F = 0.0;
    } else {
        F = std::clamp((X - E.RangeLow) / (E.RangeHigh - E.RangeLow), 0.0, 1.0);
    }
    Before = std::llround(F * double(Count - 1));
    return true;
}

TRecordPtr TTable::FetchNear(int64_t Before, int64_t Count) {
    if (Count <= 1 || !KeyRange()) return nullptr;
    const TTableEngine& E = *FEngine;
    TKeyKind Kind = FirstKeyKind(E, *Fields(), &TDataSet::FieldSlot);
    double F = std::clamp(double(Before) / double(Count - 1), 0.0, 1.0);
    double X = E.RangeLow + F * (E.RangeHigh - E.RangeLow);
    TDbValue Key;
    switch (Kind) {
    // The first key at or after the place: round up, past float noise.
    case TKeyKind::Integer: Key = TDbValue::Integer(int64_t(std::ceil(X - 1e-6))); break;
    case TKeyKind::Float: Key = TDbValue::Float(X); break;
    case TKeyKind::Text: Key = TDbValue::Text(NumberText(X)); break;
    default: return nullptr;
    }
    TSqlFragment From(E.Order[0].Sql + " >= ");
    From.Bind(Key);
    TRecordList L;
    RunPage(PageQuery(E, &From, true, 1), 1, L);
    if (L.empty()) FetchLast(1, L);
    return L.empty() ? nullptr : L[0];
}

// ---- A query: its rows are numbered ---------------------------------------------------------

TRecordPtr TQuery::FetchNear(int64_t Before, int64_t Count) {
    if (Before < 0) return nullptr;
    FetchTo(size_t(Before) + 1);
    return size_t(Before) < FRows.size() ? FRows[size_t(Before)] : nullptr;
}

// ---- The position as text ---------------------------------------------------------------

namespace {

std::string Grouped(int64_t N) {
    std::string D = std::to_string(N);
    std::string S;
    int Lead = int(D.size()) % 3;
    for (size_t I = 0; I < D.size(); ++I) {
        if (I && (int(I) - Lead) % 3 == 0) S += ',';
        S += D[I];
    }
    return S;
}

} // namespace

std::string PositionText(const TRecordPosition& P, const std::string& What) {
    if (P.RecordCount <= 0) return "no " + What;
    return std::string(P.Exact ? "" : "about ") + Grouped(P.RecNo) + " of " + Grouped(P.RecordCount) + " " + What;
}

} // namespace platform
