// The designer host: packages loaded and registered, the palette, and the
// property editors that show and set a component's properties at design
// time, among them the title sort's ready-made masks.
#include <iostream>
#include <memory>
#include <string>

#include <platform/controls/Forms.h>
#include <platform/core/Streaming.h>
#include <platform/core/TypInfo.h>
#include <platform/design/Designer.h>
#include <platform/design/Packages.h>

#include "ExampleArgs.h"

using namespace platform;

namespace {

std::string AttributesText(TPropertyAttributes A) {
    std::string S;
    for (const std::string& Name : EnumNames<TPropertyAttribute>())
        if (A.Contains(EnumValue<TPropertyAttribute>(Name))) S += (S.empty() ? "" : ", ") + Name;
    return "[" + S + "]";
}

void ShowEditor(TComponent& C, const std::string& Prop, bool ListValues = true) {
    std::unique_ptr<TPropertyEditor> Ed = GetPropertyEditor({&C}, Prop);
    std::cout << C.Name() << "." << Prop << ": " << Ed->EditorName() << " " << AttributesText(Ed->GetAttributes())
              << " = '" << Ed->GetValue() << "'\n";
    if (ListValues && Ed->GetAttributes().Contains(TPropertyAttribute::paValueList)) {
        std::cout << "  values:";
        Ed->GetValues([](const std::string& V) { std::cout << " '" << V << "'"; });
        std::cout << "\n";
    }
}

// The form as the designer holds it: read with every component designing,
// so that nothing connects or registers as it would at run time.
const char* FormText = R"(object CustomerForm: TForm
  Caption = 'Customers'
  object Customers: TTable
    DatabaseName = 'Shop'
    TableName = 'customer'
  end
  object CustomerSource: TDataSource
    DataSet = Customers
  end
  object CustomerGrid: TDBGrid
    Width = 400
    DataSource = CustomerSource
  end
  object TitleSort: TDBGridTitleSort
  end
end
)";

} // namespace

int main(int argc, char** argv) {
    example::ReadArgs(argc, argv, "designer");
    try {
        // The design-time package, as installed; it needs veltcore, which is
        // loaded from beside it first.
        LoadPackage(VELT_DESIGN_PACKAGE, TPackageContext::Designer);
        std::cout << "Packages in load order:\n";
        for (const TLoadedPackage& P : LoadedPackages()) {
            std::cout << "  " << P.Info->Name << " (" << PackageFlagsText(P.Info->Flags) << "): " << P.Info->Description;
            for (int I = 0; I < P.Info->RequireCount; ++I) std::cout << (I ? ", " : "; requires ") << P.Info->Requires[I];
            std::cout << "\n";
        }

        std::cout << "Palette:\n";
        for (const TPaletteEntry& E : PaletteEntries()) std::cout << "  " << E.Page << ": " << E.Class->Name << "\n";

        TForm Form(nullptr);
        Form.SetDesigning(true);
        TReader::ReadComponent(&Form, FormText);
        TComponent* TitleSort = Form.FindComponent("TitleSort");
        TComponent* Grid = Form.FindComponent("CustomerGrid");
        std::cout << "TitleSort designing: " << (TitleSort->IsDesigning() ? "yes" : "no") << "\n";

        ShowEditor(*TitleSort, "ClickedTitleMask");
        ShowEditor(*TitleSort, "AutoRegister");
        ShowEditor(*TitleSort, "ClickedTitleColor", false);   // lists every colour name
        ShowEditor(*Grid, "DataSource");
        ShowEditor(*Grid, "Options");

        // Setting through the editor is setting the property; the form
        // written back changes by that one line.
        GetPropertyEditor({TitleSort}, "ClickedTitleMask")->SetValue("%t (%i)");
        GetPropertyEditor({TitleSort}, "ClickedTitleColor")->SetValue("clYellow");
        try {
            GetPropertyEditor({TitleSort}, "AutoRegister")->SetValue("arSometimes");
        } catch (const Exception& E) {
            std::cout << "Refused: " << E.Message() << "\n";
        }
        std::cout << "The form written back:\n" << TWriter::WriteComponent(&Form);
    } catch (const std::exception& E) {
        std::cerr << "designer: " << E.what() << "\n";
        return 1;
    }
    return 0;
}
