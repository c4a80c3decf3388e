#pragma once

#include "toolkit/font_spec.h"

#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace movira::toolkit {

// Fonts by id, attribute defaults by control kind and named styles. Each window has one, and
// the process has one more for everything a layout marks as shared; a window looks in its own
// table first.
class ResourceTable {
public:
    static ResourceTable& shared();

    void addFont(int id, FontSpec font, bool isDefault);
    void setDefault(std::string kind, std::string attributes);
    void setStyle(std::string name, std::string attributes);

    const FontSpec* font(int id) const;
    const FontSpec* defaultFont() const;
    const std::string* defaultAttributes(std::string_view kind) const;
    const std::string* style(std::string_view name) const;

private:
    std::map<int, FontSpec> fonts_;
    std::optional<int> defaultFontId_;
    std::map<std::string, std::string, std::less<>> defaults_;
    std::map<std::string, std::string, std::less<>> styles_;
};

}  // namespace movira::toolkit
