#pragma once

namespace movira {

// Makes the skin package linked into the executable (resource "ZIPRES" 132) the source of every
// layout and image the windows read. Without the resource nothing is registered and the first
// window cannot build its layout. Call once, before the first window is created.
void loadSkinPackage();

}  // namespace movira
