// Questions to the user: a yes-or-no answer before a step that cannot be
// undone (deleting a record).
//
// An application that answers for itself (its own dialog, a script, a test)
// installs a handler; without one the widget set in use asks. The headless
// widget set has nobody to ask and answers no, so nothing irreversible
// happens without an answer.
#pragma once

#include <functional>
#include <string>

namespace platform {

/// Answers a question (UTF-8 text): true for yes. What it raises passes to the
/// caller of ConfirmMessage.
using TConfirmHandler = std::function<bool(const std::string& Text)>;

/// Asks Text as a yes-or-no question: through the installed handler when
/// there is one, else through WidgetSet().Confirm. True means yes; a widget
/// set that cannot ask answers no.
bool ConfirmMessage(const std::string& Text);

/// Installs the handler that answers ConfirmMessage (an empty one gives the
/// questions back to the widget set) and returns the one it replaces.
TConfirmHandler SetConfirmHandler(TConfirmHandler Handler);

} // namespace platform
