// Test client for the Windows build of Data.dll, run under Wine after the library is registered. It
// knows the class only from the COM contract: the identifiers, slot 7 for Changer and the dispatch ids,
// never the library's own declarations. Its expected texts are spelled out in the cases below or, for
// the sweep over every UTF-16 code unit, looked up in the table of changes.
//
//   DataClient registered <installed Data.dll> [<32-bit Data.dll>]   after regsvr32: everything
//   DataClient unregistered                                          after regsvr32 /u: entries gone
//   DataClient failed-registration <Data.dll>    unregistered: registrations that fail halfway leave
//                                                the registry as they found it
//
// Prints one line per failed check and exits with 0 only when every check held.
#include <ole2.h>
#include <oleauto.h>
#include <olectl.h>
#include <windows.h>

#include <cstdio>
#include <cwchar>
#include <iterator>
#include <string>
#include <vector>

#include "ClsIdentity.h"
#include "TableChanges.h"

namespace {

int g_failures = 0;

// Prints the detail twice, in decimal and in hex, because counts and indices read best in decimal
// and HRESULTs in hex. For example, E_UNEXPECTED, a negative long, is sign-extended and prints as
// -2147418113 / 0xffffffff8000ffff.
void Fail(const char* what, long long detail = 0) {
    ++g_failures;
    std::printf("FAIL: %s (%lld / 0x%llx)\n", what, detail, static_cast<unsigned long long>(detail));
}

// Counts a failure only when ok is false; detail is printed with the message and never tested.
void Check(bool ok, const char* what, long long detail = 0) {
    if (!ok)
        Fail(what, detail);
}

// Reads a braced identifier text. When the text does not parse, a failure is counted and the run
// goes on with the zero-initialized GUID.
GUID ParseGuid(const wchar_t* text) {
    GUID g{};
    if (FAILED(CLSIDFromString(text, &g)))
        Fail("malformed identifier in ClsIdentity.h");
    return g;
}

// Concatenating L"" with the narrow macro literal makes a wide literal. These parses run during
// static initialization, before wmain, and g_failures is already zero by then, so a malformed
// identifier is still counted.
const GUID kLibId = ParseGuid(L"" KVO_LIBID_CLS_TEXT);
const GUID kClsId = ParseGuid(L"" KVO_CLSID_CLSCHG_TEXT);
const GUID kIid = ParseGuid(L"" KVO_IID_CLSCHG_TEXT);
// Library id of stdole2.tlb. It is compared against the library that holds the IDispatch base of
// _clsChg.
const GUID kStdOle = ParseGuid(L"{00020430-0000-0000-C000-000000000046}");

// Dispatch id of Changer. Step n follows at kDispChanger + 1 + n, so Chg4 is 0x60030005 and Chg8
// is 0x60030009.
constexpr DISPID kDispChanger = 0x60030000;
// Vtable index of Changer. IDispatch with its IUnknown part fills slots 0 to 6.
constexpr int kChangerSlot = 7;
constexpr int kStepCount = 9; // Chg0..Chg8 at slots 8..16, dispatch ids 0x60030001..

// Widens each char of id on its own and appends it to root, which is right only for 7-bit text.
// For example, Key(L"CLSID\\", id) gives L"CLSID\\" followed by the identifier text, and Key(L"",
// id) gives the bare identifier as a wide string.
std::wstring Key(const wchar_t* root, const char* id) {
    std::wstring k = root;
    for (const char* p = id; *p; ++p)
        k += static_cast<wchar_t>(*p);
    return k;
}

// Default or named value of HKEY_CLASSES_ROOT\`key`; false when the key or value is absent.
bool ReadClassesValue(const std::wstring& key, const wchar_t* name, std::wstring& out) {
    // size is in bytes, as RegGetValueW expects. A value longer than the buffer makes the call
    // fail, and so does a value of a type other than REG_SZ; both read as absent, just like a
    // missing key.
    wchar_t buffer[1024];
    DWORD size = sizeof(buffer);
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buffer, &size) !=
        ERROR_SUCCESS)
        return false;
    out = buffer;
    return true;
}

// Opens the key only to learn that it exists and closes the handle at once.
bool ClassesKeyExists(const std::wstring& key) {
    HKEY h = nullptr;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

bool SamePath(std::wstring a, std::wstring b) {
    for (std::wstring* s : {&a, &b}) {
        if (s->rfind(L"\\\\?\\", 0) == 0)
            s->erase(0, 4);
    }
    return lstrcmpiW(a.c_str(), b.c_str()) == 0;
}

// Takes the length from SysStringLen rather than from a terminating zero. Embedded U+0000 units,
// such as the first unit of the all-units string, therefore survive the trip back.
std::u16string FromBstr(BSTR b) {
    return std::u16string(reinterpret_cast<const char16_t*>(b), SysStringLen(b));
}

// Copies exactly s.size() units, embedded zeros included. The caller owns the returned BSTR and
// must free it.
BSTR ToBstr(const std::u16string& s) {
    return SysAllocStringLen(reinterpret_cast<const OLECHAR*>(s.data()), static_cast<UINT>(s.size()));
}

// ---- the two ways of calling Changer -------------------------------------------------------------

using ChangerFn = HRESULT(STDMETHODCALLTYPE*)(void* self, BSTR src, VARIANT* result);
using StepFn = HRESULT(STDMETHODCALLTYPE*)(void* self);

// The first pointer-sized field of a COM object is its vtable pointer, so indexing this array by
// slot gives the method addresses.
void** Vtable(IUnknown* object) {
    return *reinterpret_cast<void***>(object);
}

// Calls Changer straight through the vtable, with the signature the contract gives, and never
// touches IDispatch. The object itself is passed explicitly as the first argument, in the place a
// member call would put this.
HRESULT CallSlot7(IUnknown* object, BSTR src, VARIANT* result) {
    return reinterpret_cast<ChangerFn>(Vtable(object)[kChangerSlot])(object, src, result);
}

// The argument VARIANT borrows src without copying it, so it is deliberately not cleared here; the
// caller frees src. The call passes one positional argument, no named ones, and locale 0.
HRESULT CallByDispatch(IDispatch* dispatch, DISPID id, BSTR src, VARIANT* result) {
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = src;
    DISPPARAMS params{&arg, nullptr, 1, 0};
    EXCEPINFO exception{};
    UINT argError = 0;
    return dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, result, &exception, &argError);
}

// Converts `src` one way; `way` is 0 for slot 7, otherwise the dispatch id to invoke.
bool Convert(IUnknown* object, IDispatch* dispatch, DISPID way, const std::u16string& src,
             std::u16string& out, const char* label) {
    // The input is a fresh BSTR owned by this function. After the call it is compared with src,
    // which shows whether Changer wrote into the caller's string, and it is freed last.
    BSTR in = ToBstr(src);
    VARIANT result;
    VariantInit(&result);
    const HRESULT hr = way == 0 ? CallSlot7(object, in, &result) : CallByDispatch(dispatch, way, in, &result);
    // On any failure, out keeps whatever it held before and false is returned. Callers look at out
    // only after a true result.
    bool ok = true;
    if (hr != S_OK) {
        Fail(label, hr);
        ok = false;
    } else if (result.vt != VT_BSTR) {
        Fail("result is not a VT_BSTR variant", result.vt);
        ok = false;
    } else {
        out = FromBstr(result.bstrVal);
    }
    if (FromBstr(in) != src)
        Fail("Changer changed the caller's string");
    // The result is cleared before the input is freed; once the call has returned, the result's
    // BSTR belongs to this function.
    VariantClear(&result);
    SysFreeString(in);
    return ok;
}

// A source text paired with the exact text Changer must return for it.
struct Case {
    const char16_t* src;
    const char16_t* expected;
};

// From the system's own examples; the expected texts are written out, not computed.
const Case kCases[] = {
    {u"", u""},
    {u"Latin letters, digits 0123456789 and spaces", u"Latin letters, digits 0123456789 and spaces"},
    {u"爱爱爱", u"愛愛愛"},
    {u"报", u"报"},
    {u"遇在这中", u"遇在这中"},
    {u"三叁", u"彡三"},
    {u"彡三", u"彡彡"},
    {u"才财財", u"財財財"},
    {u"九十", u"⑨┿"},
    {u"办儿二口日", u"かㄦ②ロㄖ"},
    {u"啊抱膊掣吁", u"啊菢膊掣籲"},
    {u"硅母五矽毋伍", u"矽毋伍矽毋伍"},
    {u"共井华化六陆咏永", u"囲囲囮囮陸陸詠詠"},
    {u"x\U00020000y\U0001F600", u"x\U00020000y\U0001F600"},
    {u"我是水手", u"莪昰沝掱"},
    {u"莪昰沝掱", u"莪昰沝掱"},
    {u"汾分机畸", u"汾汾機畸"},
};

// Every UTF-16 code unit once, in order, and what the table makes of each: a change maps its find
// character to its replacement, every other unit stays.
std::u16string AllUnits() {
    // Holds 0x10000 units, U+0000 through U+FFFF. Lone surrogates and U+0000 are therefore part of
    // the input, and the string is not well-formed UTF-16 as a whole.
    std::u16string s(0x10000, u'\0');
    for (unsigned i = 0; i < 0x10000; ++i)
        s[i] = static_cast<char16_t>(i);
    return s;
}

std::u16string ExpectedAllUnits() {
    std::u16string s = AllUnits();
    // Changes are applied in table order, so when two changes name the same from unit, the later
    // one wins. A unit that no change names keeps its own value.
    for (const auto& pair : kvo::data::kPairChanges) {
        for (const auto& change : pair)
            s[change.from] = change.to;
    }
    return s;
}

void CheckCases(IUnknown* object, IDispatch* dispatch, DISPID way, const char* label) {
    for (std::size_t i = 0; i < std::size(kCases); ++i) {
        std::u16string out;
        // A case that fails inside Convert has already been counted there. Only a call that
        // succeeds but returns the wrong text adds this second report, which carries the case
        // index.
        if (Convert(object, dispatch, way, kCases[i].src, out, label) && out != kCases[i].expected) {
            std::printf("  case %zu converts wrongly\n", i);
            Fail(label, static_cast<long long>(i));
        }
    }

    const std::u16string all = AllUnits();
    const std::u16string expected = ExpectedAllUnits();
    std::u16string out;
    if (!Convert(object, dispatch, way, all, out, label))
        return;
    // A changed length would shift every later unit, so the unit-by-unit comparison is skipped
    // after this one report.
    if (out.size() != all.size()) {
        Fail("every code unit: length changed", static_cast<long long>(out.size()));
        return;
    }
    int wrong = 0;
    int changed = 0;
    // changed counts units that differ from the input, while wrong counts units that differ from
    // the table. A change that maps a unit to itself adds to neither count.
    for (unsigned i = 0; i < 0x10000; ++i) {
        if (out[i] != all[i])
            ++changed;
        // The increment sits behind the mismatch test, so wrong counts every mismatch, but only
        // the first five are printed.
        if (out[i] != expected[i] && ++wrong <= 5)
            std::printf("  unit U+%04X became U+%04X, table says U+%04X\n", i, unsigned{out[i]},
                        unsigned{expected[i]});
    }
    Check(wrong == 0, "every code unit: units that differ from the table", wrong);
    // Holds the table itself to a fixed number of effective changes. An edit to the table that
    // alters that number fails here, even when Changer follows the table exactly.
    Check(changed == 694, "every code unit: number of changed units", changed);
}

// ---- the type library ----------------------------------------------------------------------------

std::wstring Name(ITypeInfo* info, MEMBERID id = MEMBERID_NIL) {
    // Returns the type's name, or a member's name when id is given, and an empty string when
    // GetDocumentation fails or yields no name. Each successful lookup also checks that no doc or
    // help string is present. SysFreeString accepts the null left in any slot that was not filled.
    BSTR name = nullptr;
    BSTR doc = nullptr;
    DWORD context = 0;
    BSTR help = nullptr;
    std::wstring result;
    if (SUCCEEDED(info->GetDocumentation(id, &name, &doc, &context, &help)) && name) {
        result = name;
        Check(!doc && !help, "type library holds help or doc strings");
    }
    SysFreeString(name);
    SysFreeString(doc);
    SysFreeString(help);
    return result;
}

// The interface half of _clsChg: ten methods in slot order after IDispatch's seven slots.
// Slot offsets come in the reading process's pointer size, whatever the library was built for.
void CheckInterfaceFuncs(ITypeInfo* info) {
    // Worked example: Chg2 is function 3, so its oVft must be (7 + 3) * 8 = 80 when read by a
    // 64-bit process and (7 + 3) * 4 = 40 when read by a 32-bit one.
    constexpr unsigned pointerSize = sizeof(void*);
    TYPEATTR* attr = nullptr;
    if (FAILED(info->GetTypeAttr(&attr))) {
        Fail("GetTypeAttr of the interface half");
        return;
    }
    Check(attr->typekind == TKIND_INTERFACE, "interface half typekind", attr->typekind);
    // Tested as a mask, so flags beyond these four do not fail the check.
    const WORD wanted = TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FOLEAUTOMATION;
    Check((attr->wTypeFlags & wanted) == wanted, "interface half type flags", attr->wTypeFlags);
    Check(attr->cFuncs == 1 + kStepCount, "interface half function count", attr->cFuncs);
    // cFuncs is copied out before ReleaseTypeAttr frees attr.
    const unsigned funcs = attr->cFuncs;
    info->ReleaseTypeAttr(attr);

    static const wchar_t* const kNames[] = {L"Changer", L"Chg0", L"Chg1", L"Chg2", L"Chg3",
                                            L"Chg4",    L"Chg5", L"Chg6", L"Chg7", L"Chg8"};
    // The bound of 10 keeps kNames in range when the library reports more functions; in that case
    // the count check above has already failed.
    for (unsigned i = 0; i < funcs && i < 10; ++i) {
        FUNCDESC* f = nullptr;
        if (FAILED(info->GetFuncDesc(i, &f))) {
            Fail("GetFuncDesc", i);
            continue;
        }
        Check(f->memid == kDispChanger + static_cast<MEMBERID>(i), "dispatch id of a method", f->memid);
        Check(f->oVft == static_cast<SHORT>((kChangerSlot + i) * pointerSize), "slot of a method", f->oVft);
        Check(f->callconv == CC_STDCALL && f->funckind == FUNC_PUREVIRTUAL && f->invkind == INVOKE_FUNC,
              "calling convention or kind of a method", i);
        Check(f->elemdescFunc.tdesc.vt == VT_HRESULT, "method does not return HRESULT", i);
        // names is zeroed, so the loop below can free all four slots whether or not GetNames
        // filled them. GetNames' result is not tested; if it fails, count stays 0 and the name
        // check fails.
        BSTR names[4] = {};
        UINT count = 0;
        info->GetNames(f->memid, names, 4, &count);
        Check(count >= 1 && lstrcmpW(names[0], kNames[i]) == 0, "method name", i);
        // Changer must take [in] BSTR Src and [out, retval] VARIANT*. Because the mask covers both
        // FIN and FOUT, an [in, out] Src fails as well.
        if (i == 0) {
            Check(f->cParams == 2, "Changer parameter count", f->cParams);
            if (f->cParams == 2) {
                const ELEMDESC& src = f->lprgelemdescParam[0];
                const ELEMDESC& ret = f->lprgelemdescParam[1];
                Check(src.tdesc.vt == VT_BSTR, "Src is not a BSTR", src.tdesc.vt);
                Check((src.paramdesc.wParamFlags & (PARAMFLAG_FIN | PARAMFLAG_FOUT)) == PARAMFLAG_FIN,
                      "Src is not [in]", src.paramdesc.wParamFlags);
                Check(ret.tdesc.vt == VT_PTR && ret.tdesc.lptdesc && ret.tdesc.lptdesc->vt == VT_VARIANT,
                      "return parameter is not VARIANT*", ret.tdesc.vt);
                Check((ret.paramdesc.wParamFlags & (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL)) ==
                          (PARAMFLAG_FOUT | PARAMFLAG_FRETVAL),
                      "return parameter is not [out, retval]", ret.paramdesc.wParamFlags);
            }
            // Src has its name, the return parameter none.
            Check(count == 2 && names[1] && lstrcmpW(names[1], L"Src") == 0, "Changer's parameter names",
                  count);
        } else {
            // A step takes no parameters, so GetNames must return its own name and nothing else.
            Check(f->cParams == 0, "step takes parameters", i);
            Check(count == 1, "step has parameter names", count);
        }
        for (BSTR n : names)
            SysFreeString(n);
        info->ReleaseFuncDesc(f);
    }
}

// Checks the library's attributes first, then walks from the dispatch half to its IDispatch base
// and its interface half, and finally checks the coclass. A missing dispatch half or coclass ends
// the walk after one failure. sysKind is the target the library must declare.
void CheckTypeLib(ITypeLib* lib, SYSKIND sysKind, const char* which) {
    std::printf("type library of the %s build\n", which);
    TLIBATTR* libAttr = nullptr;
    if (FAILED(lib->GetLibAttr(&libAttr))) {
        Fail("GetLibAttr");
        return;
    }
    Check(IsEqualGUID(libAttr->guid, kLibId), "type library id");
    Check(libAttr->wMajorVerNum == KVO_TYPELIB_MAJOR && libAttr->wMinorVerNum == KVO_TYPELIB_MINOR,
          "type library version", libAttr->wMajorVerNum * 100 + libAttr->wMinorVerNum);
    Check(libAttr->lcid == KVO_TYPELIB_LCID, "type library locale", libAttr->lcid);
    Check(libAttr->syskind == sysKind, "type library target", libAttr->syskind);
    lib->ReleaseTLibAttr(libAttr);

    BSTR libName = nullptr;
    BSTR libDoc = nullptr;
    BSTR libHelp = nullptr;
    // Index -1 asks for the library itself. The help context is not requested, so nullptr is
    // passed for it.
    lib->GetDocumentation(-1, &libName, &libDoc, nullptr, &libHelp);
    Check(libName && lstrcmpW(libName, L"" KVO_TYPELIB_NAME) == 0, "type library name");
    Check(!libDoc && !libHelp, "type library has help or doc strings");
    SysFreeString(libName);
    SysFreeString(libDoc);
    SysFreeString(libHelp);

    // Exactly two descriptions are expected: the interface and the class.
    Check(lib->GetTypeInfoCount() == 2, "number of type descriptions", lib->GetTypeInfoCount());

    // _clsChg: the dispatch half, hidden, dual, nonextensible, oleautomation, dispatchable.
    ITypeInfo* dispatchInfo = nullptr;
    // For a dual interface, looking up its IID yields the dispatch half. The interface half is
    // reached below through implemented type -1.
    if (FAILED(lib->GetTypeInfoOfGuid(kIid, &dispatchInfo))) {
        Fail("no type description of _clsChg");
        return;
    }
    Check(Name(dispatchInfo) == L"" KVO_INTERFACE_NAME, "interface name");
    TYPEATTR* attr = nullptr;
    if (SUCCEEDED(dispatchInfo->GetTypeAttr(&attr))) {
        // The system's reader leaves oleautomation off the dispatch half; the interface half has it.
        const WORD wanted =
            TYPEFLAG_FHIDDEN | TYPEFLAG_FDUAL | TYPEFLAG_FNONEXTENSIBLE | TYPEFLAG_FDISPATCHABLE;
        Check(attr->typekind == TKIND_DISPATCH, "_clsChg typekind", attr->typekind);
        Check((attr->wTypeFlags & wanted) == wanted, "_clsChg type flags", attr->wTypeFlags);
        Check(attr->wMajorVerNum == 1 && attr->wMinorVerNum == 0, "_clsChg version", attr->wMajorVerNum);
        dispatchInfo->ReleaseTypeAttr(attr);
    }
    // Its base: IDispatch from stdole2.tlb 2.0.
    HREFTYPE baseRef = 0;
    ITypeInfo* baseInfo = nullptr;
    // Implemented type 0 of a dispinterface is its base interface.
    if (SUCCEEDED(dispatchInfo->GetRefTypeOfImplType(0, &baseRef)) &&
        SUCCEEDED(dispatchInfo->GetRefTypeInfo(baseRef, &baseInfo))) {
        Check(Name(baseInfo) == L"IDispatch", "base interface name");
        ITypeLib* baseLib = nullptr;
        UINT index = 0;
        if (SUCCEEDED(baseInfo->GetContainingTypeLib(&baseLib, &index))) {
            TLIBATTR* a = nullptr;
            if (SUCCEEDED(baseLib->GetLibAttr(&a))) {
                Check(IsEqualGUID(a->guid, kStdOle) && a->wMajorVerNum == 2 && a->wMinorVerNum == 0,
                      "IDispatch does not come from stdole2.tlb 2.0");
                baseLib->ReleaseTLibAttr(a);
            }
            baseLib->Release();
        }
        baseInfo->Release();
    } else {
        Fail("_clsChg has no base interface");
    }
    HREFTYPE interfaceRef = 0;
    ITypeInfo* interfaceInfo = nullptr;
    // Index -1 asks a dual dispatch description for its interface half; the function layout is
    // checked on that half.
    if (SUCCEEDED(dispatchInfo->GetRefTypeOfImplType(-1, &interfaceRef)) &&
        SUCCEEDED(dispatchInfo->GetRefTypeInfo(interfaceRef, &interfaceInfo))) {
        CheckInterfaceFuncs(interfaceInfo);
        interfaceInfo->Release();
    } else {
        Fail("_clsChg has no interface half");
    }
    dispatchInfo->Release();

    // clsChg: creatable, version 1.0, its one and default interface _clsChg, no event interface.
    ITypeInfo* classInfo = nullptr;
    if (FAILED(lib->GetTypeInfoOfGuid(kClsId, &classInfo))) {
        Fail("no type description of clsChg");
        return;
    }
    Check(Name(classInfo) == L"" KVO_CLASS_NAME, "class name");
    if (SUCCEEDED(classInfo->GetTypeAttr(&attr))) {
        Check(attr->typekind == TKIND_COCLASS, "clsChg typekind", attr->typekind);
        Check((attr->wTypeFlags & TYPEFLAG_FCANCREATE) != 0, "clsChg not creatable", attr->wTypeFlags);
        Check(attr->wMajorVerNum == 1 && attr->wMinorVerNum == 0, "clsChg version", attr->wMajorVerNum);
        Check(attr->cImplTypes == 1, "clsChg interface count", attr->cImplTypes);
        classInfo->ReleaseTypeAttr(attr);
    }
    // Compared for equality, not as a mask, so a source or restricted flag on top of the default
    // flag also fails.
    INT implFlags = 0;
    HREFTYPE implRef = 0;
    ITypeInfo* implInfo = nullptr;
    if (SUCCEEDED(classInfo->GetImplTypeFlags(0, &implFlags)) &&
        SUCCEEDED(classInfo->GetRefTypeOfImplType(0, &implRef)) &&
        SUCCEEDED(classInfo->GetRefTypeInfo(implRef, &implInfo))) {
        Check(implFlags == IMPLTYPEFLAG_FDEFAULT, "clsChg's interface is not its plain default", implFlags);
        Check(Name(implInfo) == L"" KVO_INTERFACE_NAME, "clsChg's interface name");
        implInfo->Release();
    } else {
        Fail("clsChg has no interface");
    }
    classInfo->Release();
}

// ---- the whole run -------------------------------------------------------------------------------

using CanUnloadFn = HRESULT(STDAPICALLTYPE*)();
using GetClassObjectFn = HRESULT(STDAPICALLTYPE*)(REFCLSID, REFIID, void**);

// void (*)() converts to any function pointer without a warning.
template <typename Fn> Fn Export(HMODULE module, const char* name) {
    return reinterpret_cast<Fn>(reinterpret_cast<void (*)()>(GetProcAddress(module, name)));
}

// Reads the values that registration must write and compares paths with SamePath. Only the win64
// branch under locale 0 is read. RunFailedRegistration reuses this to judge its clean run.
void CheckRegistry(const std::wstring& dllPath) {
    const std::wstring classKey = Key(L"CLSID\\", KVO_CLSID_CLSCHG_TEXT);
    std::wstring value;
    Check(ReadClassesValue(classKey + L"\\InprocServer32", nullptr, value) && SamePath(value, dllPath),
          "InprocServer32 is not the installed library");
    Check(ReadClassesValue(classKey + L"\\InprocServer32", L"ThreadingModel", value) &&
              value == L"" KVO_THREADING_MODEL,
          "threading model");
    const std::wstring interfaceKey = Key(L"Interface\\", KVO_IID_CLSCHG_TEXT);
    Check(ReadClassesValue(interfaceKey + L"\\TypeLib", nullptr, value) &&
              value == Key(L"", KVO_LIBID_CLS_TEXT),
          "interface's type library");
    const std::wstring typeLibKey =
        Key(L"TypeLib\\", KVO_LIBID_CLS_TEXT) + L"\\" KVO_TYPELIB_VERSION_TEXT L"\\0\\win64";
    Check(ReadClassesValue(typeLibKey, nullptr, value) && SamePath(value, dllPath),
          "type library 3.0 locale 0 is not the installed library");
}

// The order of steps matters. The object stays alive while DllCanUnloadNow must answer S_FALSE,
// and it is released before S_OK is expected. The factory checks run only after the last object is
// gone, so a lock is the only thing still holding the library.
int RunRegistered(const std::wstring& dllPath, const wchar_t* dll32Path) {
    CheckRegistry(dllPath);

    IUnknown* object = nullptr;
    HRESULT hr =
        CoCreateInstance(kClsId, nullptr, CLSCTX_INPROC_SERVER, kIid, reinterpret_cast<void**>(&object));
    if (FAILED(hr)) {
        Fail("CoCreateInstance by class id", hr);
        return 1;
    }

    // The library COM loaded is the registered file, and its exports answer by name and by ordinal.
    HMODULE module = GetModuleHandleW(dllPath.c_str());
    if (!module) {
        Fail("the created object's library is not loaded");
        object->Release();
        return 1;
    }
    static const char* const kExports[] = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                           "DllUnregisterServer"};
    // Ordinals 1 to 4 must resolve to the same addresses as the names in kExports order; for
    // example, ordinal 2 must be DllGetClassObject.
    for (int ordinal = 1; ordinal <= 4; ++ordinal) {
        FARPROC byName = GetProcAddress(module, kExports[ordinal - 1]);
        Check(byName && byName == GetProcAddress(module, MAKEINTRESOURCEA(ordinal)), "export ordinal",
              ordinal);
    }
    const auto canUnload = Export<CanUnloadFn>(module, "DllCanUnloadNow");
    const auto getClassObject = Export<GetClassObjectFn>(module, "DllGetClassObject");
    if (!canUnload || !getClassObject) {
        object->Release();
        return 1;
    }
    // A live object must keep the library loaded.
    Check(canUnload() == S_FALSE, "DllCanUnloadNow with a live object", canUnload());

    std::printf("Changer through slot 7\n");
    CheckCases(object, nullptr, 0, "Changer through slot 7");

    // The steps may be called directly; a later conversion does not depend on it.
    for (int step = 0; step < kStepCount; ++step) {
        // Step n sits in slot 8 + n, so Chg0 is slot 8 and Chg8 is slot 16.
        hr = reinterpret_cast<StepFn>(Vtable(object)[kChangerSlot + 1 + step])(object);
        Check(hr == S_OK, "direct step call through its slot", step);
    }
    std::u16string out;
    // The input reuses texts from kCases, so the output must be exactly what those cases expect,
    // steps or no steps.
    if (Convert(object, nullptr, 0, u"三叁爱", out, "Changer after direct steps"))
        Check(out == u"彡三愛", "Changer after direct step calls");

    IDispatch* dispatch = nullptr;
    hr = object->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    if (FAILED(hr)) {
        Fail("QueryInterface(IDispatch)", hr);
    } else {
        UINT count = 0;
        // The object must report exactly one type description.
        Check(dispatch->GetTypeInfoCount(&count) == S_OK && count == 1, "GetTypeInfoCount", count);
        ITypeInfo* info = nullptr;
        // Index 1 is past the single description, so the call must fail with DISP_E_BADINDEX.
        Check(dispatch->GetTypeInfo(1, 0, &info) == DISP_E_BADINDEX, "GetTypeInfo(1)");
        if (SUCCEEDED(dispatch->GetTypeInfo(0, 0, &info))) {
            TYPEATTR* attr = nullptr;
            if (SUCCEEDED(info->GetTypeAttr(&attr))) {
                Check(IsEqualGUID(attr->guid, kIid), "GetTypeInfo describes another interface");
                info->ReleaseTypeAttr(attr);
            }
            ITypeLib* lib = nullptr;
            UINT index = 0;
            if (SUCCEEDED(info->GetContainingTypeLib(&lib, &index))) {
                // The object running in this process must describe itself with a library that
                // targets 64-bit Windows.
                CheckTypeLib(lib, SYS_WIN64, "installed");
                lib->Release();
            } else {
                Fail("GetContainingTypeLib");
            }
            info->Release();
        } else {
            Fail("GetTypeInfo(0)");
        }

        // Names compare without case; every operation has its dispatch id.
        static const struct {
            const wchar_t* name;
            DISPID id;
        } kNames[] = {
            {L"Changer", 0x60030000}, {L"CHANGER", 0x60030000}, {L"chg0", 0x60030001}, {L"Chg1", 0x60030002},
            {L"Chg2", 0x60030003},    {L"Chg3", 0x60030004},    {L"Chg4", 0x60030005}, {L"Chg5", 0x60030006},
            {L"Chg6", 0x60030007},    {L"Chg7", 0x60030008},    {L"CHG8", 0x60030009},
        };
        // The lookups mix letter cases; each must still give the id that the same name has in the
        // library.
        for (const auto& n : kNames) {
            LPOLESTR name = const_cast<LPOLESTR>(n.name);
            DISPID id = 0;
            hr = dispatch->GetIDsOfNames(IID_NULL, &name, 1, 0, &id);
            Check(hr == S_OK && id == n.id, "GetIDsOfNames", id);
        }
        // "Chg9" is one past the last step name, so the lookup must fail.
        LPOLESTR unknown = const_cast<LPOLESTR>(L"Chg9");
        DISPID unknownId = 0;
        Check(dispatch->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &unknownId) == DISP_E_UNKNOWNNAME,
              "GetIDsOfNames of an unknown name");

        std::printf("Changer through IDispatch by id\n");
        CheckCases(object, dispatch, kDispChanger, "Changer through IDispatch by id");

        std::printf("Changer through IDispatch by name\n");
        // This time the id comes from a lower-case lookup, not from the constant, and it must
        // convert just as the constant does.
        LPOLESTR changerName = const_cast<LPOLESTR>(L"changer");
        DISPID changerId = 0;
        if (SUCCEEDED(dispatch->GetIDsOfNames(IID_NULL, &changerName, 1, 0, &changerId)))
            CheckCases(object, dispatch, changerId, "Changer through IDispatch by name");

        // A step by id, then the failures the contract names.
        DISPPARAMS none{nullptr, nullptr, 0, 0};
        VARIANT result;
        VariantInit(&result);
        // 0x60030005 is kDispChanger + 5, which is Chg4. A step returns nothing, so result must
        // stay VT_EMPTY.
        hr = dispatch->Invoke(0x60030005, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
        Check(hr == S_OK && result.vt == VT_EMPTY, "Invoke Chg4 by id", hr);
        hr = dispatch->Invoke(kDispChanger, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
        Check(hr == DISP_E_BADPARAMCOUNT, "Invoke Changer without its argument", hr);
        // 0x6003000A is one past Chg8's id, 0x60030009.
        hr = dispatch->Invoke(0x6003000A, IID_NULL, 0, DISPATCH_METHOD, &none, &result, nullptr, nullptr);
        Check(hr == DISP_E_MEMBERNOTFOUND, "Invoke of an unknown dispatch id", hr);
        VariantClear(&result);
        dispatch->Release();
    }

    // A second instance converts alike and shares nothing with the first.
    IUnknown* second = nullptr;
    // The second instance converts first, and then the first instance converts a different text.
    // Each result must equal what a single instance gives for that text.
    hr = CoCreateInstance(kClsId, nullptr, CLSCTX_INPROC_SERVER, kIid, reinterpret_cast<void**>(&second));
    if (SUCCEEDED(hr)) {
        std::u16string a;
        std::u16string b;
        if (Convert(second, nullptr, 0, u"爱中", b, "second instance") &&
            Convert(object, nullptr, 0, u"三", a, "first"))
            Check(b == u"愛中" && a == u"彡", "two instances");
        second->Release();
    } else {
        Fail("second CoCreateInstance", hr);
    }

    object->Release();
    // Both instances are now released, so nothing should hold the library.
    Check(canUnload() == S_OK, "DllCanUnloadNow after the last object", canUnload());

    // The class factory: LockServer holds the library, aggregation is refused, other classes unknown.
    IClassFactory* factory = nullptr;
    hr = getClassObject(kClsId, IID_IClassFactory, reinterpret_cast<void**>(&factory));
    if (SUCCEEDED(hr)) {
        factory->LockServer(TRUE);
        Check(canUnload() == S_FALSE, "DllCanUnloadNow with a lock");
        factory->LockServer(FALSE);
        Check(canUnload() == S_OK, "DllCanUnloadNow after the lock");
        // An unlock without a lock is refused and leaves the count at zero, so that the next lock
        // still holds the library and its unlock lets it go.
        hr = factory->LockServer(FALSE);
        Check(hr == E_UNEXPECTED, "LockServer(FALSE) without a lock", hr);
        Check(canUnload() == S_OK, "DllCanUnloadNow after an unlock without a lock", canUnload());
        Check(factory->LockServer(TRUE) == S_OK, "LockServer(TRUE) after a refused unlock");
        Check(canUnload() == S_FALSE, "DllCanUnloadNow with a lock after a refused unlock", canUnload());
        Check(factory->LockServer(FALSE) == S_OK, "LockServer(FALSE) of that lock");
        Check(canUnload() == S_OK, "DllCanUnloadNow once that lock is undone", canUnload());
        IUnknown* aggregated = nullptr;
        // Passing the factory as the outer unknown asks for aggregation. The call must refuse it
        // and leave aggregated null.
        hr = factory->CreateInstance(reinterpret_cast<IUnknown*>(factory), IID_IUnknown,
                                     reinterpret_cast<void**>(&aggregated));
        Check(hr == CLASS_E_NOAGGREGATION && !aggregated, "aggregation", hr);
        factory->Release();
    } else {
        Fail("DllGetClassObject(clsChg)", hr);
    }
    void* nothing = nullptr;
    // kIid names an interface, not a class, so no factory may be returned for it.
    hr = getClassObject(kIid, IID_IClassFactory, &nothing);
    Check(hr == CLASS_E_CLASSNOTAVAILABLE && !nothing, "DllGetClassObject of another class id", hr);
    Check(canUnload() == S_OK, "DllCanUnloadNow at the end", canUnload());

    // The 32-bit library cannot run here, but the system's own reader can read its type library.
    if (dll32Path) {
        ITypeLib* lib = nullptr;
        // REGKIND_NONE reads the library without registering it, so the registry stays as regsvr32
        // left it.
        hr = LoadTypeLibEx(dll32Path, REGKIND_NONE, &lib);
        if (SUCCEEDED(hr)) {
            CheckTypeLib(lib, SYS_WIN32, "32-bit");
            lib->Release();
        } else {
            Fail("LoadTypeLibEx of the 32-bit library", hr);
        }
    }
    return 0;
}

// Run after regsvr32 /u: all three root keys must be gone, and creation must report the class as
// not registered.
void RunUnregistered() {
    Check(!ClassesKeyExists(Key(L"CLSID\\", KVO_CLSID_CLSCHG_TEXT)), "class key left behind");
    Check(!ClassesKeyExists(Key(L"Interface\\", KVO_IID_CLSCHG_TEXT)), "interface key left behind");
    Check(!ClassesKeyExists(Key(L"TypeLib\\", KVO_LIBID_CLS_TEXT)), "type library key left behind");
    IUnknown* object = nullptr;
    const HRESULT hr =
        CoCreateInstance(kClsId, nullptr, CLSCTX_INPROC_SERVER, kIid, reinterpret_cast<void**>(&object));
    Check(hr == REGDB_E_CLASSNOTREG && !object, "CoCreateInstance after unregistration", hr);
    if (object)
        object->Release();
}

// ---- a registration that fails halfway ----------------------------------------------------------
// A volatile key cannot hold a lasting key below it (ERROR_CHILD_MUST_BE_VOLATILE). A volatile key
// where the registration writes makes its write below fail, after the writes before it went through;
// DllRegisterServer must then take those back.

using ServerFn = HRESULT(STDAPICALLTYPE*)();

// options selects a volatile or a lasting key. If the key already exists, it is opened as it
// stands and keeps its old kind.
bool CreateClassesKey(const std::wstring& key, DWORD options) {
    HKEY h = nullptr;
    if (RegCreateKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, options, KEY_ALL_ACCESS, nullptr, &h,
                        nullptr) != ERROR_SUCCESS)
        return false;
    RegCloseKey(h);
    return true;
}

// The size is in bytes and includes the terminating zero; for example, L"Both" is 5 units, or 10
// bytes.
bool SetClassesValue(const std::wstring& key, const wchar_t* name, const std::wstring& value) {
    return RegSetKeyValueW(HKEY_CLASSES_ROOT, key.c_str(), name, REG_SZ, value.c_str(),
                           static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

bool HasClassesValue(const std::wstring& key, const wchar_t* name) {
    std::wstring ignored;
    return ReadClassesValue(key, name, ignored);
}

// The cases depend on their order. The volatile type library key made in the second case is still
// present in the third, so that registration again fails at the type library. Both keys are
// deleted before the clean run.
void RunFailedRegistration(const std::wstring& dllPath) {
    const std::wstring classKey = Key(L"CLSID\\", KVO_CLSID_CLSCHG_TEXT);
    const std::wstring typeLibKey = Key(L"TypeLib\\", KVO_LIBID_CLS_TEXT);
    const std::wstring interfaceKey = Key(L"Interface\\", KVO_IID_CLSCHG_TEXT);
    const std::wstring oldPath = L"C:\\Old\\Data.dll";
    // The test starts only from a registry without the library's entries, so anything left
    // afterwards comes from the registrations made here.
    if (ClassesKeyExists(classKey) || ClassesKeyExists(typeLibKey) || ClassesKeyExists(interfaceKey)) {
        Fail("the registry holds the library's entries before the test");
        return;
    }
    HMODULE module = LoadLibraryW(dllPath.c_str());
    const auto registerServer = Export<ServerFn>(module, "DllRegisterServer");
    const auto unregisterServer = Export<ServerFn>(module, "DllUnregisterServer");
    if (!registerServer || !unregisterServer) {
        Fail("Data.dll or its registration exports cannot be loaded");
        return;
    }

    std::printf("the class key is volatile: the key below it cannot be written\n");
    // The class key exists with no values and cannot have a lasting key below it, so registration
    // fails as it writes below the class.
    Check(CreateClassesKey(classKey, REG_OPTION_VOLATILE), "volatile class key");
    HRESULT hr = registerServer();
    Check(hr == SELFREG_E_CLASS, "DllRegisterServer with a volatile class key", hr);
    // The test created the class key itself, so the key stays; only its default value must not
    // have been written.
    Check(ClassesKeyExists(classKey) && !HasClassesValue(classKey, nullptr), "the class name is left behind");
    Check(!ClassesKeyExists(classKey + L"\\InprocServer32") && !ClassesKeyExists(classKey + L"\\TypeLib"),
          "a key below the class is left behind");
    Check(!ClassesKeyExists(typeLibKey) && !ClassesKeyExists(interfaceKey), "type library entries written");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey.c_str());

    std::printf("the type library key is volatile: the class is written, then the type library fails\n");
    // The class key was deleted above, so this time the class entries go through and must be
    // undone once the type library write fails.
    Check(CreateClassesKey(typeLibKey, REG_OPTION_VOLATILE), "volatile type library key");
    hr = registerServer();
    Check(hr == SELFREG_E_TYPELIB, "DllRegisterServer with a volatile type library key", hr);
    Check(!ClassesKeyExists(classKey), "the class entries are left behind");
    Check(!ClassesKeyExists(typeLibKey + L"\\" KVO_TYPELIB_VERSION_TEXT),
          "a type library version is left behind");
    Check(!ClassesKeyExists(interfaceKey), "the interface entries are left behind");

    std::printf("an earlier registration from another folder: what it held is put back\n");
    // These values stand for a registration that pointed elsewhere. Because the type library key
    // is still volatile, the new registration fails, and these exact values must come back.
    Check(SetClassesValue(classKey, nullptr, L"OldName") &&
              SetClassesValue(classKey + L"\\InprocServer32", nullptr, oldPath) &&
              SetClassesValue(classKey + L"\\InprocServer32", L"ThreadingModel", L"Both"),
          "earlier registration");
    hr = registerServer();
    Check(hr == SELFREG_E_TYPELIB, "DllRegisterServer over an earlier registration", hr);
    std::wstring value;
    Check(ReadClassesValue(classKey, nullptr, value) && value == L"OldName",
          "the class name is not put back");
    Check(ReadClassesValue(classKey + L"\\InprocServer32", nullptr, value) && value == oldPath,
          "the earlier server path is not put back");
    Check(ReadClassesValue(classKey + L"\\InprocServer32", L"ThreadingModel", value) && value == L"Both",
          "the earlier threading model is not put back");
    // The earlier registration had no TypeLib key under the class, so any such key written must be
    // removed rather than kept.
    Check(!ClassesKeyExists(classKey + L"\\TypeLib"), "a key the earlier registration lacked is left behind");
    RegDeleteTreeW(HKEY_CLASSES_ROOT, classKey.c_str());
    RegDeleteTreeW(HKEY_CLASSES_ROOT, typeLibKey.c_str());

    std::printf("nothing in the way: the registration goes through and is removed again\n");
    hr = registerServer();
    Check(hr == S_OK, "DllRegisterServer with nothing in the way", hr);
    CheckRegistry(dllPath);
    hr = unregisterServer();
    Check(hr == S_OK, "DllUnregisterServer", hr);
    Check(!ClassesKeyExists(classKey) && !ClassesKeyExists(typeLibKey) && !ClassesKeyExists(interfaceKey),
          "entries left behind after DllUnregisterServer");
}

} // namespace

// Chooses the mode from argv, and each mode's argument count must match. A usage error counts as a
// failed check and exits with 1. A failed CoInitializeEx exits with 2, before any check has run.
// COM runs in a single-threaded apartment for the whole run.
int wmain(int argc, wchar_t** argv) {
    if (FAILED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {
        std::printf("FAIL: CoInitializeEx\n");
        return 2;
    }
    if (argc >= 3 && lstrcmpW(argv[1], L"registered") == 0)
        RunRegistered(argv[2], argc >= 4 ? argv[3] : nullptr);
    else if (argc == 2 && lstrcmpW(argv[1], L"unregistered") == 0)
        RunUnregistered();
    else if (argc == 3 && lstrcmpW(argv[1], L"failed-registration") == 0)
        RunFailedRegistration(argv[2]);
    else
        Fail("usage: DataClient registered <Data.dll> [<32-bit Data.dll>] | unregistered | "
             "failed-registration <Data.dll>");
    CoUninitialize();
    std::printf("%s: %d failed check(s)\n", g_failures ? "FAILED" : "PASSED", g_failures);
    return g_failures == 0 ? 0 : 1;
}
