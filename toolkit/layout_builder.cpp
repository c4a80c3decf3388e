/*
 * Reads a skin XML file, with the files it includes, into a Layout. build starts readFile, which
 * hands a Window element to readWindowElement or builds a lone control; buildControl and
 * addChildren then recurse through the tree. Includes lead back into readFile one level deeper.
 * All of them write into the same Layout, and a failed include sets failed_, which makes build
 * discard the result.
 */
#include "toolkit/layout_builder.h"

#include "toolkit/control_registry.h"
#include "toolkit/skin_package.h"
#include "toolkit/tab_layout.h"
#include "toolkit/vertical_layout.h"

#include <pugixml.hpp>

namespace movira::toolkit {

namespace {

// Includes nest at most this deep, so a file that includes itself cannot loop.
constexpr int MaxIncludeDepth = 8;

bool isResourceElement(std::string_view name)
{
    return name == "Font" || name == "Default" || name == "Style";
}

// The layout's own entry replaces the shared one outright; the two attribute lists are not merged.
const std::string* lookup(const Layout& layout, std::string_view key, bool style)
{
    const ResourceTable& shared = ResourceTable::shared();
    const std::string* own = style ? layout.resources.style(key) : layout.resources.defaultAttributes(key);
    return own ? own : style ? shared.style(key) : shared.defaultAttributes(key);
}

void readSettings(const pugi::xml_node& window, WindowSettings& s)
{
    for (const pugi::xml_attribute& a : window.attributes()) {
        std::string_view name = a.name();
        std::string_view value = a.value();
        if (name == "size")
            s.size = parseSize(value);
        else if (name == "mininfo")
            s.minSize = parseSize(value);
        else if (name == "caption")
            s.caption = parseEdges(value);
        else if (name == "sizebox")
            s.sizeBox = parseEdges(value);
        else if (name == "bktrans")
            s.translucent = parseBool(value);
        else if (name == "bkcolor")
            s.bkColor = parseColor(value);
        else if (name == "shadowimage")
            s.shadowImage = value;
        else if (name == "shadowsize")
            s.shadowSize = parseInt(value);
        else if (name == "shadowcorner")
            s.shadowCorner = parseEdges(value);
    }
}

}  // namespace

LayoutBuilder::LayoutBuilder(CustomFactory createCustom) : createCustom_(std::move(createCustom)) {}

std::optional<Layout> LayoutBuilder::build(std::string_view path)
{
    Layout layout;
    // Cleared so that an earlier failed build does not spoil this one. Entries already put in the
    // shared table stay there even when the build fails.
    failed_ = false;
    if (!readFile(path, layout, nullptr, 0) || failed_ || !layout.root)
        return std::nullopt;
    return layout;
}

bool LayoutBuilder::readFile(std::string_view path, Layout& layout, Container* parent, int depth)
{
    // The file given to build has depth 0, so an include at depth 8 is still read and one at depth
    // 9 fails the build.
    if (depth > MaxIncludeDepth)
        return false;
    auto content = SkinPackage::instance().read(path);
    if (!content)
        return false;
    pugi::xml_document document;
    if (!document.load_buffer(content->data(), content->size(), pugi::parse_default, pugi::encoding_utf8))
        return false;
    pugi::xml_node top = document.document_element();
    if (std::string_view(top.name()) == "Window") {
        // An included window contributes its resources and controls, while its size, caption and
        // other settings are ignored.
        if (depth == 0)
            readSettings(top, layout.settings);
        // While the outer root is still being built, layout.root is empty, so the included
        // window's control lands there first. Moving it to the parent below frees the slot for the
        // next include.
        readWindowElement(top, layout, depth);
        if (parent && layout.root) {
            // An include inside a container brings its controls, not a second root.
            parent->add(std::move(layout.root));
        }
        return true;
    }
    auto control = buildControl(top, layout, depth);
    if (parent && control)
        parent->add(std::move(control));
    else if (!layout.root)
        layout.root = std::move(control);
    // A top element of unknown kind still counts as read. In the outermost file this leaves no
    // root, and build returns empty for that reason.
    return true;
}

// Works in document order, and controls look up defaults and styles as they are built, so a
// resource must stand before the control that uses it. The first control becomes the root; later
// ones are skipped, though resources after it are still stored.
void LayoutBuilder::readWindowElement(const pugi::xml_node& window, Layout& layout, int depth)
{
    for (const pugi::xml_node& node : window.children()) {
        if (node.type() != pugi::node_element)
            continue;
        std::string_view name = node.name();
        if (isResourceElement(name)) {
            readResource(node, layout);
        } else if (name == "Include") {
            // Reading goes on after a failure; build checks the flag at the end.
            if (!readFile(node.attribute("source").value(), layout, nullptr, depth + 1))
                failed_ = true;
        } else if (!layout.root) {
            layout.root = buildControl(node, layout, depth);
        }
    }
}

void LayoutBuilder::readResource(const pugi::xml_node& node, Layout& layout)
{
    // Entries marked shared outlive this layout and serve as the fallback in lookup for every
    // other one.
    ResourceTable& table = node.attribute("shared").as_bool() ? ResourceTable::shared() : layout.resources;
    std::string_view name = node.name();
    if (name == "Font") {
        FontSpec font;
        // Passing the current face and size as fallbacks keeps FontSpec's own defaults when the
        // attributes are absent.
        font.face = node.attribute("name").as_string(font.face.c_str());
        font.size = node.attribute("size").as_int(font.size);
        font.bold = node.attribute("bold").as_bool();
        font.italic = node.attribute("italic").as_bool();
        font.underline = node.attribute("underline").as_bool();
        table.addFont(node.attribute("id").as_int(), font, node.attribute("default").as_bool());
    } else if (name == "Default") {
        table.setDefault(node.attribute("name").value(), node.attribute("value").value());
    } else {
        table.setStyle(node.attribute("name").value(), node.attribute("value").value());
    }
}

std::unique_ptr<Control> LayoutBuilder::buildControl(const pugi::xml_node& node, Layout& layout, int depth)
{
    std::string_view kind = node.name();
    std::unique_ptr<Control> control = ControlRegistry::instance().create(kind);
    // The custom factory is asked only for kinds the registry cannot create, so it cannot replace
    // a registered one.
    if (!control && createCustom_)
        control = createCustom_(kind);
    if (!control)
        return nullptr;
    applyAttributes(*control, node, layout);
    if (auto* container = dynamic_cast<Container*>(control.get()))
        addChildren(*container, node, layout, depth);
    // Has to follow addChildren, so that the tabs see their complete set of children.
    if (auto* tabs = dynamic_cast<TabLayout*>(control.get()))
        tabs->finishBuilding();
    return control;
}

// Later values override earlier ones: first the defaults of the kind, then the element's
// attributes as written, with a style expanded where it stands. A Label's textcolor after style
// beats the style's colour; before it, the style wins. An unknown style name is passed over.
void LayoutBuilder::applyAttributes(Control& control, const pugi::xml_node& node, const Layout& layout)
{
    // Keyed by the control's own kind(), which for a custom element may differ from the element's
    // name.
    if (const std::string* defaults = lookup(layout, control.kind(), false))
        control.applyAttributeList(*defaults);
    for (const pugi::xml_attribute& a : node.attributes()) {
        std::string_view name = a.name();
        if (name == "style") {
            if (const std::string* style = lookup(layout, a.value(), true))
                control.applyAttributeList(*style);
        } else {
            control.setAttribute(name, a.value());
        }
    }
    auto* column = dynamic_cast<VerticalLayout*>(&control);
    // The scroll bar is no element of the file and never passes through buildControl, so its
    // defaults are applied here.
    if (column && column->scrollBar()) {
        if (const std::string* bar = lookup(layout, "VScrollBar", false))
            column->scrollBar()->applyAttributeList(*bar);
    }
}

void LayoutBuilder::addChildren(Container& container, const pugi::xml_node& node, Layout& layout, int depth)
{
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() != pugi::node_element)
            continue;
        if (std::string_view(child.name()) == "Include") {
            // Depth counts files, not nested elements: only an include adds 1, while ordinary
            // children pass it on unchanged.
            if (!readFile(child.attribute("source").value(), layout, &container, depth + 1))
                failed_ = true;
        } else if (auto control = buildControl(child, layout, depth)) {
            container.add(std::move(control));
        }
    }
}

}  // namespace movira::toolkit
