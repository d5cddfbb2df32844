#pragma once

#include <QString>
#include <cstdint>
#include <optional>

namespace kvo::cls {
struct _clsChg;
}

namespace kvo {

// The window's one instance of the conversion class clsChg, reached through COM by its class and
// interface identifiers: created by the first conversion, reused by every later one, released when the
// window unloads. A creation that fails leaves no instance, so the next conversion tries again.
class ConverterClient {
public:
    ConverterClient() = default;
    ~ConverterClient();
    ConverterClient(const ConverterClient&) = delete;
    ConverterClient& operator=(const ConverterClient&) = delete;

    enum class Failure { None, CreateFailed, ChangerFailed };

    // The text converted by Changer, or nothing when the instance cannot be created or Changer fails;
    // then LastFailure() and LastStatus() (the HRESULT) tell which.
    std::optional<QString> Change(const QString& text);

    bool HasInstance() const { return converter_ != nullptr; }
    void Release();

    Failure LastFailure() const { return lastFailure_; }
    std::int32_t LastStatus() const { return lastStatus_; }

    // How many instances this client has created, for the one-instance-per-window rule.
    int CreatedCount() const { return createdCount_; }

private:
    cls::_clsChg* converter_ = nullptr;
    Failure lastFailure_ = Failure::None;
    std::int32_t lastStatus_ = 0;
    int createdCount_ = 0;
};

} // namespace kvo
