// Peers of the label, the check box, the push button, the panel and the
// status bar, and the accessible names of every peer's widget.
//
// A button's or check box's own click (mouse or Space) is reported to the
// control, which decides what follows; the widget shows the control's state.
#include <QCheckBox>
#include <QFrame>
#include <QLabel>
#include <QPaintEvent>
#include <QPushButton>
#include <QStatusBar>
#include <QStyle>
#include <QWidget>

#include "platform/controls/StdCtrls.h"
#include "widgetset/qt/QtPeersInternal.h"
#include "widgetset/qt/QtWidgetSet.h"

namespace platform::qtws {

// ---- Accessible names ------------------------------------------------------

namespace {

// The control's caption where the caption is what it shows as its name.
bool HasCaption(const TControl& C) {
    return dynamic_cast<const TCustomLabel*>(&C) || dynamic_cast<const TCustomCheckBox*>(&C) ||
           dynamic_cast<const TButton*>(&C) || dynamic_cast<const TSpeedButton*>(&C) ||
           dynamic_cast<const TCustomPanel*>(&C) || dynamic_cast<const TForm*>(&C);
}

// The label that names the control, if any.
const TCustomLabel* NamingLabel(const TControl& C) {
    auto* W = dynamic_cast<const TWinControl*>(&C);
    if (!W) return nullptr;
    for (TCustomLabel* L : LabelsOf(*W))
        if (!L->DisplayText().empty()) return L;
    return nullptr;
}

// Qt's mnemonic text for a caption: the accelerator as Qt marks it, or
// every ampersand shown when the caption marks none.
QString MnemonicText(const std::string& Caption, bool ShowAccelChar = true) {
    if (!ShowAccelChar) return ToQString(Caption).replace('&', "&&");
    return ToQString(Caption);
}

} // namespace

QString AccessibleNameOf(const TControl& C) {
    if (const TCustomLabel* L = NamingLabel(C)) return ToQString(L->DisplayText());
    if (HasCaption(C)) {
        auto* L = dynamic_cast<const TCustomLabel*>(&C);
        std::string Shown = L ? L->DisplayText() : StripAccelerator(C.Caption());
        if (!Shown.empty()) return ToQString(Shown);
    }
    return ToQString(C.Name());
}

QString AccessibleDescriptionOf(const TControl& C) {
    std::string Accel;
    if (const TCustomLabel* L = NamingLabel(C))
        Accel = L->ShowAccelChar() ? AcceleratorOf(L->Caption()) : std::string();
    else if (HasCaption(C) && !dynamic_cast<const TCustomLabel*>(&C) && !dynamic_cast<const TForm*>(&C))
        Accel = AcceleratorOf(C.Caption());
    if (Accel.empty()) return QString();
    return QStringLiteral("Alt+") + ToQString(Accel).toUpper();
}

void ApplyAccessible(const TControl& C, QWidget* W) {
    if (!W) return;
    W->setAccessibleName(AccessibleNameOf(C));
    W->setAccessibleDescription(AccessibleDescriptionOf(C));
    // Labels shown before this widget existed learn their buddy now.
    if (auto* Win = dynamic_cast<const TWinControl*>(&C))
        for (TCustomLabel* L : LabelsOf(*Win))
            if (auto* P = dynamic_cast<TQtLabelPeer*>(L->Peer())) P->SetBuddy(W);
}

// ---- The label -------------------------------------------------------------

TQtLabelPeer::TQtLabelPeer(TCustomLabel& Label) : TQtPeer(Label), FLabel(Label) {
    auto* L = new QLabel(PlaceOf(Label));
    L->setTextFormat(Qt::PlainText);
    L->setFocusPolicy(Qt::NoFocus);
    Init(Label, L);
    LayoutChanged();
    ApplyVisible();
}

void TQtLabelPeer::LayoutChanged() {
    auto* L = qobject_cast<QLabel*>(FWidget.data());
    if (!L) return;
    TApplying A(FApplying);
    Qt::Alignment H = FLabel.Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                      : FLabel.Alignment() == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                       : Qt::AlignLeft;
    L->setAlignment(H | Qt::AlignTop);
    L->setWordWrap(FLabel.WordWrap());
    L->setAutoFillBackground(!FLabel.Transparent());
    QPalette P = L->palette();
    P.setColor(QPalette::Window, ToQColor(FLabel.Color()));
    P.setColor(QPalette::WindowText, ToQColor(FLabel.Font()->Color()));
    L->setPalette(P);
    TWinControl* Target = FLabel.FocusControl();
    auto* TargetPeer = Target ? dynamic_cast<TQtPeerBase*>(Target->Peer()) : nullptr;
    QWidget* Buddy = TargetPeer ? TargetPeer->Widget() : nullptr;
    SetBuddy(Buddy);
    L->setAccessibleName(ToQString(FLabel.DisplayText()));
    if (Target) ApplyAccessible(*Target, Buddy);
}

void TQtLabelPeer::SetBuddy(QWidget* Buddy) {
    auto* L = qobject_cast<QLabel*>(FWidget.data());
    if (!L) return;
    TApplying A(FApplying);
    // With a buddy Qt shows the accelerator underlined; without one it would
    // show the marks, so the label shows its plain text.
    L->setBuddy(Buddy);
    if (Buddy && FLabel.ShowAccelChar())
        L->setText(MnemonicText(FLabel.Caption()));
    else
        L->setText(ToQString(FLabel.DisplayText()));
}

bool TQtLabelPeer::MeasureText(const std::string& Text, int MaxWidth, int& Width, int& Height) {
    QFontMetrics M(ToQFont(*FLabel.Font()));
    QString T = ToQString(Text);
    QRect R = MaxWidth > 0 ? M.boundingRect(QRect(0, 0, MaxWidth, 1 << 20), Qt::TextWordWrap, T)
                           : M.boundingRect(QRect(0, 0, 1 << 20, 1 << 20), 0, T);
    Width = R.width();
    Height = std::max(R.height(), M.height());
    return true;
}

// ---- The check box ---------------------------------------------------------

namespace {

// A check box whose click asks its control rather than moving on by itself.
class TQtCheckBoxWidget : public QCheckBox {
public:
    TQtCheckBoxWidget(QWidget* Parent, TQtCheckBoxPeer* Peer) : QCheckBox(Parent), FPeer(Peer) {}
    TQtCheckBoxPeer* FPeer;

protected:
    void nextCheckState() override {
        if (FPeer) FPeer->Clicked();
    }
};

} // namespace

TQtCheckBoxPeer::TQtCheckBoxPeer(TCustomCheckBox& Box) : TQtPeer(Box), FBox(Box) {
    auto* W = new TQtCheckBoxWidget(PlaceOf(Box), this);
    W->setFocusPolicy(Qt::StrongFocus);
    Init(Box, W);
    TextChanged();
    StateChanged();
    ApplyColor(QPalette::Window);
    ApplyVisible();
    ApplyFocus();
}

void TQtCheckBoxPeer::Clicked() {
    if (FApplying) return;
    TInput M = TInput::Notice(TInputKind::Click);
    // The widget shows what the control decided, also when a handler took it back.
    if (Send(M)) StateChanged();
}

void TQtCheckBoxPeer::TextChanged() {
    auto* W = static_cast<QCheckBox*>(FWidget.data());
    if (!W) return;
    TApplying A(FApplying);
    W->setText(MnemonicText(FBox.Caption()));
    ApplyAccessible(FBox, W);
}

void TQtCheckBoxPeer::StateChanged() {
    auto* W = static_cast<QCheckBox*>(FWidget.data());
    if (!W) return;
    TApplying A(FApplying);
    W->setTristate(FBox.AllowGrayed() || FBox.State() == TCheckBoxState::cbGrayed);
    W->setCheckState(FBox.State() == TCheckBoxState::cbChecked   ? Qt::Checked
                     : FBox.State() == TCheckBoxState::cbGrayed ? Qt::PartiallyChecked
                                                                : Qt::Unchecked);
    // The caption goes to the left of the box for taLeftJustify.
    W->setLayoutDirection(FBox.Alignment() == TAlignment::taLeftJustify ? Qt::RightToLeft : Qt::LeftToRight);
}

// ---- The push button -------------------------------------------------------

TQtPushButtonPeer::TQtPushButtonPeer(TButton& Button) : TQtPeer(Button), FButton(Button) {
    auto* W = new QPushButton(PlaceOf(Button));
    W->setFocusPolicy(Qt::StrongFocus);
    // Enter and Escape are the form's to route (Default, Cancel), not Qt's.
    W->setAutoDefault(false);
    Init(Button, W);
    TBridge* B = FBridge;
    QObject::connect(W, &QPushButton::clicked, B, [this, B](bool) {
        if (!B->Alive() || FApplying) return;
        TInput M = TInput::Notice(TInputKind::Click);
        Send(M);
    });
    TextChanged();
    StateChanged();
    ApplyVisible();
    ApplyFocus();
}

void TQtPushButtonPeer::TextChanged() {
    auto* W = static_cast<QPushButton*>(FWidget.data());
    if (!W) return;
    TApplying A(FApplying);
    W->setText(MnemonicText(FButton.Caption()));
    ApplyAccessible(FButton, W);
}

void TQtPushButtonPeer::StateChanged() {
    auto* W = static_cast<QPushButton*>(FWidget.data());
    if (!W) return;
    TApplying A(FApplying);
    W->setDefault(FButton.Default()); // its look only
}

// ---- The panel -------------------------------------------------------------

namespace {

class TQtPanelWidget : public QFrame {
public:
    TQtPanelWidget(QWidget* Parent, TQtPanelPeer* Peer) : QFrame(Parent), FPeer(Peer) {}
    TQtPanelPeer* FPeer;

protected:
    void paintEvent(QPaintEvent* E) override {
        QFrame::paintEvent(E);
        if (!FPeer) return;
        QPainter P(this);
        FPeer->PaintCaption(P);
    }
};

QFrame::Shadow ShadowOf(TBevelCut Cut) {
    return Cut == TBevelCut::bvLowered ? QFrame::Sunken : Cut == TBevelCut::bvRaised ? QFrame::Raised : QFrame::Plain;
}

} // namespace

TQtPanelPeer::TQtPanelPeer(TCustomPanel& Panel) : TQtPeer(Panel), FPanel(Panel) {
    auto* W = new TQtPanelWidget(PlaceOf(Panel), this);
    W->setAutoFillBackground(true);
    RegisterAccessibleRole(W, QAccessible::Pane);
    Init(Panel, W);
    LayoutChanged();
    ApplyColor(QPalette::Window);
    ApplyVisible();
}

void TQtPanelPeer::LayoutChanged() {
    auto* W = static_cast<QFrame*>(FWidget.data());
    if (!W) return;
    TApplying A(FApplying);
    bool Outer = FPanel.BevelOuter() != TBevelCut::bvNone && FPanel.BevelOuter() != TBevelCut::bvSpace;
    bool Inner = FPanel.BevelInner() != TBevelCut::bvNone && FPanel.BevelInner() != TBevelCut::bvSpace;
    W->setFrameShape(Outer || Inner ? QFrame::Panel : QFrame::NoFrame);
    W->setFrameShadow(ShadowOf(Outer ? FPanel.BevelOuter() : FPanel.BevelInner()));
    W->setLineWidth(FPanel.BevelWidth());
    W->setMidLineWidth(Outer && Inner ? FPanel.BevelWidth() : 0);
    W->update();
}

void TQtPanelPeer::TextChanged() {
    ApplyAccessible(FPanel, FWidget);
    Invalidate();
}

void TQtPanelPeer::Invalidate() {
    if (FWidget) FWidget->update();
}

void TQtPanelPeer::PaintCaption(QPainter& P) {
    if (FPanel.Caption().empty()) return;
    int B = FPanel.BorderExtent();
    QRect R = FWidget->rect().adjusted(B + 2, B, -B - 2, -B);
    Qt::Alignment H = FPanel.Alignment() == TAlignment::taLeftJustify    ? Qt::AlignLeft
                      : FPanel.Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                                                                         : Qt::AlignHCenter;
    P.setFont(ToQFont(*FPanel.Font()));
    P.setPen(ToQColor(FPanel.Font()->Color()));
    P.drawText(R, int(H | Qt::AlignVCenter), ToQString(FPanel.Caption()));
}

// A panel that is a tab stop takes the focus on a press, as a plain control does.
bool TQtPanelPeer::HandleOwnEvent(QObject* Watched, QEvent* E) {
    if (Watched != FWidget || E->type() != QEvent::MouseButtonPress) return false;
    if (FPanel.TabStop() && FPanel.CanFocus() && !FPanel.Focused() &&
        static_cast<QMouseEvent*>(E)->button() == Qt::LeftButton)
        FWidget->setFocus(Qt::MouseFocusReason);
    return false;
}

// ---- The status bar --------------------------------------------------------

TQtStatusBarPeer::TQtStatusBarPeer(TStatusBar& Bar) : TQtPeer(Bar), FBar(Bar) {
    auto* W = new QStatusBar(PlaceOf(Bar));
    W->setSizeGripEnabled(false);
    W->setFocusPolicy(Qt::NoFocus);
    Init(Bar, W);
    PanelsChanged();
    ApplyColor(QPalette::Window);
    ApplyVisible();
}

void TQtStatusBarPeer::PanelsChanged() {
    auto* W = static_cast<QStatusBar*>(FWidget.data());
    if (!W) return;
    TApplying A(FApplying);
    // One label per panel, made again on every change: a bar holds few.
    for (QLabel* L : W->findChildren<QLabel*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!L->property("veltPanel").isValid()) continue;
        W->removeWidget(L);
        delete L;
    }
    // The message first: panels added while one shows stay hidden after it.
    if (FBar.SimplePanel())
        W->showMessage(ToQString(FBar.SimpleText()));
    else
        W->clearMessage();
    TStatusPanels* Panels = FBar.Panels();
    for (int I = 0; I < Panels->Count(); ++I) {
        TStatusPanel* P = Panels->Items(I);
        auto* L = new QLabel(ToQString(P->Text()));
        L->setProperty("veltPanel", I);
        L->setTextFormat(Qt::PlainText);
        L->setFrameShape(QFrame::Panel);
        L->setFrameShadow(QFrame::Sunken);
        L->setAlignment((P->Alignment() == TAlignment::taRightJustify ? Qt::AlignRight
                         : P->Alignment() == TAlignment::taCenter     ? Qt::AlignHCenter
                                                                      : Qt::AlignLeft) |
                        Qt::AlignVCenter);
        bool Last = I == Panels->Count() - 1;
        if (!Last) L->setFixedWidth(P->Width());
        W->addWidget(L, Last ? 1 : 0); // the simple text (a message) hides them while it shows
    }
    ApplyAccessible(FBar, W);
}

} // namespace platform::qtws

namespace platform {

std::unique_ptr<TLabelPeer> TQtWidgetSet::CreateLabelPeer(TCustomLabel& Label) {
    return std::make_unique<qtws::TQtLabelPeer>(Label);
}

std::unique_ptr<TCheckBoxPeer> TQtWidgetSet::CreateCheckBoxPeer(TCustomCheckBox& CheckBox) {
    return std::make_unique<qtws::TQtCheckBoxPeer>(CheckBox);
}

std::unique_ptr<TPushButtonPeer> TQtWidgetSet::CreatePushButtonPeer(TButton& Button) {
    return std::make_unique<qtws::TQtPushButtonPeer>(Button);
}

std::unique_ptr<TPanelPeer> TQtWidgetSet::CreatePanelPeer(TCustomPanel& Panel) {
    return std::make_unique<qtws::TQtPanelPeer>(Panel);
}

std::unique_ptr<TStatusBarPeer> TQtWidgetSet::CreateStatusBarPeer(TStatusBar& StatusBar) {
    return std::make_unique<qtws::TQtStatusBarPeer>(StatusBar);
}

} // namespace platform
