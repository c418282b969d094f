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
    // One count serves both: the window's, when it has one, else one taken
    // now that the window keeps too.
    if (FPositionCount < 0) Self->FPositionCount = Self->FRecords.Count();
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

// Text is placed by its bytes after what the least and greatest value
// share, each a digit of a number in base 256: byte order is the order of
// UTF-8 text, so the number grows with the text (a collation of the
// database's that orders otherwise places less well).
constexpr int KTextDigits = 6;

double TextNumber(const std::string& S, size_t Prefix) {
    double N = 0, Scale = 1;
    for (size_t I = Prefix; I < S.size() && I < Prefix + KTextDigits; ++I) {
        Scale /= 256;
        N += double(static_cast<unsigned char>(S[I])) * Scale;
    }
    return N;
}

// The text a number stands for, after Prefix: valid UTF-8 without NUL,
// which every database takes as a bound value, at or just above the bytes
// the number spells.
std::string NumberText(const std::string& Prefix, double N) {
    std::string S = Prefix;
    unsigned char Digits[KTextDigits];
    for (unsigned char& D : Digits) {
        N *= 256;
        double Digit = std::floor(N);
        N -= Digit;
        D = static_cast<unsigned char>(std::clamp(Digit, 0.0, 255.0));
    }
    for (int I = 0; I < KTextDigits; ++I) {
        unsigned char B = Digits[I];
        if (B < 0x80) {
            S += char(B ? B : 1);
            continue;
        }
        // A character beyond ASCII: the first whole one at or after the bytes.
        if (B < 0xC2) {
            S += "\xC2\x80";
            break;
        }
        if (B > 0xF4) {
            S += "\xF4\x8F\xBF\xBF";
            break;
        }
        int Len = B < 0xE0 ? 2 : B < 0xF0 ? 3 : 4;
        unsigned char Lo = B == 0xE0 ? 0xA0 : B == 0xF0 ? 0x90 : 0x80;
        unsigned char Hi = B == 0xED ? 0x9F : B == 0xF4 ? 0x8F : 0xBF;
        S += char(B);
        for (int K = 1; K < Len; ++K) {
            unsigned char C = I + K < KTextDigits ? Digits[I + K] : 0x80;
            S += char(std::clamp(C, K == 1 ? Lo : static_cast<unsigned char>(0x80), K == 1 ? Hi : static_cast<unsigned char>(0xBF)));
        }
        break;
    }
    return S;
}

bool KeyNumber(TKeyKind K, const TDbValue& V, const std::string& Prefix, double& Out) {
    if (V.IsNull()) return false;
    if (K == TKeyKind::Text) {
        if (V.Kind() != TDbValueKind::Text) return false;
        const std::string& T = V.AsText();
        // Text outside the range's shared start lies at one of its ends.
        if (T.compare(0, Prefix.size(), Prefix) != 0) Out = T < Prefix ? 0.0 : 1.0;
        else Out = TextNumber(T, Prefix.size());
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
    TDbValue Ends[2];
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
        if (!DbFetch(*Cursor, Row) || Row.empty() || Row[0].IsNull()) return false;
        Ends[End] = Row[0];
    }
    E.RangePrefix.clear();
    if (Kind == TKeyKind::Text) {
        if (Ends[0].Kind() != TDbValueKind::Text || Ends[1].Kind() != TDbValueKind::Text) return false;
        const std::string &A = Ends[0].AsText(), &B = Ends[1].AsText();
        size_t N = 0;
        while (N < A.size() && N < B.size() && A[N] == B[N]) ++N;
        // Whole characters only, so the prefix stays UTF-8.
        while (N > 0 && (static_cast<unsigned char>(A[N]) & 0xC0) == 0x80) --N;
        E.RangePrefix = A.substr(0, N);
    }
    if (!KeyNumber(Kind, Ends[0], E.RangePrefix, E.RangeLow) || !KeyNumber(Kind, Ends[1], E.RangePrefix, E.RangeHigh))
        return false;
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
    if (!KeyNumber(Kind, V, E.RangePrefix, X)) {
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
    case TKeyKind::Text: Key = TDbValue::Text(NumberText(E.RangePrefix, X)); break;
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
