// The speed button's peer: a widget without focus that paints the button's
// face and glyph from the control and hands the mouse back to it.
#include <QPaintEvent>

#include "platform/controls/Buttons.h"
#include "widgetset/qt/QtPeersInternal.h"

namespace platform::qtws {

namespace {

class TQtButtonWidget : public QWidget {
public:
    TQtButtonWidget(QWidget* Parent, TQtButtonPeer* Peer) : QWidget(Parent), FPeer(Peer) {
        setFocusPolicy(Qt::NoFocus);
    }
    TQtButtonPeer* FPeer;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter P(this);
        FPeer->Paint(P);
    }
};

} // namespace

TQtButtonPeer::TQtButtonPeer(TSpeedButton& Button) : TQtPeer(Button), FButton(Button) {
    auto* W = new TQtButtonWidget(PlaceOf(Button), this);
    RegisterAccessibleRole(W, QAccessible::Button); // a painted widget is a button to assistive technology
    Init(Button, W);
    ApplyVisible();
}

void TQtButtonPeer::Invalidate() {
    if (FWidget) FWidget->update();
}

void TQtButtonPeer::Paint(QPainter& P) {
    TQtCanvas Canvas(P);
    // A failure while painting must not pass through Qt.
    try {
        FButton.Paint(Canvas);
    } catch (const std::exception& E) {
        if (Application) Application->HandleException(E);
    }
}

} // namespace platform::qtws
