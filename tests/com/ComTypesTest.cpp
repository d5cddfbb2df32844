// The binary contract: GUID text form and layout, BSTR memory layout and ownership across sides,
// VARIANT and DISPPARAMS layout and clearing, status code texts.

#include "platform/com/ComTypes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

using namespace kvo::com;

// Both spellings parse to the same GUID, so hex digits are read without regard to case, while
// GuidToString writes the uppercase form.
TEST(Guid, ParsesTheRegistryFormInEitherCase) {
    const GUID expected{0x312C5D71, 0x5AE8, 0x4F0A, {0x99, 0x4C, 0x1E, 0x55, 0x0C, 0x98, 0xB6, 0x20}};
    for (const char* text :
         {"{312C5D71-5AE8-4F0A-994C-1E550C98B620}", "{312c5d71-5ae8-4f0a-994c-1e550c98b620}"}) {
        GUID g{};
        ASSERT_TRUE(ParseGuid(text, g)) << text;
        EXPECT_EQ(g, expected);
    }
    EXPECT_EQ(GuidToString(expected), "{312C5D71-5AE8-4F0A-994C-1E550C98B620}");
    // A static_assert is checked at compile time, so GuidFromString must work in a constant
    // expression.
    static_assert(GuidFromString("{00020400-0000-0000-C000-000000000046}") == IID_IDispatch);
}

TEST(Guid, RejectsMalformedText) {
    // Each bad text breaks one rule: empty, no braces, one digit short, one digit extra, a wrong
    // separator, a non-hex digit, and the wrong kind of bracket.
    const char* bad[] = {"",
                         "312C5D71-5AE8-4F0A-994C-1E550C98B620",
                         "{312C5D71-5AE8-4F0A-994C-1E550C98B62}",
                         "{312C5D71-5AE8-4F0A-994C-1E550C98B6200}",
                         "{312C5D71+5AE8-4F0A-994C-1E550C98B620}",
                         "{312C5D71-5AE8-4F0A-994C-1E550C98B62G}",
                         "(312C5D71-5AE8-4F0A-994C-1E550C98B620)"};
    for (const char* text : bad) {
        // The GUID starts nonzero, so a failed parse that wrote even one field would show up in
        // the comparison below.
        GUID g{1, 2, 3, {4}};
        EXPECT_FALSE(ParseGuid(text, g)) << text;
        EXPECT_EQ(g, (GUID{1, 2, 3, {4}})) << "left untouched";
    }
}

TEST(Guid, MemoryLayoutIsSixteenBytesOfTheFourFields) {
    const GUID g = GuidFromString("{01020304-0506-0708-090A-0B0C0D0E0F10}");
    unsigned char bytes[16];
    std::memcpy(bytes, &g, 16);
    // The first three fields are stored little-endian: Data1 0x01020304 becomes 4,3,2,1, Data2
    // becomes 6,5 and Data3 becomes 8,7. The last eight bytes keep their text order.
    const unsigned char expected[16] = {4, 3, 2, 1, 6, 5, 8, 7, 9, 10, 11, 12, 13, 14, 15, 16}; // x86-64
    EXPECT_EQ(std::memcmp(bytes, expected, 16), 0);
}

TEST(Bstr, LengthPrefixInBytesTerminatorAndEmbeddedZeros) {
    const char16_t text[] = {u'爱', u'\0', u'a'};
    BSTR b = SysAllocStringLen(text, 3);
    ASSERT_NE(b, nullptr);
    uint32_t prefix = 0;
    // The prefix sits in the four bytes before the returned pointer and counts bytes, not units: 3
    // units × 2 = 6.
    std::memcpy(&prefix, reinterpret_cast<char*>(b) - 4, 4);
    EXPECT_EQ(prefix, 6u);
    EXPECT_EQ(SysStringLen(b), 3u);
    EXPECT_EQ(b[0], u'爱');
    // The embedded zero at index 1 does not shorten the string. Index 3, past the counted length,
    // holds the added terminator.
    EXPECT_EQ(b[1], u'\0');
    EXPECT_EQ(b[2], u'a');
    EXPECT_EQ(b[3], u'\0');
    // BstrView takes its length from the prefix, so the view keeps all three units, zero included.
    EXPECT_EQ(BstrView(b), std::u16string_view(text, 3));
    // The other side of a call frees it with free() at the prefix address.
    std::free(reinterpret_cast<char*>(b) - 4);
}

TEST(Bstr, AStringMadeWithMallocOnTheOtherSideIsFreedBySysFreeString) {
    // The block holds a 4-byte prefix, two 2-byte units and a 2-byte terminator, 10 bytes in all.
    // A prefix of 4 bytes gives SysStringLen 2.
    auto* block = static_cast<unsigned char*>(std::malloc(4 + 4 + 2));
    const uint32_t bytes = 4;
    std::memcpy(block, &bytes, 4);
    auto* units = reinterpret_cast<char16_t*>(block + 4);
    units[0] = u'三';
    units[1] = u'叁';
    units[2] = 0;
    EXPECT_EQ(SysStringLen(units), 2u);
    // SysFreeString must step back to the prefix and call free, matching the malloc above.
    SysFreeString(units);
}

TEST(Bstr, NullIsTheEmptyStringAndNullTextGivesZeroedUnits) {
    // A null BSTR acts as the empty string for length, view and free alike.
    EXPECT_EQ(SysAllocString(nullptr), nullptr);
    EXPECT_EQ(SysStringLen(nullptr), 0u);
    EXPECT_TRUE(BstrView(nullptr).empty());
    SysFreeString(nullptr);

    BSTR zeroed = SysAllocStringLen(nullptr, 4);
    ASSERT_NE(zeroed, nullptr);
    EXPECT_EQ(SysStringLen(zeroed), 4u);
    // The loop runs to i <= 4, so the terminator after the four zeroed units is checked too.
    for (int i = 0; i <= 4; ++i)
        EXPECT_EQ(zeroed[i], u'\0');
    SysFreeString(zeroed);

    BSTR copy = SysAllocString(u"我爱");
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(SysStringLen(copy), 2u);
    SysFreeString(copy);

    // An empty literal is not null: it gets a real allocation of length 0.
    BSTR empty = SysAllocString(u"");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(SysStringLen(empty), 0u);
    SysFreeString(empty);
}

TEST(Bstr, ALengthBeyondThe32BitByteCountIsRefused) {
    // 0x80000000 units would need 0x100000000 bytes, one more than a 32-bit prefix can count.
    EXPECT_EQ(SysAllocStringLen(nullptr, 0x80000000u), nullptr);
    EXPECT_EQ(SysAllocStringLen(nullptr, 0xFFFFFFFFu), nullptr);
}

TEST(Variant, LayoutMatchesTheContract) {
    EXPECT_EQ(sizeof(VARIANT), 24u);
    EXPECT_EQ(offsetof(VARIANT, vt), 0u);
    EXPECT_EQ(offsetof(VARIANT, bstrVal), 8u);
    // DISPPARAMS is two 8-byte pointers followed by two 4-byte counts, 24 bytes with no padding.
    EXPECT_EQ(sizeof(DISPPARAMS), 24u);
    EXPECT_EQ(offsetof(DISPPARAMS, rgvarg), 0u);
    EXPECT_EQ(offsetof(DISPPARAMS, rgdispidNamedArgs), 8u);
    EXPECT_EQ(offsetof(DISPPARAMS, cArgs), 16u);
    EXPECT_EQ(offsetof(DISPPARAMS, cNamedArgs), 20u);
}

TEST(Variant, ClearFreesAnOwnedStringOnlyAndRefusesUnknownTypes) {
    VARIANT v;
    VariantInit(&v);
    EXPECT_EQ(v.vt, VT_EMPTY);
    // For VT_BSTR, VariantClear frees bstrVal, then resets vt to VT_EMPTY and nulls the pointer.
    v.vt = VT_BSTR;
    v.bstrVal = SysAllocString(u"爱"); // leak checkers see it freed by VariantClear
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(v.vt, VT_EMPTY);
    EXPECT_EQ(v.bstrVal, nullptr);

    BSTR owned = SysAllocString(u"三");
    // With VT_BYREF the variant only points at the caller's BSTR. Clearing leaves that BSTR alive,
    // and the caller still frees it.
    v.vt = VT_BSTR | VT_BYREF;
    v.pbstrVal = &owned;
    EXPECT_EQ(VariantClear(&v), S_OK);
    EXPECT_EQ(SysStringLen(owned), 1u) << "a reference does not own its string";
    SysFreeString(owned);

    v.vt = 0x0009; // an interface pointer type the stand-in does not own
    // A type VariantClear does not handle is refused and not cleared. A null variant gets
    // E_POINTER.
    EXPECT_EQ(VariantClear(&v), DISP_E_BADVARTYPE);
    EXPECT_EQ(VariantClear(nullptr), E_POINTER);
}

TEST(HResult, ValuesAndDescriptions) {
    struct Code {
        HRESULT hr;
        uint32_t value;
        const char* text;
    };
    const Code codes[] = {
        {S_OK, 0, "0x00000000 success"},
        {E_POINTER, 0x80004003, "0x80004003 invalid pointer"},
        {E_OUTOFMEMORY, 0x8007000E, "0x8007000E out of memory"},
        {REGDB_E_CLASSNOTREG, 0x80040154, "0x80040154 class not registered"},
        {CLASS_E_CLASSNOTAVAILABLE, 0x80040111, "0x80040111 class not available from this library"},
        {DISP_E_BADPARAMCOUNT, 0x8002000E, "0x8002000E wrong number of parameters"},
    };
    for (const Code& c : codes) {
        EXPECT_EQ(static_cast<uint32_t>(c.hr), c.value);
        // Known codes are described as eight uppercase hex digits, a space and a text. An unknown
        // code, as on the line below, gives the hex alone.
        EXPECT_EQ(DescribeHResult(c.hr), c.text);
    }
    EXPECT_EQ(DescribeHResult(MakeHResult(0x80001234)), "0x80001234");
    EXPECT_TRUE(FAILED(E_FAIL));
    // S_FALSE is nonzero yet still counts as success.
    EXPECT_TRUE(SUCCEEDED(S_FALSE));
}
