#pragma once
// The COM face of clsChg: an object with the dual interface _clsChg that converts through a plain
// clsChg instance. Changer runs the nine steps through the object's own interface, so the first step
// that fails ends it with that step's status.

#include "Cls.h"

#include "clsChg.h"

#include <memory>

namespace kvo::data {

// Creates an object around `impl` and hands out interface `iid` in *out (null on failure).
kvo::com::HRESULT CreateClsChgObject(std::unique_ptr<clsChg> impl, const kvo::com::IID& iid, void** out);

} // namespace kvo::data
