/*
 * Implements the out-of-line parts of the shared COM contract: GUID text, status-code
 * descriptions, length-prefixed strings and variant cleanup. Each BSTR is one malloc'ed block
 * whose 4-byte byte-length prefix sits just before the returned pointer. SysFreeString and
 * SysStringLen therefore step back kPrefixBytes from any pointer SysAllocStringLen produced, and
 * SysAllocString delegates to it. VariantClear releases an owned BSTR through SysFreeString before
 * VariantInit resets the variant.
 */
#include "platform/com/ComTypes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace kvo::com {

std::string GuidToString(const GUID& g) {
    // 38 characters of the braced form plus the terminator.
    char text[39];
    std::snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
                  g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
                  g.Data4[7]);
    return text;
}

std::string DescribeHResult(HRESULT hr) {
    struct Known {
        HRESULT code;
        const char* text;
    };
    static constexpr Known known[] = {
        {S_OK, "success"},
        {S_FALSE, "success (false)"},
        {E_NOTIMPL, "not implemented"},
        {E_NOINTERFACE, "no such interface"},
        {E_POINTER, "invalid pointer"},
        {E_FAIL, "unspecified failure"},
        {E_UNEXPECTED, "unexpected failure"},
        {E_OUTOFMEMORY, "out of memory"},
        {E_INVALIDARG, "invalid argument"},
        {CLASS_E_NOAGGREGATION, "class cannot be aggregated"},
        {CLASS_E_CLASSNOTAVAILABLE, "class not available from this library"},
        {REGDB_E_CLASSNOTREG, "class not registered"},
        {REGDB_E_WRITEREGDB, "cannot write the registration store"},
        {REGDB_E_READREGDB, "cannot read the registration store"},
        {CO_E_DLLNOTFOUND, "library file not found"},
        {CO_E_ERRORINDLL, "library cannot be loaded or lacks the server exports"},
        {DISP_E_UNKNOWNINTERFACE, "unknown interface"},
        {DISP_E_MEMBERNOTFOUND, "member not found"},
        {DISP_E_PARAMNOTFOUND, "parameter not found"},
        {DISP_E_TYPEMISMATCH, "type mismatch"},
        {DISP_E_UNKNOWNNAME, "unknown name"},
        {DISP_E_BADVARTYPE, "bad variant type"},
        {DISP_E_BADINDEX, "invalid index"},
        {DISP_E_BADPARAMCOUNT, "wrong number of parameters"},
    };
    char number[16];
    // The unsigned cast prints negative codes as eight hex digits, so 0x80040154 reads "0x80040154
    // class not registered", and an unlisted code returns the bare number.
    std::snprintf(number, sizeof number, "0x%08X", static_cast<uint32_t>(hr));
    for (const Known& k : known) {
        if (k.code == hr)
            return std::string(number) + " " + k.text;
    }
    return number;
}

namespace {
constexpr std::size_t kPrefixBytes = sizeof(uint32_t);
// Longest string whose byte length, prefix and terminator still fit the 32-bit length field.
constexpr uint32_t kMaxUnits = (0xFFFFFFFFu - kPrefixBytes - sizeof(char16_t)) / sizeof(char16_t);
} // namespace

BSTR SysAllocStringLen(const char16_t* text, uint32_t length) {
    if (length > kMaxUnits)
        return nullptr;
    // Widened before multiplying, so the byte count cannot wrap in 32 bits.
    const std::size_t textBytes = std::size_t{length} * sizeof(char16_t);
    auto* block = static_cast<unsigned char*>(std::malloc(kPrefixBytes + textBytes + sizeof(char16_t)));
    if (!block)
        return nullptr;
    const uint32_t byteLength = static_cast<uint32_t>(textBytes);
    std::memcpy(block, &byteLength, kPrefixBytes);
    auto* units = reinterpret_cast<char16_t*>(block + kPrefixBytes);
    if (text)
        std::memcpy(units, text, textBytes);
    else
        std::memset(units, 0, textBytes);
    // The terminator is not counted in the prefix: length 3 stores 6 and takes a block of 4 + 6 +
    // 2 = 12 bytes.
    units[length] = u'\0';
    return units;
}

BSTR SysAllocString(const char16_t* text) {
    if (!text)
        return nullptr;
    return SysAllocStringLen(text, static_cast<uint32_t>(std::char_traits<char16_t>::length(text)));
}

void SysFreeString(BSTR text) {
    if (text)
        std::free(reinterpret_cast<unsigned char*>(text) - kPrefixBytes);
}

uint32_t SysStringLen(BSTR text) {
    if (!text)
        return 0;
    uint32_t byteLength;
    std::memcpy(&byteLength, reinterpret_cast<unsigned char*>(text) - kPrefixBytes, kPrefixBytes);
    // A stored 6 bytes gives 3 units.
    return byteLength / sizeof(char16_t);
}

void VariantInit(VARIANT* v) {
    if (v)
        std::memset(v, 0, sizeof *v);
}

HRESULT VariantClear(VARIANT* v) {
    if (!v)
        return E_POINTER;
    // A by-reference variant owns nothing, so it is only reset.
    if ((v->vt & VT_BYREF) == 0) {
        switch (v->vt) {
        case VT_EMPTY:
        case VT_NULL:
        case VT_I4:
            break;
        case VT_BSTR:
            SysFreeString(v->bstrVal);
            break;
        default:
            // An unknown type returns before the reset, leaving the variant untouched.
            return DISP_E_BADVARTYPE;
        }
    }
    // Resetting after the free leaves no stale bstrVal for a second clear to free again.
    VariantInit(v);
    return S_OK;
}

} // namespace kvo::com
