// The grid's peer: a widget that paints cells and titles from the control
// and hands mouse, keys and scroll bars back to it.
#include <QPaintEvent>

#include "widgetset/qt/QtPeersInternal.h"

namespace platform::qtws {

// Takes the focus by Tab and by click, and leaves all painting to the peer.
class TQtGridWidget : public QWidget {
public:
    TQtGridWidget(QWidget* Parent, TQtGridPeer* Peer) : QWidget(Parent), FPeer(Peer) {
        setFocusPolicy(Qt::StrongFocus);
        // Qt no longer clears the background before a paint event, so TQtGridPeer::Paint must fill
        // the whole widget first or old pixels would remain.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }
    TQtGridPeer* FPeer;

protected:
    void paintEvent(QPaintEvent*) override {
        if (!FPeer) return;
        QPainter P(this);
        FPeer->Paint(P);
    }
};

TQtGridPeer::TQtGridPeer(TCustomGrid& Grid) : TQtPeer(Grid), FGrid(Grid) {
    auto* W = new TQtGridWidget(PlaceOf(Grid), this);
    RegisterGridAccessible(W, Grid); // before Qt asks for the widget's accessible interface
    Init(Grid, W);
    // The bars are children of W and are deleted with it.
    FVert = new QScrollBar(Qt::Vertical, W);
    FHorz = new QScrollBar(Qt::Horizontal, W);
    // The handlers below hold the bridge beside the peer, because it can still be asked whether
    // the peer is there.
    TBridge* B = FBridge;
    for (QScrollBar* S : {FVert, FHorz}) {
        S->setFocusPolicy(Qt::NoFocus);
        bool Vertical = S == FVert;
        // Each action of the user, with the place it leaves the thumb at;
        // the control answers with the place its rows now stand at, which
        // the bar then keeps.
        QObject::connect(S, &QAbstractSlider::actionTriggered, B, [this, B, S, Vertical](int Action) {
            // The order matters: FApplying belongs to the peer, which may be gone, so the bridge
            // is asked first.
            if (!B->Alive() || FApplying) return;
            TScrollCode Code;
            switch (Action) {
            case QAbstractSlider::SliderSingleStepSub: Code = TScrollCode::scLineUp; break;
            case QAbstractSlider::SliderSingleStepAdd: Code = TScrollCode::scLineDown; break;
            case QAbstractSlider::SliderPageStepSub: Code = TScrollCode::scPageUp; break;
            case QAbstractSlider::SliderPageStepAdd: Code = TScrollCode::scPageDown; break;
            case QAbstractSlider::SliderToMinimum: Code = TScrollCode::scTop; break;
            case QAbstractSlider::SliderToMaximum: Code = TScrollCode::scBottom; break;
            case QAbstractSlider::SliderMove: Code = TScrollCode::scTrack; break;
            default: return;
            }
            TInput M = TInput::Notice(TInputKind::Scroll);
            M.Vertical = Vertical;
            M.ScrollCode = Code;
            // Qt emits this signal before the bar takes over its value, so sliderPosition is the
            // new place while value is still the old one.
            M.Position = S->sliderPosition();
            Send(M);
        });
    }
    // Both bars must exist by now, as the call sets the two together.
    UpdateScrollBars();
    ApplyVisible();
    ApplyFocus();
}

QPoint TQtGridPeer::ClientOrigin() const {
    TPoint O = FGrid.ClientOffset();
    return QPoint(O.X, O.Y);
}

void TQtGridPeer::BoundsChanged() {
    ApplyBounds();
    // The bars are laid out from the client area, which changes with the size.
    UpdateScrollBars();
}

void TQtGridPeer::FontChanged() {
    ApplyFont();
    Invalidate();
}

void TQtGridPeer::ColorChanged() { Invalidate(); }

void TQtGridPeer::Invalidate() {
    if (FWidget) FWidget->update();
}

void TQtGridPeer::LayoutChanged() {
    UpdateScrollBars();
    Invalidate();
}

void TQtGridPeer::CellChanged(int ACol, int ARow) {
    if (!FWidget) return;
    TRect R = FGrid.CellRect(ACol, ARow);
    // A cell out of view has nothing to repaint.
    if (R.IsEmpty()) return;
    QPoint O = ClientOrigin();
    // CellRect speaks in client coordinates and update in widget ones, hence the added origin.
    FWidget->update(QRect(R.Left + O.x(), R.Top + O.y(), R.Width(), R.Height()));
}

void TQtGridPeer::SelectionChanged() { Invalidate(); }

int TQtGridPeer::TextWidth(const TFont& Font, const std::string& Text) const {
    return QFontMetrics(ToQFont(Font)).horizontalAdvance(ToQString(Text));
}

void TQtGridPeer::UpdateScrollBars() {
    if (!FWidget) return;
    // While this holds, the peer ignores events and bar actions, so setting the bars does not come
    // back as input.
    TApplying A(FApplying);
    TRect C = FGrid.ClientRect();
    int B = FGrid.BorderWidth();
    const int S = TCustomGrid::ScrollBarSize;
    TScrollInfo V = FGrid.ScrollInfo(true), H = FGrid.ScrollInfo(false);
    // The bar stands right of the client area: with a border of 2 and a client width of 300 it
    // starts at x 302.
    FVert->setGeometry(B + C.Width(), B, S, C.Height());
    // The range goes before the value, which Qt clamps to it: with an old range up to 10, a
    // position of 50 set first would end at 10. A negative Max counts as 0.
    FVert->setRange(0, std::max(0, V.Max));
    FVert->setPageStep(V.Page);
    FVert->setValue(V.Position);
    FVert->setVisible(V.Visible);
    FHorz->setGeometry(B, B + C.Height(), C.Width(), S);
    FHorz->setRange(0, std::max(0, H.Max));
    FHorz->setPageStep(H.Page);
    FHorz->setValue(H.Position);
    FHorz->setVisible(H.Visible);
}

void TQtGridPeer::Paint(QPainter& P) {
    int B = FGrid.BorderWidth();
    QRect All = FWidget->rect();
    // Fills everything, also the corner between the bars that neither of them covers.
    P.fillRect(All, ToQColor(clBtnFace));
    if (B > 0) { // a sunken frame
        P.setPen(ToQColor(clBtnShadow));
        // A one-pixel pen draws one pixel past the rectangle's width and height, so each is made
        // one smaller to stay inside the widget.
        P.drawRect(All.adjusted(0, 0, -1, -1));
        P.setPen(ToQColor(cl3DDkShadow));
        P.drawRect(All.adjusted(1, 1, -2, -2));
    }
    TRect C = FGrid.ClientRect();
    P.save();
    // The grid paints from 0, 0 of its client area; the clip below keeps it off the frame and the
    // bars.
    P.translate(B, B);
    P.setClipRect(QRect(0, 0, C.Width(), C.Height()));
    TQtCanvas Canvas(P);
    // A failure while painting must not pass through Qt.
    try {
        FGrid.Paint(Canvas);
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(E);
    }
    // A failure is caught above, so the translation and clip are undone in that case too.
    P.restore();
}

} // namespace platform::qtws
