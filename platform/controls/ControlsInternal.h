// Internals of the controls unit shared with the widget-set unit.
#pragma once

#include <vector>

namespace platform {
class TControl;
namespace detail {
// Topmost controls (shown forms) whose peers are attached, oldest first.
std::vector<TControl*> AttachedRoots();
} // namespace detail
} // namespace platform
