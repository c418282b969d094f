// A form file written and read back gives the same components with the same
// property values: every published property of every registered class, set
// to a value other than its default, survives the trip.
//
// Every creatable class gets an instance on one form; the form is one of
// them. Properties are set through their table entries (the values below
// where a property needs a meaningful one, else a changed value of its
// kind), the form is written, read into a fresh form, and every published
// property, stored or not, is compared. Datasets and the database work on a
// real temporary SQLite file, with their tables open.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <map>
#include <set>
#include <variant>

#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"
#include "platform/core/Streaming.h"
#include "platform/db/DBCtrls.h"
#include "platform/db/DBGrids.h"
#include "platform/db/DBTables.h"
#include "support/DbFixture.h"
#include "veltcore/DBFieldComboBox.h"
#include "veltcore/DBFilterGrid.h"
#include "veltcore/DBGridTitleSort.h"
#include "veltcore/DBSortComboBox.h"

using namespace platform;

namespace {

using TValues = std::map<std::string, std::string>;

// ---- reading every property back as text -------------------------------------

std::string RefText(TComponent* C) {
    if (!C) return "nil";
    return C->Owner() && C->Owner()->Owner() ? C->Owner()->Name() + "." + C->Name() : C->Name();
}

void Snapshot(TObject& O, const std::string& Prefix, TValues& Out) {
    for (const TPropInfo* P : O.ClassInfo().Properties()) {
        std::string Key = Prefix + P->Name;
        switch (P->Kind) {
            case TPropKind::Integer:
            case TPropKind::Boolean:
            case TPropKind::Enumeration:
            case TPropKind::Set:
                Out[Key] = std::to_string(P->GetOrd(O));
                break;
            case TPropKind::Text:
                Out[Key] = "'" + P->GetText(O) + "'";
                break;
            case TPropKind::Component:
                Out[Key] = RefText(P->GetRef(O));
                break;
            case TPropKind::Persistent:
                if (TPersistent* Sub = P->GetObject(O)) Snapshot(*Sub, Key + ".", Out);
                break;
            case TPropKind::Strings: {
                std::string S;
                for (auto& Item : *dynamic_cast<TStrings*>(P->GetObject(O))) S += "'" + Item.S + "' ";
                Out[Key] = "(" + S + ")";
                break;
            }
            case TPropKind::Collection: {
                auto* C = dynamic_cast<TCollection*>(P->GetObject(O));
                Out[Key + ".Count"] = std::to_string(C->Count());
                for (int I = 0; I < C->Count(); ++I) Snapshot(*C->Items(I), Key + "[" + std::to_string(I) + "].", Out);
                break;
            }
            case TPropKind::Event:
                Out[Key] = P->GetHandlerName(O);
                break;
        }
    }
}

// Every component of the form, the form included, by name.
TValues SnapshotForm(TComponent& Form) {
    TValues Out;
    Out["<class>"] = Form.ClassName();
    Snapshot(Form, Form.Name() + ".", Out);
    for (int I = 0; I < Form.ComponentCount(); ++I) {
        TComponent* C = Form.Components(I);
        Out[C->Name() + ".<class>"] = C->ClassName();
        Out[C->Name() + ".<parent>"] = RefText(C->GetParentComponent());
        Snapshot(*C, C->Name() + ".", Out);
    }
    return Out;
}

// ---- event handlers offered by the forms ---------------------------------------

template <class Ev>
struct THandlerOf;
template <class R, class... A>
struct THandlerOf<Event<R(A...)>> {
    static std::function<R(A...)> Make() {
        return [](A...) -> R {
            if constexpr (!std::is_void_v<R>) return R{};
        };
    }
};

// One handler per event type the registered classes publish.
struct THandler {
    std::string Name;
    std::function<std::any()> Make;
};

template <class Ev>
THandler Handler(const std::string& Name) {
    return {Name, [] { return std::any(THandlerOf<Ev>::Make()); }};
}

const std::vector<THandler>& Handlers() {
    static const std::vector<THandler> H = {
        Handler<TNotifyEvent>("NotifyHandler"),
        Handler<TMouseEvent>("MouseHandler"),
        Handler<TMouseMoveEvent>("MouseMoveHandler"),
        Handler<TKeyEvent>("KeyHandler"),
        Handler<TKeyPressEvent>("KeyPressHandler"),
        Handler<TCloseEvent>("CloseHandler"),
        Handler<TCloseQueryEvent>("CloseQueryHandler"),
        Handler<TSelectCellEvent>("SelectCellHandler"),
        Handler<TDrawCellEvent>("DrawCellHandler"),
        Handler<TMovedEvent>("MovedHandler"),
        Handler<TGetEditEvent>("GetEditHandler"),
        Handler<TSetEditEvent>("SetEditHandler"),
        Handler<TDBGridClickEvent>("TitleClickHandler"),
        Handler<TDataSetNotifyEvent>("DataSetHandler"),
        Handler<TDataChangeEvent>("DataChangeHandler"),
        Handler<TFieldNotifyEvent>("FieldHandler"),
        Handler<TDataSetErrorEvent>("DataSetErrorHandler"),
        Handler<TNavClick>("NavClickHandler"),
        Handler<velt::TDBGridSortEvent>("SortHandler"),
        Handler<velt::TDBSortEvent>("ComboSortHandler"),
        Handler<velt::TRelateEvent>("RelateHandler"),
    };
    return H;
}

void OfferHandlers(TComponent& Form) {
    for (auto& H : Handlers()) Form.RegisterHandler(H.Name, H.Make());
}

// ---- setting every property -----------------------------------------------------

// std::monostate leaves the property as it is.
using TSetting = std::variant<std::monostate, int64_t, std::string, std::vector<std::string>>;

// Where a property needs a meaningful value: by "Instance.Path", else by
// "Class.Path" (the class that publishes it or any descendant's name).
struct TPlan {
    std::map<std::string, TSetting> Values;

    const TSetting* Find(TComponent& Owner, const std::string& Path) const {
        if (auto It = Values.find(Owner.Name() + "." + Path); It != Values.end()) return &It->second;
        for (const TClassInfo* C = &Owner.ClassInfo(); C; C = C->Parent)
            if (auto It = Values.find(C->Name + "." + Path); It != Values.end()) return &It->second;
        return nullptr;
    }
};

class TFiller {
public:
    TFiller(TComponent& Form, const TPlan& Plan) : FForm(Form), FPlan(Plan) {}

    std::vector<std::string> Failures;

    void Fill(TComponent& C) { FillObject(C, C, ""); }
    // A property that needs others set first (Active before TableName in
    // the table) is tried once more at the end.
    void Finish() {
        for (auto& D : FDeferred) {
            try {
                FillOne(*D.Owner, *D.Object, *D.Prop, D.Path);
            } catch (const std::exception& E) {
                Failures.push_back(D.Owner->Name() + "." + D.Path + ": " + E.what());
            }
        }
        FDeferred.clear();
    }

private:
    void FillObject(TComponent& Owner, TObject& O, const std::string& Prefix) {
        for (const TPropInfo* P : O.ClassInfo().Properties()) {
            if (Prefix.empty() && P->Name == "Name") continue;
            std::string Path = Prefix + P->Name;
            try {
                FillOne(Owner, O, *P, Path);
            } catch (const std::exception&) {
                FDeferred.push_back({&Owner, &O, P, Path});
            }
        }
    }

    struct TDeferred {
        TComponent* Owner;
        TObject* Object;
        const TPropInfo* Prop;
        std::string Path;
    };
    std::vector<TDeferred> FDeferred;

    void FillOne(TComponent& Owner, TObject& O, const TPropInfo& P, const std::string& Path) {
        const TSetting* S = FPlan.Find(Owner, Path);
        if (S && std::holds_alternative<std::monostate>(*S)) return;
        switch (P.Kind) {
            case TPropKind::Integer:
                if (S)
                    P.SetOrd(O, std::get<int64_t>(*S));
                else if (!P.Idents.empty())
                    P.SetOrd(O, 0x00102030 + int64_t(++FCounter));  // a colour that has no name
                else
                    P.SetOrd(O, P.GetOrd(O) + 7);
                return;
            case TPropKind::Boolean:
                P.SetOrd(O, S ? std::get<int64_t>(*S) : !P.GetOrd(O));
                return;
            case TPropKind::Text:
                P.SetText(O, S ? std::get<std::string>(*S) : "V" + std::to_string(++FCounter) + " it's");
                return;
            case TPropKind::Enumeration:
                P.SetOrd(O, S ? std::get<int64_t>(*S) : (P.GetOrd(O) + 1) % int64_t(P.Names.size()));
                return;
            case TPropKind::Set: {
                uint64_t All = (uint64_t(1) << P.Names.size()) - 1;
                P.SetOrd(O, S ? std::get<int64_t>(*S) : int64_t(~uint64_t(P.GetOrd(O)) & All));
                return;
            }
            case TPropKind::Component: {
                if (S) {
                    const std::string& Target = std::get<std::string>(*S);
                    P.SetRef(O, Target == "nil" ? nullptr : FForm.FindComponent(Target));
                    return;
                }
                // Any other component of the kind the reference takes.
                for (int I = 0; I < FForm.ComponentCount(); ++I) {
                    TComponent* T = FForm.Components(I);
                    if (T != &Owner && T->InheritsFrom(P.RefClass())) {
                        P.SetRef(O, T);
                        return;
                    }
                }
                Failures.push_back(Owner.Name() + "." + Path + ": no " + P.RefClass().Name + " on the form");
                return;
            }
            case TPropKind::Persistent:
                if (TPersistent* Sub = P.GetObject(O)) FillObject(Owner, *Sub, Path + ".");
                return;
            case TPropKind::Strings: {
                auto* L = dynamic_cast<TStrings*>(P.GetObject(O));
                L->Clear();
                for (auto& Item : S ? std::get<std::vector<std::string>>(*S)
                                    : std::vector<std::string>{"Gamma 'g'", "", "Alpha"})
                    L->Add(Item);
                return;
            }
            case TPropKind::Collection: {
                auto* C = dynamic_cast<TCollection*>(P.GetObject(O));
                C->Clear();
                for (int I = 0; I < 2; ++I) FillObject(Owner, *C->Add(), Path + "[" + std::to_string(I) + "].");
                return;
            }
            case TPropKind::Event: {
                for (auto& H : Handlers()) {
                    const std::any* Fn = FForm.FindHandler(H.Name);
                    if (Fn && Fn->type() == *P.HandlerType) {
                        P.SetHandler(O, Fn, H.Name);
                        return;
                    }
                }
                Failures.push_back(Owner.Name() + "." + Path + ": no handler of its type; offer one in Handlers()");
                return;
            }
        }
    }

    TComponent& FForm;
    const TPlan& FPlan;
    int FCounter = 0;
};

// ---- the form -----------------------------------------------------------------------

// Instances beyond one per class: properties that exclude each other, and
// datasets in the roles their references need.
struct TInstance {
    std::string Name, Class;
};

const std::vector<TInstance>& ExtraInstances() {
    static const std::vector<TInstance> I = {
        {"LiveDatabase", "TDatabase"},         // connected (the generic one speaks PostgreSQL, unconnected)
        {"Customers", "TTable"},               // open, ordered by IndexFieldNames, filtered
        {"CustomerSource", "TDataSource"},
        {"CustomersByIndex", "TTable"},        // open, ordered by IndexName
        {"Orders", "TTable"},                  // open, a detail of Customers
        {"FieldHost", "TTable"},               // closed: persistent fields join only closed datasets
        {"FilteredQuery", "TQuery"},           // Filtered without a filter: queries take no filter text
        {"FocusEdit", "TEdit"},                // the form's active control, following the form's font
        {"InnerForm", "TForm"},                // the form's own properties the top form keeps for focus
        {"FieldHostSource", "TDataSource"},    // the closed table's, so a field box's list stays as set
        {"SortBox2", "TDBSortComboBox"},       // without a data source, so its text stays as set
        {"FieldBox2", "TDBFieldComboBox"},     // the same
        {"SizedText", "TDBText"},              // sized to its text, which takes its Height
    };
    return I;
}

TPlan MakePlan(const std::string& DbPath) {
    using S = std::string;
    using L = std::vector<std::string>;
    TPlan P;
    auto& V = P.Values;
    // The database: the generic one on the other driver, unconnected; the
    // live one on the SQLite file.
    V["TDatabase.Params"] = L{"uri=postgresql://nowhere/roundtrip"};
    V["TDatabase.Connected"] = int64_t(0);
    V["LiveDatabase.DatabaseName"] = S("RoundTripDb");
    V["LiveDatabase.DriverKind"] = int64_t(0);
    V["LiveDatabase.Params"] = L{"path=" + DbPath};
    V["LiveDatabase.Connected"] = int64_t(1);
    // Datasets: open on real tables, with filters the grammar accepts.
    V["TDBDataSet.DatabaseName"] = S(DbPath);
    V["TTable.TableName"] = S("customer");
    V["TTable.IndexFieldNames"] = S("city;company");
    V["TTable.IndexName"] = std::monostate();  // it would undo IndexFieldNames
    V["TTable.MasterSource"] = std::monostate();
    V["TTable.MasterFields"] = std::monostate();
    V["TTable.DetailFields"] = std::monostate();
    V["TDataSet.Filter"] = S("city <> 'Oslo'");
    V["TDataSet.Active"] = int64_t(1);
    V["Customers.DatabaseName"] = S("RoundTripDb");
    V["CustomersByIndex.IndexFieldNames"] = std::monostate();
    V["CustomersByIndex.IndexName"] = S("bycompany");
    V["CustomersByIndex.Filtered"] = int64_t(0);
    V["Orders.TableName"] = S("orders");
    V["Orders.IndexFieldNames"] = S("custno");
    V["Orders.MasterSource"] = S("CustomerSource");
    V["Orders.MasterFields"] = S("custno");
    V["Orders.DetailFields"] = S("custno");
    V["Orders.Filter"] = S("amount > 10");
    V["FieldHost.Active"] = int64_t(0);
    V["TQuery.SQL"] = L{"SELECT custno, company", "FROM customer"};
    V["TQuery.Filtered"] = int64_t(0);
    V["FilteredQuery.Filter"] = S("");
    V["FilteredQuery.Filtered"] = int64_t(1);
    V["CustomerSource.DataSet"] = S("Customers");
    V["TDataSource.Enabled"] = int64_t(0);
    V["CustomerSource.Enabled"] = int64_t(1);
    // A persistent field of the closed table, looking up in an open one.
    V["TField.FieldName"] = S("company");
    V["TField.DataSet"] = S("FieldHost");
    V["TField.LookupDataSet"] = S("Customers");
    V["TField.KeyFields"] = S("custno");
    V["TField.LookupKeyFields"] = S("custno");
    V["TField.LookupResultField"] = S("city");
    // Pictures whose quotations close, with text beyond ASCII.
    V["TField.DisplayFormat"] = S("#,##0.00 'kr' \u20ac");
    V["TField.EditFormat"] = S("0.00;(0.00);'nil'");
    // The combo box's text is its picked entry, or the pick is undone.
    V["TComboBox.Items"] = L{"Gamma", "Alpha", "Beta"};
    V["TComboBox.ItemIndex"] = int64_t(1);
    V["TComboBox.Text"] = S("Beta");
    // The sort and field combo boxes: as above where nothing replaces the
    // text; with a data source, the sort box shows the table's order (it
    // follows it, so its AutoUpdate stays on there) and the field box an
    // empty text and the list as set (its table stays closed).
    for (const char* Box : {"TDBSortComboBox", "TDBFieldComboBox"}) {
        V[S(Box) + ".Items"] = L{"Gamma", "Alpha", "Beta"};
        V[S(Box) + ".ItemIndex"] = int64_t(1);
        V[S(Box) + ".Text"] = S("Beta");
    }
    V["TDBSortComboBox.DataSource"] = S("CustomerSource");
    V["TDBSortComboBox.AutoUpdate"] = int64_t(1);
    V["SortBox2.DataSource"] = std::monostate();
    V["SortBox2.AutoUpdate"] = int64_t(0);
    V["FieldHostSource.DataSet"] = S("FieldHost");
    V["TDBFieldComboBox.DataSource"] = S("FieldHostSource");
    V["FieldBox2.DataSource"] = std::monostate();
    // The locate edit shows a field of the open customers.
    V["TDBLocateEdit.DataSource"] = S("CustomerSource");
    V["TDBLocateEdit.DataField"] = S("city");
    V["TDBLocateEdit.AutoUpdate"] = int64_t(1);
    // Fixed rows and columns stay below the counts.
    V["TDrawGrid.FixedCols"] = int64_t(2);
    V["TDrawGrid.FixedRows"] = int64_t(3);
    // A check box's State follows from Checked, set before it.
    V["TCustomCheckBox.State"] = std::monostate();
    // An auto-sized label's size follows its font, set after the size.
    V["TCustomLabel.Font.Height"] = int64_t(-20);
    // A button is down only in a group.
    V["TSpeedButton.GroupIndex"] = int64_t(3);
    V["TSpeedButton.Down"] = int64_t(1);
    // The filter grid's cell combo box and row-delete button are a combo
    // box and a speed button in their published properties.
    V["TDBFilterGridComboBox.Items"] = L{"Gamma", "Alpha", "Beta"};
    V["TDBFilterGridComboBox.ItemIndex"] = int64_t(1);
    V["TDBFilterGridComboBox.Text"] = S("Beta");
    V["TDBFilterGridSpeedButton.GroupIndex"] = int64_t(4);  // not the plain button's group
    V["TDBFilterGridSpeedButton.Down"] = int64_t(1);
    // The grid's columns name fields of its dataset.
    V["TDBGrid.DataSource"] = S("CustomerSource");
    V["TDBGrid.Columns[0].FieldName"] = S("company");
    V["TDBGrid.Columns[1].FieldName"] = S("city");
    // The top form can focus its active control; the inner form carries
    // Enabled and a font whose Height no point size gives.
    V["TForm.ActiveControl"] = std::monostate();
    V["RoundTripForm.ActiveControl"] = S("FocusEdit");
    V["RoundTripForm.Enabled"] = int64_t(1);
    V["RoundTripForm.Visible"] = int64_t(1);
    V["FocusEdit.Enabled"] = int64_t(1);
    V["FocusEdit.Visible"] = int64_t(1);
    V["FocusEdit.ParentFont"] = int64_t(1);
    V["TControl.ParentFont"] = int64_t(0);  // set after Font, which already cleared it
    V["RoundTripForm.Font.Height"] = int64_t(-14);
    V["RoundTripForm.Font.Size"] = std::monostate();
    V["TDBText1.AutoSize"] = std::monostate();
    return P;
}

TValues Defaults(const TClassInfo& C, TComponent& Scratch) {
    std::unique_ptr<TComponent> Fresh(C.CreateComponent(&Scratch));
    TValues V;
    Snapshot(*Fresh, "", V);
    // Collection items start from a fresh item of their own.
    for (const TPropInfo* P : C.Properties())
        if (P->Kind == TPropKind::Collection) {
            auto* Coll = dynamic_cast<TCollection*>(P->GetObject(*Fresh));
            for (int I = 0; I < 2; ++I) Snapshot(*Coll->Add(), P->Name + "[" + std::to_string(I) + "].", V);
        }
    return V;
}

class FormFileRoundTrip : public ::testing::Test {
protected:
    void SetUp() override {
        Db = veltdb::TestDb::Sqlite();
        Db->Exec("CREATE TABLE customer (custno INTEGER PRIMARY KEY, company VARCHAR(40), city VARCHAR(20));"
                 "CREATE INDEX bycompany ON customer (company);"
                 "INSERT INTO customer VALUES (1, 'Kestrel', 'Lyon'), (2, 'Albatross', 'Oslo'), (3, 'Heron', 'Lyon');"
                 "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER, amount INTEGER);"
                 "INSERT INTO orders VALUES (10, 1, 50), (11, 1, 5), (12, 3, 70);");
    }
    std::unique_ptr<veltdb::TestDb> Db;
};

TEST_F(FormFileRoundTrip, EveryPublishedPropertyOfEveryRegisteredClassReadsBackAsWritten) {
    // The run-time package's classes register when it is loaded.
    ASSERT_TRUE(FindClassInfo(velt::TDBGridTitleSort::StaticClass().Name));
    ASSERT_TRUE(FindClassInfo(velt::TDBFilterGrid::StaticClass().Name));
    TPlan Plan = MakePlan(Db->DatabaseName());
    TValues Written, Read;
    std::string Text;
    std::vector<std::string> Failures;
    std::map<std::string, std::string> InstanceClass;  // instance name to class name
    std::map<std::string, TValues> DefaultsOf;         // by class name
    {
        TForm Scratch(nullptr);
        auto Form = std::make_unique<TForm>(nullptr);
        Form->SetName("RoundTripForm");
        OfferHandlers(*Form);
        InstanceClass["RoundTripForm"] = "TForm";
        for (const TClassInfo* C : RegisteredClasses()) {
            if (!C->CreateComponent || C == &TForm::StaticClass()) continue;
            TComponent* X = C->CreateComponent(Form.get());
            X->SetName(C->Name + "1");
            X->SetParentComponent(Form.get());
            InstanceClass[X->Name()] = C->Name;
        }
        for (auto& E : ExtraInstances()) {
            TComponent* X = CreateComponentByName(E.Class, Form.get());
            X->SetName(E.Name);
            X->SetParentComponent(Form.get());
            InstanceClass[E.Name] = E.Class;
        }
        for (auto& [Name, Class] : InstanceClass)
            if (!DefaultsOf.count(Class)) DefaultsOf[Class] = Defaults(*FindClassInfo(Class), Scratch);

        // Datasets open last, once the references they follow are set.
        TFiller F(*Form, Plan);
        std::vector<TComponent*> Order;
        for (int I = 0; I < Form->ComponentCount(); ++I)
            if (!Is<TDataSet>(Form->Components(I)) && !Is<TDatabase>(Form->Components(I))) Order.push_back(Form->Components(I));
        for (int I = 0; I < Form->ComponentCount(); ++I)
            if (Is<TDatabase>(Form->Components(I))) Order.insert(Order.begin(), Form->Components(I));
        for (int I = 0; I < Form->ComponentCount(); ++I)
            if (Is<TDataSet>(Form->Components(I))) Order.push_back(Form->Components(I));
        Order.push_back(Form.get());
        for (TComponent* C : Order) F.Fill(*C);
        F.Finish();
        Failures = F.Failures;
        for (auto* T : {"Customers", "CustomersByIndex", "Orders", "TTable1", "TQuery1", "FilteredQuery"})
            EXPECT_TRUE(dynamic_cast<TDataSet*>(Form->FindComponent(T))->Active()) << T;

        Written = SnapshotForm(*Form);
        Text = TWriter::WriteComponent(Form.get());

        TForm Fresh(nullptr);
        OfferHandlers(Fresh);
        try {
            TReader::ReadComponent(&Fresh, Text);
        } catch (const std::exception& E) {
            FAIL() << E.what() << "\n" << Text;
        }
        Read = SnapshotForm(Fresh);
    }
    for (auto& F : Failures) ADD_FAILURE() << "could not set " << F;

    // Every value read back as it was written.
    for (auto& [Key, Value] : Written) {
        auto It = Read.find(Key);
        if (It == Read.end())
            ADD_FAILURE() << Key << " is missing after reading";
        else if (It->second != Value)
            ADD_FAILURE() << Key << " was " << Value << ", read back " << It->second;
    }
    for (auto& [Key, Value] : Read)
        if (!Written.count(Key)) ADD_FAILURE() << Key << " appeared after reading";

    // And the trip carried values other than the defaults: each property of
    // each class differs from a fresh instance's in one of its instances.
    std::map<std::string, std::set<std::string>> Changed;  // class to paths
    for (auto& [Instance, Class] : InstanceClass) {
        std::string Prefix = Instance + ".";
        for (auto& [Path, Default] : DefaultsOf[Class]) {
            auto It = Written.find(Prefix + Path);
            if (It != Written.end() && It->second != Default) Changed[Class].insert(Path);
        }
    }
    for (auto& [Class, Defaults] : DefaultsOf)
        for (auto& [Path, Default] : Defaults) {
            if (Path == "Name" || Changed[Class].count(Path)) continue;
            ADD_FAILURE() << Class << "." << Path << " kept its default " << Default;
        }
    if (HasFailure()) std::cerr << Text;
}

// The demo's form, read, written and read again, keeps its detail table's
// order and everything else.
TEST(DemoFormRoundTrip, KeepsItsValuesAndItsTablesOrders) {
    auto ReadDemo = [](TForm& Form, const std::string& Text) {
        Form.RegisterHandler("GridTitleClick", std::any(TDBGridClickEvent::Function([](TColumn*) {})));
        Form.RegisterHandler("TitleSortSort", std::any(velt::TDBGridSortEvent::Function(
                                                  [](TObject*, TCustomGrid*, TDataSet*, const std::string&) {})));
        for (const char* Button : {"ApplyFilterClick", "ClearFilterClick"})
            Form.RegisterHandler(Button, std::any(TNotifyEvent::Function([](TObject*) {})));
        Form.RegisterHandler("FormKeyDown", std::any(TKeyEvent::Function([](TObject*, int&, TShiftState) {})));
        TReader::ReadComponent(&Form, Text);
    };
    std::ifstream In(std::string(VELT_SOURCE_DIR) + "/apps/demo/CustomerForm.vfm", std::ios::binary);
    ASSERT_TRUE(In);
    std::stringstream File;
    File << In.rdbuf();

    TForm First(nullptr);
    ReadDemo(First, File.str());
    std::string Text = TWriter::WriteComponent(&First);
    TForm Second(nullptr);
    ReadDemo(Second, Text);

    EXPECT_EQ(dynamic_cast<TTable*>(Second.FindComponent("Orders"))->IndexFieldNames(), "custno") << Text;
    EXPECT_EQ(SnapshotForm(First), SnapshotForm(Second)) << Text;
    EXPECT_EQ(TWriter::WriteComponent(&Second), Text);
}

} // namespace

// ---- committed form files are the writer's fixed points ------------------------------

namespace {

std::string Slurp(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    EXPECT_TRUE(In) << Path;
    std::stringstream S;
    S << In.rdbuf();
    return S.str();
}

// Every form file the tests and the demo commit.
std::vector<std::string> CommittedForms() {
    std::vector<std::string> R;
    for (const auto& E : std::filesystem::directory_iterator(std::string(VELT_TEST_DATA_DIR) + "/forms"))
        if (E.path().extension() == ".vfm") R.push_back(E.path().string());
    std::sort(R.begin(), R.end());
    R.push_back(std::string(VELT_SOURCE_DIR) + "/apps/demo/CustomerForm.vfm");
    return R;
}

// The handlers the demo's form binds, for reading it at run time.
void OfferDemoHandlers(TComponent& Form) {
    Form.RegisterHandler("GridTitleClick", std::any(TDBGridClickEvent::Function([](TColumn*) {})));
    Form.RegisterHandler("TitleSortSort", std::any(velt::TDBGridSortEvent::Function(
                                              [](TObject*, TCustomGrid*, TDataSet*, const std::string&) {})));
    for (const char* Button : {"ApplyFilterClick", "ClearFilterClick"})
        Form.RegisterHandler(Button, std::any(TNotifyEvent::Function([](TObject*) {})));
    Form.RegisterHandler("FormKeyDown", std::any(TKeyEvent::Function([](TObject*, int&, TShiftState) {})));
}

// A fresh component of the file's top class, read from it, at run time or
// in its designing state as the designer reads it.
std::unique_ptr<TComponent> ReadForm(const std::string& Text, bool Designing) {
    std::istringstream In(Text);
    std::string Object, Name, Class;
    In >> Object >> Name >> Class;
    EXPECT_EQ(Object, "object");
    std::unique_ptr<TComponent> Root(CreateComponentByName(Class, nullptr));
    if (Designing)
        Root->SetDesigning(true);
    else
        OfferDemoHandlers(*Root);
    TReader::ReadComponent(Root.get(), Text);
    return Root;
}

} // namespace

TEST(CommittedFormFiles, ReadAndWrittenBackUnchangedAreWrittenByteForByteAsCommitted) {
    for (const std::string& Path : CommittedForms())
        for (bool Designing : {false, true}) {
            SCOPED_TRACE(Path + (Designing ? ", designing" : ", at run time"));
            const std::string Text = Slurp(Path);
            ASSERT_FALSE(Text.empty());
            auto Root = ReadForm(Text, Designing);
            EXPECT_EQ(TWriter::WriteComponent(Root.get()), Text);
        }
}

// A form read in its designing state keeps what its file says: the filter
// grid's rule for a data source assigned in the designer is for an
// assignment, not for reading; and the grid's columns keep their widths.
TEST(CommittedFormFiles, ReadInTheDesignerTheFilterGridKeepsItsKindOptionsAndFixedColumn) {
    const std::string Text = Slurp(std::string(VELT_SOURCE_DIR) + "/apps/demo/CustomerForm.vfm");
    const velt::TFilterGridOptions Fresh = velt::TDBFilterGrid(nullptr).FilterGridOptions();
    ASSERT_FALSE(Fresh.Contains(velt::TFilterGridOption::fgoCaseSensitive));
    auto First = ReadForm(Text, true);
    auto Again = ReadForm(TWriter::WriteComponent(First.get()), true);
    for (TComponent* Root : {First.get(), Again.get()}) {
        auto* G = dynamic_cast<velt::TDBFilterGrid*>(Root->FindComponent("FilterGrid"));
        ASSERT_TRUE(G && G->DataSource());
        EXPECT_EQ(G->FilterKind(), velt::TFilterKind::fkSimple);  // as the file says
        EXPECT_EQ(G->FilterGridOptions(), Fresh);
        EXPECT_EQ(G->ColWidths(0), 21);
    }
    // Assigned in the designer, the data source of a table still sets the rule's values.
    auto* G = dynamic_cast<velt::TDBFilterGrid*>(Again->FindComponent("FilterGrid"));
    G->SetFilterKind(velt::TFilterKind::fkSQL);
    G->SetDataSource(dynamic_cast<TDataSource*>(Again->FindComponent("OrderSource")));
    EXPECT_EQ(G->FilterKind(), velt::TFilterKind::fkSimple);
    EXPECT_TRUE(G->FilterGridOptions().Contains(velt::TFilterGridOption::fgoCaseSensitive));
}

// Written with only what differs, each way of ordering a table survives:
// by IndexFieldNames, by IndexName, and a detail's fields, open or closed.
TEST(CommittedFormFiles, WritingOnlyWhatDiffersKeepsEachTablesOrder) {
    auto Db = veltdb::TestDb::Sqlite();
    Db->Exec("CREATE TABLE customer (custno INTEGER PRIMARY KEY, company VARCHAR(40), city VARCHAR(20));"
             "CREATE INDEX bycompany ON customer (company);"
             "INSERT INTO customer VALUES (1, 'Kestrel', 'Lyon'), (2, 'Albatross', 'Oslo');"
             "CREATE TABLE orders (orderno INTEGER PRIMARY KEY, custno INTEGER, amount INTEGER);"
             "INSERT INTO orders VALUES (10, 1, 50), (11, 2, 5);");
    for (bool Active : {false, true}) {
        SCOPED_TRACE(Active ? "open" : "closed");
        const std::string A = Active ? "    Active = True\n" : "";
        const std::string Db1 = "    DatabaseName = '" + Db->DatabaseName() + "'\n";
        const std::string Text = "object F: TForm\n"
                                 "  object ByFields: TTable\n" + A + Db1 +
                                 "    TableName = 'customer'\n    IndexFieldNames = 'city;company'\n  end\n"
                                 "  object ByName: TTable\n" + A + Db1 +
                                 "    TableName = 'customer'\n    IndexName = 'bycompany'\n  end\n"
                                 "  object Source: TDataSource\n    DataSet = ByFields\n  end\n"
                                 "  object Detail: TTable\n" + A + Db1 +
                                 "    TableName = 'orders'\n    IndexFieldNames = 'custno'\n"
                                 "    MasterSource = Source\n    MasterFields = 'custno'\n    DetailFields = 'custno'\n"
                                 "  end\n"
                                 "end\n";
        TForm First(nullptr);
        TReader::ReadComponent(&First, Text);
        std::string Written = TWriter::WriteComponent(&First);
        TForm Second(nullptr);
        TReader::ReadComponent(&Second, Written);
        auto T = [&](const char* N) { return dynamic_cast<TTable*>(Second.FindComponent(N)); };
        EXPECT_EQ(T("ByFields")->IndexFieldNames(), "city;company") << Written;
        EXPECT_EQ(T("ByName")->IndexName(), "bycompany") << Written;
        EXPECT_EQ(T("Detail")->IndexFieldNames(), "custno") << Written;
        EXPECT_EQ(T("Detail")->MasterFields(), "custno") << Written;
        EXPECT_EQ(T("Detail")->DetailFields(), "custno") << Written;
        EXPECT_EQ(T("Detail")->Active(), Active);
        EXPECT_EQ(Written, Text);
    }
}

// A control's font that follows its parent's is the parent's to write: the
// control's lines stay as they are when the form's font changes, and read
// back it still follows.
TEST(CommittedFormFiles, AFontThatFollowsItsParentIsWrittenOnlyWithTheParent) {
    TForm Form(nullptr);
    Form.SetName("F");
    Form.Font()->SetHeight(-14);
    auto* Follows = new TEdit(&Form);
    Follows->SetName("Follows");
    Follows->SetParentComponent(&Form);
    auto* Own = new TEdit(&Form);
    Own->SetName("Own");
    Own->SetParentComponent(&Form);
    Own->Font()->SetHeight(-9);
    ASSERT_TRUE(Follows->ParentFont());
    ASSERT_FALSE(Own->ParentFont());
    const std::string Text = TWriter::WriteComponent(&Form);
    EXPECT_EQ(Text, "object F: TForm\n  Font.Height = -14\n  ParentFont = False\n"
                    "  object Follows: TEdit\n  end\n"
                    "  object Own: TEdit\n    Font.Height = -9\n    ParentFont = False\n  end\n"
                    "end\n");
    TForm Back(nullptr);
    TReader::ReadComponent(&Back, Text);
    Back.Font()->SetHeight(-20);
    auto* E = dynamic_cast<TEdit*>(Back.FindComponent("Follows"));
    EXPECT_TRUE(E->ParentFont());
    EXPECT_EQ(E->Font()->Height(), -20);
    EXPECT_EQ(dynamic_cast<TEdit*>(Back.FindComponent("Own"))->Font()->Height(), -9);
}
