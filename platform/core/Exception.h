// Failures and assertions of the component layer.
#pragma once

#include <exception>
#include <string>

namespace platform {

/// The general exception: a fixed English message, no error code.
class Exception : public std::exception {
public:
    explicit Exception(std::string Msg) : FMessage(std::move(Msg)) {}
    const std::string& Message() const noexcept { return FMessage; }
    const char* what() const noexcept override { return FMessage.c_str(); }
    /// The published property whose value the failure is about, when it is
    /// about one (a table name naming no table): a form reader points at the
    /// line that set it.
    const std::string& PropertyName() const noexcept { return FPropertyName; }
    void SetPropertyName(std::string Name) { FPropertyName = std::move(Name); }
    /// Nobody is shown the failure: the operation stopped where it was on
    /// purpose (a handler aborted it, the user stopped it).
    virtual bool Silent() const noexcept { return false; }

private:
    std::string FMessage;
    std::string FPropertyName;
};

/// A broken invariant or fixed limit; raised only through VELT_ASSERT.
class EAssertionFailed : public Exception {
public:
    using Exception::Exception;
};

/// A silent failure: the operation stops where it is and nobody is shown a
/// message (an application's handler chose to abort it).
class EAbort : public Exception {
public:
    EAbort() : Exception("Operation aborted.") {}
    bool Silent() const noexcept override { return true; }
};

/// A checked cast that found another class.
class EInvalidCast : public Exception {
public:
    using Exception::Exception;
};

/// Builds "Assertion failure (Unit, line N)" from the source file name.
[[noreturn]] void AssertFailed(const char* File, int Line);

} // namespace platform

// Assertions stay enabled in every build.
#define VELT_ASSERT(Cond)                                    \
    do {                                                     \
        if (!(Cond)) ::platform::AssertFailed(__FILE__, __LINE__); \
    } while (0)
