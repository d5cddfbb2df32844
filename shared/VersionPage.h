#pragma once

#include "platform/inet/Inet.h"
#include "shared/Deployment.h"

#include <QString>
#include <optional>

namespace kvo {

// The version pages of the update web host, one per component, all in VersionPageFolder.
inline const QString VerMainPage = QStringLiteral("VerMain.htm");
inline const QString VerDataPage = QStringLiteral("VerData.htm");
inline const QString VerUpdrPage = QStringLiteral("VerUpdr.htm");

// A page is the whole response body. Characters 1-2 are the status marker "OK", characters 4-8 a
// display version, the last character the component's server version digit.

// True when the page begins with exactly "OK" (case-sensitive).
bool HasStatusMarker(const QString& page);

// Characters 4 to 8; fewer when the page is shorter, empty below 4 characters.
QString DisplayVersion(const QString& page);

// --- The update wizard's reading ---

// The last character read as the leading number of a text: a digit above 0 flags the component,
// anything else (another character, an empty page) does not. Never fails.
bool IsFlaggedForUpdate(const QString& page);

// --- The converter's reading ---

// The last character as a number when it is an ASCII digit; no value otherwise (empty page too).
std::optional<int> ServerVersionNumber(const QString& page);

// Main can use a page when it carries the marker and ends in a digit; any other page (a failed fetch
// included) counts as a page error.
bool IsReadableForMain(const QString& page);

// True when the page ends in a digit greater than the converter's own number for the component,
// whether or not the page carries its marker.
bool IsNewerOnServer(const QString& page, int ownVersion);

// Result codes of the converter's start-up check.
enum UpdateCheckResult : int {
    NothingNewer = 0,
    MainNewer = 1,
    DataNewer = 2,
    MainAndDataNewer = 3,
    VersionPageError = 999,
};

// 1 when the main program is newer, plus 2 when the data library is newer.
int NewerComponentFlags(const QString& mainPage, const QString& dataPage, int mainVersion, int dataVersion);

// The start-up check's result code: the flags when any component is newer, else 999 when either page
// is unreadable, else 0.
int CheckResultCode(const QString& mainPage, const QString& dataPage, int mainVersion, int dataVersion);

// --- Fetching ---

// One synchronous HTTP GET of "http://" + web host + "/wexdal/Kvo/" + page name. Fails without a
// request when no web host is configured.
inet::FetchResult FetchVersionPage(inet::Inet& net, const Deployment& deployment, const QString& pageName);

// The text the reading rules see: the body of a successful fetch, and for a failed one an empty page,
// which lacks the status marker and ends in no digit.
QString PageText(const inet::FetchResult& fetched);

} // namespace kvo
