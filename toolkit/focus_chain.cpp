/*
 * Works out the keyboard focus order from the control tree afresh on each call, so no stored order
 * can go stale, and draws the dashed focus ring.
 */
#include "toolkit/focus_chain.h"

#include "toolkit/container.h"

#include <cairo.h>

#include <algorithm>
#include <vector>

namespace movira::toolkit {

namespace {

constexpr Color FocusRingColour = 0xFF2D8CF0;
constexpr double FocusRingDash = 2.0;
constexpr int FocusRingGap = 2;

void collectFocusable(Control& control, std::vector<Control*>& chain)
{
    // A hidden or disabled container takes its whole subtree out of the chain.
    if (!control.isVisible() || !control.isEnabled())
        return;
    if (control.acceptsPointer()) {
        chain.push_back(&control);
        // A control that takes the pointer is a single stop, so its children are not visited.
        return;
    }
    if (auto* container = dynamic_cast<Container*>(&control)) {
        for (const auto& child : container->children())
            collectFocusable(*child, chain);
    }
}

}  // namespace

Control* nextFocus(Control* root, const Control* current, bool backwards)
{
    std::vector<Control*> chain;
    if (root)
        collectFocusable(*root, chain);
    // A tab layout keeps its hidden pages as children: only what is shown takes part.
    std::erase_if(chain, [](const Control* c) { return !c->isShown(); });
    if (chain.empty())
        return nullptr;
    if (backwards)
        std::reverse(chain.begin(), chain.end());
    // In a chain A, B, C, B leads to C and C wraps to A. Backwards the chain is C, B, A, so A
    // wraps to C.
    auto at = std::find(chain.begin(), chain.end(), current);
    if (at == chain.end() || ++at == chain.end())
        return chain.front();
    return *at;
}

void paintFocusRing(cairo_t* cr, const Rect& rect)
{
    cairo_save(cr);
    setSourceColor(cr, FocusRingColour);
    cairo_set_line_width(cr, 1.0);
    const double dash = FocusRingDash;
    cairo_set_dash(cr, &dash, 1, 0);
    // The half pixel centres the thin line on a pixel row, which keeps it sharp. Edges at 10 and
    // 30 give lines at 8.5 and 31.5.
    cairo_rectangle(cr, rect.left - FocusRingGap + 0.5, rect.top - FocusRingGap + 0.5,
                    rect.width() + 2 * FocusRingGap - 1, rect.height() + 2 * FocusRingGap - 1);
    cairo_stroke(cr);
    cairo_restore(cr);
}

}  // namespace movira::toolkit
