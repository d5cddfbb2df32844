/*
 * Keeps the two counters that decide whether the server may unload: live objects and server locks.
 * Atomics let any thread change them.
 */
#include "ServerModule.h"

#include <atomic>

namespace kvo::data {

namespace {
std::atomic<long> liveObjects{0};
std::atomic<long> serverLocks{0};
} // namespace

void ObjectCreated() {
    ++liveObjects;
}
void ObjectDestroyed() {
    --liveObjects;
}
void ServerLocked() {
    ++serverLocks;
}

// The compare-and-swap retries with the freshly loaded value, so concurrent unlocks never push the
// count below zero.
bool ServerUnlocked() {
    long locks = serverLocks.load();
    while (locks > 0) {
        if (serverLocks.compare_exchange_weak(locks, locks - 1))
            return true;
    }
    return false;
}

bool ServerCanUnload() {
    return liveObjects.load() == 0 && serverLocks.load() == 0;
}

} // namespace kvo::data
