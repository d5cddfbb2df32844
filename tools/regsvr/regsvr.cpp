// regsvr [-u] <library path>: registers an in-process server for the current user through its
// DllRegisterServer export, or unregisters it through DllUnregisterServer (-u), as an installer does.

#include "platform/com/ComRuntime.h"

#include <cstring>
#include <iostream>
#include <string>

namespace {

int Usage() {
    std::cerr << "usage: regsvr [-u] <library path>\n";
    return 2;
}

} // namespace

int main(int argc, char** argv) {
    bool unregister = false;
    std::string path;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "-u") == 0 && !unregister && path.empty())
            unregister = true;
        else if (path.empty() && argv[i][0] != '\0')
            path = argv[i];
        else
            return Usage();
    }
    if (path.empty())
        return Usage();

    const kvo::com::HRESULT hr =
        unregister ? kvo::com::UnregisterServer(path) : kvo::com::RegisterServer(path);
    if (kvo::com::FAILED(hr)) {
        std::cerr << "regsvr: " << (unregister ? "unregistering " : "registering ") << path
                  << " failed: " << kvo::com::DescribeHResult(hr);
        const std::string loader = kvo::com::LastLoaderError();
        if (!loader.empty() && (hr == kvo::com::CO_E_DLLNOTFOUND || hr == kvo::com::CO_E_ERRORINDLL))
            std::cerr << " (" << loader << ")";
        std::cerr << "\n";
        return 1;
    }
    std::cout << (unregister ? "Unregistered " : "Registered ") << path << "\n";
    return 0;
}
