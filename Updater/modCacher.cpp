#include "Updater/modCacher.h"

namespace kvo::updater::modCacher {

qint16 UpdateMask = 0;
bool SelfUpdatePending = false;

void Reset() {
    UpdateMask = 0;
    SelfUpdatePending = false;
}

} // namespace kvo::updater::modCacher
