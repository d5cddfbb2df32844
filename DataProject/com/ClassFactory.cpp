/*
 * Implements the class factory for clsChg and the server entry points built on it. GetClassObject
 * hands out a fresh factory per request, and CreateInstance builds a ClsChgObject around a new
 * clsChg. Each factory is a ServerObject, so it counts as a live object until released. LockServer
 * and CanUnloadNow read and change the same counters in ServerModule. Registration writes the
 * class, interface and type-library keys under the same GUID-based key names that unregistration
 * deletes.
 */
#include "ClassFactory.h"

#include "ClsChgObject.h"
#include "ServerModule.h"
#include "ServerObject.h"

#include "platform/com/Registry.h"

#include <new>

namespace kvo::data {

using namespace kvo::com;

namespace {

class ClassFactory final : public ServerObject<ClassFactory, IClassFactory, IID_IUnknown, IID_IClassFactory> {
public:
    // Clears *out before any other check, so every failure leaves it null. Exceptions become
    // HRESULTs so none crosses the interface.
    HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        try {
            return CreateClsChgObject(std::make_unique<clsChg>(), iid, out);
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    // Any nonzero value locks. Unlocking with no lock held reports E_UNEXPECTED and leaves the
    // count at zero.
    HRESULT LockServer(int32_t lock) override {
        if (lock) {
            ServerLocked();
            return S_OK;
        }
        return ServerUnlocked() ? S_OK : E_UNEXPECTED;
    }
};

// Builds the root, a backslash, then the GUID's text, for example "CLSID\" followed by
// GuidToString of CLSID_clsChg.
std::string Key(const char* root, const GUID& id) {
    return std::string(root) + "\\" + GuidToString(id);
}

} // namespace

HRESULT GetClassObject(const CLSID* clsid, const IID* iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!clsid || !iid)
        return E_INVALIDARG;
    if (!(*clsid == CLSID_clsChg))
        return CLASS_E_CLASSNOTAVAILABLE;
    // The new factory holds one reference. QueryInterface adds one for the caller and Release
    // drops the creator's, so a failed query deletes the factory.
    auto* factory = new (std::nothrow) ClassFactory;
    if (!factory)
        return E_OUTOFMEMORY;
    const HRESULT hr = factory->QueryInterface(*iid, out);
    factory->Release();
    return hr;
}

HRESULT CanUnloadNow() {
    return ServerCanUnload() ? S_OK : S_FALSE;
}

HRESULT RegisterClsServer(const std::string& libraryPath) {
    if (libraryPath.empty())
        return E_INVALIDARG;
    // The braced list evaluates every SetValue in order, so all values are attempted even after
    // one fails. The first failure in list order is then returned.
    return UpdateRegistry([&](Registry& r) {
        const std::string clsid = Key("CLSID", CLSID_clsChg);
        const std::string iid = Key("Interface", IID__clsChg);
        const std::string typeLib = Key("TypeLib", LIBID_Cls) + "\\" KVO_TYPELIB_VERSION_TEXT;
        const std::string libid = GuidToString(LIBID_Cls);
        const std::string lcid = std::to_string(KVO_TYPELIB_LCID);
        const HRESULT results[] = {
            r.SetValue(clsid, "", KVO_CLASS_NAME),
            r.SetValue(clsid + "\\InprocServer32", "", libraryPath),
            r.SetValue(clsid + "\\InprocServer32", "ThreadingModel", KVO_THREADING_MODEL),
            r.SetValue(clsid + "\\TypeLib", "", libid),
            r.SetValue(clsid + "\\Version", "", KVO_CLASS_VERSION_TEXT),
            r.SetValue(iid, "", KVO_INTERFACE_NAME),
            r.SetValue(iid + "\\TypeLib", "", libid),
            r.SetValue(iid + "\\TypeLib", "Version", KVO_TYPELIB_VERSION_TEXT),
            r.SetValue(typeLib, "", KVO_TYPELIB_NAME),
            r.SetValue(typeLib + "\\" + lcid + "\\linux64", "", libraryPath),
            r.SetValue(typeLib + "\\FLAGS", "", "0"),
        };
        for (HRESULT hr : results) {
            if (FAILED(hr))
                return hr;
        }
        return S_OK;
    });
}

HRESULT UnregisterClsServer() {
    // The type library tree is removed at the same versioned key that registration wrote.
    return UpdateRegistry([](Registry& r) {
        r.DeleteTree(Key("CLSID", CLSID_clsChg));
        r.DeleteTree(Key("Interface", IID__clsChg));
        r.DeleteTree(Key("TypeLib", LIBID_Cls) + "\\" KVO_TYPELIB_VERSION_TEXT);
        return S_OK;
    });
}

} // namespace kvo::data
