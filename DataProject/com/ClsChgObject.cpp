/*
 * Gives clsChg its COM face: a ClsChgObject owns a clsChg and serves the dual interface _clsChg.
 * Early-bound calls go straight to the Chg steps and Changer. Late-bound calls map names to
 * dispatch ids in GetIDsOfNames and route through Invoke to the same methods. Each step runs
 * through RunStep, which turns C++ exceptions into HRESULTs. Changer chains the nine steps over
 * the clsChg's WorkText and copies the result into a new BSTR.
 */
#include "ClsChgObject.h"

#include "ServerObject.h"

#include <new>

namespace kvo::data {

using namespace kvo::com;
using namespace kvo::cls;

namespace {

// Sizes both the name table and the step arrays. Dispatch ids run from DISPID_Changer to
// DISPID_Changer + kStepCount.
constexpr int kStepCount = 9;

// The operations of _clsChg by dispatch id order: Changer, then Chg0..Chg8.
constexpr const char* kMemberNames[1 + kStepCount] = {"Changer", "Chg0", "Chg1", "Chg2", "Chg3",
                                                      "Chg4",    "Chg5", "Chg6", "Chg7", "Chg8"};
constexpr const char* kChangerParameterName = "Src";

// Names compare without case, as dispatch names do; the names here are ASCII.
bool SameName(const char16_t* name, const char* expected) {
    // Folds only ASCII A-Z, so non-ASCII units compare exactly.
    auto lower = [](char32_t c) {
        return (c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c;
    };
    std::size_t i = 0;
    for (; expected[i] != '\0'; ++i) {
        // The cast keeps a byte of 0x80 or above from turning negative before it is widened.
        if (name[i] == u'\0' || lower(name[i]) != lower(static_cast<unsigned char>(expected[i])))
            return false;
    }
    // Both strings must end together: "Chg" fails on the missing unit and "Chg01" fails here
    // against "Chg0".
    return name[i] == u'\0';
}

// The text argument of a dispatch call, by value or by reference.
HRESULT StringArgument(const VARIANT& arg, BSTR* text) {
    // The BSTR is borrowed from the argument, not copied, so it lives only as long as the caller's
    // VARIANT.
    if (arg.vt == VT_BSTR) {
        *text = arg.bstrVal;
        return S_OK;
    }
    if (arg.vt == (VT_BSTR | VT_BYREF) && arg.pbstrVal) {
        *text = *arg.pbstrVal;
        return S_OK;
    }
    return DISP_E_TYPEMISMATCH;
}

class ClsChgObject final
    : public ServerObject<ClsChgObject, _clsChg, IID_IUnknown, IID_IDispatch, IID__clsChg> {
public:
    // Takes ownership of impl. The only caller, CreateClsChgObject, rejects a null one.
    explicit ClsChgObject(std::unique_ptr<clsChg> impl) : impl_(std::move(impl)) {}

    // IDispatch
    HRESULT GetTypeInfoCount(uint32_t* count) override {
        if (!count)
            return E_POINTER;
        *count = 0; // names and ids are served without a type information object
        return S_OK;
    }
    HRESULT GetTypeInfo(uint32_t, LCID, void** typeInfo) override {
        if (!typeInfo)
            return E_POINTER;
        *typeInfo = nullptr;
        // No type information object exists, so every index is out of range.
        return DISP_E_BADINDEX;
    }
    HRESULT GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID, DISPID* ids) override;
    HRESULT Invoke(DISPID id, const IID& riid, LCID, uint16_t flags, DISPPARAMS* params, VARIANT* result,
                   void* excepInfo, uint32_t* argErr) override;

    // _clsChg
    HRESULT Changer(BSTR Src, VARIANT* result) override;
    HRESULT Chg0() override { return RunStep(&clsChg::Chg0); }
    HRESULT Chg1() override { return RunStep(&clsChg::Chg1); }
    HRESULT Chg2() override { return RunStep(&clsChg::Chg2); }
    HRESULT Chg3() override { return RunStep(&clsChg::Chg3); }
    HRESULT Chg4() override { return RunStep(&clsChg::Chg4); }
    HRESULT Chg5() override { return RunStep(&clsChg::Chg5); }
    HRESULT Chg6() override { return RunStep(&clsChg::Chg6); }
    HRESULT Chg7() override { return RunStep(&clsChg::Chg7); }
    HRESULT Chg8() override { return RunStep(&clsChg::Chg8); }

private:
    // Converts any exception from a step into an HRESULT. Out-of-memory maps to E_OUTOFMEMORY and
    // everything else to E_FAIL.
    HRESULT RunStep(void (clsChg::*step)()) {
        try {
            (impl_.get()->*step)();
            return S_OK;
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        } catch (...) {
            return E_FAIL;
        }
    }

    std::unique_ptr<clsChg> impl_;
};

HRESULT ClsChgObject::Changer(BSTR Src, VARIANT* result) {
    if (!result)
        return E_POINTER;
    // Set first so that every failure below leaves *result as VT_EMPTY.
    VariantInit(result);
    try {
        impl_->WorkText.assign(BstrView(Src));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    // Each step is called through the object's own interface, as any client would call it.
    _clsChg* self = this;
    // Calling through _clsChg pointers goes through the vtable rather than directly to this
    // class's members.
    HRESULT(_clsChg::*const steps[kStepCount])
    () = {&_clsChg::Chg0, &_clsChg::Chg1, &_clsChg::Chg2, &_clsChg::Chg3, &_clsChg::Chg4,
          &_clsChg::Chg5, &_clsChg::Chg6, &_clsChg::Chg7, &_clsChg::Chg8};
    // Stops at the first failing step and returns its status. WorkText then holds the text as the
    // earlier steps left it.
    for (auto step : steps) {
        const HRESULT hr = (self->*step)();
        if (FAILED(hr))
            return hr;
    }
    const std::u16string& text = impl_->WorkText;
    // The length comes from the string size, so embedded null units survive the copy.
    BSTR converted = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    if (!converted)
        return E_OUTOFMEMORY;
    result->vt = VT_BSTR;
    result->bstrVal = converted;
    return S_OK;
}

HRESULT ClsChgObject::GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID, DISPID* ids) {
    // IDispatch requires IID_NULL here; any other interface id is refused.
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (!names || !ids)
        return E_POINTER;
    if (count == 0)
        return E_INVALIDARG;
    HRESULT hr = S_OK;
    ids[0] = DISPID_UNKNOWN;
    // A name's position in kMemberNames is its offset from DISPID_Changer. For example "chg3"
    // matches index 4 and gets DISPID_Changer + 4, which equals DISPID_Chg0 + 3.
    for (int member = 0; member < 1 + kStepCount; ++member) {
        if (names[0] && SameName(names[0], kMemberNames[member]))
            ids[0] = DISPID_Changer + member;
    }
    if (ids[0] == DISPID_UNKNOWN)
        hr = DISP_E_UNKNOWNNAME;
    // Further names are parameters of the member: only Changer has one, Src, with id 0.
    for (uint32_t i = 1; i < count; ++i) {
        ids[i] = DISPID_UNKNOWN;
        if (ids[0] == DISPID_Changer && names[i] && SameName(names[i], kChangerParameterName))
            ids[i] = 0;
        else
            hr = DISP_E_UNKNOWNNAME;
    }
    return hr;
}

HRESULT ClsChgObject::Invoke(DISPID id, const IID& riid, LCID, uint16_t flags, DISPPARAMS* params,
                             VARIANT* result, void*, uint32_t* argErr) {
    if (!(riid == IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    // Accepts the ten ids DISPID_Changer through DISPID_Changer + 9.
    if (id < DISPID_Changer || id > DISPID_Changer + kStepCount)
        return DISP_E_MEMBERNOTFOUND;
    // Only method calls are served; property gets and puts find no member.
    if ((flags & DISPATCH_METHOD) == 0)
        return DISP_E_MEMBERNOTFOUND;
    if (!params)
        return E_POINTER;
    if ((params->cArgs > 0 && !params->rgvarg) || (params->cNamedArgs > 0 && !params->rgdispidNamedArgs))
        return E_POINTER;
    if (params->cNamedArgs > params->cArgs)
        return E_INVALIDARG;

    if (id != DISPID_Changer) {
        if (params->cArgs != 0)
            return DISP_E_BADPARAMCOUNT;
        // The steps produce no value, so a supplied result is left VT_EMPTY.
        if (result)
            VariantInit(result);
        HRESULT(_clsChg::*const steps[kStepCount])
        () = {&_clsChg::Chg0, &_clsChg::Chg1, &_clsChg::Chg2, &_clsChg::Chg3, &_clsChg::Chg4,
              &_clsChg::Chg5, &_clsChg::Chg6, &_clsChg::Chg7, &_clsChg::Chg8};
        _clsChg* self = this;
        // The range check and the id != DISPID_Changer test put the index in 0..8. For example id
        // 0x60030005 gives index 4, which is Chg4.
        return (self->*steps[id - DISPID_Chg0])();
    }

    if (params->cArgs != 1)
        return DISP_E_BADPARAMCOUNT;
    // The one argument may be named only as Src, whose parameter id is 0. argErr 0 points at
    // rgvarg[0].
    if (params->cNamedArgs == 1 && params->rgdispidNamedArgs[0] != 0) {
        if (argErr)
            *argErr = 0;
        return DISP_E_PARAMNOTFOUND;
    }
    BSTR text = nullptr;
    if (FAILED(StringArgument(params->rgvarg[0], &text))) {
        if (argErr)
            *argErr = 0;
        return DISP_E_TYPEMISMATCH;
    }
    // Changer rejects a null result, so a caller that wants no value gets a local VARIANT.
    // Clearing it frees the BSTR that a successful call put there.
    if (result)
        return Changer(text, result);
    VARIANT discarded;
    const HRESULT hr = Changer(text, &discarded);
    VariantClear(&discarded);
    return hr;
}

} // namespace

HRESULT CreateClsChgObject(std::unique_ptr<clsChg> impl, const IID& iid, void** out) {
    if (!out)
        return E_POINTER;
    *out = nullptr;
    if (!impl)
        return E_INVALIDARG;
    // The object starts with one reference. QueryInterface adds the caller's and Release drops the
    // creator's, so a failed query deletes the object.
    auto* object = new (std::nothrow) ClsChgObject(std::move(impl));
    if (!object)
        return E_OUTOFMEMORY;
    const HRESULT hr = object->QueryInterface(iid, out);
    object->Release();
    return hr;
}

} // namespace kvo::data
