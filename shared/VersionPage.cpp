/*
 * Reads the update host's version pages by fixed character positions: the "OK" marker, a display
 * version and a last-character digit. It combines two pages and the converter's own numbers into
 * the start-up result code. Pages are fetched through the deployment's URL, and PageText turns a
 * failed fetch into an empty page, which every reading treats as carrying no marker and no digit.
 */
#include "shared/VersionPage.h"

namespace kvo {
namespace {

bool IsAsciiDigit(QChar c) {
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

bool HasStatusMarker(const QString& page) {
    return page.startsWith(QStringLiteral("OK"), Qt::CaseSensitive);
}

QString DisplayVersion(const QString& page) {
    // This takes five characters from index 3: the page "OK 2.0.1 7" gives "2.0.1".
    return page.mid(3, 5);
}

bool IsFlaggedForUpdate(const QString& page) {
    if (page.isEmpty())
        return false;
    const QChar last = page.back();
    return IsAsciiDigit(last) && last != QLatin1Char('0');
}

std::optional<int> ServerVersionNumber(const QString& page) {
    if (page.isEmpty() || !IsAsciiDigit(page.back()))
        return std::nullopt;
    // The digit's code minus the code of '0': a page ending in "7" gives 7.
    return page.back().unicode() - u'0';
}

bool IsReadableForMain(const QString& page) {
    return HasStatusMarker(page) && ServerVersionNumber(page).has_value();
}

bool IsNewerOnServer(const QString& page, int ownVersion) {
    const std::optional<int> server = ServerVersionNumber(page);
    return server.has_value() && *server > ownVersion;
}

int NewerComponentFlags(const QString& mainPage, const QString& dataPage, int mainVersion, int dataVersion) {
    int flags = 0;
    if (IsNewerOnServer(mainPage, mainVersion))
        flags += MainNewer;
    if (IsNewerOnServer(dataPage, dataVersion))
        flags += DataNewer;
    return flags;
}

int CheckResultCode(const QString& mainPage, const QString& dataPage, int mainVersion, int dataVersion) {
    const int flags = NewerComponentFlags(mainPage, dataPage, mainVersion, dataVersion);
    // Newer flags win even when a page lacks its marker: the main page "x5" against its own
    // version 3 gives 1, not 999.
    if (flags != NothingNewer)
        return flags;
    if (!IsReadableForMain(mainPage) || !IsReadableForMain(dataPage))
        return VersionPageError;
    return NothingNewer;
}

inet::FetchResult FetchVersionPage(inet::Inet& net, const Deployment& deployment, const QString& pageName) {
    const QString url = deployment.VersionPageUrl(pageName);
    if (url.isEmpty())
        return inet::FetchResult{false, {}, QStringLiteral("no update web host is configured")};
    return net.OpenURL(url);
}

QString PageText(const inet::FetchResult& fetched) {
    return fetched.ok ? fetched.body : QString();
}

} // namespace kvo
