// Events: a method bound to an instance, assigned by the application.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

class TObject;

/// An event of signature Sig; only the function-type form below exists.
template <class Sig>
class Event;

/// An event: the application's handler, which a component calls when
/// something happens to it (a click, a change). A component holds one as a
/// public member (OnChange, OnClick); the application assigns it from a
/// lambda, an (instance, &Class::Method) pair or a form file's handler name:
///
///     Grid->OnTitleClick = {this, &TCustomerForm::GridTitleClick};
///     Table->AfterOpen = [](TDataSet* D) { ... };
///
/// A component calls it only when it is assigned (`if (OnChange)
/// OnChange(this)`): calling an unassigned event raises
/// std::bad_function_call. The event does not own the instance it is bound
/// to; the instance must outlive the binding (clear the event, or free both
/// together, as a form and its components are). Events are called on the
/// thread the component is used on.
template <class R, class... A>
class Event<R(A...)> {
public:
    /// The handler's type, the one a form registers its handlers as.
    using Function = std::function<R(A...)>;

    /// No handler.
    ///@{
    Event() = default;
    Event(std::nullptr_t) {}
    ///@}
    /// A lambda or any other callable of the signature.
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, Event>>>
    Event(F&& Fn) : FFunction(std::forward<F>(Fn)) {}
    /// Method of Instance, as Bind.
    template <class C, class M>
    Event(C* Instance, M Method) { Bind(Instance, Method); }

    /// Binds Method of Instance (not owned); the handler has no name, so a
    /// form file written afterwards does not name it.
    template <class C, class M>
    void Bind(C* Instance, M Method) {
        FFunction = [Instance, Method](A... Args) -> R { return (Instance->*Method)(std::forward<A>(Args)...); };
        FHandlerName.clear();
    }
    /// Assigned from a form file: the handler keeps its name for writing back.
    /// Fn may be none with a name (a form read at design time): the event then
    /// tests as unassigned but still writes the name.
    void Assign(Function Fn, std::string HandlerName) {
        FFunction = std::move(Fn);
        FHandlerName = std::move(HandlerName);
    }
    /// No handler and no name.
    void Clear() {
        FFunction = nullptr;
        FHandlerName.clear();
    }

    /// A handler is assigned: test this before calling.
    explicit operator bool() const { return static_cast<bool>(FFunction); }
    /// Calls the handler; raises std::bad_function_call when none is assigned.
    R operator()(A... Args) const { return FFunction(std::forward<A>(Args)...); }
    /// The name a form file bound, or empty (none, or bound in code).
    const std::string& HandlerName() const { return FHandlerName; }
    /// The handler itself, to copy it to another event or chain it.
    const Function& GetFunction() const { return FFunction; }

private:
    Function FFunction;
    std::string FHandlerName;
};

/// The plain event: Sender is the component it happened to.
using TNotifyEvent = Event<void(TObject* Sender)>;

} // namespace platform
