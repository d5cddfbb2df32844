#include "platform/inet/Inet.h"

namespace kvo::inet {


FetchResult Inet::OpenURL(const QString& url) {
    Q_UNUSED(url);
    return FetchResult{false, {}, QStringLiteral("not built yet")};
}

} // namespace kvo::inet
