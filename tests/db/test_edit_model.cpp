// Editing against a plain model of the table: random sequences of edits,
// inserts, deletes, posts, cancels, re-orders, filter changes, moves,
// bookmarks and refreshes on one table. After every step the dataset must
// show the model's rows in the model's order, stand on the record the model
// expects, be in the model's state, and the database (read through a
// connection of its own) must hold the model's rows. Run on every driver.

#include <gtest/gtest.h>
#include <rapidcheck.h>

#include <algorithm>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/db/DB.h"
#include "platform/db/DBTables.h"
#include "tests/support/DbFixture.h"

using namespace platform;

namespace {

constexpr int Sequences = 2000;

// ---- Rows and the model ---------------------------------------------------------

// id is the key; n takes the range filter; tag (lowercase ASCII letters,
// ties, the empty text and NULLs) sorts alike on every database but for
// where the NULLs go; note holds letters beyond ASCII and is written and
// read, never sorted.
const char* Schema = "CREATE TABLE item (id INTEGER PRIMARY KEY, n INTEGER, tag VARCHAR(8), note VARCHAR(20))";
const char* FieldNames[] = {"id", "n", "tag", "note"};
const std::vector<std::string> Tags = {"a", "b", "ab", "ba", "c", ""};
const std::vector<std::string> Notes = {"Zoë", "naïve", "Straße", "Ωmega", "日本語", "plain", "ÅÄÖåäö"};

struct TRow {
    std::optional<int> Id, N;
    std::optional<std::string> Tag, Note;
    bool operator==(const TRow&) const = default;
};

std::string Text(const std::optional<int>& V) { return V ? std::to_string(*V) : "~"; }
std::string Text(const std::optional<std::string>& V) { return V ? "'" + *V + "'" : "~"; }
std::string Text(const TRow& R) { return Text(R.Id) + "|" + Text(R.N) + "|" + Text(R.Tag) + "|" + Text(R.Note); }

std::string Join(const std::vector<std::string>& L) {
    std::string S;
    for (auto& E : L) S += (S.empty() ? "" : "  ") + E;
    return S;
}

enum class TOrder { Key, Tag, N };
const char* OrderNames[] = {"id", "tag", "n"};

enum class TState { Browse, Edit, Insert };

struct TRange {
    int Lo, Hi;
    bool operator==(const TRange&) const = default;
};
std::string FilterText(const TRange& R) {
    return "n >= " + std::to_string(R.Lo) + " AND n <= " + std::to_string(R.Hi);
}

// What the dataset should show, and where it should stand. Databases differ
// only in where NULLs sort and in whether an insert without a key is given
// one.
struct TModel {
    bool NullsFirst = true;
    bool KeyFromDatabase = true;
    std::map<int, TRow> Rows;
    TOrder Order = TOrder::Key;
    std::optional<TRange> Filter;
    TState State = TState::Browse;
    // Browsing: the current record's key, none on an empty dataset. Editing:
    // the key of the record as read. Inserting: the record the new one was
    // put before (none: at the end).
    std::optional<int> Current;
    TRow Buffer;
    bool Modified = false;
    bool Appending = false;
    // Posts whose record the filter keeps out.
    int GaveWay = 0;
    // The key of the record a bookmark was taken on, while browsing (none:
    // no bookmark, or one of an empty dataset).
    std::optional<int> Mark;

    template <class T>
    int CompareValue(const std::optional<T>& A, const std::optional<T>& B) const {
        if (!A || !B) return !A && !B ? 0 : (!A == NullsFirst ? -1 : 1);
        return *A < *B ? -1 : *B < *A ? 1 : 0;
    }
    // The order, ties broken by the key.
    bool Less(const TRow& A, const TRow& B) const {
        int C = Order == TOrder::Tag ? CompareValue(A.Tag, B.Tag) : Order == TOrder::N ? CompareValue(A.N, B.N) : 0;
        return C != 0 ? C < 0 : *A.Id < *B.Id;
    }
    bool Keeps(const TRow& R) const { return !Filter || (R.N && *R.N >= Filter->Lo && *R.N <= Filter->Hi); }
    std::vector<int> Visible() const {
        std::vector<TRow> L;
        for (auto& [K, R] : Rows)
            if (Keeps(R)) L.push_back(R);
        std::sort(L.begin(), L.end(), [&](const TRow& A, const TRow& B) { return Less(A, B); });
        std::vector<int> Keys;
        for (auto& R : L) Keys.push_back(*R.Id);
        return Keys;
    }
    // R when the result keeps it, else the first record sorting after it,
    // else the last one before it.
    std::optional<int> Place(const TRow& R) const {
        if (Rows.count(*R.Id) && Keeps(R)) return R.Id;
        std::optional<int> Before;
        for (int K : Visible()) {
            if (Less(R, Rows.at(K))) return K;
            Before = K;
        }
        return Before;
    }

    // ---- The dataset's calls: false where the dataset must raise ----
    bool Post() {
        if (State == TState::Browse) return true;
        TRow New = Buffer;
        if (!New.Id) {
            if (!KeyFromDatabase) return false;   // the key is required
            New.Id = Rows.empty() ? 1 : Rows.rbegin()->first + 1;
        }
        if (Rows.count(*New.Id) && (State == TState::Insert || *New.Id != *Current)) return false;
        if (State == TState::Edit) Rows.erase(*Current);
        Rows[*New.Id] = New;
        Current = Place(New);
        GaveWay += Current != New.Id;
        State = TState::Browse;
        Modified = false;
        return true;
    }
    void Cancel() {
        if (State == TState::Insert && Appending) {
            auto V = Visible();
            Current = V.empty() ? std::nullopt : std::optional<int>(V.back());
        }
        State = TState::Browse;
        Modified = false;
        Appending = false;
    }
    bool LeaveEditing() {
        if (State == TState::Browse) return true;
        if (Modified) return Post();
        Cancel();
        return true;
    }
    bool Insert(bool AtEnd) {
        if (!LeaveEditing()) return false;
        State = TState::Insert;
        Buffer = TRow();
        Modified = false;
        Appending = AtEnd;
        return true;
    }
    void Edit() {
        if (State != TState::Browse) return;
        if (!Current) {
            Insert(false);
            return;
        }
        State = TState::Edit;
        Buffer = Rows.at(*Current);
        Modified = false;
    }
    bool Delete() {
        if (State == TState::Insert) {
            Cancel();
            return true;
        }
        if (State == TState::Edit) Cancel();
        if (!Current) return false;
        TRow Gone = Rows.at(*Current);
        Rows.erase(*Current);
        Current = Place(Gone);
        return true;
    }
    // Where the current record stands after a change of the result: where
    // it is still in it, else on the first record.
    void ResultChanged() {
        auto V = Visible();
        if (!Current || std::find(V.begin(), V.end(), *Current) == V.end())
            Current = V.empty() ? std::nullopt : std::optional<int>(V.front());
    }
    // Moves by Distance within the result; how far it got.
    int MoveBy(int Distance) {
        auto V = Visible();
        if (V.empty()) return 0;
        int I = int(std::find(V.begin(), V.end(), *Current) - V.begin());
        int To = std::clamp(I + Distance, 0, int(V.size()) - 1);
        Current = V[size_t(To)];
        return To - I;
    }
    // The rows a grid shows in the current state and the current one's row.
    std::vector<std::string> Shown(int& CurrentRow) const {
        std::vector<std::string> L;
        CurrentRow = -1;
        for (int K : Visible()) {
            if (Current == K && State == TState::Insert && !Appending) {
                CurrentRow = int(L.size());
                L.push_back(Text(Buffer));
            }
            if (Current == K && State != TState::Insert) CurrentRow = int(L.size());
            L.push_back(Text(Current == K && State == TState::Edit ? Buffer : Rows.at(K)));
        }
        if (State == TState::Insert && CurrentRow < 0) {
            CurrentRow = int(L.size());
            L.push_back(Text(Buffer));
        }
        return L;
    }
};

// ---- Steps ----------------------------------------------------------------------

enum class TKind {
    Edit, Insert, Append, Post, Cancel, Delete, Order, Filter, First, Next, Prior, Last, MoveBy, Locate,
    Bookmark, GotoBookmark, Refresh
};
const char* KindNames[] = {"Edit",  "Insert", "Append", "Post",   "Cancel",   "Delete",       "Order",
                           "Filter", "First", "Next",   "Prior",  "Last",     "MoveBy",       "Locate",
                           "Bookmark", "GotoBookmark", "Refresh"};

// A value written to one field; Number -1 (id, n) or no Text (tag, note)
// clears it.
struct TSet {
    int Field = 0;
    int Number = -1;
    std::optional<std::string> Text;
};

struct TStep {
    TKind Kind = TKind::Post;
    std::vector<TSet> Sets;   // Edit, Insert, Append
    int Arg = 0;              // Order: a TOrder; MoveBy: the distance; Locate: the key
    std::optional<TRange> Range;   // Filter: none turns it off
};

struct TCase {
    std::vector<TRow> Initial;
    int BufferCount = 1;   // the rows a grid on the dataset shows
    std::vector<TStep> Steps;
};

std::string Describe(const TSet& S) {
    std::string V = S.Field >= 2 ? (S.Text ? "'" + *S.Text + "'" : "NULL") : S.Number < 0 ? "NULL" : std::to_string(S.Number);
    return std::string(FieldNames[S.Field]) + "=" + V;
}

std::string Describe(const TStep& S) {
    std::string D = KindNames[int(S.Kind)];
    switch (S.Kind) {
    case TKind::Edit:
    case TKind::Insert:
    case TKind::Append:
        for (auto& Set : S.Sets) D += " " + Describe(Set);
        break;
    case TKind::Order: D += std::string(" ") + OrderNames[S.Arg]; break;
    case TKind::Filter: D += S.Range ? " " + FilterText(*S.Range) : " off"; break;
    case TKind::MoveBy:
    case TKind::Locate: D += " " + std::to_string(S.Arg); break;
    default: break;
    }
    return D;
}

void showValue(const TCase& C, std::ostream& OS) {
    OS << "rows:";
    for (auto& R : C.Initial) OS << " " << Text(R);
    OS << "\ngrid rows: " << C.BufferCount << "\nsteps:\n";
    for (size_t I = 0; I < C.Steps.size(); ++I) OS << "  " << I + 1 << ". " << Describe(C.Steps[I]) << "\n";
}

// Any value of [Lo, Hi) whatever the size (the range of inRange grows with
// the size, and short sequences would see only Lo).
rc::Gen<int> Uniform(int Lo, int Hi) { return rc::gen::resize(rc::kNominalSize, rc::gen::inRange(Lo, Hi)); }

rc::Gen<int> GenNumber() { return rc::gen::weightedOneOf<int>({{1, rc::gen::just(-1)}, {4, Uniform(0, 10)}}); }
rc::Gen<std::optional<std::string>> GenText(const std::vector<std::string>& From) {
    return rc::gen::weightedOneOf<std::optional<std::string>>(
        {{1, rc::gen::just(std::optional<std::string>())},
         {4, rc::gen::map(rc::gen::elementOf(From), [](std::string S) { return std::optional<std::string>(S); })}});
}

// A value for a field other than the key.
rc::Gen<TSet> GenValueSet() {
    return rc::gen::mapcat(Uniform(1, 4), [](int Field) {
        if (Field == 1) return rc::gen::map(GenNumber(), [](int N) { return TSet{1, N, {}}; });
        return rc::gen::map(GenText(Field == 2 ? Tags : Notes),
                            [Field](std::optional<std::string> T) { return TSet{Field, -1, T}; });
    });
}

// Keys 1..14: often one already taken.
rc::Gen<TSet> GenKeySet(bool MayClear) {
    auto Key = rc::gen::map(Uniform(1, 15), [](int K) { return TSet{0, K, {}}; });
    if (!MayClear) return Key;
    return rc::gen::weightedOneOf<TSet>({{1, rc::gen::just(TSet{0, -1, {}})}, {8, Key}});
}

rc::Gen<TStep> GenStep() {
    using namespace rc;
    auto Plain = [](TKind K) { return gen::just(TStep{K, {}, 0, {}}); };
    auto Edit = gen::map(gen::pair(gen::weightedOneOf<std::vector<TSet>>(
                                       {{4, gen::just(std::vector<TSet>())},
                                        {1, gen::map(GenKeySet(false), [](TSet S) { return std::vector<TSet>{S}; })}}),
                                   gen::resize(3, gen::nonEmpty(gen::container<std::vector<TSet>>(GenValueSet())))),
                         [](std::pair<std::vector<TSet>, std::vector<TSet>> P) {
                             TStep S{TKind::Edit, P.second, 0, {}};
                             S.Sets.insert(S.Sets.begin(), P.first.begin(), P.first.end());
                             return S;
                         });
    auto Insert = [](TKind K) {
        return gen::map(gen::pair(GenKeySet(true), gen::resize(2, gen::container<std::vector<TSet>>(GenValueSet()))),
                        [K](std::pair<TSet, std::vector<TSet>> P) {
                            TStep S{K, {P.first}, 0, {}};
                            S.Sets.insert(S.Sets.end(), P.second.begin(), P.second.end());
                            return S;
                        });
    };
    auto Range = gen::map(gen::pair(Uniform(0, 10), Uniform(0, 6)), [](std::pair<int, int> P) {
        return std::optional<TRange>(TRange{P.first, P.first + P.second});
    });
    auto Filter = gen::map(gen::weightedOneOf<std::optional<TRange>>({{1, gen::just(std::optional<TRange>())}, {2, Range}}),
                           [](std::optional<TRange> R) { return TStep{TKind::Filter, {}, 0, R}; });
    auto WithArg = [](TKind K, Gen<int> G) { return gen::map(G, [K](int A) { return TStep{K, {}, A, {}}; }); };
    return gen::weightedOneOf<TStep>({
        {6, Edit},
        {3, Insert(TKind::Insert)},
        {1, Insert(TKind::Append)},
        {5, Plain(TKind::Post)},
        {2, Plain(TKind::Cancel)},
        {3, Plain(TKind::Delete)},
        {2, WithArg(TKind::Order, Uniform(0, 3))},
        {3, Filter},
        {1, Plain(TKind::First)},
        {2, Plain(TKind::Next)},
        {2, Plain(TKind::Prior)},
        {1, Plain(TKind::Last)},
        {1, WithArg(TKind::MoveBy, Uniform(-4, 5))},
        {1, WithArg(TKind::Locate, Uniform(1, 15))},
        {1, Plain(TKind::Bookmark)},
        {1, Plain(TKind::GotoBookmark)},
        {1, Plain(TKind::Refresh)},
    });
}

rc::Gen<TCase> GenCase() {
    using namespace rc;
    // Up to twelve keys, each present or not.
    auto Row = gen::apply(
        [](bool Present, int N, std::optional<std::string> Tag, std::optional<std::string> Note) {
            TRow R;
            if (!Present) return R;
            R.Id = 0;
            if (N >= 0) R.N = N;
            R.Tag = Tag;
            R.Note = Note;
            return R;
        },
        gen::element(true, false), GenNumber(), GenText(Tags), GenText(Notes));
    return gen::apply(
        [](std::vector<TRow> Slots, int BufferCount, std::vector<TStep> Steps) {
            TCase C;
            for (size_t I = 0; I < Slots.size(); ++I)
                if (Slots[I].Id) {
                    Slots[I].Id = int(I) + 1;
                    C.Initial.push_back(Slots[I]);
                }
            C.BufferCount = BufferCount;
            C.Steps = std::move(Steps);
            return C;
        },
        gen::container<std::vector<TRow>>(12, Row), gen::element(1, 3),
        gen::scale(0.3, gen::container<std::vector<TStep>>(GenStep())));
}

// ---- The dataset side -------------------------------------------------------------

class TGridLink : public TDataLink {};

std::string ValueText(const TDbValue& V) {
    return V.Kind() == TDbValueKind::Integer ? std::to_string(V.AsInteger()) : V.AsText();
}

std::string FieldText(TField* F) {
    if (F->IsNull()) return "~";
    return F->DataType() == TFieldType::ftString ? "'" + F->AsString() + "'" : F->AsString();
}

std::string RecordText(TDataSet& T) {
    std::string S;
    for (int I = 0; I < 4; ++I) S += (I ? "|" : "") + FieldText(T.FieldByName(FieldNames[I]));
    return S;
}

class EditModel : public veltdb::DbTest {
protected:
    // The table as the database holds it, read through the fixture's own
    // connection.
    std::vector<std::string> Stored() {
        std::vector<std::string> L;
        auto Cursor = DbOpenCursor(Db->Connection(), "SELECT id, n, tag, note FROM item ORDER BY id");
        TDbRow Row;
        while (DbFetch(*Cursor, Row)) {
            std::string S;
            for (size_t I = 0; I < 4; ++I)
                S += (I ? "|" : "") + (Row[I].IsNull() ? std::string("~") : I >= 2 ? "'" + ValueText(Row[I]) + "'"
                                                                                  : ValueText(Row[I]));
            L.push_back(S);
        }
        return L;
    }

    void Fill(const std::vector<TRow>& Rows) {
        TDbConnection& C = Db->Connection();
        DbExecute(C, "DELETE FROM item");
        std::string Insert = "INSERT INTO item (id, n, tag, note) VALUES (" + DbPlaceholder(C, 1) + ", " +
                             DbPlaceholder(C, 2) + ", " + DbPlaceholder(C, 3) + ", " + DbPlaceholder(C, 4) + ")";
        for (auto& R : Rows)
            DbExecute(C, Insert,
                      {TDbValue::Integer(*R.Id), R.N ? TDbValue::Integer(*R.N) : TDbValue(),
                       R.Tag ? TDbValue::Text(*R.Tag) : TDbValue(), R.Note ? TDbValue::Text(*R.Note) : TDbValue()});
    }

    void Write(TTable& T, const TSet& S) {
        TField* F = T.FieldByName(FieldNames[S.Field]);
        if (S.Field < 2) {
            if (S.Number < 0)
                F->Clear();
            else
                F->SetAsInteger(S.Number);
        } else if (S.Text) {
            F->SetAsString(*S.Text);
        } else {
            F->Clear();
        }
    }

    void Apply(TModel& M, const TSet& S) {
        std::optional<int> N = S.Number < 0 ? std::nullopt : std::optional<int>(S.Number);
        switch (S.Field) {
        case 0: M.Buffer.Id = N; break;
        case 1: M.Buffer.N = N; break;
        case 2: M.Buffer.Tag = S.Text; break;
        default: M.Buffer.Note = S.Text; break;
        }
        M.Modified = true;
    }

    // Runs one step, on the model first: Ok says whether the dataset must
    // take it (false: it must raise). Flags: the end flags a move must
    // leave, where the model knows them.
    struct TFlags {
        std::optional<bool> Bof, Eof;
    };
    void Step(TTable& T, TModel& M, const TStep& S, bool& Ok, TFlags& Flags, int& Moved, int& ExpectedMoved) {
        auto Writes = [&] {
            for (auto& Set : S.Sets) {
                Apply(M, Set);
                Write(T, Set);
            }
        };
        switch (S.Kind) {
        case TKind::Edit:
            M.Edit();
            T.Edit();
            Writes();
            return;
        case TKind::Insert:
        case TKind::Append: {
            bool AtEnd = S.Kind == TKind::Append;
            Ok = M.Insert(AtEnd);
            AtEnd ? T.Append() : T.Insert();
            Writes();
            return;
        }
        case TKind::Post:
            Ok = M.Post();
            T.Post();
            return;
        case TKind::Cancel:
            M.Cancel();
            T.Cancel();
            return;
        case TKind::Delete:
            Ok = M.Delete();
            T.Delete();
            return;
        case TKind::Order:
            Ok = M.LeaveEditing();
            if (Ok) M.Order = TOrder(S.Arg);
            T.SetIndexFieldNames(OrderNames[S.Arg]);
            return;
        case TKind::Filter:
            // Only a change of the result posts: the same filter again, or
            // none while there is none, changes nothing.
            Ok = M.Filter == S.Range || M.LeaveEditing();
            if (Ok && M.Filter != S.Range) {
                M.Filter = S.Range;
                M.ResultChanged();
            }
            if (!S.Range) {
                T.SetFiltered(false);
            } else {
                T.SetFilter(FilterText(*S.Range));
                T.SetFiltered(true);
            }
            return;
        case TKind::First:
        case TKind::Last:
            Ok = M.LeaveEditing();
            if (Ok) {
                auto V = M.Visible();
                if (!V.empty()) M.Current = S.Kind == TKind::First ? V.front() : V.back();
                (S.Kind == TKind::First ? Flags.Bof : Flags.Eof) = true;
            }
            S.Kind == TKind::First ? T.First() : T.Last();
            return;
        case TKind::Next:
        case TKind::Prior:
        case TKind::MoveBy: {
            int Distance = S.Kind == TKind::Next ? 1 : S.Kind == TKind::Prior ? -1 : S.Arg;
            // No move, so nothing is posted.
            Ok = Distance == 0 || M.LeaveEditing();
            if (Ok) {
                ExpectedMoved = M.MoveBy(Distance);
                if (ExpectedMoved != Distance) (Distance > 0 ? Flags.Eof : Flags.Bof) = true;
                if (Distance != 0 && ExpectedMoved == Distance) Flags.Bof = Flags.Eof = false;
            }
            Moved = T.MoveBy(Distance);
            return;
        }
        case TKind::Locate: {
            Ok = M.LeaveEditing();
            bool Expected = false;
            if (Ok) {
                auto V = M.Visible();
                Expected = std::find(V.begin(), V.end(), S.Arg) != V.end();
                if (Expected) M.Current = S.Arg;
            }
            bool Found = T.Locate("id", std::to_string(S.Arg), {});
            RC_ASSERT(Found == Expected);
            return;
        }
        case TKind::Bookmark:
            // Taken while browsing only: an edited record's bookmark holds
            // what was typed.
            if (M.State != TState::Browse) return;
            M.Mark = M.Current;
            FMark = T.GetBookmark();
            return;
        case TKind::GotoBookmark:
            // A record gone, or left out by the filter, is not found.
            Ok = M.LeaveEditing();
            if (Ok && M.Mark) {
                Ok = M.Rows.count(*M.Mark) && M.Keeps(M.Rows.at(*M.Mark));
                if (Ok) M.Current = M.Mark;
            }
            T.GotoBookmark(FMark);
            return;
        case TKind::Refresh:
            Ok = M.LeaveEditing();
            T.Refresh();
            return;
        }
    }

    // Everything the dataset shows, and what the database holds, against
    // the model.
    void Compare(TTable& T, TGridLink& Grid, const TModel& M, const TFlags& Flags) {
        const TDataSetState States[] = {TDataSetState::dsBrowse, TDataSetState::dsEdit, TDataSetState::dsInsert};
        RC_ASSERT(T.State() == States[int(M.State)]);
        if (M.State != TState::Browse) {
            RC_ASSERT(T.Modified() == M.Modified);
            RC_ASSERT(RecordText(T) == Text(M.Buffer));
        }
        if (Flags.Bof) RC_ASSERT(T.BOF() == *Flags.Bof);
        if (Flags.Eof) RC_ASSERT(T.EOF() == *Flags.Eof);

        // The grid's rows are a run of the model's, the current one on its row.
        int CurrentRow = -1;
        std::vector<std::string> Shown = M.Shown(CurrentRow);
        std::vector<std::string> Rows;
        int Active = Grid.ActiveRecord();
        for (int I = 0; I < Grid.RecordCount(); ++I) {
            Grid.SetActiveRecord(I);
            Rows.push_back(RecordText(T));
        }
        Grid.SetActiveRecord(Active);
        RC_ASSERT(Grid.RecordCount() == std::min(Grid.BufferCount(), int(Shown.size())));
        if (!Shown.empty()) {
            int From = CurrentRow - Active;
            RC_ASSERT(From >= 0);
            RC_ASSERT(From + int(Rows.size()) <= int(Shown.size()));
            std::vector<std::string> Run(Shown.begin() + From, Shown.begin() + From + int(Rows.size()));
            if (Rows != Run) RC_FAIL("the grid shows\n  " + Join(Rows) + "\nwhere the model shows\n  " + Join(Run));
        }

        std::vector<std::string> Expected;
        for (auto& [K, R] : M.Rows) Expected.push_back(Text(R));
        std::vector<std::string> Held = Stored();
        if (Held != Expected)
            RC_FAIL("the database holds\n  " + Join(Held) + "\nwhere the model holds\n  " + Join(Expected));

        if (M.State != TState::Browse) return;
        std::vector<std::string> Order;
        for (int K : M.Visible()) Order.push_back(Text(M.Rows.at(K)));
        if (!M.Current) {
            RC_ASSERT(T.IsEmpty());
            RC_ASSERT(Order.empty());
            return;
        }
        RC_ASSERT(!T.IsEmpty());
        const std::string Here = RecordText(T);
        if (Here != Text(M.Rows.at(*M.Current)))
            RC_FAIL("the current record is " + Here + " where the model stands on " + Text(M.Rows.at(*M.Current)));
        // Counted before the walk, which reads the whole result.
        RC_ASSERT(T.RecordCount() == int(Order.size()));
        RC_ASSERT(T.RecNo() == int(std::find(Order.begin(), Order.end(), Here) - Order.begin()) + 1);
        // Walk both ways from the current record, and come back to it.
        TBookmark B = T.GetBookmark();
        std::vector<std::string> After, Before;
        while (T.MoveBy(1) == 1) After.push_back(RecordText(T));
        RC_ASSERT(T.EOF());
        T.GotoBookmark(B);
        RC_ASSERT(RecordText(T) == Here);
        while (T.MoveBy(-1) == -1) Before.push_back(RecordText(T));
        RC_ASSERT(T.BOF());
        T.GotoBookmark(B);
        RC_ASSERT(RecordText(T) == Here);
        std::vector<std::string> Walked(Before.rbegin(), Before.rend());
        Walked.push_back(Here);
        Walked.insert(Walked.end(), After.begin(), After.end());
        if (Walked != Order) RC_FAIL("the dataset shows\n  " + Join(Walked) + "\nwhere the model shows\n  " + Join(Order));
    }

    TBookmark FMark;

    void RunCase(const TCase& C) {
        FMark = TBookmark();
        Fill(C.Initial);
        TModel M;
        M.NullsFirst = IsLocal();
        M.KeyFromDatabase = IsLocal();   // the INTEGER PRIMARY KEY is the rowid
        for (auto& R : C.Initial) M.Rows[*R.Id] = R;
        TComponent Owner(nullptr);
        auto* T = new TTable(&Owner);
        T->SetName("Items");
        T->SetDatabaseName(Db->DatabaseName());
        T->SetTableName("item");
        auto* Source = new TDataSource(&Owner);
        Source->SetDataSet(T);
        TGridLink Grid;
        Grid.SetDataSource(Source);
        Grid.SetBufferCount(C.BufferCount);
        T->Open();
        auto V = M.Visible();
        if (!V.empty()) M.Current = V.front();
        Compare(*T, Grid, M, {});
        // For the run's summary: how often the database refused a write.
        int Refusals = 0;
        for (size_t I = 0; I < C.Steps.size(); ++I) {
            const TStep& S = C.Steps[I];
            RC_LOG() << I + 1 << ". " << Describe(S) << "\n";
            TFlags Flags;
            int Moved = 0, ExpectedMoved = 0;
            bool Refused = false;
            std::string Why;
            bool Ok = true;
            try {
                Step(*T, M, S, Ok, Flags, Moved, ExpectedMoved);
            } catch (const EDatabaseError& E) {
                Refused = true;
                Why = E.Message();
            }
            if (Refused && Ok) RC_FAIL("step " + std::to_string(I + 1) + " refused: " + Why);
            if (!Refused && !Ok) RC_FAIL("step " + std::to_string(I + 1) + " went through where the model refuses it");
            if (Refused) RC_ASSERT(Why.rfind("Items: ", 0) == 0);
            Refusals += Refused;
            RC_ASSERT(Moved == ExpectedMoved);
            Compare(*T, Grid, M, Flags);
        }
        RC_CLASSIFY(Refusals > 0, "a write refused");
        RC_CLASSIFY(M.GaveWay > 0, "a posted record left the result");
        T->Cancel();
        FMark = TBookmark();
        Grid.SetDataSource(nullptr);
    }
};

TEST_P(EditModel, EverySequenceOfEditsLeavesTheModelsRows) {
    Db->Exec(Schema);
    // One connection for every sequence's table.
    auto Keep = ConnectDatabase(Db->DatabaseName());
    rc::detail::TestParams Params = rc::detail::configuration().testParams;
    Params.maxSuccess = std::max(Params.maxSuccess, Sequences);
    rc::detail::TestMetadata Meta;
    Meta.id = Meta.description = "editing keeps the model's rows";
    auto Result = rc::detail::checkTestable([&] { RunCase(*GenCase()); }, Meta, Params);
    rc::detail::printResultMessage(Result, std::cerr);
    std::cerr << "\n";
    EXPECT_TRUE(Result.is<rc::detail::SuccessResult>());
}

VELT_INSTANTIATE_DB_SUITE(EditModel);

} // namespace
