#pragma once
// Creation by class id and server (un)registration, the two things a client and an installer need
// from COM. Classes are found in the per-user registration store (Registry.h); servers are shared
// libraries loaded with dlopen and reached only through their four exports.

#include "platform/com/ComTypes.h"

#include <string>

namespace kvo::com {

// Looks the class up in the store (CLSID\{clsid}\InprocServer32), loads the recorded library (kept
// loaded for later creations), asks its DllGetClassObject for the class factory and creates the object
// with interface `iid`. *out is null on every failure:
//   E_POINTER             out is null
//   REGDB_E_CLASSNOTREG   the class has no entry (or no library path) in the store
//   REGDB_E_READREGDB     the store exists but cannot be read
//   CO_E_DLLNOTFOUND      the recorded library file does not exist
//   CO_E_ERRORINDLL       it cannot be loaded or lacks DllGetClassObject
//   anything the server returns (CLASS_E_CLASSNOTAVAILABLE, E_NOINTERFACE, E_OUTOFMEMORY, ...)
HRESULT CreateInstance(const CLSID& clsid, const IID& iid, void** out);

// Unloads every library loaded by CreateInstance whose DllCanUnloadNow answers S_OK.
void FreeUnusedLibraries();

// Loads the library and calls its DllRegisterServer / DllUnregisterServer, as an installer does.
// A relative path is taken from the current folder. CO_E_DLLNOTFOUND or CO_E_ERRORINDLL when the file
// is missing, cannot be loaded or lacks the export; otherwise the server's own result.
HRESULT RegisterServer(const std::string& libraryPath);
HRESULT UnregisterServer(const std::string& libraryPath);

// The text of the last loader failure of this thread (dlerror), for tools that report it.
std::string LastLoaderError();

} // namespace kvo::com
