#pragma once

namespace movira::platform {

// Stand for CoInitialize and CoUninitialize: Linux has no COM, so there is nothing to prepare.
void coInitialize();
void coUninitialize();

}  // namespace movira::platform
