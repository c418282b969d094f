// Peers of the edit box and the combo box: real Qt widgets kept in step.
#include <QAbstractItemView>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QTimer>
#include <algorithm>
#include <utility>

#include "platform/controls/ControlsInternal.h"
#include "widgetset/qt/QtPeersInternal.h"

namespace platform::qtws {

// ---- The edit box ----------------------------------------------------------

namespace {

// The widget's caret and selection in bytes of the control's text.
void SelectionOf(const QLineEdit& E, const QString& Text, int& Start, int& Length) {
    int From = E.hasSelectedText() ? E.selectionStart() : E.cursorPosition();
    int To = E.hasSelectedText() ? From + int(E.selectedText().size()) : From;
    Start = FromQtPosition(Text, From);
    Length = FromQtPosition(Text, To) - Start;
}

// The control's caret and selection on the widget.
void ApplySelection(QLineEdit& E, const std::string& Text, int SelStart, int SelLength) {
    int From = ToQtPosition(Text, SelStart);
    if (SelLength > 0)
        E.setSelection(From, ToQtPosition(Text, SelStart + SelLength) - From);
    else
        E.setCursorPosition(From);
}

// Qt's limit in UTF-16 units for a limit in characters: a character beyond
// the first plane takes two.
int QtLengthLimit(int MaxLength, const std::string& Text) {
    if (MaxLength <= 0) return 32767;
    int Units = int(ToQString(Text).size());
    int Wide = Units - detail::Utf8Length(Text);
    // Set text longer than the limit is kept whole, as the control keeps it.
    return std::max(MaxLength + Wide, Units);
}

} // namespace

TQtEditPeer::TQtEditPeer(TCustomEdit& Edit) : TQtPeer(Edit), FEdit(Edit) {
    auto* L = new QLineEdit(PlaceOf(Edit));
    Init(Edit, L);
    TBridge* B = FBridge;
    QObject::connect(L, &QLineEdit::textEdited, B, [this, B](const QString& T) {
        if (!B->Alive() || FApplying) return;
        int Start = 0, Length = 0;
        SelectionOf(*Line(), T, Start, Length);
        TInput M = TInput::TextMessage(FromQString(T), Start, Length);
        if (Send(M)) MaxLengthChanged(); // a text cut below the limit cannot grow past it again
    });
    QObject::connect(L, &QLineEdit::cursorPositionChanged, B, [this, B](int, int) {
        if (!B->Alive() || FApplying) return;
        QLineEdit* E = Line();
        TInput M = TInput::Notice(TInputKind::SelectionEdited);
        SelectionOf(*E, E->text(), M.SelStart, M.SelLength);
        Send(M);
    });
    ReadOnlyChanged();
    MaxLengthChanged();
    TextChanged();
    ApplyColor(QPalette::Base);
    ApplyVisible();
    ApplyFocus();
}

void TQtEditPeer::TextChanged() {
    TApplying A(FApplying);
    MaxLengthChanged(); // before the text, which the widget would cut
    Line()->setText(ToQString(FEdit.Text()));
    SelectionChanged();
}

void TQtEditPeer::SelectionChanged() {
    TApplying A(FApplying);
    ApplySelection(*Line(), FEdit.Text(), FEdit.SelStart(), FEdit.SelLength());
}

void TQtEditPeer::ReadOnlyChanged() {
    TApplying A(FApplying);
    Line()->setReadOnly(FEdit.ReadOnly());
}

void TQtEditPeer::MaxLengthChanged() {
    TApplying A(FApplying);
    // Set text longer than the limit is kept whole; the user can make it no longer.
    int Limit = QtLengthLimit(FEdit.MaxLength(), FEdit.Text());
    // Setting the limit resets the widget's undo history: only when it changes.
    if (Line()->maxLength() != Limit) Line()->setMaxLength(Limit);
}

// ---- The combo box ---------------------------------------------------------

// A combo box whose list opens only when the control says so.
class TQtComboWidget : public QComboBox {
public:
    TQtComboWidget(QWidget* Parent, TQtComboBoxPeer* Peer) : QComboBox(Parent), FPeer(Peer) {}
    TQtComboBoxPeer* FPeer;
    void showPopup() override {
        if (FOpening || !FPeer) {
            QComboBox::showPopup();
            return;
        }
        FPeer->PopupRequested(); // DropDown runs before the list opens
    }
    void hidePopup() override {
        QComboBox::hidePopup();
        if (FPeer && !FClosing) FPeer->PopupClosed();
    }
    void ReallyShow() {
        FOpening = true;
        QComboBox::showPopup();
        FOpening = false;
    }
    void ReallyHide() {
        FClosing = true;
        QComboBox::hidePopup();
        FClosing = false;
    }

private:
    bool FOpening = false;
    bool FClosing = false;
};

TQtComboBoxPeer::TQtComboBoxPeer(TCustomComboBox& Box) : TQtPeer(Box), FBox(Box) {
    auto* C = new TQtComboWidget(PlaceOf(Box), this);
    C->setInsertPolicy(QComboBox::NoInsert);
    Init(Box, C);
    TBridge* B = FBridge;
    QObject::connect(C, &QComboBox::activated, B, [this, B](int Index) {
        if (!B->Alive() || FApplying) return;
        if (std::exchange(FReturnKey, false)) return;
        TInput M = TInput::ItemMessage(TInputKind::PickItem, Index);
        Send(M);
    });
    // Keys in the open list reach the control first, as they do in a native box.
    FViewBridge = new TBridge([this](QObject* O, QEvent* E) { return HandleListEvent(O, E); });
    C->view()->installEventFilter(FViewBridge);
    QObject::connect(C->view()->selectionModel(), &QItemSelectionModel::currentChanged, B,
                     [this, B](const QModelIndex& Current, const QModelIndex&) {
                         if (!B->Alive() || FApplying || !FKeyMove) return;
                         FKeyMove = false;
                         TInput M = TInput::ItemMessage(TInputKind::HighlightItem, Current.row());
                         Send(M);
                     });
    StyleChanged();
    DropDownCountChanged();
    EnsureItems();
    ApplyColor(QPalette::Base);
    ApplyVisible();
    ApplyFocus();
}

bool TQtComboBoxPeer::HandleListEvent(QObject* Watched, QEvent* E) {
    if (!FBridge->Alive() || FApplying) return false;
    switch (E->type()) {
    case QEvent::ShortcutOverride: {
        // The list would pick on Enter here; the key press comes to us instead.
        int K = static_cast<QKeyEvent*>(E)->key();
        if (K == Qt::Key_Return || K == Qt::Key_Enter || K == Qt::Key_Escape) {
            E->accept();
            return true;
        }
        return false;
    }
    case QEvent::KeyRelease:
        return HandleEvent(Watched, E);
    case QEvent::KeyPress: {
        auto* K = static_cast<QKeyEvent*>(E);
        int VK = VirtualKeyOf(K->key());
        // KeyDown and KeyPress as for keys in the box itself; a consumed key
        // (or a freed control) never reaches the list.
        if (HandleEvent(Watched, E)) return true;
        if (VK == VK_RETURN || VK == VK_ESCAPE) {
            // The entry under the selection is picked already; the list just closes.
            Combo()->ReallyHide();
            if (FBox.DroppedDown()) {
                TInput Close = TInput::Notice(TInputKind::CloseUp);
                Send(Close);
            }
            return true;
        }
        QString T = K->text();
        FKeyMove = VK == VK_UP || VK == VK_DOWN || VK == VK_PRIOR || VK == VK_NEXT || VK == VK_HOME ||
                   VK == VK_END || (T.size() == 1 && T[0].isPrint()); // a letter searches the list
        return false;
    }
    default:
        return false;
    }
}

TQtComboBoxPeer::~TQtComboBoxPeer() {
    if (auto* C = Combo()) C->FPeer = nullptr;
    if (FViewBridge) {
        FViewBridge->Kill();
        if (InDispatch())
            FViewBridge->deleteLater();
        else
            delete FViewBridge;
    }
}

TQtComboWidget* TQtComboBoxPeer::Combo() const { return static_cast<TQtComboWidget*>(FWidget.data()); }

void TQtComboBoxPeer::PopupRequested() {
    TInput M = TInput::Notice(TInputKind::DropDown);
    Send(M);
}

void TQtComboBoxPeer::PopupClosed() {
    if (!FBox.DroppedDown()) return;
    TInput M = TInput::Notice(TInputKind::CloseUp);
    Send(M);
}

void TQtComboBoxPeer::EnsureItems() {
    if (!FItemsDirty || !Combo()) return;
    FItemsDirty = false;
    TApplying A(FApplying);
    QStringList L;
    for (int I = 0; I < FBox.Items()->Count(); ++I) L << ToQString(FBox.Items()->Get(I));
    Combo()->clear();
    Combo()->addItems(L);
    Combo()->setCurrentIndex(FBox.ItemIndex());
    if (Combo()->isEditable()) Combo()->setEditText(ToQString(FBox.Text()));
}

void TQtComboBoxPeer::ItemsChanged() {
    // Entries often come one by one: the widget takes them all at once.
    bool Scheduled = FItemsDirty;
    FItemsDirty = true;
    if (Scheduled) return;
    TBridge* B = FBridge;
    QTimer::singleShot(0, B, [this, B] {
        if (B->Alive()) EnsureItems();
    });
}

void TQtComboBoxPeer::ItemIndexChanged() {
    EnsureItems();
    TApplying A(FApplying);
    Combo()->setCurrentIndex(FBox.ItemIndex());
    if (Combo()->isEditable()) Combo()->setEditText(ToQString(FBox.Text()));
}

void TQtComboBoxPeer::TextChanged() {
    EnsureItems();
    TApplying A(FApplying);
    if (Combo()->isEditable())
        Combo()->setEditText(ToQString(FBox.Text()));
    else
        Combo()->setCurrentIndex(FBox.ItemIndex());
}

void TQtComboBoxPeer::DroppedDownChanged() {
    EnsureItems();
    TApplying A(FApplying);
    Combo()->setMaxVisibleItems(FBox.DropDownCount());
    if (FBox.DroppedDown()) {
        // Ahead of the list's own handling, which picks on Enter.
        QAbstractItemView* V = Combo()->view();
        V->removeEventFilter(FViewBridge);
        V->installEventFilter(FViewBridge);
        Combo()->ReallyShow();
        // No entry is selected until the control says so.
        if (FBox.ItemIndex() < 0) V->setCurrentIndex(QModelIndex());
    } else {
        Combo()->ReallyHide();
    }
}

void TQtComboBoxPeer::StyleChanged() {
    TApplying A(FApplying);
    bool Editable = FBox.Style() != TComboBoxStyle::csDropDownList;
    Combo()->setEditable(Editable);
    if (!Editable) return;
    QLineEdit* L = Combo()->lineEdit();
    Combo()->setCompleter(nullptr); // the control decides what typing does
    L->setText(ToQString(FBox.Text()));
    TBridge* B = FBridge;
    MaxLengthChanged();
    QObject::connect(L, &QLineEdit::textEdited, B, [this, B, L](const QString& T) {
        if (!B->Alive() || FApplying) return;
        int Start = 0, Length = 0;
        SelectionOf(*L, T, Start, Length);
        TInput M = TInput::TextMessage(FromQString(T), Start, Length);
        if (Send(M)) MaxLengthChanged();
    });
}

void TQtComboBoxPeer::DropDownCountChanged() {
    TApplying A(FApplying);
    Combo()->setMaxVisibleItems(FBox.DropDownCount());
}

void TQtComboBoxPeer::SelectionChanged() {
    QLineEdit* L = Combo()->lineEdit();
    if (!L) return;
    TApplying A(FApplying);
    ApplySelection(*L, FBox.Text(), FBox.SelStart(), FBox.SelLength());
}

void TQtComboBoxPeer::MaxLengthChanged() {
    QLineEdit* L = Combo()->lineEdit();
    if (!L) return;
    TApplying A(FApplying);
    int Limit = QtLengthLimit(FBox.MaxLength(), FBox.Text());
    if (L->maxLength() != Limit) L->setMaxLength(Limit);
}

// Enter in the box is for the control's key handlers, as on every widget
// set; Qt's own reading of it, a pick of the entry equal to the text, is no
// pick. The key itself goes on as usual.
bool TQtComboBoxPeer::HandleOwnEvent(QObject*, QEvent* E) {
    if (E->type() == QEvent::KeyPress) {
        int K = static_cast<QKeyEvent*>(E)->key();
        FReturnKey = K == Qt::Key_Return || K == Qt::Key_Enter;
    } else if (E->type() == QEvent::KeyRelease) {
        FReturnKey = false;
    }
    return false;
}

} // namespace platform::qtws
