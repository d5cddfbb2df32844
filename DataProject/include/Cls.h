#pragma once
// What a client of the conversion library includes: the class `clsChg`'s identifiers and its default
// interface `_clsChg`, a dual interface. Create it with kvo::com::CreateInstance(CLSID_clsChg,
// IID__clsChg, ...) and call Changer at slot 7; or reach it late through IDispatch by name or by the
// dispatch ids below.

#include "ClsIdentity.h"
#include "platform/com/ComTypes.h"

namespace kvo::cls {

using kvo::com::BSTR;
using kvo::com::HRESULT;
using kvo::com::VARIANT;

inline constexpr kvo::com::GUID LIBID_Cls = kvo::com::GuidFromString(KVO_LIBID_CLS_TEXT);
inline constexpr kvo::com::GUID CLSID_clsChg = kvo::com::GuidFromString(KVO_CLSID_CLSCHG_TEXT);
inline constexpr kvo::com::GUID IID__clsChg = kvo::com::GuidFromString(KVO_IID_CLSCHG_TEXT);

// Dispatch ids of the operations, in slot order.
inline constexpr kvo::com::DISPID DISPID_Changer = 0x60030000;
inline constexpr kvo::com::DISPID DISPID_Chg0 = 0x60030001; // Chg1..Chg8 follow: DISPID_Chg0 + n

// Slots 0-2 IUnknown, 3-6 IDispatch, 7 Changer, 8-16 Chg0..Chg8.
struct _clsChg : kvo::com::IDispatch {
    // Converts `Src` (by value; null is the empty string) and delivers the text as VT_BSTR in *result,
    // which the caller owns (VariantClear). On failure *result is VT_EMPTY.
    virtual HRESULT Changer(BSTR Src, VARIANT* result) = 0;
    virtual HRESULT Chg0() = 0;
    virtual HRESULT Chg1() = 0;
    virtual HRESULT Chg2() = 0;
    virtual HRESULT Chg3() = 0;
    virtual HRESULT Chg4() = 0;
    virtual HRESULT Chg5() = 0;
    virtual HRESULT Chg6() = 0;
    virtual HRESULT Chg7() = 0;
    virtual HRESULT Chg8() = 0;
};

} // namespace kvo::cls

// The names clients spell without a namespace.
using kvo::cls::_clsChg;
using kvo::cls::CLSID_clsChg;
using kvo::cls::IID__clsChg;
using kvo::cls::LIBID_Cls;
