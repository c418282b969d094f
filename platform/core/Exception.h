// Failures and assertions of the component layer.
#pragma once

#include <exception>
#include <string>

namespace platform {

/// The general exception: a fixed English message, no error code. Every
/// failure the library reports is one of these or of a class derived from
/// it, so `catch (const platform::Exception&)` catches them all; messages
/// read "TClass.Method() Sentence." where a method names itself.
class Exception : public std::exception {
public:
    /// Msg is the whole message, UTF-8.
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    /// The message, as given.
    ///@{
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    ///@}
    /// The published property whose value the failure is about, when it is
    /// about one (a table name naming no table): a form reader points at the
    /// line that set it.
    /// Empty when it is about none.
    ///@{
    const std::string& PropertyName() const noexcept { return FPropertyName; }
    void SetPropertyName(std::string Name) { FPropertyName = std::move(Name); }
    ///@}
    /// Nobody is shown the failure: the operation stopped where it was on
    /// purpose (a handler aborted it, the user stopped it).
    /// TApplication::HandleException shows nothing for such a failure.
    virtual bool Silent() const noexcept { return false; }

private:
    std::string FMessage;
    std::string FPropertyName;
};

/// A broken invariant or fixed limit; raised only through VELT_ASSERT.
/// Its message is "Assertion failure (Unit, line N)": a fault of the library
/// or of a caller that broke a documented precondition, not bad input.
class EAssertionFailed : public Exception {
public:
    /// As Exception's.
    using Exception::Exception;
};

/// A silent failure: the operation stops where it is and nobody is shown a
/// message (an application's handler chose to abort it).
/// Raise it from a handler to stop the operation that called the handler.
class EAbort : public Exception {
public:
    /// The message is "Operation aborted.", for logs; nobody is shown it.
    EAbort() : Exception("Operation aborted.") {}
    bool Silent() const noexcept override { return true; }
};

/// A checked cast that found another class (As, a component reference set
/// to a component of the wrong class); the message is "Invalid class
/// typecast.".
class EInvalidCast : public Exception {
public:
    /// As Exception's.
    using Exception::Exception;
};

/// Raises EAssertionFailed "Assertion failure (Unit, line N)", Unit being the
/// source file's name without its folder and extension; VELT_ASSERT calls it.
[[noreturn]] void AssertFailed(const char* File, int Line);

} // namespace platform

/// Raises EAssertionFailed when Cond is false. Assertions stay enabled in
/// every build (NDEBUG does not remove them), so Cond must have no effect
/// that the program relies on.
#define VELT_ASSERT(Cond)                                    \
    do {                                                     \
        if (!(Cond)) ::platform::AssertFailed(__FILE__, __LINE__); \
    } while (0)
