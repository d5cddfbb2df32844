// Changer and the nine steps of Data.dll's COM object reached late, through IDispatch::Invoke, the way
// any client written from the contract may call them: random dispatch ids, flags, argument counts and
// types, named arguments, and null pointers wherever the contract lets a caller pass one. Every call
// answers with a status; a successful Changer returns the plain class's conversion in a new string that
// belongs to the caller; the caller's string is never changed; nothing leaks, and every object goes
// away with its last release.
#include "Cls.h"

#include "com/ClassFactory.h"
#include "src/clsChg.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

using namespace kvo::com;
using kvo::cls::DISPID_Changer;

namespace {

void Require(bool condition) {
    if (!condition)
        std::abort();
}

std::u16string TextFrom(FuzzedDataProvider& input) {
    const std::string bytes = input.ConsumeRandomLengthString(256);
    return std::u16string(reinterpret_cast<const char16_t*>(bytes.data()), bytes.size() / 2);
}

// The caller's side of one argument: the variant and the strings it points at, owned here.
struct Argument {
    VARIANT value{};
    BSTR text = nullptr;       // a string the caller made (may be null: the empty string)
    std::u16string original;   // its text before the call
    BSTR* reference = nullptr; // for VT_BSTR | VT_BYREF
};

void FillArgument(FuzzedDataProvider& input, Argument& arg) {
    VariantInit(&arg.value);
    switch (input.ConsumeIntegralInRange<int>(0, 6)) {
    case 0:
        arg.value.vt = VT_EMPTY;
        break;
    case 1:
        arg.value.vt = VT_NULL;
        break;
    case 2:
        arg.value.vt = VT_I4;
        arg.value.lVal = input.ConsumeIntegral<int32_t>();
        break;
    case 3:
    case 4: {
        arg.original = TextFrom(input);
        arg.text = input.ConsumeBool() ? SysAllocStringLen(arg.original.data(), uint32_t(arg.original.size()))
                                       : nullptr;
        if (!arg.text)
            arg.original.clear();
        if (input.ConsumeBool()) {
            arg.value.vt = VT_BSTR;
            arg.value.bstrVal = arg.text;
        } else {
            arg.value.vt = VT_BSTR | VT_BYREF;
            arg.reference = input.ConsumeBool() ? &arg.text : nullptr;
            arg.value.pbstrVal = arg.reference;
        }
        break;
    }
    case 5: // a type this server does not know, with no value behind it
        arg.value.vt = input.ConsumeIntegral<VARTYPE>();
        if (arg.value.vt == VT_BSTR || arg.value.vt == (VT_BSTR | VT_BYREF))
            arg.value.vt = VT_EMPTY;
        break;
    default:
        arg.value.vt = VT_BYREF | input.ConsumeIntegralInRange<VARTYPE>(0, 0x3fff);
        if (arg.value.vt == (VT_BSTR | VT_BYREF))
            arg.value.vt = VT_BYREF | VT_I4;
        arg.value.byref = nullptr;
        break;
    }
}

std::u16string Reference(const std::u16string& text) {
    kvo::data::clsChg plain;
    return plain.Changer(text);
}

void InvokeOnce(FuzzedDataProvider& input, IDispatch* object) {
    DISPID id = DISPID_Changer + input.ConsumeIntegralInRange<int>(0, 9);
    if (input.ConsumeIntegralInRange<int>(0, 7) == 0)
        id = input.ConsumeIntegral<DISPID>();
    const uint16_t flags = input.ConsumeBool() ? DISPATCH_METHOD : input.ConsumeIntegral<uint16_t>();
    const IID& riid = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? IID__clsChg : IID_NULL;

    const uint32_t argCount = input.ConsumeIntegralInRange<uint32_t>(0, 3);
    std::vector<Argument> args(argCount);
    std::vector<VARIANT> rgvarg(argCount);
    for (uint32_t i = 0; i < argCount; ++i) {
        FillArgument(input, args[i]);
        rgvarg[i] = args[i].value;
    }
    const uint32_t namedCount = input.ConsumeIntegralInRange<uint32_t>(0, argCount + 1);
    std::vector<DISPID> named(namedCount);
    for (DISPID& n : named)
        n = input.ConsumeBool() ? 0 : input.ConsumeIntegral<DISPID>();

    DISPPARAMS params{};
    params.cArgs = argCount;
    params.cNamedArgs = namedCount;
    params.rgvarg = argCount > 0 && input.ConsumeIntegralInRange<int>(0, 7) != 0 ? rgvarg.data() : nullptr;
    params.rgdispidNamedArgs = namedCount > 0 && input.ConsumeBool() ? named.data() : nullptr;
    if (!params.rgvarg && input.ConsumeBool())
        params.cArgs = input.ConsumeIntegral<uint32_t>(); // a count with nothing behind it
    DISPPARAMS* paramsPointer = input.ConsumeIntegralInRange<int>(0, 15) == 0 ? nullptr : &params;

    VARIANT result;
    VariantInit(&result);
    result.llVal = 0x5A5A5A5A5A5A5A5A; // whatever the caller's memory held
    VARIANT* resultPointer = input.ConsumeIntegralInRange<int>(0, 3) == 0 ? nullptr : &result;
    uint32_t argErr = 0xFFFFFFFF;
    uint32_t* argErrPointer = input.ConsumeBool() ? &argErr : nullptr;

    const HRESULT hr =
        object->Invoke(id, riid, 0x0804, flags, paramsPointer, resultPointer, nullptr, argErrPointer);

    // The caller's strings are as they were.
    for (const Argument& arg : args) {
        Require(BstrView(arg.text) == arg.original);
        Require(arg.reference == nullptr || *arg.reference == arg.text);
    }
    if (argErr != 0xFFFFFFFF)
        Require(FAILED(hr) && argErr < argCount);

    if (resultPointer) {
        if (SUCCEEDED(hr) && id == DISPID_Changer) {
            Require(result.vt == VT_BSTR && result.bstrVal != nullptr);
            for (const Argument& arg : args)
                Require(result.bstrVal != arg.text);
            const Argument& src = args.at(0);
            Require(BstrView(result.bstrVal) == Reference(src.original));
        } else {
            Require(result.vt == VT_EMPTY);
        }
        if (result.vt == VT_BSTR)
            Require(VariantClear(&result) == S_OK);
    }
    for (Argument& arg : args)
        SysFreeString(arg.text);
}

void NamesOnce(FuzzedDataProvider& input, IDispatch* object) {
    const uint32_t count = input.ConsumeIntegralInRange<uint32_t>(0, 3);
    std::vector<std::u16string> texts(count);
    std::vector<char16_t*> names(count);
    for (uint32_t i = 0; i < count; ++i) {
        texts[i] = TextFrom(input);
        names[i] = input.ConsumeIntegralInRange<int>(0, 7) == 0 ? nullptr : texts[i].data();
    }
    std::vector<DISPID> ids(count, 12345);
    char16_t** namesPointer =
        count > 0 && input.ConsumeIntegralInRange<int>(0, 7) != 0 ? names.data() : nullptr;
    DISPID* idsPointer = count > 0 && input.ConsumeIntegralInRange<int>(0, 7) != 0 ? ids.data() : nullptr;
    const HRESULT hr = object->GetIDsOfNames(IID_NULL, namesPointer, count, 0x0804, idsPointer);
    if (hr == S_OK) {
        Require(ids[0] >= DISPID_Changer && ids[0] <= DISPID_Changer + 9);
        for (uint32_t i = 1; i < count; ++i)
            Require(ids[i] == 0);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    FuzzedDataProvider input(data, size);
    IClassFactory* factory = nullptr;
    Require(kvo::data::GetClassObject(&CLSID_clsChg, &IID_IClassFactory,
                                      reinterpret_cast<void**>(&factory)) == S_OK);
    IDispatch* object = nullptr;
    Require(factory->CreateInstance(nullptr, IID_IDispatch, reinterpret_cast<void**>(&object)) == S_OK);
    factory->Release();

    const int calls = input.ConsumeIntegralInRange<int>(1, 4);
    for (int i = 0; i < calls && input.remaining_bytes() > 0; ++i) {
        if (input.ConsumeIntegralInRange<int>(0, 3) == 0)
            NamesOnce(input, object);
        else
            InvokeOnce(input, object);
    }
    Require(object->Release() == 0);
    Require(kvo::data::CanUnloadNow() == S_OK);
    return 0;
}
