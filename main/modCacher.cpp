#include "main/modCacher.h"

namespace kvo {

bool SkinEnabled = false;

} // namespace kvo
