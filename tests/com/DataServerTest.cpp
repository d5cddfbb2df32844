// The real Data.dll, as a client and an installer meet it: its ELF face (four exports, module name),
// registration into the user's store by its own exports and by regsvr, creation by class id through
// the store, calls through the raw function table written only from the binary contract, late calls
// through IDispatch, unloading, and every way creation can fail.

#include "Cls.h"
#include "LiteralChanger.h"
#include "platform/com/ComRuntime.h"
#include "platform/com/Registry.h"
#include "tests/support/TestEnvironment.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <elf.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace kvo::com;
namespace fs = std::filesystem;

namespace {

std::string BinDir() {
    // KVO_BIN_DIR names the folder of the built binaries. When it is unset this returns an empty
    // string, which SetUp refuses before any test runs.
    const char* bin = std::getenv("KVO_BIN_DIR");
    return bin ? bin : "";
}

std::string DataDllPath() {
    // The path is made absolute and normalized so it compares equal to the path RegisterServer
    // records for the class.
    return fs::absolute(BinDir() + "/Data.dll").lexically_normal().string();
}

// ---- ELF ----------------------------------------------------------------------------------------

struct ElfFace {
    std::set<std::string> exported; // defined dynamic symbols that are not local
    // The soname is taken from the DT_SONAME entry, and the needed names from DT_NEEDED entries in
    // file order.
    std::string soname;
    std::vector<std::string> needed;
};

// The whole file is read into memory and walked by its 64-bit section headers. The dynamic symbol
// table adds defined names that are not local. The dynamic section adds the soname and needed
// libraries. Both resolve names through the string table that the section's sh_link names.
ElfFace ReadElfFace(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::vector<char> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ElfFace face;
    if (bytes.size() < sizeof(Elf64_Ehdr) || std::memcmp(bytes.data(), ELFMAG, SELFMAG) != 0)
        return face;
    const auto* header = reinterpret_cast<const Elf64_Ehdr*>(bytes.data());
    const auto* sections = reinterpret_cast<const Elf64_Shdr*>(bytes.data() + header->e_shoff);
    for (int i = 0; i < header->e_shnum; ++i) {
        const Elf64_Shdr& section = sections[i];
        const char* strings = bytes.data() + sections[section.sh_link].sh_offset;
        if (section.sh_type == SHT_DYNSYM) {
            const auto* symbols = reinterpret_cast<const Elf64_Sym*>(bytes.data() + section.sh_offset);
            for (std::size_t s = 0; s < section.sh_size / sizeof(Elf64_Sym); ++s) {
                // Symbols with SHN_UNDEF are imports and are dropped. Global and weak definitions
                // both count as exported.
                if (symbols[s].st_shndx != SHN_UNDEF && ELF64_ST_BIND(symbols[s].st_info) != STB_LOCAL)
                    face.exported.insert(strings + symbols[s].st_name);
            }
        } else if (section.sh_type == SHT_DYNAMIC) {
            const auto* entries = reinterpret_cast<const Elf64_Dyn*>(bytes.data() + section.sh_offset);
            for (std::size_t d = 0; d < section.sh_size / sizeof(Elf64_Dyn); ++d) {
                if (entries[d].d_tag == DT_SONAME)
                    face.soname = strings + entries[d].d_un.d_val;
                else if (entries[d].d_tag == DT_NEEDED)
                    face.needed.push_back(strings + entries[d].d_un.d_val);
            }
        }
    }
    return face;
}

// ---- A client from the binary contract only -------------------------------------------------------
// The object is a pointer to a pointer to the function table; every function takes the object first.

using QueryInterfaceFn = int32_t (*)(void* self, const GUID* iid, void** out);
using ReleaseFn = uint32_t (*)(void* self);
using ChangerFn = int32_t (*)(void* self, char16_t* src, VARIANT* result);
using StepFn = int32_t (*)(void* self);

template <class Fn> Fn Slot(void* object, int slot) {
    // The object's first word points at the function table, and slot indexes an entry of it. Slot
    // 2 is Release in the IUnknown order.
    return reinterpret_cast<Fn>((*static_cast<void***>(object))[slot]);
}

// Converts through slot 7; the result text, or the failure status in *status.
std::u16string CallChanger(void* object, const std::u16string& text, int32_t* status = nullptr) {
    // The length comes from text.size(), so embedded zeros reach the callee intact. The caller
    // keeps the source and frees it after the call.
    BSTR source = SysAllocStringLen(text.data(), static_cast<uint32_t>(text.size()));
    VARIANT result;
    VariantInit(&result);
    const int32_t hr = Slot<ChangerFn>(object, 7)(object, source, &result);
    SysFreeString(source);
    if (status)
        *status = hr;
    std::u16string converted;
    // The result was initialized to VT_EMPTY, so clearing it after a failed call has nothing to
    // free.
    if (hr == 0 && result.vt == VT_BSTR)
        converted.assign(BstrView(result.bstrVal));
    EXPECT_TRUE(hr != 0 || result.vt == VT_BSTR) << "a success delivers a string";
    VariantClear(&result);
    return converted;
}

HRESULT ServerCanUnloadNow(const std::string& path) {
    // RTLD_NOLOAD returns a handle only if the library is already loaded, so this probe never
    // loads it. A library that is not loaded gives E_UNEXPECTED. The dlclose balances the
    // reference this dlopen added.
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (!handle)
        return E_UNEXPECTED;
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(handle, "DllCanUnloadNow"));
    const HRESULT hr = canUnload ? canUnload() : E_UNEXPECTED;
    ::dlclose(handle);
    return hr;
}

bool IsLoaded(const std::string& path) {
    void* handle = ::dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
    if (handle)
        ::dlclose(handle);
    return handle != nullptr;
}

int RunRegsvr(const std::vector<std::string>& args) {
    // The program and each argument are wrapped in single quotes for the shell, and all output is
    // discarded.
    std::string command = "'" + BinDir() + "/regsvr'";
    for (const std::string& arg : args)
        command += " '" + arg + "'";
    command += " >/dev/null 2>&1";
    const int status = std::system(command.c_str());
    // Returns the exit code, or -1 when regsvr did not exit normally, for example when a signal
    // ended it.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void RecordServer(const GUID& clsid, const std::string& path) {
    // Only the default value of the class's InprocServer32 key is written. UpdateRegistry loads
    // the store, applies this change and saves it.
    ASSERT_EQ(UpdateRegistry([&](Registry& r) {
                  return r.SetValue("CLSID\\" + GuidToString(clsid) + "\\InprocServer32", "", path);
              }),
              S_OK);
}

class DataServer : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(BinDir().empty()) << "KVO_BIN_DIR is not set";
        ASSERT_TRUE(fs::exists(DataDllPath())) << DataDllPath();
    }
    // Releasing unused servers here lets a library whose objects are all released unload before
    // the next test.
    void TearDown() override { FreeUnusedLibraries(); }

    // Registry::DefaultPath lies under this install's config folder, so each test starts from its
    // own store.
    kvo::test::TempInstall install_;
};

} // namespace

TEST_F(DataServer, ExportsExactlyTheFourServerEntriesUnderItsModuleName) {
    const ElfFace face = ReadElfFace(DataDllPath());
    const std::set<std::string> expected = {"DllCanUnloadNow", "DllGetClassObject", "DllRegisterServer",
                                            "DllUnregisterServer"};
    EXPECT_EQ(face.exported, expected);
    // The soname differs from the file name Data.dll. The loop below forbids any needed library
    // whose name contains "Qt" or "icu".
    EXPECT_EQ(face.soname, "Tressin.dll");
    for (const std::string& library : face.needed) {
        EXPECT_EQ(library.find("Qt"), std::string::npos) << library;
        EXPECT_EQ(library.find("icu"), std::string::npos) << library;
    }
}

TEST_F(DataServer, RegistersCreatesConvertsAndUnregisters) {
    const std::string path = DataDllPath();
    // Registration records the class, its interface and its type library. The checks below read
    // each value back from the saved file.
    ASSERT_EQ(RegisterServer(path), S_OK);

    Registry store(Registry::DefaultPath());
    ASSERT_EQ(store.Load(), S_OK);
    const std::string clsid = "CLSID\\{312C5D71-5AE8-4F0A-994C-1E550C98B620}";
    const std::string iid = "Interface\\{84C39F1A-C0CE-4994-8B91-306CFAF56C75}";
    const std::string typeLib = "TypeLib\\{35408820-EC66-49D8-8700-57ED0114A435}";
    EXPECT_EQ(store.Value(clsid + "\\InprocServer32"), path);
    EXPECT_EQ(store.Value(clsid + "\\InprocServer32", "ThreadingModel"), "Apartment");
    EXPECT_EQ(store.Value(clsid + "\\TypeLib"), "{35408820-EC66-49D8-8700-57ED0114A435}");
    EXPECT_EQ(store.Value(iid), "_clsChg");
    EXPECT_EQ(store.Value(iid + "\\TypeLib", "Version"), "3.0");
    EXPECT_EQ(store.Value(typeLib + "\\3.0"), "Cls");
    EXPECT_EQ(store.Value(typeLib + "\\3.0\\0\\linux64"), path) << "version 3.0, locale 0";

    void* object = nullptr;
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &object), S_OK);
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(CallChanger(object, u"我爱三叁, 才财!"), u"莪愛彡三, 財財!");
    // The empty string converts to the empty string, not to a failure.
    EXPECT_EQ(CallChanger(object, u""), u"");
    Slot<ReleaseFn>(object, 2)(object);

    ASSERT_EQ(UnregisterServer(path), S_OK);
    ASSERT_EQ(store.Load(), S_OK);
    EXPECT_FALSE(store.HasKey(clsid));
    EXPECT_FALSE(store.HasKey(clsid + "\\InprocServer32"));
    EXPECT_FALSE(store.HasKey(iid));
    EXPECT_FALSE(store.HasKey(iid + "\\TypeLib"));
    EXPECT_FALSE(store.HasKey(typeLib + "\\3.0"));
    EXPECT_FALSE(store.HasKey(typeLib + "\\3.0\\0\\linux64"));
    // A non-null sentinel shows that a failed CreateInstance writes null to the out pointer.
    object = reinterpret_cast<void*>(1);
    EXPECT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &object), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(object, nullptr);
}

TEST_F(DataServer, EveryCodeUnitConvertsThroughSlotSevenAsTheTableSays) {
    ASSERT_EQ(RegisterServer(DataDllPath()), S_OK);
    void* object = nullptr;
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &object), S_OK);
    std::u16string all;
    // All 65536 code units, including 0 and lone surrogates, travel in a single string. They are
    // compared one by one against LiteralChanger, and ASSERT stops at the first unit that differs,
    // shown in hex.
    for (uint32_t unit = 0; unit <= 0xFFFF; ++unit)
        all.push_back(static_cast<char16_t>(unit));
    const std::u16string converted = CallChanger(object, all);
    const std::u16string expected = kvo::data::LiteralChanger(all);
    ASSERT_EQ(converted.size(), expected.size());
    for (std::size_t unit = 0; unit < all.size(); ++unit)
        ASSERT_EQ(converted[unit], expected[unit]) << std::hex << unit;
    // The step slots 8..16 answer too; a direct step call does not change the next conversion.
    for (int slot = 8; slot <= 16; ++slot)
        EXPECT_EQ(Slot<StepFn>(object, slot)(object), 0) << "slot " << slot;
    EXPECT_EQ(CallChanger(object, u"三叁"), u"彡三");
    Slot<ReleaseFn>(object, 2)(object);
}

TEST_F(DataServer, LateBindingThroughIDispatchByName) {
    ASSERT_EQ(RegisterServer(DataDllPath()), S_OK);
    IDispatch* dispatch = nullptr;
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID_IDispatch, reinterpret_cast<void**>(&dispatch)), S_OK);
    char16_t* names[] = {const_cast<char16_t*>(u"CHANGER")};
    DISPID id = 0;
    // The method is declared as Changer, so the uppercase name resolving here shows that names are
    // looked up without regard to case.
    ASSERT_EQ(dispatch->GetIDsOfNames(IID_NULL, names, 1, 0, &id), S_OK);
    EXPECT_EQ(id, 0x60030000);
    VARIANT arg;
    VariantInit(&arg);
    arg.vt = VT_BSTR;
    arg.bstrVal = SysAllocString(u"十九日");
    // The fields are rgvarg, rgdispidNamedArgs, cArgs = 1 and cNamedArgs = 0, in the layout order
    // checked in ComTypesTest.
    DISPPARAMS params{&arg, nullptr, 1, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr), S_OK);
    ASSERT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(BstrView(result.bstrVal), u"┿⑨ㄖ");
    VariantClear(&result);
    VariantClear(&arg);
    // With no arguments Invoke refuses the call with DISP_E_BADPARAMCOUNT before reading rgvarg.
    params.cArgs = 0;
    EXPECT_EQ(dispatch->Invoke(id, IID_NULL, 0, DISPATCH_METHOD, &params, &result, nullptr, nullptr),
              DISP_E_BADPARAMCOUNT);
    dispatch->Release();
}

TEST_F(DataServer, TheLastReleaseLetsTheLibraryUnload) {
    const std::string path = DataDllPath();
    ASSERT_EQ(RegisterServer(path), S_OK);
    void* first = nullptr;
    void* second = nullptr;
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &first), S_OK);
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID_IUnknown, &second), S_OK);
    // Two live objects keep DllCanUnloadNow at S_FALSE. The probe's own dlopen and dlclose leave
    // the load count as it was.
    EXPECT_EQ(ServerCanUnloadNow(path), S_FALSE);
    Slot<ReleaseFn>(first, 2)(first);
    EXPECT_EQ(ServerCanUnloadNow(path), S_FALSE) << "one object is still alive";
    // While one object lives, FreeUnusedLibraries must keep the library loaded.
    FreeUnusedLibraries();
    EXPECT_TRUE(IsLoaded(path));
    Slot<ReleaseFn>(second, 2)(second);
    EXPECT_EQ(ServerCanUnloadNow(path), S_OK);
    FreeUnusedLibraries();
    EXPECT_FALSE(IsLoaded(path));
    // The next creation loads it again.
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &first), S_OK);
    EXPECT_EQ(CallChanger(first, u"吁"), u"籲");
    Slot<ReleaseFn>(first, 2)(first);
}

TEST_F(DataServer, CreationFailuresAreClearStatuses) {
    const GUID otherClass = GuidFromString("{0BADC0DE-0000-4000-8000-000000000001}");
    void* out = reinterpret_cast<void*>(1);
    // A class missing from the store gives REGDB_E_CLASSNOTREG and nulls the out pointer.
    EXPECT_EQ(CreateInstance(otherClass, IID_IUnknown, &out), REGDB_E_CLASSNOTREG);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, nullptr), E_POINTER);

    // Another class id recorded for Data.dll: the library does not serve it.
    RecordServer(otherClass, DataDllPath());
    // The library loads, but its DllGetClassObject refuses a class id it does not serve.
    EXPECT_EQ(CreateInstance(otherClass, IID_IUnknown, &out), CLASS_E_CLASSNOTAVAILABLE);

    ASSERT_EQ(RegisterServer(DataDllPath()), S_OK);
    // The object does not offer IClassFactory, so the request fails and the out pointer is nulled.
    EXPECT_EQ(CreateInstance(CLSID_clsChg, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);

    struct Recorded {
        std::string path;
        HRESULT expected;
    };
    // Each record replaces the path of CLSID_clsChg. A missing file gives CO_E_DLLNOTFOUND. A text
    // file, and a real library without the server exports, both give CO_E_ERRORINDLL.
    const std::string notALibrary = install_.WriteFile("Data.dll", "not a library").toStdString();
    const Recorded recorded[] = {
        {install_.Path("Missing.dll").toStdString(), CO_E_DLLNOTFOUND},
        {notALibrary, CO_E_ERRORINDLL},
        {KVO_EMPTY_LIBRARY, CO_E_ERRORINDLL},
    };
    for (const Recorded& r : recorded) {
        RecordServer(CLSID_clsChg, r.path);
        out = reinterpret_cast<void*>(1);
        EXPECT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &out), r.expected) << r.path;
        EXPECT_EQ(out, nullptr);
    }
}

TEST_F(DataServer, RegisterServerReportsLibrariesItCannotUse) {
    // RegisterServer maps unusable libraries to the same statuses as creation does. An empty path
    // is refused outright as E_INVALIDARG.
    EXPECT_EQ(RegisterServer(install_.Path("Missing.dll").toStdString()), CO_E_DLLNOTFOUND);
    EXPECT_EQ(RegisterServer(install_.WriteFile("Bad.dll", "junk").toStdString()), CO_E_ERRORINDLL);
    EXPECT_EQ(RegisterServer(KVO_EMPTY_LIBRARY), CO_E_ERRORINDLL);
    EXPECT_EQ(UnregisterServer(KVO_EMPTY_LIBRARY), CO_E_ERRORINDLL);
    EXPECT_EQ(RegisterServer(""), E_INVALIDARG);
}

TEST_F(DataServer, ARelativePathIsRecordedAbsolute) {
    const fs::path old = fs::current_path();
    fs::current_path(BinDir());
    const HRESULT hr = RegisterServer("./Data.dll");
    // The working folder is restored before the assertion, because a failing ASSERT returns at
    // once and would leave it changed for later tests.
    fs::current_path(old);
    ASSERT_EQ(hr, S_OK);
    EXPECT_EQ(InprocServerPath(CLSID_clsChg), DataDllPath());
}

TEST_F(DataServer, RegsvrRegistersAndUnregistersThroughTheExports) {
    const std::string path = DataDllPath();
    // regsvr exits with 0 on success, 2 for a wrong argument count and 1 when the library cannot
    // be used.
    ASSERT_EQ(RunRegsvr({path}), 0);
    EXPECT_EQ(InprocServerPath(CLSID_clsChg), path);
    void* object = nullptr;
    ASSERT_EQ(CreateInstance(CLSID_clsChg, IID__clsChg, &object), S_OK);
    EXPECT_EQ(CallChanger(object, u"爱"), u"愛");
    Slot<ReleaseFn>(object, 2)(object);

    ASSERT_EQ(RunRegsvr({"-u", path}), 0);
    EXPECT_FALSE(InprocServerPath(CLSID_clsChg).has_value());
    EXPECT_EQ(RunRegsvr({}), 2);
    EXPECT_EQ(RunRegsvr({"-u"}), 2);
    EXPECT_EQ(RunRegsvr({path, path}), 2);
    EXPECT_EQ(RunRegsvr({install_.Path("Missing.dll").toStdString()}), 1);
}

TEST_F(DataServer, TheExportsRefuseBadRequestsWithoutCrashing) {
    // The library is opened directly, without the store, so its exports are called with requests
    // CreateInstance would never pass.
    void* library = ::dlopen(DataDllPath().c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(library, nullptr) << ::dlerror();
    const auto getClassObject = reinterpret_cast<DllGetClassObjectFn>(::dlsym(library, "DllGetClassObject"));
    ASSERT_NE(getClassObject, nullptr);
    const GUID otherClass = GuidFromString("{0BADC0DE-0000-4000-8000-000000000002}");
    void* out = reinterpret_cast<void*>(1);
    EXPECT_EQ(getClassObject(&CLSID_clsChg, &IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(getClassObject(&otherClass, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);

    IClassFactory* factory = nullptr;
    ASSERT_EQ(getClassObject(&CLSID_clsChg, &IID_IClassFactory, reinterpret_cast<void**>(&factory)), S_OK);
    IUnknown* outer = factory; // any object will do as a would-be aggregating outer
    out = reinterpret_cast<void*>(1);
    // A non-null outer asks for aggregation, which the factory refuses, nulling the out pointer.
    EXPECT_EQ(factory->CreateInstance(outer, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    _clsChg* chg = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID__clsChg, reinterpret_cast<void**>(&chg)), S_OK);
    // Releasing the factory first shows the object stays usable on its own.
    factory->Release();
    EXPECT_EQ(chg->Changer(nullptr, nullptr), E_POINTER);
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(chg->Changer(nullptr, &result), S_OK) << "a null string is the empty string";
    EXPECT_EQ(result.vt, VT_BSTR);
    EXPECT_EQ(SysStringLen(result.bstrVal), 0u);
    VariantClear(&result);
    chg->Release();
    const auto canUnload = reinterpret_cast<DllCanUnloadNowFn>(::dlsym(library, "DllCanUnloadNow"));
    ASSERT_NE(canUnload, nullptr);
    // Once the factory and the object are both released, the library reports it can unload.
    EXPECT_EQ(canUnload(), S_OK);
    ::dlclose(library);
}
