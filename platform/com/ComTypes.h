#pragma once
// The binary contract of COM as the programs use it on every platform: GUIDs, status codes, length-
// prefixed strings, variants and the three base interfaces. Any client that follows these layouts can
// call an in-process server, whatever its compiler or runtime (x86-64, one calling convention).

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace kvo::com {

// ---- GUID ---------------------------------------------------------------------------------------

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];

    friend constexpr bool operator==(const GUID& a, const GUID& b) {
        if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3)
            return false;
        for (int i = 0; i < 8; ++i) {
            if (a.Data4[i] != b.Data4[i])
                return false;
        }
        return true;
    }
};
static_assert(sizeof(GUID) == 16);

using IID = GUID;
using CLSID = GUID;

namespace detail {
constexpr int HexDigit(char c) {
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}
} // namespace detail

// Reads the registry form "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (braces required, hex digits of
// either case). Returns false for anything else, leaving `out` untouched.
constexpr bool ParseGuid(std::string_view text, GUID& out) {
    if (text.size() != 38 || text.front() != '{' || text.back() != '}')
        return false;
    uint8_t bytes[16] = {};
    int byteIndex = 0;
    for (std::size_t i = 1; i < 37;) {
        if (i == 9 || i == 14 || i == 19 || i == 24) {
            if (text[i] != '-')
                return false;
            ++i;
            continue;
        }
        const int high = detail::HexDigit(text[i]);
        const int low = detail::HexDigit(text[i + 1]);
        if (high < 0 || low < 0)
            return false;
        bytes[byteIndex++] = static_cast<uint8_t>(high * 16 + low);
        i += 2;
    }
    GUID g{};
    g.Data1 = (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
    g.Data2 = static_cast<uint16_t>((bytes[4] << 8) | bytes[5]);
    g.Data3 = static_cast<uint16_t>((bytes[6] << 8) | bytes[7]);
    for (int i = 0; i < 8; ++i)
        g.Data4[i] = bytes[8 + i];
    out = g;
    return true;
}

// For identifiers written in the source: a malformed literal stops the build.
consteval GUID GuidFromString(std::string_view text) {
    GUID g{};
    if (!ParseGuid(text, g))
        throw "malformed GUID literal";
    return g;
}

// The registry form, upper-case hex digits, with braces.
std::string GuidToString(const GUID& g);

inline constexpr GUID IID_NULL{};
inline constexpr IID IID_IUnknown = GuidFromString("{00000000-0000-0000-C000-000000000046}");
inline constexpr IID IID_IClassFactory = GuidFromString("{00000001-0000-0000-C000-000000000046}");
inline constexpr IID IID_IDispatch = GuidFromString("{00020400-0000-0000-C000-000000000046}");

// ---- Status codes -------------------------------------------------------------------------------

using HRESULT = int32_t;

constexpr HRESULT MakeHResult(uint32_t value) {
    return static_cast<HRESULT>(value);
}
constexpr bool SUCCEEDED(HRESULT hr) {
    return hr >= 0;
}
constexpr bool FAILED(HRESULT hr) {
    return hr < 0;
}

inline constexpr HRESULT S_OK = 0;
inline constexpr HRESULT S_FALSE = 1;
inline constexpr HRESULT E_NOTIMPL = MakeHResult(0x80004001);
inline constexpr HRESULT E_NOINTERFACE = MakeHResult(0x80004002);
inline constexpr HRESULT E_POINTER = MakeHResult(0x80004003);
inline constexpr HRESULT E_FAIL = MakeHResult(0x80004005);
inline constexpr HRESULT E_UNEXPECTED = MakeHResult(0x8000FFFF);
inline constexpr HRESULT E_OUTOFMEMORY = MakeHResult(0x8007000E);
inline constexpr HRESULT E_INVALIDARG = MakeHResult(0x80070057);
inline constexpr HRESULT CLASS_E_NOAGGREGATION = MakeHResult(0x80040110);
inline constexpr HRESULT CLASS_E_CLASSNOTAVAILABLE = MakeHResult(0x80040111);
inline constexpr HRESULT REGDB_E_CLASSNOTREG = MakeHResult(0x80040154);
inline constexpr HRESULT REGDB_E_WRITEREGDB = MakeHResult(0x80040151);
inline constexpr HRESULT REGDB_E_READREGDB = MakeHResult(0x80040150);
inline constexpr HRESULT CO_E_DLLNOTFOUND = MakeHResult(0x800401F8);
inline constexpr HRESULT CO_E_ERRORINDLL = MakeHResult(0x800401F9);
inline constexpr HRESULT DISP_E_UNKNOWNINTERFACE = MakeHResult(0x80020001);
inline constexpr HRESULT DISP_E_MEMBERNOTFOUND = MakeHResult(0x80020003);
inline constexpr HRESULT DISP_E_PARAMNOTFOUND = MakeHResult(0x80020004);
inline constexpr HRESULT DISP_E_TYPEMISMATCH = MakeHResult(0x80020005);
inline constexpr HRESULT DISP_E_UNKNOWNNAME = MakeHResult(0x80020006);
inline constexpr HRESULT DISP_E_BADVARTYPE = MakeHResult(0x80020008);
inline constexpr HRESULT DISP_E_BADINDEX = MakeHResult(0x8002000B);
inline constexpr HRESULT DISP_E_BADPARAMCOUNT = MakeHResult(0x8002000E);

// A short English description of a status code, for tools and logs ("0x80040154 class not registered").
std::string DescribeHResult(HRESULT hr);

// ---- BSTR ---------------------------------------------------------------------------------------

// Points at the first UTF-16 unit; the 4 bytes before it hold the length in bytes (terminator not
// counted) and two zero bytes follow the text. The block is malloc'ed at the prefix address and freed
// with free() there, so either side of a call may free what the other made. Null is the empty string.
using BSTR = char16_t*;

BSTR SysAllocString(const char16_t* text);                     // null in, null out
BSTR SysAllocStringLen(const char16_t* text, uint32_t length); // text may be null: zero-filled units
void SysFreeString(BSTR text);                                 // null is allowed
uint32_t SysStringLen(BSTR text);                              // in UTF-16 units; 0 for null

// The text of a BSTR as a view (empty for null); embedded zero units are kept.
inline std::u16string_view BstrView(BSTR text) {
    return {text ? text : u"", SysStringLen(text)};
}

// ---- VARIANT ------------------------------------------------------------------------------------

using VARTYPE = uint16_t;
inline constexpr VARTYPE VT_EMPTY = 0;
inline constexpr VARTYPE VT_NULL = 1;
inline constexpr VARTYPE VT_I4 = 3;
inline constexpr VARTYPE VT_BSTR = 8;
inline constexpr VARTYPE VT_BYREF = 0x4000;

struct VARIANT {
    VARTYPE vt;
    uint16_t wReserved1;
    uint16_t wReserved2;
    uint16_t wReserved3;
    union {
        int64_t llVal;
        int32_t lVal;
        BSTR bstrVal;
        BSTR* pbstrVal;
        void* byref;
        uint8_t raw[16];
    };
};
static_assert(sizeof(VARIANT) == 24);
static_assert(offsetof(VARIANT, bstrVal) == 8);

void VariantInit(VARIANT* v);     // VT_EMPTY, value zeroed
HRESULT VariantClear(VARIANT* v); // frees an owned BSTR, then VT_EMPTY; DISP_E_BADVARTYPE if unknown

// ---- Dispatch -----------------------------------------------------------------------------------

using DISPID = int32_t;
using LCID = uint32_t;
inline constexpr DISPID DISPID_UNKNOWN = -1;

inline constexpr uint16_t DISPATCH_METHOD = 1;
inline constexpr uint16_t DISPATCH_PROPERTYGET = 2;
inline constexpr uint16_t DISPATCH_PROPERTYPUT = 4;
inline constexpr uint16_t DISPATCH_PROPERTYPUTREF = 8;

struct DISPPARAMS {
    VARIANT* rgvarg; // arguments in reverse order
    DISPID* rgdispidNamedArgs;
    uint32_t cArgs;
    uint32_t cNamedArgs;
};
static_assert(sizeof(DISPPARAMS) == 24);

// ---- Interfaces ---------------------------------------------------------------------------------
// Only pure virtual functions, in slot order, and no virtual destructor (it would add slots): the
// vtable is then exactly the COM function table.

struct IUnknown {
    virtual HRESULT QueryInterface(const IID& iid, void** out) = 0;
    virtual uint32_t AddRef() = 0;
    virtual uint32_t Release() = 0;
};

struct IDispatch : IUnknown {
    virtual HRESULT GetTypeInfoCount(uint32_t* count) = 0;
    virtual HRESULT GetTypeInfo(uint32_t index, LCID lcid, void** typeInfo) = 0;
    virtual HRESULT GetIDsOfNames(const IID& riid, char16_t** names, uint32_t count, LCID lcid,
                                  DISPID* ids) = 0;
    virtual HRESULT Invoke(DISPID id, const IID& riid, LCID lcid, uint16_t flags, DISPPARAMS* params,
                           VARIANT* result, void* excepInfo, uint32_t* argErr) = 0;
};

struct IClassFactory : IUnknown {
    virtual HRESULT CreateInstance(IUnknown* outer, const IID& iid, void** out) = 0;
    virtual HRESULT LockServer(int32_t lock) = 0; // a BOOL: non-zero locks, zero unlocks
};

// The four exports of an in-process server (extern "C").
using DllGetClassObjectFn = HRESULT (*)(const CLSID* clsid, const IID* iid, void** out);
using DllCanUnloadNowFn = HRESULT (*)();
using DllRegisterServerFn = HRESULT (*)();
using DllUnregisterServerFn = HRESULT (*)();

} // namespace kvo::com
