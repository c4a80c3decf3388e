#include "ui/uf_video.h"

namespace movira {

UFVideo::UFVideo() : CXMLWnd("UFVideo.xml") {}

UFVideo::~UFVideo() = default;

}  // namespace movira
