#include "ui/skin_package_loader.h"

#include "platform/executable_resources.h"
#include "toolkit/skin_package.h"

namespace movira {

namespace {
constexpr int SkinPackageId = 132;
}

void loadSkinPackage()
{
    auto bytes = platform::findExecutableResource("ZIPRES", SkinPackageId);
    if (bytes.empty())
        return;
    auto& package = toolkit::SkinPackage::instance();
    if (!package.useArchive(bytes.data(), bytes.size()))
        return;
    // The package carries no resource table; asking for one is harmless.
    package.loadResourceTable("res.xml");
}

}  // namespace movira
