/*
 * Maps element names to factories and builds controls from them. The one registry fills itself
 * with the built-in kinds when it is first asked for, and further kinds can be added later. The
 * caller owns each control that create returns.
 */
#include "toolkit/control_registry.h"

#include "toolkit/button.h"
#include "toolkit/horizontal_layout.h"
#include "toolkit/label.h"
#include "toolkit/option.h"
#include "toolkit/slider.h"
#include "toolkit/tab_layout.h"
#include "toolkit/vertical_layout.h"

namespace movira::toolkit {

namespace {

// Gives each class a plain function that fits Factory, with the result converted to a pointer to
// the base class.
template <typename T>
std::unique_ptr<Control> make()
{
    return std::make_unique<T>();
}

// A text is a label that wraps its words unless the layout says otherwise.
std::unique_ptr<Control> makeText()
{
    auto label = std::make_unique<Label>();
    label->setAttribute("wordwrap", "true");
    return label;
}

}  // namespace

ControlRegistry& ControlRegistry::instance()
{
    static ControlRegistry registry;
    return registry;
}

ControlRegistry::ControlRegistry()
{
    add("Control", make<Control>);
    add("Container", make<Container>);
    add("VerticalLayout", make<VerticalLayout>);
    add("HorizontalLayout", make<HorizontalLayout>);
    add("TabLayout", make<TabLayout>);
    add("Label", make<Label>);
    add("Text", makeText);
    add("Button", make<Button>);
    add("Option", make<Option>);
    add("Slider", make<Slider>);
}

void ControlRegistry::add(std::string kind, Factory factory)
{
    // Assignment replaces, so a kind registered twice keeps the later factory.
    factories_[std::move(kind)] = std::move(factory);
}

std::unique_ptr<Control> ControlRegistry::create(std::string_view kind) const
{
    // The map's std::less<> allows a search by string_view without building a string.
    auto it = factories_.find(kind);
    return it == factories_.end() ? nullptr : it->second();
}

}  // namespace movira::toolkit
