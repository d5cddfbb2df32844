// The Windows face of Data.dll: the class clsChg as a COM object over the plain conversion class, its
// class factory, and the four in-process server entry points with registration in the system registry.
// IDispatch is served from the type library inside this very file, so late-bound names and dispatch
// ids are exactly those of the library.
#include <initguid.h>

#include <cguid.h>
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <windows.h>

#include <new>
#include <string>
#include <vector>

#include "ClsIdentity.h"
#include "ClsTypeLib.h"
#include "clsChg.h"

namespace {

HINSTANCE g_module = nullptr;
LONG g_objects = 0; // live clsChg objects
LONG g_locks = 0;   // IClassFactory::LockServer(TRUE) not yet undone

#ifdef _WIN64
constexpr SYSKIND kSysKind = SYS_WIN64;
#else
constexpr SYSKIND kSysKind = SYS_WIN32;
#endif

// L"" before a narrow literal widens the whole concatenation.
constexpr const wchar_t* kClassKey = L"CLSID\\" KVO_CLSID_CLSCHG_TEXT;
constexpr const wchar_t* kClassName = L"" KVO_CLASS_NAME;
constexpr const wchar_t* kLibId = L"" KVO_LIBID_CLS_TEXT;
constexpr const wchar_t* kThreadingModel = L"" KVO_THREADING_MODEL;

static_assert(sizeof(wchar_t) == sizeof(char16_t), "BSTR units are UTF-16 code units");

// Full path of this library, as COM must find it again; empty when it does not fit.
std::wstring ModulePath() {
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        const DWORD n = GetModuleFileNameW(g_module, path.data(), static_cast<DWORD>(path.size()));
        if (n == 0)
            return {};
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)
            return {};
        path.resize(path.size() * 2);
    }
}

class ClsChgObject final : public _clsChg {
public:
    ClsChgObject() { InterlockedIncrement(&g_objects); }
    ClsChgObject(const ClsChgObject&) = delete;
    ClsChgObject& operator=(const ClsChgObject&) = delete;

    // IUnknown
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IDispatch) ||
            IsEqualIID(riid, IID__clsChg)) {
            *out = static_cast<_clsChg*>(this);
            AddRef();
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return static_cast<ULONG>(InterlockedIncrement(&refs_)); }
    ULONG STDMETHODCALLTYPE Release() override {
        const LONG left = InterlockedDecrement(&refs_);
        if (left == 0)
            delete this;
        return static_cast<ULONG>(left);
    }

    // IDispatch, served by the type library's description of _clsChg.
    HRESULT STDMETHODCALLTYPE GetTypeInfoCount(UINT* count) override {
        if (!count)
            return E_POINTER;
        *count = 1;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetTypeInfo(UINT index, LCID, ITypeInfo** info) override {
        if (!info)
            return E_POINTER;
        *info = nullptr;
        if (index != 0)
            return DISP_E_BADINDEX;
        const HRESULT hr = LoadTypeInfo();
        if (FAILED(hr))
            return hr;
        typeInfo_->AddRef();
        *info = typeInfo_;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE GetIDsOfNames(REFIID riid, LPOLESTR* names, UINT count, LCID,
                                            DISPID* ids) override {
        if (!IsEqualIID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        const HRESULT hr = LoadTypeInfo();
        if (FAILED(hr))
            return hr;
        return typeInfo_->GetIDsOfNames(names, count, ids);
    }
    HRESULT STDMETHODCALLTYPE Invoke(DISPID id, REFIID riid, LCID, WORD flags, DISPPARAMS* params,
                                     VARIANT* result, EXCEPINFO* exception, UINT* argError) override {
        if (!IsEqualIID(riid, IID_NULL))
            return DISP_E_UNKNOWNINTERFACE;
        const HRESULT hr = LoadTypeInfo();
        if (FAILED(hr))
            return hr;
        return typeInfo_->Invoke(static_cast<_clsChg*>(this), id, flags, params, result, exception, argError);
    }

    // _clsChg
    HRESULT STDMETHODCALLTYPE Changer(BSTR Src, VARIANT* result) override {
        if (!result)
            return E_POINTER;
        VariantInit(result);
        try {
            // A private copy; a null BSTR is the empty string.
            impl_.WorkText.assign(reinterpret_cast<const char16_t*>(Src), SysStringLen(Src));
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
        // Each step is an ordinary call through this object's own interface; the first failure ends
        // the conversion with that step's status and no result.
        static constexpr HRESULT (STDMETHODCALLTYPE _clsChg::*kSteps[])() = {
            &_clsChg::Chg0, &_clsChg::Chg1, &_clsChg::Chg2, &_clsChg::Chg3, &_clsChg::Chg4,
            &_clsChg::Chg5, &_clsChg::Chg6, &_clsChg::Chg7, &_clsChg::Chg8,
        };
        _clsChg* self = this;
        for (const auto step : kSteps) {
            const HRESULT hr = (self->*step)();
            if (FAILED(hr))
                return hr;
        }
        const std::u16string& text = impl_.WorkText;
        BSTR out =
            SysAllocStringLen(reinterpret_cast<const OLECHAR*>(text.data()), static_cast<UINT>(text.size()));
        if (!out)
            return E_OUTOFMEMORY;
        result->vt = VT_BSTR;
        result->bstrVal = out;
        return S_OK;
    }
    HRESULT STDMETHODCALLTYPE Chg0() override { return Step(&kvo::data::clsChg::Chg0); }
    HRESULT STDMETHODCALLTYPE Chg1() override { return Step(&kvo::data::clsChg::Chg1); }
    HRESULT STDMETHODCALLTYPE Chg2() override { return Step(&kvo::data::clsChg::Chg2); }
    HRESULT STDMETHODCALLTYPE Chg3() override { return Step(&kvo::data::clsChg::Chg3); }
    HRESULT STDMETHODCALLTYPE Chg4() override { return Step(&kvo::data::clsChg::Chg4); }
    HRESULT STDMETHODCALLTYPE Chg5() override { return Step(&kvo::data::clsChg::Chg5); }
    HRESULT STDMETHODCALLTYPE Chg6() override { return Step(&kvo::data::clsChg::Chg6); }
    HRESULT STDMETHODCALLTYPE Chg7() override { return Step(&kvo::data::clsChg::Chg7); }
    HRESULT STDMETHODCALLTYPE Chg8() override { return Step(&kvo::data::clsChg::Chg8); }

private:
    ~ClsChgObject() {
        if (typeInfo_)
            typeInfo_->Release();
        InterlockedDecrement(&g_objects);
    }

    // Exceptions never leave the library: a step fails only when memory runs out.
    HRESULT Step(void (kvo::data::clsChg::*step)()) {
        try {
            (impl_.*step)();
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_UNEXPECTED;
        }
    }

    // The description of _clsChg from this library's own file, which is the one whose slots it
    // describes (after an in-place update the registered type library path is this file too).
    HRESULT LoadTypeInfo() {
        if (typeInfo_)
            return S_OK;
        const std::wstring path = ModulePath();
        if (path.empty())
            return E_FAIL;
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadTypeLibEx(path.c_str(), REGKIND_NONE, &lib);
        if (FAILED(hr))
            return hr;
        hr = lib->GetTypeInfoOfGuid(IID__clsChg, &typeInfo_);
        lib->Release();
        return hr;
    }

    LONG refs_ = 1;
    ITypeInfo* typeInfo_ = nullptr;
    kvo::data::clsChg impl_;
};

// One factory for the life of the library; only LockServer keeps the library loaded.
class ClassFactory final : public IClassFactory {
public:
    HRESULT STDMETHODCALLTYPE QueryInterface(REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        if (IsEqualIID(riid, IID_IUnknown) || IsEqualIID(riid, IID_IClassFactory)) {
            *out = static_cast<IClassFactory*>(this);
            return S_OK;
        }
        *out = nullptr;
        return E_NOINTERFACE;
    }
    ULONG STDMETHODCALLTYPE AddRef() override { return 2; }
    ULONG STDMETHODCALLTYPE Release() override { return 1; }

    HRESULT STDMETHODCALLTYPE CreateInstance(IUnknown* outer, REFIID riid, void** out) override {
        if (!out)
            return E_POINTER;
        *out = nullptr;
        if (outer)
            return CLASS_E_NOAGGREGATION;
        auto* object = new (std::nothrow) ClsChgObject;
        if (!object)
            return E_OUTOFMEMORY;
        const HRESULT hr = object->QueryInterface(riid, out);
        object->Release();
        return hr;
    }
    HRESULT STDMETHODCALLTYPE LockServer(BOOL lock) override {
        if (lock) {
            InterlockedIncrement(&g_locks);
            return S_OK;
        }
        // An unlock without a lock is refused: a count below zero would keep the library loaded.
        LONG locks = InterlockedCompareExchange(&g_locks, 0, 0);
        while (locks > 0) {
            const LONG seen = InterlockedCompareExchange(&g_locks, locks - 1, locks);
            if (seen == locks)
                return S_OK;
            locks = seen;
        }
        return E_UNEXPECTED;
    }
};

ClassFactory g_factory;

// Writes below HKEY_CLASSES_ROOT that are taken back unless kept. Each key that a write creates and
// each value it sets is remembered with what stood there before, so that a registration that fails
// halfway, or throws, leaves the registry as it found it: keys it made are removed, values it replaced
// are put back.
class ClassesWrites {
public:
    ClassesWrites() = default;
    ClassesWrites(const ClassesWrites&) = delete;
    ClassesWrites& operator=(const ClassesWrites&) = delete;
    ~ClassesWrites() { Undo(); }

    // The writes so far stay.
    void Keep() { journal_.clear(); }

    // Creates `subkey` and any missing key above it, then sets its default value and, if `name` is
    // given, one named value.
    LSTATUS WriteKey(const std::wstring& subkey, const std::wstring& value, const wchar_t* name = nullptr,
                     const std::wstring& namedValue = {}) {
        HKEY key = nullptr;
        LSTATUS status = CreateKey(subkey, &key);
        if (status != ERROR_SUCCESS)
            return status;
        status = SetString(key, subkey, L"", value);
        if (status == ERROR_SUCCESS && name)
            status = SetString(key, subkey, name, namedValue);
        RegCloseKey(key);
        return status;
    }

private:
    // Takes back every write, the newest first.
    void Undo() {
        for (auto it = journal_.rbegin(); it != journal_.rend(); ++it) {
            if (it->createdKey) {
                RegDeleteKeyW(HKEY_CLASSES_ROOT, it->key.c_str());
                continue;
            }
            HKEY key = nullptr;
            if (RegOpenKeyExW(HKEY_CLASSES_ROOT, it->key.c_str(), 0, KEY_SET_VALUE, &key) != ERROR_SUCCESS)
                continue;
            if (it->existed)
                RegSetValueExW(key, it->name.c_str(), 0, it->type, it->data.data(),
                               static_cast<DWORD>(it->data.size()));
            else
                RegDeleteValueW(key, it->name.c_str());
            RegCloseKey(key);
        }
        journal_.clear();
    }

    struct Entry {
        bool createdKey = false; // a key this run made; otherwise a value it set
        std::wstring key;
        std::wstring name; // "" is the default value
        bool existed = false;
        DWORD type = REG_NONE;
        std::vector<BYTE> data;
    };

    // One level at a time, so that every key made here is known.
    LSTATUS CreateKey(const std::wstring& subkey, HKEY* out) {
        *out = nullptr;
        std::size_t end = 0;
        for (;;) {
            end = subkey.find(L'\\', end + 1);
            const std::wstring path = subkey.substr(0, end);
            const bool last = end == std::wstring::npos;
            HKEY key = nullptr;
            DWORD disposition = 0;
            const LSTATUS status = RegCreateKeyExW(
                HKEY_CLASSES_ROOT, path.c_str(), 0, nullptr, REG_OPTION_NON_VOLATILE,
                last ? KEY_SET_VALUE | KEY_QUERY_VALUE : KEY_QUERY_VALUE, nullptr, &key, &disposition);
            if (status != ERROR_SUCCESS)
                return status;
            if (disposition == REG_CREATED_NEW_KEY) {
                Entry created;
                created.createdKey = true;
                created.key = path;
                journal_.push_back(std::move(created));
            }
            if (last) {
                *out = key;
                return ERROR_SUCCESS;
            }
            RegCloseKey(key);
        }
    }

    LSTATUS SetString(HKEY key, const std::wstring& keyPath, const wchar_t* name, const std::wstring& value) {
        Entry old;
        old.key = keyPath;
        old.name = name;
        DWORD size = 0;
        LSTATUS status = RegQueryValueExW(key, name, nullptr, &old.type, nullptr, &size);
        if (status == ERROR_SUCCESS) {
            old.data.resize(size);
            status = RegQueryValueExW(key, name, nullptr, &old.type, old.data.data(), &size);
            if (status != ERROR_SUCCESS)
                return status; // what stands there cannot be kept, so it is not replaced
            old.data.resize(size);
            old.existed = true;
        } else if (status != ERROR_FILE_NOT_FOUND) {
            return status;
        }
        journal_.push_back(std::move(old));
        return RegSetValueExW(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                              static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
    }

    std::vector<Entry> journal_;
};

bool ClassesKeyExists(const std::wstring& subkey) {
    HKEY key = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, subkey.c_str(), 0, KEY_QUERY_VALUE, &key) != ERROR_SUCCESS)
        return false;
    RegCloseKey(key);
    return true;
}

} // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID) {
    if (reason == DLL_PROCESS_ATTACH)
        g_module = instance;
    return TRUE;
}

STDAPI DllCanUnloadNow() {
    return (g_objects == 0 && g_locks == 0) ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID clsid, REFIID riid, LPVOID* out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!IsEqualCLSID(clsid, CLSID_clsChg))
        return CLASS_E_CLASSNOTAVAILABLE;
    return g_factory.QueryInterface(riid, out);
}

// The class with this file as its in-process server, then the type library (with the interface
// _clsChg, which the system marshals from it). When a step fails, what the earlier ones wrote is taken
// back as `writes` goes, so that no half registration is left behind.
STDAPI DllRegisterServer() {
    const std::wstring path = ModulePath();
    if (path.empty())
        return SELFREG_E_CLASS;
    try {
        ClassesWrites writes;
        const std::wstring classKey = kClassKey;
        if (writes.WriteKey(classKey, kClassName) != ERROR_SUCCESS ||
            writes.WriteKey(classKey + L"\\InprocServer32", path, L"ThreadingModel", kThreadingModel) !=
                ERROR_SUCCESS ||
            writes.WriteKey(classKey + L"\\TypeLib", kLibId) != ERROR_SUCCESS)
            return SELFREG_E_CLASS;

        // The system writes the type library's entries itself; those of them that did not stand before
        // are removed again if it fails partway.
        const std::wstring typeLibKey = std::wstring(L"TypeLib\\") + kLibId;
        const std::wstring interfaceKey = L"Interface\\" KVO_IID_CLSCHG_TEXT;
        const bool hadTypeLib = ClassesKeyExists(typeLibKey);
        const bool hadInterface = ClassesKeyExists(interfaceKey);
        ITypeLib* lib = nullptr;
        if (FAILED(LoadTypeLibEx(path.c_str(), REGKIND_REGISTER, &lib))) {
            if (!hadTypeLib)
                RegDeleteTreeW(HKEY_CLASSES_ROOT, typeLibKey.c_str());
            if (!hadInterface)
                RegDeleteTreeW(HKEY_CLASSES_ROOT, interfaceKey.c_str());
            return SELFREG_E_TYPELIB;
        }
        lib->Release();
        writes.Keep();
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

// Removes what DllRegisterServer wrote; entries already gone are no failure.
STDAPI DllUnregisterServer() {
    HRESULT result = S_OK;
    const LSTATUS status = RegDeleteTreeW(HKEY_CLASSES_ROOT, kClassKey);
    if (status != ERROR_SUCCESS && status != ERROR_FILE_NOT_FOUND)
        result = SELFREG_E_CLASS;

    BSTR registeredPath = nullptr;
    if (SUCCEEDED(QueryPathOfRegTypeLib(LIBID_Cls, KVO_TYPELIB_MAJOR, KVO_TYPELIB_MINOR, KVO_TYPELIB_LCID,
                                        &registeredPath))) {
        SysFreeString(registeredPath);
        if (FAILED(UnRegisterTypeLib(LIBID_Cls, KVO_TYPELIB_MAJOR, KVO_TYPELIB_MINOR, KVO_TYPELIB_LCID,
                                     kSysKind)))
            result = SELFREG_E_TYPELIB;
    }
    return result;
}

} // extern "C"
