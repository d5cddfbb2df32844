#include "platform/inet/Inet.h"

namespace kvo::inet {

Inet::Inet(QObject* parent) : QObject(parent) {}

// An FTP request that was made stops its transfer and waits for its worker through its own deleter.
Inet::~Inet() = default;

} // namespace kvo::inet
