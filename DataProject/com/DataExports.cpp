// The four exports of the in-process server Data.dll; the version script Data.map hides every other
// symbol. No exception leaves an export.

#include "ClassFactory.h"

#include <dlfcn.h>
#include <filesystem>
#include <new>

using kvo::com::CLSID;
using kvo::com::HRESULT;
using kvo::com::IID;

namespace {

// The file this library was loaded from, as an absolute path (the registration records it).
std::string OwnLibraryPath();

} // namespace

extern "C" {

HRESULT DllGetClassObject(const CLSID* clsid, const IID* iid, void** out) {
    try {
        return kvo::data::GetClassObject(clsid, iid, out);
    } catch (...) {
        return kvo::com::E_FAIL;
    }
}

HRESULT DllCanUnloadNow() {
    return kvo::data::CanUnloadNow();
}

HRESULT DllRegisterServer() {
    try {
        const std::string path = OwnLibraryPath();
        if (path.empty())
            return kvo::com::E_FAIL;
        return kvo::data::RegisterClsServer(path);
    } catch (const std::bad_alloc&) {
        return kvo::com::E_OUTOFMEMORY;
    } catch (...) {
        return kvo::com::E_FAIL;
    }
}

HRESULT DllUnregisterServer() {
    try {
        return kvo::data::UnregisterClsServer();
    } catch (...) {
        return kvo::com::E_FAIL;
    }
}

} // extern "C"

namespace {

std::string OwnLibraryPath() {
    Dl_info info{};
    if (::dladdr(reinterpret_cast<void*>(&DllRegisterServer), &info) == 0 || !info.dli_fname)
        return {};
    std::error_code ec;
    const std::filesystem::path path = std::filesystem::absolute(info.dli_fname, ec);
    return ec ? std::string() : path.lexically_normal().string();
}

} // namespace
