// Long work that the user can watch and stop.
//
// Work that may take a while (a statement the database runs) is bracketed by
// a TBusyWork and calls BusyTick often while it runs (every few thousand
// steps of a local database, every few milliseconds of waiting for a
// server). The application installs one TBusyHandler: it hears when the
// outermost work begins and ends and at every tick, and so can show that the
// program is busy, keep its windows painting and say whether the user asked
// to stop. Without a handler, or outside any work, a tick costs a load.
//
// One thread: the works nest on the user-interface thread.
#pragma once

#include <string>

namespace platform {

/// What the application does while work runs: show that the program is busy,
/// keep its windows painting and tell whether the user asked to stop. The
/// application derives one, installs it with SetBusyHandler and keeps it
/// alive while it is installed; the library never frees it. The handler that
/// heard BusyBegin hears BusyEnd, even when another is installed meanwhile;
/// ticks reach a handler only while it is still the one installed. A handler
/// must not start work of its own from a tick: ticks that come while one is
/// being handled go unheard.
class TBusyHandler {
public:
    /// Frees nothing of the library's; uninstall the handler first.
    virtual ~TBusyHandler() = default;
    /// The outermost work began; BusyCaption tells what it is. An exception
    /// raised here leaves the TBusyWork constructor, and the work does not
    /// begin.
    virtual void BusyBegin() {}
    /// A tick of the running work; true asks that it stop.
    virtual bool BusyTick() { return false; }
    /// The outermost work ended, however it ended (also by an exception).
    virtual void BusyEnd() noexcept {}
};

/// The handler in use (not owned), or none: NULL uninstalls it. Work that
/// already began keeps telling its end to the handler that heard its begin.
///@{
void SetBusyHandler(TBusyHandler* Handler);
TBusyHandler* BusyHandler();
///@}

/// Brackets a piece of work: make one on the stack for as long as the work
/// runs. Works nest; only the outermost one tells the handler it began and
/// ended. Caption, when given, says what the work is for the user ("Sorting
/// by City"); the outermost caption given wins.
class TBusyWork {
public:
    /// Begins the work; the outermost one calls the handler's BusyBegin and
    /// raises whatever that raises.
    explicit TBusyWork(const std::string& Caption = {});
    /// Ends the work; the outermost one calls the handler's BusyEnd.
    ~TBusyWork();
    /// A work is one scope: not copied.
    ///@{
    TBusyWork(const TBusyWork&) = delete;
    TBusyWork& operator=(const TBusyWork&) = delete;
    ///@}

private:
    bool FCaptioned = false;
};

/// A tick of the running work. True when the user asked to stop and CanStop
/// says the work can stop now; a request to stop that comes while it cannot
/// is dropped. Whatever the handler raises passes through. Outside any work,
/// without a handler or inside a tick being handled, it returns false at
/// once.
bool BusyTick(bool CanStop = true);
/// A tick is being handled: the handler is painting windows, and the work
/// that ticked is waiting for it.
bool InBusyTick();
/// What the running work is, or empty.
std::string BusyCaption();

} // namespace platform
