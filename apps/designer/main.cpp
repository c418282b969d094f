// velt-designer: the designer host. Loads packages, calls their Register
// procedures, and shows and sets published properties of components in a
// form file at design time.
//
//   velt-designer [--package PATH]... packages
//   velt-designer [--package PATH]... palette [--image FILE.png]
//   velt-designer [--package PATH]... properties FORM COMPONENT
//   velt-designer [--package PATH]... attributes FORM COMPONENT PROPERTY
//   velt-designer [--package PATH]... values FORM COMPONENT PROPERTY
//   velt-designer [--package PATH]... set FORM COMPONENT[,COMPONENT...] PROPERTY VALUE
//   velt-designer --help | --version
//
// By default the packages beside the program (the build's or the
// installation's lib folder) are loaded. A failure prints one line on
// standard error and exits with status 2; a form file is only written
// whole, after the property was set.
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "platform/core/Resources.h"
#include "platform/core/Streaming.h"
#include "platform/core/SysUtils.h"
#include "platform/design/Designer.h"
#include "platform/design/Packages.h"
#include "velt/Version.h"

namespace fs = std::filesystem;
using namespace platform;

namespace {

struct TUsage : std::runtime_error {
    using std::runtime_error::runtime_error;
};

fs::path ProgramDir() {
    std::error_code Ec;
    fs::path Self = fs::read_symlink("/proc/self/exe", Ec);
    return Ec ? fs::current_path() : Self.parent_path();
}

void LoadDefaultPackages() {
    fs::path Lib = ProgramDir() / ".." / "lib";
    for (const char* Name : {"libveltcore.so", "libveltdesign.so"})
        if (fs::is_regular_file(Lib / Name)) LoadPackage((Lib / Name).string(), TPackageContext::Designer);
}

std::string ReadFile(const std::string& Path) {
    std::ifstream In(Path, std::ios::binary);
    if (!In) throw Exception("Cannot open form file '" + Path + "'.");
    std::stringstream SS;
    SS << In.rdbuf();
    return SS.str();
}

// The class of a form file's top object ("object Name: TClass").
std::string TopClass(const std::string& Text, const std::string& Path) {
    std::istringstream In(Text);
    std::string Word, Name, Class;
    while (In >> Word) {
        if (Word.rfind("//", 0) == 0) {
            std::getline(In, Word);
            continue;
        }
        if (!SameText(Word, "object")) break;
        if (In >> Name >> Class) {
            if (!Name.empty() && Name.back() == ':') return Class;
            if (Class == ":" && In >> Class) return Class;
        }
        break;
    }
    throw EReadError("Form file '" + Path + "' does not begin with \"object Name: TClass\".");
}

// The form, read with every component in its designing state.
std::unique_ptr<TComponent> OpenForm(const std::string& Path) {
    std::string Text = ReadFile(Path);
    std::unique_ptr<TComponent> Root(CreateComponentByName(TopClass(Text, Path), nullptr));
    Root->SetDesigning(true);
    TReader::ReadComponent(Root.get(), Text);
    return Root;
}

TComponent* FindIn(TComponent* Owner, const std::string& Name) {
    for (int I = 0; I < Owner->ComponentCount(); ++I) {
        TComponent* C = Owner->Components(I);
        if (SameText(C->Name(), Name)) return C;
        if (TComponent* Deep = FindIn(C, Name)) return Deep;
    }
    return nullptr;
}

TComponent* FindComponentNamed(TComponent* Root, const std::string& Name) {
    if (SameText(Root->Name(), Name)) return Root;
    if (TComponent* C = FindIn(Root, Name)) return C;
    throw Exception("Component '" + Name + "' not found in " + Root->Name() + ".");
}

std::vector<std::string> Split(const std::string& S, char Sep) {
    std::vector<std::string> R;
    size_t Start = 0;
    for (;;) {
        size_t P = S.find(Sep, Start);
        R.push_back(S.substr(Start, P == std::string::npos ? std::string::npos : P - Start));
        if (P == std::string::npos) return R;
        Start = P + 1;
    }
}

// The editor of a property, also of a sub-property ("Font.Color").
std::unique_ptr<TPropertyEditor> EditorOf(const std::vector<TComponent*>& Components, const std::string& Path) {
    std::vector<TPersistent*> Objects(Components.begin(), Components.end());
    std::vector<std::string> Parts = Split(Path, '.');
    for (size_t I = 0; I + 1 < Parts.size(); ++I) {
        for (TPersistent*& O : Objects) {
            const TPropInfo* P = O->ClassInfo().FindProperty(Parts[I]);
            if (!P || P->Kind != TPropKind::Persistent)
                throw Exception(O->ClassName() + " has no object property '" + Parts[I] + "'.");
            O = P->GetObject(*O);
            if (!O) throw Exception("Property '" + Parts[I] + "' holds no object.");
        }
    }
    return GetPropertyEditor(Objects, Parts.back());
}

std::string AttributeNames(TPropertyAttributes A) {
    std::string R;
    for (const std::string& N : EnumNames<TPropertyAttribute>())
        if (A.Contains(EnumValue<TPropertyAttribute>(N))) R += N + "\n";
    return R;
}

void Packages() {
    for (const TLoadedPackage& P : LoadedPackages())
        std::cout << P.Info->Name << '\t' << PackageFlagsText(P.Info->Flags) << '\t' << P.Info->Description << '\n';
}

// A component's palette picture: the bitmap named after its class in
// capital letters, in whichever loaded package holds it.
std::string_view PaletteBitmap(const TClassInfo& C) {
    for (const TLoadedPackage& P : LoadedPackages())
        if (auto B = FindResource(P.Info->Name, UpperCase(C.Name)); !B.empty()) return B;
    return {};
}

void DrawPalette(const std::string& File) {
    if (!std::getenv("QT_QPA_PLATFORM") && !std::getenv("DISPLAY") && !std::getenv("WAYLAND_DISPLAY"))
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int Argc = 1;
    char Name[] = "velt-designer";
    char* Argv[] = {Name, nullptr};
    QGuiApplication App(Argc, Argv);
    const auto& Entries = PaletteEntries();
    const int Cell = 150, Height = 64;
    QImage Image(std::max<int>(1, int(Entries.size())) * Cell, Height, QImage::Format_RGB32);
    Image.fill(QColor(240, 240, 240));
    QPainter Paint(&Image);
    for (size_t I = 0; I < Entries.size(); ++I) {
        int X = int(I) * Cell;
        std::string_view Bytes = PaletteBitmap(*Entries[I].Class);
        QImage Icon;
        if (Bytes.empty() || !Icon.loadFromData(reinterpret_cast<const uchar*>(Bytes.data()), int(Bytes.size()), "BMP"))
            throw Exception("No palette bitmap " + UpperCase(Entries[I].Class->Name) + " for " + Entries[I].Class->Name + ".");
        Paint.drawImage(X + (Cell - 24) / 2, 6, Icon);
        Paint.drawText(QRect(X, 34, Cell, 24), Qt::AlignCenter, QString::fromStdString(Entries[I].Class->Name));
    }
    Paint.end();
    if (!Image.save(QString::fromStdString(File), "PNG")) throw Exception("Cannot write '" + File + "'.");
}

void Palette(const std::vector<std::string>& Args) {
    std::string Image;
    for (size_t I = 0; I < Args.size(); ++I) {
        if (Args[I] == "--image" && I + 1 < Args.size())
            Image = Args[++I];
        else
            throw TUsage("palette [--image FILE.png]");
    }
    for (const TPaletteEntry& E : PaletteEntries()) std::cout << E.Page << '\t' << E.Class->Name << '\n';
    if (!Image.empty()) DrawPalette(Image);
}

void Properties(const std::string& Form, const std::string& Name) {
    auto Root = OpenForm(Form);
    TComponent* C = FindComponentNamed(Root.get(), Name);
    for (const TPropInfo* P : C->ClassInfo().Properties()) {
        auto Ed = GetPropertyEditor({C}, P->Name);
        std::cout << P->Name << '\t' << Ed->GetValue() << '\t' << Ed->EditorName() << '\n';
    }
}

void Attributes(const std::string& Form, const std::string& Name, const std::string& Prop) {
    auto Root = OpenForm(Form);
    std::cout << AttributeNames(EditorOf({FindComponentNamed(Root.get(), Name)}, Prop)->GetAttributes());
}

void Values(const std::string& Form, const std::string& Name, const std::string& Prop) {
    auto Root = OpenForm(Form);
    EditorOf({FindComponentNamed(Root.get(), Name)}, Prop)->GetValues([](const std::string& V) { std::cout << V << '\n'; });
}

void Set(const std::string& Form, const std::string& Names, const std::string& Prop, const std::string& Value) {
    auto Root = OpenForm(Form);
    std::vector<TComponent*> Chosen;
    for (const std::string& N : Split(Names, ',')) Chosen.push_back(FindComponentNamed(Root.get(), Trim(N)));
    auto Ed = EditorOf(Chosen, Prop);
    TPropertyAttributes A = Ed->GetAttributes();
    if (Chosen.size() > 1 && !A.Contains(TPropertyAttribute::paMultiSelect))
        throw Exception("Property '" + Prop + "' cannot be set for several components at once.");
    if (A.Contains(TPropertyAttribute::paReadOnly)) throw Exception("Property '" + Prop + "' is read-only here.");
    Ed->SetValue(Value);
    // Written beside the form first, so a failure leaves the form as it was.
    std::string Text = TWriter::WriteComponent(Root.get());
    fs::path Tmp = fs::path(Form).string() + ".tmp";
    {
        std::ofstream Out(Tmp, std::ios::binary | std::ios::trunc);
        if (!Out || !(Out << Text) || !Out.flush()) throw Exception("Cannot write form file '" + Form + "'.");
    }
    fs::rename(Tmp, Form);
}

const char* const UsageLine =
    "usage: velt-designer [--package PATH]... [--no-default-packages] "
    "packages | palette [--image FILE.png] | properties FORM COMPONENT | "
    "attributes FORM COMPONENT PROPERTY | values FORM COMPONENT PROPERTY | "
    "set FORM COMPONENT[,COMPONENT...] PROPERTY VALUE\n"
    "       velt-designer --help | --version\n";

int Run(std::vector<std::string> Args) {
    if (Args.size() == 1 && (Args[0] == "--help" || Args[0] == "-h")) {
        std::cout << "velt-designer: shows and sets the published properties of components in form files\n"
                  << UsageLine
                  << "  packages     the loaded packages and the components each registers\n"
                     "  palette      the components as the designer's palette shows them\n"
                     "  properties   a component's published properties and their values\n"
                     "  attributes   how the designer edits one property\n"
                     "  values       the values a property may take\n"
                     "  set          sets a property and writes the form file back\n";
        return 0;
    }
    if (Args.size() == 1 && Args[0] == "--version") {
        std::cout << "velt-designer " << velt::LibraryVersion() << "\n";
        return 0;
    }
    bool Defaults = true;
    std::vector<std::string> Extra;
    while (!Args.empty() && Args[0].rfind("--", 0) == 0) {
        if (Args[0] == "--package" && Args.size() > 1) {
            Extra.push_back(Args[1]);
            Args.erase(Args.begin(), Args.begin() + 2);
        } else if (Args[0] == "--no-default-packages") {
            Defaults = false;
            Args.erase(Args.begin());
        } else {
            throw TUsage("unknown option " + Args[0]);
        }
    }
    if (Args.empty()) throw TUsage("a command is missing");
    if (Defaults) LoadDefaultPackages();
    for (const std::string& P : Extra) LoadPackage(P, TPackageContext::Designer);
    std::string Cmd = Args[0];
    std::vector<std::string> Rest(Args.begin() + 1, Args.end());
    auto Need = [&](size_t N, const char* Usage) {
        if (Rest.size() != N) throw TUsage(Usage);
    };
    if (Cmd == "packages") {
        Need(0, "packages");
        Packages();
    } else if (Cmd == "palette") {
        Palette(Rest);
    } else if (Cmd == "properties") {
        Need(2, "properties FORM COMPONENT");
        Properties(Rest[0], Rest[1]);
    } else if (Cmd == "attributes") {
        Need(3, "attributes FORM COMPONENT PROPERTY");
        Attributes(Rest[0], Rest[1], Rest[2]);
    } else if (Cmd == "values") {
        Need(3, "values FORM COMPONENT PROPERTY");
        Values(Rest[0], Rest[1], Rest[2]);
    } else if (Cmd == "set") {
        Need(4, "set FORM COMPONENT[,COMPONENT...] PROPERTY VALUE");
        Set(Rest[0], Rest[1], Rest[2], Rest[3]);
    } else {
        throw TUsage("unknown command " + Cmd);
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const TUsage& E) {
        std::cerr << "velt-designer: " << E.what() << "\n" << UsageLine;
        return 2;
    } catch (const std::exception& E) {
        std::cerr << "velt-designer: " << E.what() << '\n';
        return 2;
    }
}
