// Form files: every property kind read, written and read back; bad input
// rejected with the line and the item, leaving nothing behind.
#include <gtest/gtest.h>

#include "platform/core/Streaming.h"

using namespace platform;

namespace {

enum class TAlign { alNone, alTop, alClient };
// These are the names that form files use for the values, and error messages list them in this
// same order.
VELT_ENUM_NAMES(TAlign, alNone, alTop, alClient)
enum class TStyle { stBold, stItalic, stUnderline };
VELT_ENUM_NAMES(TStyle, stBold, stItalic, stUnderline)
using TStyles = Set<TStyle, 8>;

// A part held by value inside a gadget. It has no object block of its own in a form file, and its
// properties are reached by a path such as Pen.Color.
class TGadgetPen : public TPersistent {
    VELT_CLASS(TGadgetPen, TPersistent)
public:
    int Color() const { return FColor; }
    void SetColor(int V) { FColor = V; }
    TStyles Style() const { return FStyle; }
    void SetStyle(TStyles V) { FStyle = V; }

private:
    int FColor = 0;
    TStyles FStyle;
};
VELT_PUBLISHED(TGadgetPen, TPersistent, P) {
    // The pairs give names to certain numbers, and they work both ways: clRed reads as 0xFF, and
    // 0xFF is written as clRed.
    P.Int("Color", &TGadgetPen::Color, &TGadgetPen::SetColor, {{"clRed", 0xFF}, {"clBlack", 0}})
     .SetOf<TStyles>("Style", &TGadgetPen::Style, &TGadgetPen::SetStyle);
}

class TLine : public TCollectionItem {
    VELT_CLASS(TLine, TCollectionItem)
public:
    using TCollectionItem::TCollectionItem;
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& V) { FCaption = V; }
    int Width() const { return FWidth; }
    void SetWidth(int V) { FWidth = V; }

private:
    std::string FCaption;
    int FWidth = 0;
};
VELT_PUBLISHED(TLine, TCollectionItem, P) {
    P.Text("Caption", &TLine::Caption, &TLine::SetCaption).Int("Width", &TLine::Width, &TLine::SetWidth);
}

class TGadget : public TComponent {
    VELT_CLASS(TGadget, TComponent)
public:
    // The collection is told its item class, so each "item" block in a form file creates a TLine.
    // The cast to TLine in the tests relies on this.
    explicit TGadget(TComponent* Owner) : TComponent(Owner), FLines(TLine::StaticClass(), this) {}
    void Notification(TComponent* C, TOperation Op) override {
        TComponent::Notification(C, Op);
        // SetBuddy merely stores the pointer, so this is where it is dropped when the buddy is
        // removed.
        if (Op == TOperation::opRemove && C == FBuddy) FBuddy = nullptr;
    }
    void Loaded() override {
        TComponent::Loaded();
        ++LoadedCalls;
        // Keeps the buddy as it was at the moment of the call, which lets a test tell a reference
        // resolved before Loaded from one filled in afterwards.
        BuddyAtLoaded = FBuddy;
        LoadOrder().push_back(Name());
    }

    int Count() const { return FCount; }
    void SetCount(int V) {
        // The check comes before the assignment, so a refused value leaves the count as it was.
        // The reader puts the line and the property in front of this message.
        if (V < 0) throw Exception("TGadget.SetCount() Count is negative.");
        FCount = V;
    }
    bool Active() const { return FActive; }
    void SetActive(bool V) { FActive = V; }
    const std::string& Caption() const { return FCaption; }
    void SetCaption(const std::string& V) { FCaption = V; }
    TAlign Align() const { return FAlign; }
    void SetAlign(TAlign V) { FAlign = V; }
    TStyles Styles() const { return FStyles; }
    void SetStyles(TStyles V) { FStyles = V; }
    TGadget* Buddy() const { return FBuddy; }
    void SetBuddy(TGadget* V) { FBuddy = V; }
    // This and the two getters below hand out the address of a member. The gadget stays the owner,
    // and the reader fills the object in place instead of replacing it.
    TGadgetPen* Pen() { return &FPen; }
    TCollection* Lines() { return &FLines; }
    TStringList* Items() { return &FItems; }

    TNotifyEvent OnPing;
    Event<int(int)> OnCompute;
    int LoadedCalls = 0;
    TGadget* BuddyAtLoaded = nullptr;
    // One list shared by all gadgets in the program, so a test that compares it must clear it
    // first.
    static std::vector<std::string>& LoadOrder() {
        static std::vector<std::string> V;
        return V;
    }

private:
    // The starting values matter to the writer, which leaves out a property that still equals that
    // of a fresh instance.
    int FCount = 0;
    bool FActive = false;
    std::string FCaption;
    TAlign FAlign = TAlign::alNone;
    TStyles FStyles;
    TGadget* FBuddy = nullptr;
    TGadgetPen FPen;
    TCollection FLines;
    TStringList FItems;
};
VELT_PUBLISHED(TGadget, TComponent, P) {
    // The texts are the property names as form files spell them. Plain values go through a getter
    // and a setter, while the events are given as the fields themselves.
    P.Int("Count", &TGadget::Count, &TGadget::SetCount)
     .Bool("Active", &TGadget::Active, &TGadget::SetActive)
     .Text("Caption", &TGadget::Caption, &TGadget::SetCaption)
     .Enum<TAlign>("Align", &TGadget::Align, &TGadget::SetAlign)
     .SetOf<TStyles>("Styles", &TGadget::Styles, &TGadget::SetStyles)
     .Ref<TGadget>("Buddy", &TGadget::Buddy, &TGadget::SetBuddy)
     .Object("Pen", &TGadget::Pen)
     .Collection("Lines", &TGadget::Lines)
     .Strings("Items", &TGadget::Items)
     .Event("OnPing", &TGadget::OnPing)
     .Event("OnCompute", &TGadget::OnCompute);
}

class TPlainForm : public TComponent {
    VELT_CLASS(TPlainForm, TComponent)
public:
    explicit TPlainForm(TComponent* Owner) : TComponent(Owner) {
        // A form file can only name a handler, so each method has to be registered under that name
        // before a file is read. Its signature is checked against the event when the two are
        // joined.
        RegisterHandler("FormPing", this, &TPlainForm::Ping);
        RegisterHandler("FormCompute", this, &TPlainForm::Compute);
    }
    // Frees the gadgets while the form's own members still exist, rather than later in the base
    // destructor.
    ~TPlainForm() override { DestroyComponents(); }
    void Ping(TObject* Sender) { LastPing = Sender; }
    int Compute(int X) { return X * 10; }
    TObject* LastPing = nullptr;
};
// The form publishes nothing of its own; the Tag that is read below comes from a base class.
VELT_PUBLISHED(TPlainForm, TComponent, P) {}

// Second stands before First and refers to it, so a name has to be resolved that is not yet known
// when it is read. In the caption a doubled quote is one quote, #13#10 are the two line-end
// characters, and "+" joins the next line. The count of -0 reads as plain zero.
const char* const FullForm = R"(object MainForm: TPlainForm
  Tag = 7
  object Second: TGadget
    Count = 2
    Buddy = First
  end
  object First: TGadget
    Count = -0
    Active = True
    Caption = 'It''s'#13#10'two lines' +
      ' and more'
    Align = alClient
    Styles = [stBold, stUnderline]
    Buddy = Second
    Pen.Color = clRed
    Pen.Style = [stItalic]
    Lines = <
      item
        Caption = 'one'
        Width = 10
      end
      item
        Caption = ''
        Width = -3
      end>
    Items = ('alpha' 'beta' '')
    OnPing = FormPing
    OnCompute = FormCompute
  end
end
)";

// Gives null both when no component has the name and when it is not a TGadget, so callers check
// the result before using it.
TGadget* Gadget(TComponent& Form, const char* Name) { return dynamic_cast<TGadget*>(Form.FindComponent(Name)); }

} // namespace

TEST(FormFiles, ReadsEveryPropertyKind) {
    TGadget::LoadOrder().clear();
    TPlainForm Form(nullptr);
    TReader::ReadComponent(&Form, FullForm);
    EXPECT_EQ(Form.Name(), "MainForm");
    EXPECT_EQ(Form.Tag(), 7);
    ASSERT_EQ(Form.ComponentCount(), 2);
    TGadget* F = Gadget(Form, "First");
    TGadget* S = Gadget(Form, "Second");
    ASSERT_TRUE(F && S);
    EXPECT_TRUE(F->Active());
    EXPECT_EQ(F->Caption(), "It's\r\ntwo lines and more");
    EXPECT_EQ(F->Align(), TAlign::alClient);
    EXPECT_EQ(F->Styles(), (TStyles{TStyle::stBold, TStyle::stUnderline}));
    EXPECT_EQ(F->Buddy(), S);
    EXPECT_EQ(S->Buddy(), F); // a reference forward in the file
    EXPECT_EQ(F->Pen()->Color(), 0xFF);
    EXPECT_EQ(F->Pen()->Style(), TStyles{TStyle::stItalic});
    ASSERT_EQ(F->Lines()->Count(), 2);
    EXPECT_EQ(static_cast<TLine*>(F->Lines()->Items(1))->Width(), -3);
    ASSERT_EQ(F->Items()->Count(), 3);
    EXPECT_EQ((*F->Items())[1], "beta");
    ASSERT_TRUE(F->OnPing);
    F->OnPing(F);
    EXPECT_EQ(Form.LastPing, F);
    EXPECT_EQ(F->OnCompute(4), 40);
    // Loaded once each, in creation order, after every reference was resolved.
    EXPECT_EQ(F->LoadedCalls, 1);
    EXPECT_EQ(S->LoadedCalls, 1);
    // Second is created before First exists. It would have seen null here if Loaded were called as
    // soon as its own block ended.
    EXPECT_EQ(S->BuddyAtLoaded, F);
    EXPECT_EQ(TGadget::LoadOrder(), (std::vector<std::string>{"Second", "First"}));
    EXPECT_FALSE(F->IsLoading());
    EXPECT_FALSE(Form.IsLoading());
}

TEST(FormFiles, WritingAndReadingBackGivesEqualValues) {
    TPlainForm Form(nullptr);
    TReader::ReadComponent(&Form, FullForm);
    std::string Written = TWriter::WriteComponent(&Form);
    TPlainForm Again(nullptr);
    TReader::ReadComponent(&Again, Written);
    // The second writing is compared with the first and not with FullForm, because the writer
    // drops default values and joins the split caption. The two can be equal only if nothing
    // written was lost in reading.
    EXPECT_EQ(TWriter::WriteComponent(&Again), Written);
    TGadget* F = Gadget(Again, "First");
    ASSERT_TRUE(F);
    EXPECT_EQ(F->Caption(), "It's\r\ntwo lines and more");
    EXPECT_EQ(F->Buddy(), Gadget(Again, "Second"));
    EXPECT_EQ(F->OnPing.HandlerName(), "FormPing");
    EXPECT_EQ(F->Pen()->Color(), 0xFF);
    // What differs from a fresh instance is written, named colours by their
    // names; what the constructor set is not.
    EXPECT_NE(Written.find("Pen.Color = clRed"), std::string::npos);
    EXPECT_NE(Written.find("Count = 2"), std::string::npos);
    // First has a count of zero, which is the default, so no such line may appear; the "Count = 2"
    // above belongs to Second.
    EXPECT_EQ(Written.find("Count = 0"), std::string::npos) << Written;
    EXPECT_NE(Written.find("Styles = [stBold, stUnderline]"), std::string::npos);
    EXPECT_NE(Written.find("Caption = 'It''s'#13#10'two lines and more'"), std::string::npos);
}

TEST(FormFiles, BadInputNamesTheLineAndTheItemAndLeavesNothing) {
    struct {
        const char* Name;
        std::string Body; // inserted after the first gadget's name line
        // The line is that of the property, even for a reference, which can be judged only when
        // the components further down are known.
        std::string Message;
    } Cases[] = {
        {"unknown class", "  end\n  object X: TNoSuchClass\n", "Line 4: Class 'TNoSuchClass' not found."},
        {"unknown property", "    Colour = 3\n", "Line 3: Property 'Colour' does not exist in 'First'."},
        {"unknown sub-property", "    Pen.Width = 3\n", "Line 3: Property 'Width' does not exist in 'First.Pen'."},
        {"integer wanted", "    Count = 'x'\n", "Line 3: Invalid value for property 'First.Count': an integer expected."},
        {"boolean wanted", "    Active = 1\n", "Line 3: Invalid value for property 'First.Active': True or False expected."},
        {"member unknown", "    Align = alLeft\n",
         "Line 3: Invalid value for property 'First.Align': one of alNone, alTop, alClient expected."},
        {"set member unknown", "    Styles = [stBold, stShadow]\n",
         "Line 3: Invalid value for property 'First.Styles': 'stShadow' is not one of stBold, stItalic, stUnderline."},
        {"unresolved reference", "    Buddy = Nobody\n", "Line 3: Unresolved reference 'Nobody' in property 'First.Buddy'."},
        {"reference of another class", "    Buddy = MainForm\n",
         "Line 3: Invalid value for property 'First.Buddy': 'MainForm' is a TPlainForm, not a TGadget."},
        {"unterminated text", "    Caption = 'abc\n", "Line 3: Unterminated text."},
        {"handler unknown", "    OnPing = NoHandler\n", "Line 3: Event handler 'NoHandler' not found for 'First.OnPing'."},
        {"handler of another signature", "    OnPing = FormCompute\n",
         "Line 3: Cannot set property 'First.OnPing': Event handler 'FormCompute' does not match event 'OnPing'."},
        {"setter refuses", "    Count = -1\n",
         "Line 3: Cannot set property 'First.Count': TGadget.SetCount() Count is negative."},
        {"missing end", "", ""},
    };
    for (auto& C : Cases) {
        std::string Text = "object MainForm: TPlainForm\n  object First: TGadget\n" + C.Body + "  end\nend\n";
        std::string Expected = C.Message;
        if (std::string(C.Name) == "missing end") {
            Text = "object MainForm: TPlainForm\n  object First: TGadget\n    Count = 1\nend\n";
            Expected = "Line 5: 'end' expected but end of file found.";
        }
        TPlainForm Form(nullptr);
        // The file would rename the form to MainForm, so a name set beforehand shows whether a
        // failed read restores it.
        Form.SetName("Before");
        try {
            TReader::ReadComponent(&Form, Text);
            // Records the failure without leaving the test, so the remaining cases still run.
            ADD_FAILURE() << C.Name << ": no error";
        } catch (const EReadError& E) {
            EXPECT_EQ(E.Message(), Expected) << C.Name;
        }
        // First has already been created when its property fails, so a count of zero means that
        // the reader freed it again.
        EXPECT_EQ(Form.ComponentCount(), 0) << C.Name;
        EXPECT_EQ(Form.Name(), "Before") << C.Name;
        EXPECT_FALSE(Form.IsLoading()) << C.Name;
    }
}

TEST(FormFiles, TopClassMustMatchAndNewComponentsComeFromTheRegistry) {
    TPlainForm Form(nullptr);
    // The form already exists as a TPlainForm, so a file whose top object is a TGadget cannot be
    // read into it.
    EXPECT_THROW(TReader::ReadComponent(&Form, "object G: TGadget\nend\n"), EReadError);
    // With a null owner nobody else frees the new component, so the caller has to, here through
    // the unique_ptr.
    std::unique_ptr<TComponent> G(TReader::ReadNewComponent("object G: TGadget\n  Count = 5\nend\n", nullptr));
    ASSERT_TRUE(Is<TGadget>(G.get()));
    EXPECT_EQ(static_cast<TGadget*>(G.get())->Count(), 5);
    EXPECT_THROW(TReader::ReadNewComponent("object G: TMissing\nend\n", nullptr), EReadError);
}
