// Internals of the Qt widget set: the peers, the bridge that turns Qt events
// into input for the controls, and the canvas over a QPainter.
//
// Sections: conversions; the bridge; the peer base; the peers; the canvas.
#pragma once

#include <QAccessible>
#include <QColor>
#include <QComboBox>
#include <QFont>
#include <QLineEdit>
#include <QPainter>
#include <QPointer>
#include <QScrollBar>
#include <QString>
#include <QWidget>
#include <functional>
#include <memory>
#include <string>

#include "platform/controls/Buttons.h"
#include "platform/controls/Controls.h"
#include "platform/controls/ExtCtrls.h"
#include "platform/controls/Forms.h"
#include "platform/controls/Grids.h"
#include "platform/controls/StdCtrls.h"

namespace platform::qtws {

// ---- Conversions -----------------------------------------------------------

// The controls' text is UTF-8, as both databases hold it; Qt's is UTF-16.
inline QString ToQString(const std::string& S) { return QString::fromUtf8(S.data(), qsizetype(S.size())); }
inline std::string FromQString(const QString& S) { return S.toUtf8().toStdString(); }
// Positions: the controls count bytes of their UTF-8 text, Qt counts UTF-16
// units of its own; a position inside a character goes to its start.
int ToQtPosition(const std::string& Text, int BytePos);
int FromQtPosition(const QString& Text, int Pos);
QColor ToQColor(TColor C);
QFont ToQFont(const TFont& F);
TShiftState ShiftOf(Qt::KeyboardModifiers Mods, Qt::MouseButtons Buttons = Qt::NoButton);
// The virtual key of a Qt key, 0 for none.
int VirtualKeyOf(int QtKey);

// ---- The bridge ------------------------------------------------------------

// While a control handles input from Qt, widgets are freed later, never
// inside their own event handlers.
bool InDispatch();
// Delivers input to a control; failures go to the application, never through Qt.
void Deliver(TControl& Control, TInput& Message);

// Watches a widget's events for its peer. It outlives the peer while a
// dispatch runs, but then ignores everything.
class TBridge : public QObject {
public:
    using THandler = std::function<bool(QObject* Watched, QEvent* Event)>;
    explicit TBridge(THandler H) : FHandler(std::move(H)) {}
    bool Alive() const { return FAlive; }
    // The handler is kept (it may be running now) but never called again.
    void Kill() { FAlive = false; }
    bool eventFilter(QObject* Watched, QEvent* Event) override;

private:
    THandler FHandler;
    bool FAlive = true;
};

// ---- The peer base ---------------------------------------------------------

// What every Qt peer has: its widget, a guard against its own updates
// coming back as input, and the common event translation.
class TQtPeerBase {
public:
    virtual ~TQtPeerBase();
    QWidget* Widget() const { return FWidget; }
    // Where the control's client area starts in its widget.
    virtual QPoint ClientOrigin() const { return QPoint(0, 0); }

protected:
    void Init(TControl& Control, QWidget* W);
    // Common events: mouse, keys, focus, enter and leave. True when eaten.
    bool HandleEvent(QObject* Watched, QEvent* E);
    // Peer-specific events first; return true to eat, false to go on.
    virtual bool HandleOwnEvent(QObject* Watched, QEvent* E) { return false; }
    void ApplyBounds();
    void ApplyVisible();
    void ApplyEnabled();
    void ApplyFont();
    void ApplyColor(QPalette::ColorRole Role);
    void ApplyFocus();
    // Delivers and tells whether this peer is still there afterwards.
    bool Send(TInput& M);

    TControl* FControl = nullptr;
    QPointer<QWidget> FWidget;
    TBridge* FBridge = nullptr;
    int FApplying = 0; // > 0 while the control's state is being put into the widget
};

// The widget a new peer's widget goes into: that of the nearest parent with one.
QWidget* PlaceOf(TControl& C);

// Applies the control's state without reading it back as input.
class TApplying {
public:
    explicit TApplying(int& Count) : FCount(Count) { ++FCount; }
    ~TApplying() { --FCount; }

private:
    int& FCount;
};

// A Qt peer of one of the widget set's peer interfaces. The notices that
// every control has go into the widget alike; a peer overrides those it
// shows its own way.
template <class TInterface>
class TQtPeer : public TInterface, public TQtPeerBase {
public:
    using TInterface::TInterface;
    void BoundsChanged() override { ApplyBounds(); }
    void VisibleChanged() override { ApplyVisible(); }
    void EnabledChanged() override { ApplyEnabled(); }
    void FontChanged() override { ApplyFont(); }
};

// The peer of a plain control: an empty widget that holds the children.
class TQtControlPeer : public TQtPeer<TControlPeer> {
public:
    explicit TQtControlPeer(TControl& Control);
    void ColorChanged() override { ApplyColor(QPalette::Window); }
    // A plain control that is a tab stop (a navigator bar) takes the keys.
    void FocusChanged() override { ApplyFocus(); }
    void Invalidate() override;

protected:
    bool HandleOwnEvent(QObject* Watched, QEvent* E) override;
};

class TQtFormPeer : public TQtPeer<TFormPeer> {
public:
    explicit TQtFormPeer(TForm& Form);
    void BoundsChanged() override;
    void VisibleChanged() override;
    void TextChanged() override;
    void ColorChanged() override { ApplyColor(QPalette::Window); }
    void Invalidate() override;
    void Activate() override;

protected:
    bool HandleOwnEvent(QObject* Watched, QEvent* E) override;

private:
    TForm& FForm;
};

class TQtEditPeer : public TQtPeer<TEditPeer> {
public:
    explicit TQtEditPeer(TCustomEdit& Edit);
    void TextChanged() override;
    void ColorChanged() override { ApplyColor(QPalette::Base); }
    void FocusChanged() override { ApplyFocus(); }
    void SelectionChanged() override;
    void ReadOnlyChanged() override;
    void MaxLengthChanged() override;

private:
    TCustomEdit& FEdit;
    QLineEdit* Line() const { return static_cast<QLineEdit*>(FWidget.data()); }
};

class TQtComboWidget;

class TQtComboBoxPeer : public TQtPeer<TComboBoxPeer> {
public:
    explicit TQtComboBoxPeer(TCustomComboBox& Box);
    ~TQtComboBoxPeer() override;
    void TextChanged() override;
    void ColorChanged() override { ApplyColor(QPalette::Base); }
    void FocusChanged() override { ApplyFocus(); }
    void ItemsChanged() override;
    void ItemIndexChanged() override;
    void DroppedDownChanged() override;
    void StyleChanged() override;
    void DropDownCountChanged() override;
    void SelectionChanged() override;
    void MaxLengthChanged() override;

    // From the widget: the user opened the list or it closed.
    void PopupRequested();
    void PopupClosed();

protected:
    bool HandleOwnEvent(QObject* Watched, QEvent* E) override;

private:
    bool HandleListEvent(QObject* Watched, QEvent* E);
    void EnsureItems();
    TQtComboWidget* Combo() const;
    TCustomComboBox& FBox;
    bool FItemsDirty = true;
    bool FKeyMove = false; // the list's current entry moved by a key
    bool FReturnKey = false; // Enter is on its way through the closed box
    TBridge* FViewBridge = nullptr;
};

// The speed button's peer: a widget that paints the button from the control
// and hands the mouse back to it.
class TQtButtonPeer : public TQtPeer<TButtonPeer> {
public:
    explicit TQtButtonPeer(TSpeedButton& Button);
    void Invalidate() override;
    void GlyphChanged() override { Invalidate(); }
    void StateChanged() override { Invalidate(); }
    void Paint(QPainter& Painter);

private:
    TSpeedButton& FButton;
};

class TQtGridWidget;

class TQtGridPeer : public TQtPeer<TGridPeer> {
public:
    explicit TQtGridPeer(TCustomGrid& Grid);
    void BoundsChanged() override;
    void FontChanged() override;
    void ColorChanged() override;
    void FocusChanged() override { ApplyFocus(); }
    void Invalidate() override;
    void LayoutChanged() override;
    void CellChanged(int ACol, int ARow) override;
    void SelectionChanged() override;
    int TextWidth(const TFont& Font, const std::string& Text) const override;
    QPoint ClientOrigin() const override;

    void Paint(QPainter& Painter);

private:
    void UpdateScrollBars();
    TCustomGrid& FGrid;
    QScrollBar* FVert = nullptr;
    QScrollBar* FHorz = nullptr;
};

// ---- Labels, check boxes, buttons, panels, the status bar ------------------

// What assistive technology calls the control: the caption of the label
// whose FocusControl it is, else its own caption (without accelerator
// marks) where it has one, else its name; its description names the
// accelerator that reaches it.
QString AccessibleNameOf(const TControl& C);
QString AccessibleDescriptionOf(const TControl& C);
// Puts both on the widget, and links the control's labels to it (their buddy).
void ApplyAccessible(const TControl& C, QWidget* W);

class TQtLabelPeer : public TQtPeer<TLabelPeer> {
public:
    explicit TQtLabelPeer(TCustomLabel& Label);
    void ColorChanged() override { LayoutChanged(); }
    void TextChanged() override { LayoutChanged(); }
    void LayoutChanged() override;
    bool MeasureText(const std::string& Text, int MaxWidth, int& Width, int& Height) override;
    // The widget of FocusControl, which may come after the label's.
    void SetBuddy(QWidget* Buddy);

private:
    TCustomLabel& FLabel;
};

class TQtCheckBoxPeer : public TQtPeer<TCheckBoxPeer> {
public:
    explicit TQtCheckBoxPeer(TCustomCheckBox& Box);
    void FocusChanged() override { ApplyFocus(); }
    void TextChanged() override;
    void StateChanged() override;
    // The widget was clicked (mouse or Space): the control decides the state.
    void Clicked();

private:
    TCustomCheckBox& FBox;
};

class TQtPushButtonPeer : public TQtPeer<TPushButtonPeer> {
public:
    explicit TQtPushButtonPeer(TButton& Button);
    void FocusChanged() override { ApplyFocus(); }
    void TextChanged() override;
    void StateChanged() override;

private:
    TButton& FButton;
};

class TQtPanelPeer : public TQtPeer<TPanelPeer> {
public:
    explicit TQtPanelPeer(TCustomPanel& Panel);
    void ColorChanged() override { ApplyColor(QPalette::Window); }
    void FocusChanged() override { ApplyFocus(); }
    void TextChanged() override;
    void Invalidate() override;
    void LayoutChanged() override;
    void PaintCaption(QPainter& Painter);

protected:
    bool HandleOwnEvent(QObject* Watched, QEvent* E) override;

private:
    TCustomPanel& FPanel;
};

class TQtStatusBarPeer : public TQtPeer<TStatusBarPeer> {
public:
    explicit TQtStatusBarPeer(TStatusBar& Bar);
    void ColorChanged() override { ApplyColor(QPalette::Window); }
    void PanelsChanged() override;

private:
    TStatusBar& FBar;
};

// ---- Grid accessibility ----------------------------------------------------

// Lets assistive technology read the painted grid as a table of cells.
void RegisterGridAccessible(QWidget* W, TCustomGrid& Grid);
// Gives a widget the role its control has, where its class would say another.
void RegisterAccessibleRole(QWidget* W, QAccessible::Role Role);

// ---- The canvas ------------------------------------------------------------

class TQtCanvas : public TCanvas {
public:
    explicit TQtCanvas(QPainter& P) : FPainter(P) {}
    void FillRect(const TRect& R) override;
    void FrameRect(const TRect& R) override;
    void DrawFocusRect(const TRect& R) override;
    void TextOut(int X, int Y, const std::string& Text) override;
    void TextRect(const TRect& R, int X, int Y, const std::string& Text) override;
    int TextWidth(const std::string& Text) override;
    int TextHeight(const std::string& Text) override;
    void Draw(int X, int Y, const TBitmap& Bitmap, bool Transparent) override;

protected:
    void Line(TPoint From, TPoint To) override;

private:
    void UseFont();
    QPainter& FPainter;
};

} // namespace platform::qtws
