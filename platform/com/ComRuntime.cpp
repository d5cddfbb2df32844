/*
 * In-process COM-style object creation built on the dynamic loader. CreateInstance reads the
 * library path recorded for a class, loads the library once and keeps it in LoadedServers, gets a
 * class factory from DllGetClassObject, and creates the object. FreeUnusedLibraries unloads the
 * kept libraries whose DllCanUnloadNow returns S_OK. RegisterServer and UnregisterServer load a
 * library only for one export call. Loader failures leave their text in a per-thread string, and
 * exceptions become E_OUTOFMEMORY or E_FAIL.
 */
#include "platform/com/ComRuntime.h"

#include "platform/com/Registry.h"

#include <dlfcn.h>
#include <filesystem>
#include <map>
#include <mutex>
#include <new>

namespace kvo::com {

namespace {

// Per thread, so LastLoaderError only reports failures from the calling thread.
thread_local std::string lastLoaderError;

void RememberLoaderError() {
    // dlerror gives null when there has been no error since its last call; that case leaves an
    // empty text.
    const char* text = ::dlerror();
    lastLoaderError = text ? text : "";
}

// Libraries loaded for object creation, by absolute path. They stay loaded until FreeUnusedLibraries
// finds that they allow it, as COM keeps a server loaded while it may have live objects.
class LoadedServers {
public:
    static LoadedServers& Instance() {
        static LoadedServers servers;
        return servers;
    }

    // The library's handle (loading it on first use) or a failure status.
    HRESULT Get(const std::string& path, void** handle) {
        // The lookup, dlopen and insert happen under one lock, so two threads asking for the same
        // path end up sharing one handle.
        std::lock_guard lock(mutex_);
        if (const auto it = handles_.find(path); it != handles_.end()) {
            *handle = it->second;
            return S_OK;
        }
        // RTLD_NOW resolves every symbol at load, so an unresolved symbol fails here as
        // CO_E_ERRORINDLL rather than at a later call.
        void* loaded = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!loaded) {
            RememberLoaderError();
            return CO_E_ERRORINDLL;
        }
        handles_.emplace(path, loaded);
        *handle = loaded;
        return S_OK;
    }

    void FreeUnused() {
        std::lock_guard lock(mutex_);
        for (auto it = handles_.begin(); it != handles_.end();) {
            // A library without DllCanUnloadNow, or one that answers anything but S_OK, stays
            // loaded.
            auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(it->second, "DllCanUnloadNow"));
            if (canUnload && canUnload() == S_OK) {
                ::dlclose(it->second);
                it = handles_.erase(it);
            } else {
                ++it;
            }
        }
    }

private:
    std::mutex mutex_;
    std::map<std::string, void*> handles_;
};

// A relative path resolves against the process's current folder at the time of the call, which the
// skin selector changes.
std::string AbsolutePath(const std::string& path) {
    return std::filesystem::absolute(std::filesystem::path(path)).lexically_normal().string();
}

bool FileExists(const std::string& path) {
    // The error_code overload reports failures as false instead of throwing.
    std::error_code ec;
    return std::filesystem::is_regular_file(path, ec);
}

// Loads the library for one call of the named export and unloads it again.
HRESULT CallServerExport(const std::string& libraryPath, const char* exportName) {
    try {
        if (libraryPath.empty())
            return E_INVALIDARG;
        const std::string path = AbsolutePath(libraryPath);
        if (!FileExists(path)) {
            lastLoaderError = path + ": no such file";
            return CO_E_DLLNOTFOUND;
        }
        // The loader counts opens of a path, so if LoadedServers already holds this library, the
        // dlclose below does not unload it.
        void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        if (!handle) {
            RememberLoaderError();
            return CO_E_ERRORINDLL;
        }
        auto entry = reinterpret_cast<DllRegisterServerFn>(::dlsym(handle, exportName));
        // A missing export gives CO_E_ERRORINDLL, with dlsym's text as the loader error.
        HRESULT hr = CO_E_ERRORINDLL;
        if (entry)
            hr = entry();
        else
            RememberLoaderError();
        ::dlclose(handle);
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

} // namespace

HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    try {
        HRESULT hr = S_OK;
        const std::optional<std::string> recorded = InprocServerPath(clsid, &hr);
        // When no path is recorded, InprocServerPath leaves its failure status in hr.
        if (!recorded)
            return hr;
        const std::string path = AbsolutePath(*recorded);
        if (!FileExists(path)) {
            lastLoaderError = path + ": no such file";
            return CO_E_DLLNOTFOUND;
        }
        void* handle = nullptr;
        hr = LoadedServers::Instance().Get(path, &handle);
        if (FAILED(hr))
            return hr;
        auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(handle, "DllGetClassObject"));
        if (!getClassObject) {
            RememberLoaderError();
            return CO_E_ERRORINDLL;
        }
        IClassFactory* factory = nullptr;
        hr = getClassObject(&clsid, &IID_IClassFactory, reinterpret_cast<void**>(&factory));
        if (FAILED(hr))
            return hr;
        if (!factory)
            return E_UNEXPECTED;
        hr = factory->CreateInstance(nullptr, iid, out);
        // The factory is released after one use; the library stays in LoadedServers until
        // FreeUnusedLibraries.
        factory->Release();
        if (FAILED(hr))
            *out = nullptr;
        return hr;
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    } catch (...) {
        return E_FAIL;
    }
}

void FreeUnusedLibraries() {
    LoadedServers::Instance().FreeUnused();
}

HRESULT RegisterServer(const std::string& libraryPath) {
    return CallServerExport(libraryPath, "DllRegisterServer");
}

HRESULT UnregisterServer(const std::string& libraryPath) {
    return CallServerExport(libraryPath, "DllUnregisterServer");
}

std::string LastLoaderError() {
    return lastLoaderError;
}

} // namespace kvo::com
