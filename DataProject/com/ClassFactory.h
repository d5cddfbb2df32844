#pragma once
// The class factory of clsChg and the server entry points built on it, without the extern "C" names
// (the shared library Data exports those).

#include "platform/com/ComTypes.h"

#include <string>

namespace kvo::data {

kvo::com::HRESULT GetClassObject(const kvo::com::CLSID* clsid, const kvo::com::IID* iid, void** out);
kvo::com::HRESULT CanUnloadNow();

// Records the class, its interface and its type library in the user's registration store with
// `libraryPath` as the server and type library location; removes them again.
kvo::com::HRESULT RegisterClsServer(const std::string& libraryPath);
kvo::com::HRESULT UnregisterClsServer();

} // namespace kvo::data
