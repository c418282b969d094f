// Datasets and drivers: a database by name, a table in an index's order,
// its fields, a filter that narrows it, and a query with parameters.
#include <iostream>
#include <string>

#include <platform/core/TypInfo.h>
#include <platform/db/DBTables.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"

using namespace platform;

namespace {

void ShowRows(TDataSet& D, const std::string& Fields) {
    for (D.First(); !D.EOF(); D.Next()) {
        std::string Line = " ";
        size_t Start = 0;
        for (;;) {
            size_t End = Fields.find(';', Start);
            Line += " " + D.FieldByName(Fields.substr(Start, End - Start))->DisplayText();
            if (End == std::string::npos) break;
            Start = End + 1;
        }
        std::cout << Line << "\n";
    }
}

std::string OptionsText(TIndexOptions O) {
    std::string S;
    for (TIndexOption X : {TIndexOption::ixPrimary, TIndexOption::ixUnique, TIndexOption::ixDescending,
                           TIndexOption::ixCaseInsensitive})
        if (O.Contains(X)) S += (S.empty() ? "" : ", ") + EnumName(X);
    return "[" + S + "]";
}

} // namespace

int main(int argc, char** argv) {
    example::TArgs Args = example::ReadArgs(argc, argv, "datasets");
    try {
        // "Shop" names a TDatabase component: every dataset whose
        // DatabaseName is "Shop" shares its one connection.
        TDatabase Db(nullptr);
        example::MakeCustomers(Db, Args.Database);

        TTable Customers(nullptr);
        Customers.SetDatabaseName("Shop");
        Customers.SetTableName("customer");
        Customers.Open();

        std::cout << "Fields of customer:\n";
        for (int I = 0; I < Customers.FieldCount(); ++I) {
            TField* F = Customers.Fields()->Fields(I);
            std::cout << "  " << F->FieldName() << " " << EnumName(F->DataType()) << " (" << F->TypeName()
                      << ")" << (F->Required() ? " required" : "") << "\n";
        }

        // IndexDefs stay empty until asked to read the catalogue.
        Customers.IndexDefs()->Update();
        std::cout << "Indexes from the database's catalogue:\n";
        for (int I = 0; I < Customers.IndexDefs()->Count(); ++I) {
            TIndexDef* X = (*Customers.IndexDefs())[I];
            std::cout << "  " << X->Name() << " on " << X->Fields() << " " << OptionsText(X->Options()) << "\n";
        }

        std::cout << "Default order, by the primary key: " << Customers.GetIndexField(0)->FieldName()
                  << "; " << Customers.RecordCount() << " records\n";

        // An index by name, or any fields by IndexFieldNames: the database
        // sorts, text by its bytes.
        Customers.SetIndexName("customer_city");
        std::cout << "In the order of the index customer_city:\n";
        Customers.SetFilter("country = 'United States' OR country = 'Germany'");
        Customers.SetFiltered(true);
        ShowRows(Customers, "city;company");

        // A range of values is a filter too, and the database applies it.
        Customers.SetFilter("balance BETWEEN 100 AND 1000");
        std::cout << "Balance between 100 and 1000 (" << Customers.RecordCount() << "):\n";
        ShowRows(Customers, "city;balance");
        Customers.SetFiltered(false);

        // Locate seeks in the current order when it starts with the field.
        Customers.SetIndexFieldNames("company");
        if (Customers.Locate("company", "café", TLocateOptions{TLocateOption::loCaseInsensitive,
                                                               TLocateOption::loPartialKey}))
            std::cout << "Located: " << Customers.FieldByName("company")->AsString() << " in "
                      << Customers.FieldByName("city")->AsString() << ", record " << Customers.RecNo() << "\n";

        try {
            Customers.SetIndexFieldNames("phone");
        } catch (const Exception& E) {
            std::cout << "Refused: " << E.Message() << "\n";
        }

        // A query's :markers are bound as values, never spliced into the SQL.
        TQuery Q(nullptr);
        Q.SetDatabaseName("Shop");
        Q.SQL()->SetText("SELECT company, country, balance FROM customer "
                         "WHERE balance >= :least AND country <> :country ORDER BY balance DESC");
        Q.ParamByName("least")->SetAsFloat(900);
        Q.ParamByName("country")->SetAsString("Iceland");
        Q.Open();
        std::cout << "Query with " << Q.ParamCount() << " parameters:\n";
        ShowRows(Q, "company;country;balance");
        Q.Close();

        // The same table by the file's path as the DatabaseName: no
        // TDatabase needed for a plain SQLite file.
        TTable ByPath(nullptr);
        ByPath.SetDatabaseName(Args.Database.string());
        ByPath.SetTableName("customer");
        ByPath.SetIndexFieldNames("country;city");
        ByPath.Open();
        ByPath.Last();
        std::cout << "By path, last in country order: " << ByPath.FieldByName("country")->AsString() << ", "
                  << ByPath.FieldByName("company")->AsString() << " (local: "
                  << (IsLocalDatabaseName(ByPath.DatabaseName()) ? "yes" : "no") << ")\n";
    } catch (const std::exception& E) {
        std::cerr << "datasets: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
