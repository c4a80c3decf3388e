/*
 * Both calls do nothing, so they need no pairing or order.
 */
#include "platform/com_initialisation.h"

namespace movira::platform {

void coInitialize() {}

void coUninitialize() {}

}  // namespace movira::platform
