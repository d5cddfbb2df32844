#include "platform/inet/Inet.h"

namespace kvo::inet {

struct Inet::FtpRequest {};

Inet::Inet(QObject* parent) : QObject(parent) {}
Inet::~Inet() = default;

bool Inet::Execute(const QString& operation) {
    Q_UNUSED(operation);
    return false;
}

bool Inet::StillExecuting() const { return false; }

} // namespace kvo::inet
