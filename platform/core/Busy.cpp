// Long work that the user can watch and stop.

#include "platform/core/Busy.h"

namespace platform {

namespace {

struct TBusyState {
    TBusyHandler* Handler = nullptr;
    // The handler that heard BusyBegin hears BusyEnd, even if another is
    // installed meanwhile.
    TBusyHandler* Began = nullptr;
    int Depth = 0;
    bool Ticking = false;
    std::string Caption;
};

TBusyState& State() {
    static TBusyState S;
    return S;
}

} // namespace

void SetBusyHandler(TBusyHandler* Handler) { State().Handler = Handler; }

TBusyHandler* BusyHandler() { return State().Handler; }

TBusyWork::TBusyWork(const std::string& Caption) {
    TBusyState& S = State();
    if (!Caption.empty() && S.Caption.empty()) {
        S.Caption = Caption;
        FCaptioned = true;
    }
    if (S.Depth++ > 0) return;
    S.Began = S.Handler;
    if (S.Began) {
        try {
            S.Began->BusyBegin();
        } catch (...) {
            S.Began = nullptr;
            --S.Depth;
            if (FCaptioned) S.Caption.clear();
            throw;
        }
    }
}

TBusyWork::~TBusyWork() {
    TBusyState& S = State();
    if (--S.Depth == 0) {
        TBusyHandler* H = S.Began;
        S.Began = nullptr;
        if (H) H->BusyEnd();
    }
    if (FCaptioned) S.Caption.clear();
}

bool BusyTick(bool CanStop) {
    TBusyState& S = State();
    // A tick of a statement the handler itself caused (it must not) or one
    // outside any work goes unheard.
    if (!S.Began || S.Ticking || S.Began != S.Handler) return false;
    struct TGuard {
        bool& Flag;
        ~TGuard() { Flag = false; }
    } Guard{S.Ticking};
    S.Ticking = true;
    bool Stop = S.Began->BusyTick();
    return Stop && CanStop;
}

bool InBusyTick() { return State().Ticking; }

std::string BusyCaption() { return State().Caption; }

} // namespace platform
