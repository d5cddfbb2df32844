/*
 * Storage for the shared update plan, and Reset to clear it.
 */
#include "Updater/modCacher.h"

namespace kvo::updater::modCacher {

qint16 UpdateMask = 0;
bool SelfUpdatePending = false;
UpdateFilesHandle DownloadFolder;

void Reset() {
    UpdateMask = 0;
    SelfUpdatePending = false;
    DownloadFolder.reset();
}

} // namespace kvo::updater::modCacher
