// Registration when memory runs out at any allocation: a grid ends up either
// registered and watched, or not registered at all, never a record that
// outlives its grid.
#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <new>

#include "platform/db/DBGrids.h"
#include "veltcore/DBGridTitleSort.h"

namespace {
// Allocations left before the next one fails; -1 for none failing.
int FailAfter = -1;
bool Injected = false;

void* Allocate(std::size_t Size) {
    if (FailAfter == 0) {
        FailAfter = -1;
        Injected = true;
        throw std::bad_alloc();
    }
    if (FailAfter > 0) --FailAfter;
    if (void* P = std::malloc(Size ? Size : 1)) return P;
    throw std::bad_alloc();
}
} // namespace

void* operator new(std::size_t Size) { return Allocate(Size); }
void* operator new[](std::size_t Size) { return Allocate(Size); }
void operator delete(void* P) noexcept { std::free(P); }
void operator delete[](void* P) noexcept { std::free(P); }
void operator delete(void* P, std::size_t) noexcept { std::free(P); }
void operator delete[](void* P, std::size_t) noexcept { std::free(P); }

using namespace platform;
using namespace velt;

TEST(TitleSortRegistration, AFailedRegistrationLeavesNothingBehind) {
    int Injections = 0;
    for (int N = 0; N < 400; ++N) {
        SCOPED_TRACE(N);
        TComponent Form(nullptr);
        auto* Sorter = new TDBGridTitleSort(&Form);
        // A grid of another owner, so watching it has work of its own.
        auto Elsewhere = std::make_unique<TComponent>(nullptr);
        auto* G = new TDBGrid(Elsewhere.get());
        Injected = false;
        FailAfter = N;
        try {
            Sorter->RegisterGrid(G);
        } catch (const std::bad_alloc&) {
            // Only title work may fail aloud, once the grid is registered.
            EXPECT_TRUE(Sorter->IsRegistered(G));
        }
        FailAfter = -1;
        bool Failed = Injected;
        Injections += Failed;
        bool Registered = Sorter->IsRegistered(G);
        EXPECT_LE(Sorter->DataLinkCount(), 1);
        Elsewhere.reset(); // the grid goes: a registered grid must be forgotten
        EXPECT_EQ(Sorter->OldTitleStateCount(), 0) << (Registered ? "registered" : "unregistered");
        EXPECT_EQ(Sorter->GetRegisteredGridNames(), "");
        if (!Failed) break; // every allocation of the call has been made to fail once
    }
    EXPECT_GT(Injections, 3);
}
