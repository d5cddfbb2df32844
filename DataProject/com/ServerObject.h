#pragma once
// IUnknown for the server's objects: reference counting, QueryInterface over a fixed list of interface
// ids answered with the object's one vtable, and the server module's count of live objects, which
// DllCanUnloadNow reads.

#include "ServerModule.h"

#include "platform/com/ComTypes.h"

#include <atomic>
#include <cstdint>

namespace kvo::data {

// Derived is the final class (it is deleted as such, since interfaces have no virtual destructor);
// Interface is the one interface it implements, whose vtable answers every id in Ids.
template <class Derived, class Interface, const kvo::com::IID&... Ids> class ServerObject : public Interface {
public:
    ServerObject(const ServerObject&) = delete;
    ServerObject& operator=(const ServerObject&) = delete;

    kvo::com::HRESULT QueryInterface(const kvo::com::IID& iid, void** out) override {
        if (!out)
            return kvo::com::E_POINTER;
        if (((iid == Ids) || ...)) {
            *out = static_cast<Interface*>(this);
            AddRef();
            return kvo::com::S_OK;
        }
        *out = nullptr;
        return kvo::com::E_NOINTERFACE;
    }
    uint32_t AddRef() override { return ++refs_; }
    uint32_t Release() override {
        const uint32_t left = --refs_;
        if (left == 0)
            delete static_cast<Derived*>(this);
        return left;
    }

protected:
    // A new object holds one reference, its creator's.
    ServerObject() { ObjectCreated(); }
    ~ServerObject() { ObjectDestroyed(); }

private:
    std::atomic<uint32_t> refs_{1};
};

} // namespace kvo::data
