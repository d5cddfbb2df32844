#pragma once
// Decoding and encoding through ICU's converters, for checking the character table against the
// GB2312 and code page 936 standards.

#include <unicode/ucnv.h>

#include <cstdint>
#include <string>

namespace kvo::test {

class IcuConverter {
public:
    explicit IcuConverter(const char* name) {
        UErrorCode status = U_ZERO_ERROR;
        converter_ = ucnv_open(name, &status);
        if (U_FAILURE(status)) {
            converter_ = nullptr;
            return;
        }
        ucnv_setToUCallBack(converter_, UCNV_TO_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        ucnv_setFromUCallBack(converter_, UCNV_FROM_U_CALLBACK_STOP, nullptr, nullptr, nullptr, &status);
        if (U_FAILURE(status)) {
            ucnv_close(converter_);
            converter_ = nullptr;
        }
    }
    ~IcuConverter() {
        if (converter_)
            ucnv_close(converter_);
    }
    IcuConverter(const IcuConverter&) = delete;
    IcuConverter& operator=(const IcuConverter&) = delete;

    bool IsOpen() const { return converter_ != nullptr; }

    // The UTF-16 text of a two-byte code; empty when the code stands for nothing.
    std::u16string DecodeCode(uint16_t code) const {
        const char bytes[2] = {static_cast<char>(code >> 8), static_cast<char>(code & 0xFF)};
        return Decode(std::string(bytes, 2));
    }

    std::u16string Decode(const std::string& bytes) const {
        UChar units[64];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetToUnicode(converter_);
        const int32_t n =
            ucnv_toUChars(converter_, units, 64, bytes.data(), static_cast<int32_t>(bytes.size()), &status);
        if (U_FAILURE(status))
            return {};
        return std::u16string(reinterpret_cast<const char16_t*>(units), static_cast<std::size_t>(n));
    }

    // The bytes of a text; empty when some character has no exact code.
    std::string Encode(const std::u16string& text) const {
        char bytes[64];
        UErrorCode status = U_ZERO_ERROR;
        ucnv_resetFromUnicode(converter_);
        const int32_t n = ucnv_fromUChars(converter_, bytes, 64, reinterpret_cast<const UChar*>(text.data()),
                                          static_cast<int32_t>(text.size()), &status);
        if (U_FAILURE(status))
            return {};
        return std::string(bytes, static_cast<std::size_t>(n));
    }

private:
    UConverter* converter_ = nullptr;
};

} // namespace kvo::test
