#pragma once

#include "toolkit/layout.h"

#include <functional>
#include <optional>
#include <string_view>

namespace pugi {
class xml_node;
}

namespace movira::toolkit {

// Builds a layout from an XML file of the skin package. Elements of the root: Font, Default,
// Style, Include (another file whose resources and controls join this one) and the root
// control. Elements of a kind that neither the registry nor `createCustom` knows are left out
// with everything inside them; the rest is built.
class LayoutBuilder {
public:
    using CustomFactory = std::function<std::unique_ptr<Control>(std::string_view kind)>;

    explicit LayoutBuilder(CustomFactory createCustom = {});

    // Empty when the file is missing from the package or is not well-formed XML.
    std::optional<Layout> build(std::string_view path);

private:
    bool readFile(std::string_view path, Layout& layout, Container* parent, int depth);
    void readWindowElement(const pugi::xml_node& window, Layout& layout, int depth);
    void readResource(const pugi::xml_node& node, Layout& layout);
    std::unique_ptr<Control> buildControl(const pugi::xml_node& node, Layout& layout, int depth);
    void applyAttributes(Control& control, const pugi::xml_node& node, const Layout& layout);
    void addChildren(Container& container, const pugi::xml_node& node, Layout& layout, int depth);

    CustomFactory createCustom_;
    bool failed_ = false;
};

}  // namespace movira::toolkit
