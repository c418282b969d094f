// Queries: SQL statements with parameters, their rows read as they are
// needed, narrowed by a filter as a sub-select.

#include "platform/db/DBTables.h"

#include <algorithm>
#include <charconv>
#include <map>
#include <optional>

#include "platform/core/Busy.h"
#include "platform/core/SysUtils.h"
#include "platform/core/UnicodeCase.h"
#include "platform/db/DBFilterInternal.h"
#include "platform/db/DBTablesInternal.h"

namespace platform {

// ---- TParams ---------------------------------------------------------------------------------

VELT_PUBLISHED(TParam, TCollectionItem, P) { P.Text("Name", &TParam::Name, &TParam::SetName); }
VELT_PUBLISHED(TParams, TCollection, P) {}

std::string TParam::AsString() const { return ValueToText(TFieldType::ftString, FValue); }

// A float is cut towards zero (2.9 gives 2), and NULL counts as 0.
int64_t TParam::AsInteger() const {
    if (FValue.Kind() == TDbValueKind::Integer) return FValue.AsInteger();
    if (FValue.Kind() == TDbValueKind::Float) return int64_t(FValue.AsFloat());
    if (FValue.IsNull()) return 0;
    return TextToValue(TFieldType::ftLargeint, FValue.AsText()).AsInteger();
}

double TParam::AsFloat() const {
    if (FValue.Kind() == TDbValueKind::Float) return FValue.AsFloat();
    if (FValue.Kind() == TDbValueKind::Integer) return double(FValue.AsInteger());
    if (FValue.IsNull()) return 0;
    return TextToValue(TFieldType::ftFloat, FValue.AsText()).AsFloat();
}

TParams::TParams(TDBDataSet* AOwner) : TCollection(TParam::StaticClass(), AOwner) {}

TParam* TParams::FindParam(const std::string& Name) const {
    for (int I = 0; I < Count(); ++I)
        if (SameText(Items(I)->Name(), Name)) return Items(I);
    return nullptr;
}

TParam* TParams::ParamByName(const std::string& Name) const {
    TParam* P = FindParam(Name);
    if (!P) throw EDatabaseError("Parameter '" + Name + "' not found.");
    return P;
}

// ---- TQuery ------------------------------------------------------------------------------------

std::vector<std::string> SplitParamMarkers(const std::string& Sql, std::vector<std::string>& Names) {
    // There is one piece more than there are names, which PrepareSql counts on when it puts a
    // placeholder between neighbours: "a = :x AND b = :y" gives the pieces "a = ", " AND b = " and
    // an empty one, with the names x and y.
    std::vector<std::string> Pieces(1);
    auto IdentStart = [](char C) { return (C >= 'A' && C <= 'Z') || (C >= 'a' && C <= 'z') || C == '_'; };
    auto IdentChar = [&](char C) { return IdentStart(C) || (C >= '0' && C <= '9'); };
    size_t I = 0, N = Sql.size();
    auto CopyTo = [&](size_t End) {
        Pieces.back().append(Sql, I, End - I);
        I = End;
    };
    while (I < N) {
        char C = Sql[I];
        char Next = I + 1 < N ? Sql[I + 1] : '\0';
        if (C == '\'' || C == '"') {
            // In an E'...' literal a backslash escapes the next character, so the inner quote of
            // E'it\'s :x' does not close it. The E counts only when it stands alone: as the last
            // letter of a longer word it belongs to that word.
            bool Backslash = C == '\'' && I > 0 && (Sql[I - 1] == 'E' || Sql[I - 1] == 'e') &&
                             (I < 2 || !IdentChar(Sql[I - 2]));
            size_t J = I + 1;
            while (J < N) {
                if (Backslash && Sql[J] == '\\') {
                    J += 2;
                    continue;
                }
                if (Sql[J] == C) {
                    if (J + 1 < N && Sql[J + 1] == C) {
                        J += 2;
                        continue;
                    }
                    break;
                }
                ++J;
            }
            CopyTo(std::min(N, J + 1));
        } else if (C == '-' && Next == '-') {
            size_t J = Sql.find('\n', I);
            CopyTo(J == std::string::npos ? N : J);
        } else if (C == '/' && Next == '*') {
            size_t J = Sql.find("*/", I + 2);
            CopyTo(J == std::string::npos ? N : J + 2);
        } else if (C == '$' && (Next == '$' || IdentStart(Next)) && (I == 0 || !IdentChar(Sql[I - 1]))) {
            // A dollar-quoted body, $$...$$ or $tag$...$tag$, is copied whole up to the same tag,
            // so a :name in it is no marker. Without a second dollar sign only the word is copied,
            // and the scan goes on behind it.
            size_t J = I + 1;
            while (J < N && IdentChar(Sql[J])) ++J;
            if (J < N && Sql[J] == '$') {
                std::string Tag = Sql.substr(I, J - I + 1);
                size_t End = Sql.find(Tag, J + 1);
                CopyTo(End == std::string::npos ? N : End + Tag.size());
            } else {
                CopyTo(J);
            }
        } else if (C == ':' && Next == ':') {
            // Both colons of a cast go over together; taken singly, the second one in x::int would
            // start a marker named int.
            CopyTo(I + 2);
        } else if (C == ':' && IdentStart(Next)) {
            size_t J = I + 1;
            while (J < N && IdentChar(Sql[J])) ++J;
            Names.push_back(Sql.substr(I + 1, J - I - 1));
            Pieces.emplace_back();
            I = J;
        } else {
            CopyTo(I + 1);
        }
    }
    return Pieces;
}

VELT_PUBLISHED(TQuery, TDBDataSet, P) { P.Strings("SQL", &TQuery::SQL); }

TQuery::TQuery(TComponent* AOwner)
    : TDBDataSet(AOwner), FSQL(std::make_unique<TStringList>()), FParams(std::make_unique<TParams>(this)) {
    FSQL->OnChange.Bind(this, &TQuery::SQLChanged);
}

TQuery::~TQuery() {
    CloseForDestroy();
    FSQL->OnChange.Clear();
}

// The text changed: the query closes and its parameters follow the markers,
// keeping the values of those that stay.
void TQuery::SQLChanged(TObject*) {
    // While loading, Close would drop a form file's Active = True read first.
    if (!IsLoading()) Close();
    std::vector<std::string> Names;
    SplitParamMarkers(FSQL->Text(), Names);
    std::vector<std::pair<std::string, TDbValue>> Old;
    for (int I = 0; I < FParams->Count(); ++I) Old.emplace_back(FParams->Items(I)->Name(), FParams->Items(I)->Value());
    FParams->BeginUpdate();
    FParams->Clear();
    for (auto& N : Names) {
        if (FParams->FindParam(N)) continue;
        auto* P = static_cast<TParam*>(FParams->Add());
        P->SetName(N);
        // A value returns through the setter of its own kind, so an integer does not come back as
        // text. A NULL matches none of the kinds and leaves the new parameter as it was created.
        for (auto& [OldName, V] : Old)
            if (SameText(OldName, N)) {
                if (V.Kind() == TDbValueKind::Blob)
                    P->SetAsBlob(V.AsText());
                else if (V.Kind() == TDbValueKind::Integer)
                    P->SetAsInteger(V.AsInteger());
                else if (V.Kind() == TDbValueKind::Float)
                    P->SetAsFloat(V.AsFloat());
                else if (V.Kind() == TDbValueKind::Text)
                    P->SetAsString(V.AsText());
            }
    }
    FParams->EndUpdate();
}

// Gives each distinct parameter one number and one bound value: "a = :x OR b = :y OR c = :x" gets
// the placeholders 1, 2 and 1, and Bound gets two values. Bound must come in empty, since the
// numbers count from 1 by the names in Numbered, not by what Bound already holds.
std::string TQuery::PrepareSql(TDbConnection& C, TDbParams& Bound) const {
    std::vector<std::string> Names;
    std::vector<std::string> Pieces = SplitParamMarkers(FSQL->Text(), Names);
    std::vector<std::string> Numbered;   // parameter names by marker number
    std::string Sql = Pieces[0];
    for (size_t I = 0; I < Names.size(); ++I) {
        size_t K = 0;
        while (K < Numbered.size() && !SameText(Numbered[K], Names[I])) ++K;
        if (K == Numbered.size()) {
            Numbered.push_back(Names[I]);
            Bound.push_back(ParamByName(Names[I])->Value());
        }
        Sql += DbPlaceholder(C, int(K + 1));
        Sql += Pieces[I + 1];
    }
    return Sql;
}

namespace {

// The statement as the body of a sub-select: without its closing semicolon.
std::string SubSelect(std::string Sql) {
    while (!Sql.empty() && (Sql.back() == ';' || static_cast<unsigned char>(Sql.back()) <= 32)) Sql.pop_back();
    // The line break matters: if the statement ends in a -- comment, a parenthesis on the same
    // line would become part of the comment.
    return "SELECT * FROM (" + Sql + "\n) AS filtered_rows";
}

} // namespace

void TQuery::InternalOpen() {
    // Rerun's undo compares this number, to tell whether the query was closed and opened again in
    // the meantime.
    ++FOpenings;
    TDbConnection& C = Connect();
    TDbParams Bound;
    std::string Sql = PrepareSql(C, Bound);
    // Where opening runs the statement, while a filter is to narrow it, its
    // columns come from a probe that returns no rows.
    if (FilterApplies(*this) && DbDialect(C).OpenRuns()) Sql = SubSelect(Sql) + " WHERE 1 = 0";
    // With a filter this cursor serves only to name the columns; OpenFiltered replaces it below
    // before a row is read.
    FCursor = DbOpenCursor(C, Sql, Bound);
    FRows.clear();
    FColumns.clear();
    for (int I = 0, N = DbColumnCount(*FCursor); I < N; ++I) {
        const TDbColumnInfo& Col = DbColumn(*FCursor, I);
        AddColumn(Col.Name, Col.DataType, Col.Size, Col.TypeName, I);
        FColumns.push_back(DbDialect(C).Quote(Col.Name));
    }
    // The fields a filter names exist only now.
    if (FilterApplies(*this)) FCursor = OpenFiltered(C);
}

std::string TQuery::FilterColumn(const TField& F) const {
    int Slot = FieldSlot(F);
    if (Slot < 0 || size_t(Slot) >= FColumns.size()) return TDBDataSet::FilterColumn(F);
    return FColumns[size_t(Slot)];
}

std::unique_ptr<TDbCursor> TQuery::OpenFiltered(TDbConnection& C) {
    TDbParams Bound;
    std::string Sql = PrepareSql(C, Bound);
    if (!FilterApplies(*this)) return DbOpenCursor(C, Sql, Bound);
    TSqlFragment Where = DataSetFilter(*this, Prefix());
    // The statement's own text is not a fragment: its markers are numbered
    // already, so the condition's follow them.
    std::string Cond = Where.Render(C, Bound);
    return DbOpenCursor(C, SubSelect(Sql) + " WHERE " + Cond, Bound);
}

// The statement runs again, the rows read before kept aside until the
// change of the result has stood. A statement the database refuses raises
// here and changes nothing.
TDataSet::TResultUndo TQuery::Rerun() {
    std::unique_ptr<TDbCursor> Cursor = OpenFiltered(*Connection());
    auto Old = std::make_shared<std::pair<std::unique_ptr<TDbCursor>, std::vector<TRecordPtr>>>(
        std::move(FCursor), std::move(FRows));
    FCursor = std::move(Cursor);
    FRows.clear();
    return [this, Old, Opening = FOpenings, Life = std::weak_ptr<void>(LifeToken())] {
        // Life is tested first: once the query is destroyed, the other two tests would read a dead
        // object. Closed or opened anew, the query no longer has the result these rows belong to,
        // so the undo declines with false.
        if (Life.expired() || !Active() || FOpenings != Opening) return false;
        FCursor = std::move(Old->first);
        FRows = std::move(Old->second);
        return true;
    };
}

TRecordPtr TQuery::FindAgain(const TRecord* Cur, bool SamePlace) {
    if (!Cur) return nullptr;
    // The first row with the same values.
    const size_t N = FColumns.size();
    // Rows are read one at a time and only as far as the first match; without a match the whole
    // result has been read. Among rows with equal values the earliest is taken.
    for (size_t I = 0;; ++I) {
        FetchTo(I + 1);
        if (I >= FRows.size()) break;
        const TRecord& R = *FRows[I];
        bool Same = true;
        for (size_t K = 0; K < N && Same; ++K) Same = R.Values[K] == Cur->Values[K];
        if (Same) return FRows[I];
    }
    // Seq still holds the place in the earlier result: a record numbered 7, in a result now of 5
    // rows, gives the last one, index 4. An empty result gives null.
    if (SamePlace && Cur->Seq >= 0) {
        FetchTo(size_t(Cur->Seq) + 1);
        if (!FRows.empty()) return FRows[std::min(size_t(Cur->Seq), FRows.size() - 1)];
    }
    return nullptr;
}

// The current record stays where it is still in the result.
void TQuery::FilterChanged() {
    TBusyWork Work("Filtering");
    ChangeResult([&] { return Rerun(); },
                 [&](const TRecordPtr& Cur) {
                     TResultPlace P;
                     P.Around = FindAgain(Cur.get(), false);
                     return P;
                 });
}

// Another user's changes show: the current record stays, or its place does
// when its values changed or it is gone.
TRecordPtr TQuery::RefreshRecords(const TRecord* Current) { return FindAgain(Current, true); }

void TQuery::InternalClose() {
    FCursor.reset();
    FRows.clear();
    FColumns.clear();
    Disconnect();
}

int64_t TQuery::ExecSQL() {
    auto C = ConnectDatabase(DatabaseName());
    TDbParams Bound;
    std::string Sql = PrepareSql(*C, Bound);
    FRowsAffected = DbExecute(*C, Sql, Bound);
    return FRowsAffected;
}

// Reads until FRows holds Count rows or the result ends. A null cursor means there is nothing more
// to read, so later calls return at once.
void TQuery::FetchTo(size_t Count) {
    TDbRow Row;
    while (FRows.size() < Count && FCursor) {
        if (!DbFetch(*FCursor, Row)) {
            FCursor.reset();   // the statement is done: let go of it
            break;
        }
        auto R = std::make_shared<TRecord>();
        R->Values.swap(Row);
        // Seq is the row's index in FRows, counted from 0; the fetch methods below, CountBefore
        // and SameRecord rest on that.
        R->Seq = int64_t(FRows.size());
        FRows.push_back(std::move(R));
    }
}

void TQuery::FetchFirst(int Count, TRecordList& Out) {
    FetchTo(size_t(Count));
    for (size_t I = 0; I < FRows.size() && I < size_t(Count); ++I) Out.push_back(FRows[I]);
}

// Finding the end means reading the whole result. The rows come last one first: of 10 rows, a
// Count of 3 gives those numbered 9, 8 and 7, the order in which the window puts them in front.
void TQuery::FetchLast(int Count, TRecordList& Out) {
    FetchTo(SIZE_MAX);
    for (size_t I = FRows.size(); I > 0 && Out.size() < size_t(Count); --I) Out.push_back(FRows[I - 1]);
}

// Fewer rows than asked for tell the window that the result ends there. After Seq 4 with a Count
// of 3, rows 5, 6 and 7 follow.
void TQuery::FetchAfter(const TRecord& R, int Count, TRecordList& Out) {
    size_t From = size_t(R.Seq + 1);
    FetchTo(From + size_t(Count));
    for (size_t I = From; I < FRows.size() && I < From + size_t(Count); ++I) Out.push_back(FRows[I]);
}

// Needs no reading: rows arrive in order, so those before R are in FRows already. The nearest
// comes first.
void TQuery::FetchBefore(const TRecord& R, int Count, TRecordList& Out) {
    for (int64_t I = R.Seq - 1; I >= 0 && Out.size() < size_t(Count); --I) Out.push_back(FRows[size_t(I)]);
}

TRecordPtr TQuery::FetchAgain(const TRecord& R) {
    if (R.Seq < 0 || size_t(R.Seq) >= FRows.size()) return nullptr;
    return FRows[size_t(R.Seq)];
}

int64_t TQuery::CountAll() {
    FetchTo(SIZE_MAX);
    return int64_t(FRows.size());
}

int64_t TQuery::CountBefore(const TRecord& R) { return R.Seq; }

// Numbers compare only within one run of the statement; across a rerun FindAgain goes by values.
bool TQuery::SameRecord(const TRecord& A, const TRecord& B) const { return A.Seq == B.Seq; }

} // namespace platform
