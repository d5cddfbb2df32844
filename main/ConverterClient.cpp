/*
 * Wraps one lazily created clsChg COM instance. Change creates the instance when it first needs
 * it, converts the text through Changer, and records why a call failed. Release, which the
 * destructor also runs, drops the instance, so a later Change creates a fresh one.
 */
#include "main/ConverterClient.h"

#include "Cls.h"
#include "platform/com/ComRuntime.h"

namespace kvo {

namespace com = kvo::com;

ConverterClient::~ConverterClient() {
    Release();
}

void ConverterClient::Release() {
    if (converter_) {
        converter_->Release();
        // Cleared after releasing, so a second Release does nothing and HasInstance turns false.
        converter_ = nullptr;
    }
}

std::optional<QString> ConverterClient::Change(const QString& text) {
    // Reset first, so a success after a failure reports None and S_OK.
    lastFailure_ = Failure::None;
    lastStatus_ = com::S_OK;
    if (!converter_) {
        void* created = nullptr;
        const com::HRESULT status = com::CreateInstance(CLSID_clsChg, IID__clsChg, &created);
        if (status < 0 || !created) {
            lastFailure_ = Failure::CreateFailed;
            // A success code that returns no pointer still counts as a failure, and is reported as
            // E_NOINTERFACE.
            lastStatus_ = status < 0 ? status : com::E_NOINTERFACE;
            return std::nullopt;
        }
        converter_ = static_cast<cls::_clsChg*>(created);
        ++createdCount_;
    }

    // Built with an explicit length, so characters after an embedded NUL still reach Changer.
    com::BSTR source = com::SysAllocStringLen(reinterpret_cast<const char16_t*>(text.utf16()),
                                              static_cast<uint32_t>(text.size()));
    com::VARIANT result;
    // Initialised before the call, so the VariantClear below is valid even if Changer leaves the
    // variant untouched.
    com::VariantInit(&result);
    com::HRESULT status = converter_->Changer(source, &result);
    com::SysFreeString(source);

    std::optional<QString> converted;
    if (status >= 0 && result.vt == com::VT_BSTR) {
        const std::u16string_view view = com::BstrView(result.bstrVal);
        converted = QString::fromUtf16(view.data(), static_cast<qsizetype>(view.size()));
    } else if (status >= 0 && result.vt == com::VT_EMPTY) {
        converted = QString(); // an empty variant reads as the empty string
    } else if (status >= 0) {
        status = com::DISP_E_TYPEMISMATCH;
    }
    com::VariantClear(&result);
    if (!converted) {
        lastFailure_ = Failure::ChangerFailed;
        lastStatus_ = status;
    }
    return converted;
}

} // namespace kvo
