/*
 * Holds a tree of controls and passes host, rectangle, lookup, hit test and painting down through
 * it. Setting a container's rectangle lays out its children, and those that are containers do the
 * same for theirs. Derived layouts replace layoutChildren and inherit the rest of the walk.
 */
#include "toolkit/container.h"

#include <cairo.h>

namespace movira::toolkit {

namespace {

Align parseAlign(std::string_view value)
{
    // One parser serves both directions, so "right" and "bottom" mean the same here. Unknown words
    // give Start.
    if (value == "center" || value == "vcenter")
        return Align::Center;
    if (value == "right" || value == "bottom")
        return Align::End;
    return Align::Start;
}

}  // namespace

void forEachControl(Control& root, const std::function<void(Control&)>& visit)
{
    visit(root);
    if (auto* container = dynamic_cast<Container*>(&root)) {
        for (auto& child : container->children())
            forEachControl(*child, visit);
    }
}

Control* Container::add(std::unique_ptr<Control> child)
{
    child->setParent(this);
    // A child added before the container has a host gets it later, when setHost passes it down.
    child->setHost(host());
    children_.push_back(std::move(child));
    // The container owns the child; the returned pointer is only borrowed.
    return children_.back().get();
}

void Container::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "inset")
        inset_ = parseEdges(value);
    else if (name == "childpadding")
        childPadding_ = parseInt(value);
    else if (name == "childalign")
        childAlign_ = parseAlign(value);
    else if (name == "childvalign")
        childVAlign_ = parseAlign(value);
    else if (name == "autoheight")
        autoHeight_ = parseBool(value);
    else
        Control::setAttribute(name, value);
}

void Container::setHost(ControlHost* host)
{
    Control::setHost(host);
    for (auto& child : children_)
        child->setHost(host);
}

void Container::setRect(const Rect& rect)
{
    Control::setRect(rect);
    layoutChildren(inset_.shrink(rect));
}

Size Container::estimateSize(Size available) const
{
    Size size = Control::estimateSize(available);
    // A height the control already has wins over the content.
    if (!autoHeight_ || size.height > 0)
        return size;
    // The tallest child decides; used for rows of text that grow with their content.
    int innerWidth = (size.width > 0 ? size.width : available.width) - inset_.left - inset_.right;
    for (auto& child : children_) {
        if (child->isVisible()) {
            Size c = child->estimateSize({innerWidth, 0});
            size.height = std::max(size.height, c.height + child->padding().top + child->padding().bottom);
        }
    }
    size.height += inset_.top + inset_.bottom;
    return size;
}

void Container::layoutChildren(const Rect& inner)
{
    for (auto& child : children_) {
        // Hidden children are skipped and keep their former rectangle, so showing one again calls
        // for a new layout.
        if (child->isVisible())
            child->setRect(child->padding().shrink(inner));
    }
}

Control* Container::findControl(std::string_view name)
{
    // The container's own name is tried first, then each child's whole subtree in order; with
    // duplicate names the first match wins.
    if (Control* self = Control::findControl(name))
        return self;
    for (auto& child : children_) {
        if (Control* found = child->findControl(name))
            return found;
    }
    return nullptr;
}

Control* Container::controlAt(Point p)
{
    if (!isVisible() || !rect().contains(p))
        return nullptr;
    // Children are painted in order, so the last lies on top and must be asked first. If no child
    // takes the point, the container itself is the answer.
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        if (Control* found = (*it)->controlAt(p))
            return found;
    }
    return this;
}

void Container::paint(cairo_t* cr, const Rect& clip, int scale)
{
    Rect area = intersect(rect(), clip);
    if (!isVisible() || isEmpty(area))
        return;
    paintBackground(cr, scale);
    // cairo_clip can only narrow the clip, so the save and restore pair is what gives the next
    // sibling its full area back. Children also receive the narrowed area and can skip painting
    // outside it.
    cairo_save(cr);
    cairo_rectangle(cr, area.left, area.top, area.width(), area.height());
    cairo_clip(cr);
    for (auto& child : children_)
        child->paint(cr, area, scale);
    cairo_restore(cr);
}

}  // namespace movira::toolkit
