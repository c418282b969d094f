// Events: a method bound to an instance, assigned by the application.
#pragma once

#include <functional>
#include <string>
#include <utility>

namespace platform {

class TObject;

template <class Sig>
class Event;

template <class R, class... A>
class Event<R(A...)> {
public:
    using Function = std::function<R(A...)>;

    Event() = default;
    Event(std::nullptr_t) {}
    template <class F, class = std::enable_if_t<std::is_invocable_r_v<R, F&, A...> &&
                                                !std::is_same_v<std::decay_t<F>, Event>>>
    Event(F&& Fn) : FFunction(std::forward<F>(Fn)) {}
    template <class C, class M>
    Event(C* Instance, M Method) { Bind(Instance, Method); }

    template <class C, class M>
    void Bind(C* Instance, M Method) {
        FFunction = [Instance, Method](A... Args) -> R { return (Instance->*Method)(std::forward<A>(Args)...); };
        FHandlerName.clear();
    }
    /// Assigned from a form file: the handler keeps its name for writing back.
    void Assign(Function Fn, std::string HandlerName) {
        FFunction = std::move(Fn);
        FHandlerName = std::move(HandlerName);
    }
    void Clear() {
        FFunction = nullptr;
        FHandlerName.clear();
    }

    explicit operator bool() const { return static_cast<bool>(FFunction); }
    R operator()(A... Args) const { return FFunction(std::forward<A>(Args)...); }
    const std::string& HandlerName() const { return FHandlerName; }
    const Function& GetFunction() const { return FFunction; }

private:
    Function FFunction;
    std::string FHandlerName;
};

using TNotifyEvent = Event<void(TObject* Sender)>;

} // namespace platform
