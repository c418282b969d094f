// The application's side of long work: the busy cursor, the progress text,
// painting while a statement runs, and Escape to stop it.

#include <algorithm>
#include <chrono>
#include <charconv>

#include "platform/controls/Forms.h"

namespace platform {

class TApplicationBusy : public TBusyHandler {
public:
    explicit TApplicationBusy(TApplication& App) : FApp(App) {}

    void BusyBegin() override {
        FStart = TClock::now();
        FShown = false;
    }

    bool BusyTick() override {
        const auto Now = TClock::now();
        if (!FShown) {
            if (Now - FStart < std::chrono::milliseconds(FApp.FBusyDelay)) return false;
            FShown = true;
            FApp.WidgetSet().SetBusy(true);
        } else if (Now - FLastPump < std::chrono::milliseconds(FApp.FBusyInterval)) {
            return false;
        }
        FLastPump = Now;
        if (FApp.OnBusy) FApp.OnBusy(&FApp, Text(Now));
        return FApp.WidgetSet().ProcessPaintAndInput();
    }

    void BusyEnd() noexcept override {
        if (!FShown) return;
        FShown = false;
        try {
            FApp.WidgetSet().SetBusy(false);
            if (FApp.OnBusy) FApp.OnBusy(&FApp, std::string());
        } catch (...) {
            // The work's own outcome is what its caller hears.
        }
    }

private:
    using TClock = std::chrono::steady_clock;

    std::string Text(TClock::time_point Now) const {
        std::string What = BusyCaption();
        if (What.empty()) What = "Working";
        // Whatever the locale, the same full stop as every other number of the platform.
        char Buf[32];
        auto R = std::to_chars(Buf, Buf + sizeof Buf, std::chrono::duration<double>(Now - FStart).count(),
                               std::chars_format::fixed, 1);
        return What + " (" + std::string(Buf, R.ptr) + " s; press Escape to stop)";
    }

    TApplication& FApp;
    TClock::time_point FStart, FLastPump;
    bool FShown = false;
};

void TApplication::InstallBusyHandler() {
    FBusy = std::make_unique<TApplicationBusy>(*this);
    SetBusyHandler(FBusy.get());
}

void TApplication::SetBusyDelay(int Milliseconds) { FBusyDelay = std::max(0, Milliseconds); }

void TApplication::SetBusyInterval(int Milliseconds) { FBusyInterval = std::max(0, Milliseconds); }

} // namespace platform
