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

class TBusyHandler {
public:
    virtual ~TBusyHandler() = default;
    /// The outermost work began; BusyCaption tells what it is.
    virtual void BusyBegin() {}
    /// A tick of the running work; true asks that it stop.
    virtual bool BusyTick() { return false; }
    /// The outermost work ended, however it ended.
    virtual void BusyEnd() noexcept {}
};

/// The handler in use (not owned), or none.
void SetBusyHandler(TBusyHandler* Handler);
TBusyHandler* BusyHandler();

/// Brackets a piece of work. Caption, when given, says what the work is for
/// the user ("Sorting by City"); the outermost caption given wins.
class TBusyWork {
public:
    explicit TBusyWork(const std::string& Caption = {});
    ~TBusyWork();
    TBusyWork(const TBusyWork&) = delete;
    TBusyWork& operator=(const TBusyWork&) = delete;

private:
    bool FCaptioned = false;
};

/// A tick of the running work. True when the user asked to stop and CanStop
/// says the work can stop now; a request to stop that comes while it cannot
/// is dropped. Whatever the handler raises passes through.
bool BusyTick(bool CanStop = true);
/// A tick is being handled: the handler is painting windows, and the work
/// that ticked is waiting for it.
bool InBusyTick();
/// What the running work is, or empty.
std::string BusyCaption();

} // namespace platform
