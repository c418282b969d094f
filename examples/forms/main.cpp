// Forms and form files: a form read from its text, its components'
// published properties, a change written back, and a module's resources.
#include <functional>
#include <iostream>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/controls/Graphics.h>
#include <platform/core/Resources.h>
#include <platform/core/Streaming.h>
#include <platform/core/TypInfo.h>
#include <platform/db/DBCtrls.h>
#include <platform/db/DBTables.h>
#include <veltcore/DBSortComboBox.h>

#include "ExampleArgs.h"
#include "ExampleDb.h"

using namespace platform;

namespace {

// What a form file holds: only what differs from a new component.
const char* FormText = R"(object CustomerForm: TForm
  Caption = 'Customers'
  Width = 360
  Height = 120
  object Customers: TTable
    DatabaseName = 'Shop'
    TableName = 'customer'
    IndexFieldNames = 'company'
    AfterOpen = CustomersAfterOpen
    Active = True
  end
  object CustomerSource: TDataSource
    DataSet = Customers
  end
  object CompanyEdit: TDBEdit
    Left = 8
    Top = 8
    Width = 200
    DataSource = CustomerSource
    DataField = 'company'
  end
  object SortBox: TDBSortComboBox
    Left = 8
    Top = 40
    Width = 200
    DataSource = CustomerSource
  end
end
)";

// A published property's value as text, for the kinds a line can show.
std::string ValueText(TObject& O, const TPropInfo& P) {
    switch (P.Kind) {
    case TPropKind::Text: return "'" + P.GetText(O) + "'";
    case TPropKind::Integer: return std::to_string(P.GetOrd(O));
    case TPropKind::Boolean: return P.GetOrd(O) ? "True" : "False";
    case TPropKind::Enumeration: return P.Names.at(size_t(P.GetOrd(O)));
    case TPropKind::Component: {
        TComponent* C = P.GetRef(O);
        return C ? C->Name() : "(none)";
    }
    case TPropKind::Event: return P.GetHandlerName(O).empty() ? "(none)" : P.GetHandlerName(O);
    case TPropKind::Set: return "(set)";
    case TPropKind::Persistent: return "(object)";
    case TPropKind::Collection: return "(collection)";
    case TPropKind::Strings: return "(strings)";
    }
    return {};
}

} // namespace

int main(int argc, char** argv) {
    example::TArgs Args = example::ReadArgs(argc, argv, "forms");
    try {
        TDatabase Db(nullptr);
        example::MakeCustomers(Db, Args.Database);

        // The form offers its handlers by name before it reads its file.
        TForm Form(nullptr);
        int Opened = 0;
        Form.RegisterHandler("CustomersAfterOpen", TDataSetNotifyEvent::Function([&](TDataSet*) { ++Opened; }));
        TReader::ReadComponent(&Form, FormText);

        std::cout << Form.Name() << " owns:\n";
        for (int I = 0; I < Form.ComponentCount(); ++I)
            std::cout << "  " << Form.Components(I)->Name() << ": " << Form.Components(I)->ClassName() << "\n";
        std::cout << "AfterOpen ran " << Opened << " time(s), once every component was read\n";

        auto* Edit = static_cast<TDBEdit*>(Form.FindComponent("CompanyEdit"));
        std::cout << "CompanyEdit shows '" << Edit->Text() << "'\n";
        // Naming a class of the package in code is what makes the program
        // load the package, and so know its classes by name.
        auto* Sort = dynamic_cast<velt::TDBSortComboBox*>(Form.FindComponent("SortBox"));
        std::cout << "SortBox shows the table's order: '" << Sort->Text() << "'\n";

        // The one table that form files, the designer and property editors read.
        auto* Table = static_cast<TTable*>(Form.FindComponent("Customers"));
        std::cout << "Published properties of " << Table->ClassName() << ":\n";
        int Events = 0;
        for (const TPropInfo* P : Table->ClassInfo().Properties()) {
            if (P->Kind == TPropKind::Event && P->GetHandlerName(*Table).empty())
                ++Events;
            else
                std::cout << "  " << P->Name << " = " << ValueText(*Table, *P) << "\n";
        }
        std::cout << "  and " << Events << " events without a handler\n";

        // Set through the same table, by name, then write the form back.
        const TPropInfo* Order = Table->ClassInfo().FindProperty("IndexFieldNames");
        Order->SetText(*Table, "city");
        Edit->SetWidth(240);
        std::cout << "Customers in city order, still on " << Table->FieldByName("company")->AsString()
                  << "; the form written back:\n"
                  << TWriter::WriteComponent(&Form);

        // A class found by its name, as a form file finds it.
        std::unique_ptr<TComponent> Made(CreateComponentByName("TQuery", nullptr));
        std::cout << "Made by name: " << Made->ClassName() << "\n";
        try {
            TForm Other(nullptr);
            TReader::ReadComponent(&Other, "object F: TForm\n  object X: TNoSuchThing\n  end\nend\n");
        } catch (const EReadError& E) {
            std::cout << "Refused: " << E.Message() << "\n";
        }

        // Resources travel inside their module: the palette's bitmaps.
        std::string_view Bmp = LoadResource("veltcore", "TDBGRIDTITLESORT");
        TBitmap Glyph;
        Glyph.LoadFromResourceName("veltcore", "TDBGRIDTITLESORT");
        std::cout << "Resource TDBGRIDTITLESORT of veltcore: " << Bmp.size() << " bytes, starts with '"
                  << Bmp.substr(0, 2) << "', " << Glyph.Width() << " x " << Glyph.Height() << " pixels\n";
        try {
            LoadResource("veltcore", "NOSUCHBITMAP");
        } catch (const Exception& E) {
            std::cout << "Refused: " << E.Message() << "\n";
        }
    } catch (const std::exception& E) {
        std::cerr << "forms: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
