/*
 * Lays out visible children in a row or a column with one algorithm. A first pass measures the
 * children and adds up the length already taken; a second shares the rest among those that
 * measured 0 and places them all in order. Sizes come from the children's estimateSize, and
 * positions go back through setRect, which makes nested containers lay out in turn.
 * BoxLayout::estimateSize works out the height of an auto-height row ahead of that, so a change to
 * how width is shared concerns both places.
 */
#include "toolkit/box_layout.h"

namespace movira::toolkit {

namespace {

// The two directions seen through one pair of accessors, so one algorithm serves both.
struct Axis {
    bool vertical;
    int main(Size s) const { return vertical ? s.height : s.width; }
    int cross(Size s) const { return vertical ? s.width : s.height; }
    int mainStart(const Rect& r) const { return vertical ? r.top : r.left; }
    int crossStart(const Rect& r) const { return vertical ? r.left : r.top; }
    int mainLength(const Rect& r) const { return vertical ? r.height() : r.width(); }
    int crossLength(const Rect& r) const { return vertical ? r.width() : r.height(); }
    int mainBefore(const Edges& e) const { return vertical ? e.top : e.left; }
    int mainAfter(const Edges& e) const { return vertical ? e.bottom : e.right; }
    int crossBefore(const Edges& e) const { return vertical ? e.left : e.top; }
    int crossAfter(const Edges& e) const { return vertical ? e.right : e.bottom; }
    Size size(int mainValue, int crossValue) const
    {
        return vertical ? Size{crossValue, mainValue} : Size{mainValue, crossValue};
    }
    Rect rect(int mainPos, int crossPos, int mainLen, int crossLen) const
    {
        return vertical ? Rect{crossPos, mainPos, crossPos + crossLen, mainPos + mainLen}
                        : Rect{mainPos, crossPos, mainPos + mainLen, crossPos + crossLen};
    }
};

struct Slot {
    Control* child;
    int main;  // 0 while flexible
};

}  // namespace

Size BoxLayout::estimateSize(Size available) const
{
    Size size = Container::estimateSize(available);
    if (orientation_ == Orientation::Vertical || !autoHeight() || fixedHeight() > 0)
        return size;
    // A row that grows with its content: share the width out as the layout will, then take
    // the tallest child at its share.
    int width = (size.width > 0 ? size.width : available.width) - inset().left - inset().right;
    int fixed = 0;
    int flexible = 0;
    for (auto& child : children()) {
        if (!child->isVisible())
            continue;
        // Spacing is added once per visible child, one more than there are gaps; the share below
        // gives one back. With width 300, spacing 10, no margins, one child of 100 and one
        // flexible, fixed is 120 and the share is 300 - 120 + 10 = 190.
        fixed += child->fixedWidth() + child->padding().left + child->padding().right + childPadding();
        flexible += child->fixedWidth() == 0 ? 1 : 0;
    }
    int share = flexible ? std::max(0, width - fixed + childPadding()) / flexible : 0;
    // Drops the base class's estimate, which measured each child at the full inner width instead
    // of its share.
    size.height = 0;
    for (auto& child : children()) {
        if (child->isVisible()) {
            int w = child->fixedWidth() ? child->fixedWidth() : share;
            size.height = std::max(size.height,
                                   child->estimateSize({w, 0}).height + child->padding().top + child->padding().bottom);
        }
    }
    size.height += inset().top + inset().bottom;
    return size;
}

void BoxLayout::layoutChildren(const Rect& inner)
{
    layoutChildren(inner, 0);
}

void BoxLayout::layoutChildren(const Rect& inner, int offset)
{
    const Axis axis{orientation_ == Orientation::Vertical};
    std::vector<Slot> slots;
    int fixedTotal = 0;
    int flexible = 0;
    for (auto& child : children()) {
        if (!child->isVisible())
            continue;
        const Edges& m = child->padding();
        int crossSpace = axis.crossLength(inner) - axis.crossBefore(m) - axis.crossAfter(m);
        // Nothing is offered along the main direction, so a child reports only the length it has
        // by itself. A result of 0 marks it as flexible.
        Size wanted = child->estimateSize(axis.size(0, crossSpace));
        Slot slot{child.get(), axis.main(wanted)};
        fixedTotal += slot.main + axis.mainBefore(m) + axis.mainAfter(m);
        if (slot.main == 0)
            ++flexible;
        slots.push_back(slot);
    }
    if (!slots.empty())
        fixedTotal += childPadding() * int(slots.size() - 1);

    // When the children already overflow, the flexible ones get length 0 rather than a negative
    // one.
    int free = std::max(0, axis.mainLength(inner) - fixedTotal);
    contentLength_ = fixedTotal;
    Align mainAlign = axis.vertical ? childVAlign() : childAlign();
    Align crossAlign = axis.vertical ? childAlign() : childVAlign();
    int pos = axis.mainStart(inner) - offset;
    // Flexible children take up the free length, so the run is aligned only when there are none.
    if (flexible == 0)
        pos = alignedStart(pos, axis.mainLength(inner), fixedTotal, mainAlign);

    for (Slot& slot : slots) {
        const Edges& m = slot.child->padding();
        int length = slot.main;
        if (length == 0) {
            // Dividing what is left by the children still waiting loses no pixel to rounding: 100
            // among three gives 33, 33 and 34. The divisor cannot be 0, since the first pass
            // counted each slot whose length is 0.
            length = free / flexible;
            free -= length;
            --flexible;
        }
        pos += axis.mainBefore(m);
        int crossSpace = axis.crossLength(inner) - axis.crossBefore(m) - axis.crossAfter(m);
        // Asked again with its final length: a text that wraps is as tall as its width makes it.
        int cross = axis.cross(slot.child->estimateSize(axis.size(length, crossSpace)));
        // A child without a cross size of its own is stretched over the space between its margins;
        // only one that has a size is aligned.
        int crossLen = cross > 0 ? cross : crossSpace;
        int crossPos = axis.crossStart(inner) + axis.crossBefore(m);
        if (cross > 0)
            crossPos = alignedStart(crossPos, crossSpace, crossLen, crossAlign);
        slot.child->setRect(axis.rect(pos, crossPos, length, crossLen));
        pos += length + axis.mainAfter(m) + childPadding();
    }
}

}  // namespace movira::toolkit
