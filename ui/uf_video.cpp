#include "ui/uf_video.h"

namespace movira {

UFVideo::UFVideo() : CXMLWnd("UFVideo.xml") {}

UFVideo::~UFVideo() = default;

void UFVideo::onPainted()
{
    if (redrawPicture_)
        redrawPicture_();
}

}  // namespace movira
