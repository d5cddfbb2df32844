#pragma once
// Counts what keeps the in-process server loaded: live objects (instances and class factories) and
// locks taken through IClassFactory::LockServer. DllCanUnloadNow answers from these counts.

namespace kvo::data {

void ObjectCreated();
void ObjectDestroyed();
void ServerLocked();
// False when there was no lock to release.
bool ServerUnlocked();
bool ServerCanUnload();

} // namespace kvo::data
