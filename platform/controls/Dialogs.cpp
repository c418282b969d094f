// Yes-or-no questions: the application's handler first, else the widget set.

#include "platform/controls/Dialogs.h"

#include <utility>

#include "platform/controls/WidgetSet.h"

namespace platform {

namespace {
TConfirmHandler& Handler() {
    static TConfirmHandler H;
    return H;
}
} // namespace

bool ConfirmMessage(const std::string& Text) {
    // A copy: the handler may install another one while it answers.
    TConfirmHandler H = Handler();
    if (H) return H(Text);
    return WidgetSet().Confirm(Text);
}

TConfirmHandler SetConfirmHandler(TConfirmHandler Handler_) {
    return std::exchange(Handler(), std::move(Handler_));
}

} // namespace platform
