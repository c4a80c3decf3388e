// Creates a window whose layout the linked-in skin package lacks; the toolkit is to report it
// and end this process with exit code 1.
#include "ui/skin_package_loader.h"
#include "ui/xml_wnd.h"

int main()
{
    movira::loadSkinPackage();
    movira::CXMLWnd window("missing.xml");
    window.create(movira::platform::NoWindow, "", movira::toolkit::WS_POPUP | movira::toolkit::WS_VISIBLE, 0);
    return 0;
}
