// The COM face of clsChg in-process: class factory, interfaces, early calls, IDispatch, bad input,
// a failing step, and the counts behind DllCanUnloadNow.

#include "Cls.h"

#include "com/ClassFactory.h"
#include "com/ClsChgObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <new>
#include <string>

using namespace kvo::com;
using kvo::cls::DISPID_Changer;
using kvo::cls::DISPID_Chg0;
using kvo::data::clsChg;

namespace {

// Holds a BSTR for the length of a test.
struct Bstr {
    // Owns one BSTR for the length of a test. SysAllocStringLen takes an explicit length, so
    // embedded zero units are kept. Copying is deleted so that only one destructor ever frees the
    // string.
    explicit Bstr(const std::u16string& text)
        : value(SysAllocStringLen(text.data(), uint32_t(text.size()))) {}
    ~Bstr() { SysFreeString(value); }
    Bstr(const Bstr&) = delete;
    Bstr& operator=(const Bstr&) = delete;
    BSTR value;
};

// Releases an interface at the end of a test.
template <class T> struct Ref {
    // Releases only when an interface was stored. p starts as nullptr, so a failed creation leaves
    // nothing to release.
    ~Ref() {
        if (p)
            p->Release();
    }
    T* operator->() const { return p; }
    // Hands out the address of p in the void** form that QueryInterface-style out parameters take.
    // Any pointer already held is overwritten without a Release, so call it only on an empty Ref.
    void** out() { return reinterpret_cast<void**>(&p); }
    T* p = nullptr;
};

// Runs the normal in-process path: GetClassObject, then IClassFactory::CreateInstance for _clsChg.
// It returns nullptr on any failure so callers can ASSERT_NE. The factory Ref releases the factory
// on return, and the caller owns the single reference to the object.
_clsChg* CreateThroughFactory() {
    Ref<IClassFactory> factory;
    if (kvo::data::GetClassObject(&CLSID_clsChg, &IID_IClassFactory, factory.out()) != S_OK)
        return nullptr;
    _clsChg* object = nullptr;
    if (factory->CreateInstance(nullptr, IID__clsChg, reinterpret_cast<void**>(&object)) != S_OK)
        return nullptr;
    return object;
}

// The test fails if the result is not a BSTR, and an empty text is returned then. This avoids
// reading bstrVal out of a variant of another type.
std::u16string ResultText(const VARIANT& v) {
    EXPECT_EQ(v.vt, VT_BSTR);
    return v.vt == VT_BSTR ? std::u16string(BstrView(v.bstrVal)) : std::u16string();
}

// Runs out of memory in one chosen step once, and notes which steps ran.
class StarvedChg : public clsChg {
public:
    // failingStep_ names the one step that throws, and -1 means none. Every step entered, the
    // failing one included, appends its digit to the shared log.
    explicit StarvedChg(int failingStep, std::string* log) : failingStep_(failingStep), log_(log) {}
    void Chg0() override {
        Step(0, [this] { clsChg::Chg0(); });
    }
    void Chg1() override {
        Step(1, [this] { clsChg::Chg1(); });
    }
    void Chg2() override {
        Step(2, [this] { clsChg::Chg2(); });
    }
    void Chg3() override {
        Step(3, [this] { clsChg::Chg3(); });
    }
    void Chg4() override {
        Step(4, [this] { clsChg::Chg4(); });
    }
    void Chg5() override {
        Step(5, [this] { clsChg::Chg5(); });
    }
    void Chg6() override {
        Step(6, [this] { clsChg::Chg6(); });
    }
    void Chg7() override {
        Step(7, [this] { clsChg::Chg7(); });
    }
    void Chg8() override {
        Step(8, [this] { clsChg::Chg8(); });
    }

private:
    // The digit is logged before the throw, so the failing step shows in the log. failingStep_ is
    // reset to -1 before throwing, so only the first call fails. Example: with failingStep 3 the
    // first Changer logs "0123" and throws, and the next call logs all nine digits.
    template <class F> void Step(int step, F run) {
        *log_ += char('0' + step);
        if (step == failingStep_) {
            failingStep_ = -1;
            throw std::bad_alloc();
        }
        run();
    }
    int failingStep_;
    std::string* log_;
};

// The variant only borrows the BSTR and allocates nothing. It must not be VariantClear'd, because
// the Bstr that made the string still frees it.
VARIANT BstrArg(BSTR text) {
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_BSTR;
    v.bstrVal = text;
    return v;
}

} // namespace

TEST(ClsChgObject, ChangerThroughTheFactoryConvertsAndReturnsANewBstr) {
    Ref<_clsChg> chg;
    chg.p = CreateThroughFactory();
    ASSERT_NE(chg.p, nullptr);
    Bstr source(u"我爱三叁");
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(chg->Changer(source.value, &result), S_OK);
    EXPECT_EQ(ResultText(result), u"莪愛彡三");
    // The result must be a BSTR the object allocated, not the caller's source handed back.
    EXPECT_NE(result.bstrVal, source.value);
    EXPECT_EQ(std::u16string(BstrView(source.value)), u"我爱三叁") << "the caller's string is unchanged";
    // Frees the BSTR that Changer put into the result.
    VariantClear(&result);
}

TEST(ClsChgObject, NullAndEmptySourceGiveAnEmptyBstrNotAnEmptyVariant) {
    Ref<_clsChg> chg;
    chg.p = CreateThroughFactory();
    ASSERT_NE(chg.p, nullptr);
    Bstr empty(u"");
    // A null BSTR and a zero-length BSTR both have length 0. Each must come back as an allocated
    // empty BSTR with vt VT_BSTR, not as VT_EMPTY.
    for (BSTR source : {BSTR(nullptr), empty.value}) {
        VARIANT result;
        VariantInit(&result);
        ASSERT_EQ(chg->Changer(source, &result), S_OK);
        ASSERT_EQ(result.vt, VT_BSTR);
        ASSERT_NE(result.bstrVal, nullptr);
        EXPECT_EQ(SysStringLen(result.bstrVal), 0u);
        EXPECT_EQ(result.bstrVal[0], u'\0');
        VariantClear(&result);
    }
}

TEST(ClsChgObject, EmbeddedZeroUnitsAreConvertedAround) {
    Ref<_clsChg> chg;
    chg.p = CreateThroughFactory();
    ASSERT_NE(chg.p, nullptr);
    // The BSTR length counts the zero unit, so the conversion must carry on past it and convert 三
    // too.
    const std::u16string text = u"爱" + std::u16string(1, u'\0') + u"三";
    Bstr source(text);
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(chg->Changer(source.value, &result), S_OK);
    EXPECT_EQ(ResultText(result), u"愛" + std::u16string(1, u'\0') + u"彡");
    VariantClear(&result);
}

TEST(ClsChgObject, AFailingStepEndsChangerWithItsStatusAndTheNextCallConverts) {
    // Each pass builds a fresh object around a StarvedChg that fails at step `failing`.
    // CreateClsChgObject takes ownership through the unique_ptr. The log string outlives the
    // object, because the Ref is declared after it and destroyed first.
    for (int failing = 0; failing < 9; ++failing) {
        SCOPED_TRACE(failing);
        std::string log;
        Ref<_clsChg> chg;
        ASSERT_EQ(kvo::data::CreateClsChgObject(std::make_unique<StarvedChg>(failing, &log), IID__clsChg,
                                                chg.out()),
                  S_OK);
        Bstr source(u"爱三叁吁");
        VARIANT result;
        VariantInit(&result);
        // vt is preset to a non-empty type so the test can see that a failure resets the result to
        // VT_EMPTY.
        result.vt = VT_I4; // whatever the caller left there, a failure leaves VT_EMPTY
        EXPECT_EQ(chg->Changer(source.value, &result), E_OUTOFMEMORY);
        EXPECT_EQ(result.vt, VT_EMPTY);
        // The log must hold exactly the steps up to the failing one. For failing = 3 that is
        // "0123", so steps 4 to 8 were never entered.
        EXPECT_EQ(log, std::string("012345678").substr(0, failing + 1)) << "later steps must not run";
        log.clear();
        // The same object is called again. failingStep_ is now -1, so all nine steps run and the
        // output equals a normal conversion.
        ASSERT_EQ(chg->Changer(source.value, &result), S_OK);
        EXPECT_EQ(ResultText(result), u"愛彡三籲");
        EXPECT_EQ(log, "012345678");
        VariantClear(&result);
    }
}

TEST(ClsChgObject, AFailingStepThroughInvokeGivesItsStatus) {
    std::string log;
    Ref<IDispatch> chg;
    ASSERT_EQ(kvo::data::CreateClsChgObject(std::make_unique<StarvedChg>(2, &log), IID_IDispatch, chg.out()),
              S_OK);
    DISPPARAMS none{nullptr, nullptr, 0, 0};
    // DISPID_Chg0 + 2 is the dispatch id of Chg2, which this StarvedChg fails once. The bad_alloc
    // must reach the caller as E_OUTOFMEMORY, and the second Invoke succeeds. No result variant is
    // passed, since a step returns nothing.
    EXPECT_EQ(chg->Invoke(DISPID_Chg0 + 2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              E_OUTOFMEMORY);
    EXPECT_EQ(chg->Invoke(DISPID_Chg0 + 2, IID_NULL, 0, DISPATCH_METHOD, &none, nullptr, nullptr, nullptr),
              S_OK);
}

TEST(ClsChgObject, InterfacesAndReferenceCounts) {
    Ref<_clsChg> chg;
    chg.p = CreateThroughFactory();
    ASSERT_NE(chg.p, nullptr);
    // Each of the three interfaces must give back the very pointer held as _clsChg. Each
    // successful QueryInterface adds a reference, which is released at once to keep the count at
    // one.
    for (const IID& iid : {IID_IUnknown, IID_IDispatch, IID__clsChg}) {
        void* p = nullptr;
        ASSERT_EQ(chg->QueryInterface(iid, &p), S_OK);
        EXPECT_EQ(p, static_cast<void*>(chg.p));
        static_cast<IUnknown*>(p)->Release();
    }
    // The out pointer is preset to a non-null value to prove that E_NOINTERFACE clears it.
    void* p = reinterpret_cast<void*>(1);
    EXPECT_EQ(chg->QueryInterface(IID_IClassFactory, &p), E_NOINTERFACE);
    EXPECT_EQ(p, nullptr);
    EXPECT_EQ(chg->QueryInterface(IID__clsChg, nullptr), E_POINTER);
    // After the QueryInterface references are released, only chg holds the object: AddRef gives 2
    // and Release brings it back to 1. The Ref releases that last one.
    EXPECT_EQ(chg->AddRef(), 2u);
    EXPECT_EQ(chg->Release(), 1u);
}

TEST(ClsChgObject, NullResultPointer) {
    Ref<_clsChg> chg;
    chg.p = CreateThroughFactory();
    ASSERT_NE(chg.p, nullptr);
    EXPECT_EQ(chg->Changer(nullptr, nullptr), E_POINTER);
}

TEST(ClassFactory, BadRequests) {
    // Preset to non-null so each failing call can be checked for clearing it.
    void* out = reinterpret_cast<void*>(1);
    const GUID other = GuidFromString("{00000000-1111-2222-3333-444444444444}");
    EXPECT_EQ(kvo::data::GetClassObject(&other, &IID_IClassFactory, &out), CLASS_E_CLASSNOTAVAILABLE);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(kvo::data::GetClassObject(&CLSID_clsChg, &IID_IClassFactory, nullptr), E_POINTER);
    EXPECT_EQ(kvo::data::GetClassObject(nullptr, &IID_IClassFactory, &out), E_INVALIDARG);
    // GetClassObject hands out factory interfaces only, so asking it for _clsChg fails even with
    // the right CLSID.
    EXPECT_EQ(kvo::data::GetClassObject(&CLSID_clsChg, &IID__clsChg, &out), E_NOINTERFACE);

    Ref<IClassFactory> factory;
    ASSERT_EQ(kvo::data::GetClassObject(&CLSID_clsChg, &IID_IUnknown, factory.out()), S_OK);
    Ref<_clsChg> outer;
    outer.p = CreateThroughFactory();
    out = reinterpret_cast<void*>(1);
    // A non-null outer unknown asks for aggregation, which the factory refuses, and it clears the
    // out pointer.
    EXPECT_EQ(factory->CreateInstance(outer.p, IID_IUnknown, &out), CLASS_E_NOAGGREGATION);
    EXPECT_EQ(out, nullptr);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID__clsChg, nullptr), E_POINTER);
    EXPECT_EQ(factory->CreateInstance(nullptr, IID_IClassFactory, &out), E_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
    // An unlock without an earlier LockServer(1) fails with E_UNEXPECTED.
    EXPECT_EQ(factory->LockServer(0), E_UNEXPECTED) << "no lock to release";
}

TEST(ClassFactory, CanUnloadExactlyWhenNoObjectAndNoLockRemains) {
    // The first check needs every object, factory and lock from earlier tests in the process to be
    // gone already.
    ASSERT_EQ(kvo::data::CanUnloadNow(), S_OK);
    IClassFactory* factory = nullptr;
    ASSERT_EQ(
        kvo::data::GetClassObject(&CLSID_clsChg, &IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    // A live factory alone keeps the module loaded.
    EXPECT_EQ(kvo::data::CanUnloadNow(), S_FALSE);
    _clsChg* chg = nullptr;
    ASSERT_EQ(factory->CreateInstance(nullptr, IID__clsChg, reinterpret_cast<void**>(&chg)), S_OK);
    ASSERT_EQ(factory->LockServer(1), S_OK);
    // The factory is gone, but the object and the lock still count.
    factory->Release();
    EXPECT_EQ(kvo::data::CanUnloadNow(), S_FALSE) << "object and lock remain";
    // AddRef then two Releases take the object's count from 1 to 2 and down to 0, so the object is
    // destroyed here.
    chg->AddRef();
    chg->Release();
    chg->Release();
    EXPECT_EQ(kvo::data::CanUnloadNow(), S_FALSE) << "the lock remains";
    // A new factory is needed only to call LockServer(0). The factory is released right after,
    // leaving nothing behind.
    ASSERT_EQ(
        kvo::data::GetClassObject(&CLSID_clsChg, &IID_IClassFactory, reinterpret_cast<void**>(&factory)),
        S_OK);
    EXPECT_EQ(factory->LockServer(0), S_OK);
    factory->Release();
    EXPECT_EQ(kvo::data::CanUnloadNow(), S_OK);
}

// ---- IDispatch ----------------------------------------------------------------------------------

class Dispatch : public testing::Test {
protected:
    void SetUp() override {
        chg_.p = CreateThroughFactory();
        ASSERT_NE(chg_.p, nullptr);
        // Initialising result_ here makes the VariantClear in TearDown valid even when a test
        // never fills it.
        VariantInit(&result_);
    }
    void TearDown() override { VariantClear(&result_); }

    // Builds the name array in the non-const form GetIDsOfNames takes. ids must have room for one
    // DISPID per name.
    HRESULT Ids(std::initializer_list<const char16_t*> names, DISPID* ids) {
        std::vector<char16_t*> list;
        for (const char16_t* n : names)
            list.push_back(const_cast<char16_t*>(n));
        return chg_->GetIDsOfNames(IID_NULL, list.data(), uint32_t(list.size()), 0, ids);
    }
    // args and named are taken by value, so the DISPPARAMS points into vectors that live until
    // Invoke returns. result_ is reused, so a test clears it between successful calls.
    HRESULT Call(DISPID id, std::vector<VARIANT> args, uint32_t* argErr = nullptr,
                 uint16_t flags = DISPATCH_METHOD, std::vector<DISPID> named = {}) {
        DISPPARAMS params{args.data(), named.data(), uint32_t(args.size()), uint32_t(named.size())};
        return chg_->Invoke(id, IID_NULL, 0, flags, &params, &result_, nullptr, argErr);
    }

    Ref<_clsChg> chg_;
    VARIANT result_;
};

TEST_F(Dispatch, NamesWithoutCaseGiveTheDispatchIds) {
    struct NameCase {
        const char16_t* name;
        DISPID id;
    };
    // The ids follow one pattern: Changer is 0x60030000 and step n is 0x60030001 + n, so chg4
    // gives 0x60030005. Lookup ignores case.
    const NameCase cases[] = {{u"Changer", 0x60030000}, {u"changer", 0x60030000}, {u"CHANGER", 0x60030000},
                              {u"Chg0", 0x60030001},    {u"chg4", 0x60030005},    {u"CHG8", 0x60030009}};
    for (const NameCase& c : cases) {
        DISPID id = 0;
        EXPECT_EQ(Ids({c.name}, &id), S_OK);
        EXPECT_EQ(id, c.id);
    }
    DISPID ids[2] = {0, 0};
    // A name after the method name is a parameter name. Src is Changer's only parameter, at
    // position 0.
    EXPECT_EQ(Ids({u"Changer", u"src"}, ids), S_OK);
    EXPECT_EQ(ids[1], 0);
}

TEST_F(Dispatch, UnknownNames) {
    // The empty name, near misses, one past Chg8, and the data members WorkText and FromChars must
    // all be unknown.
    for (const char16_t* name : {u"Chg9", u"Change", u"Changerx", u"", u"WorkText", u"FromChars"}) {
        DISPID id = 0;
        EXPECT_EQ(Ids({name}, &id), DISP_E_UNKNOWNNAME);
        EXPECT_EQ(id, DISPID_UNKNOWN);
    }
    DISPID ids[2] = {0, 0};
    // With an unknown parameter name, the known method id is still written and only the unknown
    // slot gets DISPID_UNKNOWN.
    EXPECT_EQ(Ids({u"Changer", u"Dst"}, ids), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(ids[0], DISPID_Changer);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
    EXPECT_EQ(Ids({u"Chg0", u"Src"}, ids), DISP_E_UNKNOWNNAME) << "steps have no parameters";
    EXPECT_EQ(chg_->GetIDsOfNames(IID_NULL, nullptr, 1, 0, ids), E_POINTER);
    char16_t* name = const_cast<char16_t*>(u"Changer");
    EXPECT_EQ(chg_->GetIDsOfNames(IID_NULL, &name, 1, 0, nullptr), E_POINTER);
    // riid must be IID_NULL. Any other interface id is refused before the names are looked at.
    EXPECT_EQ(chg_->GetIDsOfNames(IID__clsChg, &name, 1, 0, ids), DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, ChangerByIdWithAStringByValueOrByReferenceOrNamed) {
    Bstr text(u"我爱三叁");
    ASSERT_EQ(Call(DISPID_Changer, {BstrArg(text.value)}), S_OK);
    EXPECT_EQ(ResultText(result_), u"莪愛彡三");
    VariantClear(&result_);

    // The same BSTR passed by reference: a VT_BSTR | VT_BYREF variant that points at the Bstr's
    // handle.
    VARIANT byRef;
    VariantInit(&byRef);
    byRef.vt = VT_BSTR | VT_BYREF;
    byRef.pbstrVal = &text.value;
    ASSERT_EQ(Call(DISPID_Changer, {byRef}), S_OK);
    EXPECT_EQ(ResultText(result_), u"莪愛彡三");
    VariantClear(&result_);

    // Passes the argument as named parameter 0 with METHOD | PROPERTYGET set together. That
    // combination is accepted, while PROPERTYGET alone is refused further down.
    ASSERT_EQ(
        Call(DISPID_Changer, {BstrArg(text.value)}, nullptr, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {0}),
        S_OK);
    EXPECT_EQ(ResultText(result_), u"莪愛彡三");
}

TEST_F(Dispatch, StepsById) {
    for (DISPID id = DISPID_Chg0; id <= DISPID_Chg0 + 8; ++id) {
        // Steps take no arguments and return nothing, so the result stays VT_EMPTY.
        EXPECT_EQ(Call(id, {}), S_OK) << std::hex << id;
        EXPECT_EQ(result_.vt, VT_EMPTY);
    }
}

TEST_F(Dispatch, BadCallsFailCleanly) {
    Bstr text(u"爱");
    VARIANT number;
    VariantInit(&number);
    number.vt = VT_I4;
    number.lVal = 42;
    VARIANT nullRef;
    VariantInit(&nullRef);
    nullRef.vt = VT_BSTR | VT_BYREF;

    // Changer takes exactly one argument, and the steps take none.
    EXPECT_EQ(Call(DISPID_Changer, {}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(DISPID_Changer, {BstrArg(text.value), BstrArg(text.value)}), DISP_E_BADPARAMCOUNT);
    EXPECT_EQ(Call(DISPID_Chg0, {BstrArg(text.value)}), DISP_E_BADPARAMCOUNT);
    // A number and a by-reference string are both refused as mismatched types. argErr is set to 0,
    // the index of the bad argument, and the result is left VT_EMPTY.
    for (const VARIANT& wrong : {number, nullRef}) {
        uint32_t argErr = 99;
        EXPECT_EQ(Call(DISPID_Changer, {wrong}, &argErr), DISP_E_TYPEMISMATCH);
        EXPECT_EQ(argErr, 0u);
        EXPECT_EQ(result_.vt, VT_EMPTY);
    }
    uint32_t argErr = 99;
    // Named DISPID 5 is no parameter of Changer, and argErr points at argument 0.
    EXPECT_EQ(Call(DISPID_Changer, {BstrArg(text.value)}, &argErr, DISPATCH_METHOD, {5}),
              DISP_E_PARAMNOTFOUND);
    EXPECT_EQ(argErr, 0u);
    EXPECT_EQ(Call(DISPID_Changer, {BstrArg(text.value)}, nullptr, DISPATCH_PROPERTYPUT),
              DISP_E_MEMBERNOTFOUND);
    EXPECT_EQ(Call(DISPID_Changer, {BstrArg(text.value)}, nullptr, DISPATCH_PROPERTYGET),
              DISP_E_MEMBERNOTFOUND);
    // Ids below, inside and just past the table: 0x6003000A is one more than Chg8's id.
    for (DISPID id : {DISPID(0), DISPID(-1), DISPID(0x5FFFFFFF), DISPID(0x6003000A)})
        EXPECT_EQ(Call(id, {}), DISP_E_MEMBERNOTFOUND) << std::hex << id;

    // A null DISPPARAMS, a count of one with no argument array, and a named count of one with no
    // name array are each refused as bad pointers.
    EXPECT_EQ(chg_->Invoke(DISPID_Changer, IID_NULL, 0, DISPATCH_METHOD, nullptr, &result_, nullptr, nullptr),
              E_POINTER);
    DISPPARAMS noArray{nullptr, nullptr, 1, 0};
    EXPECT_EQ(
        chg_->Invoke(DISPID_Changer, IID_NULL, 0, DISPATCH_METHOD, &noArray, &result_, nullptr, nullptr),
        E_POINTER);
    VARIANT arg = BstrArg(text.value);
    DISPPARAMS noNames{&arg, nullptr, 1, 1};
    EXPECT_EQ(
        chg_->Invoke(DISPID_Changer, IID_NULL, 0, DISPATCH_METHOD, &noNames, &result_, nullptr, nullptr),
        E_POINTER);
    DISPPARAMS ok{&arg, nullptr, 1, 0};
    EXPECT_EQ(chg_->Invoke(DISPID_Changer, IID__clsChg, 0, DISPATCH_METHOD, &ok, &result_, nullptr, nullptr),
              DISP_E_UNKNOWNINTERFACE);
    // A caller that does not want the result may pass none.
    EXPECT_EQ(chg_->Invoke(DISPID_Changer, IID_NULL, 0, DISPATCH_METHOD, &ok, nullptr, nullptr, nullptr),
              S_OK);
}

TEST_F(Dispatch, NoTypeInformationObject) {
    uint32_t count = 7;
    // count is preset to 7 so the test can see it overwritten with 0. The object supplies no type
    // information, and GetTypeInfo clears its out pointer.
    EXPECT_EQ(chg_->GetTypeInfoCount(&count), S_OK);
    EXPECT_EQ(count, 0u);
    EXPECT_EQ(chg_->GetTypeInfoCount(nullptr), E_POINTER);
    void* info = reinterpret_cast<void*>(1);
    EXPECT_EQ(chg_->GetTypeInfo(0, 0, &info), DISP_E_BADINDEX);
    EXPECT_EQ(info, nullptr);
    EXPECT_EQ(chg_->GetTypeInfo(0, 0, nullptr), E_POINTER);
}
