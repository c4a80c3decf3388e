/*
 * Gives layouts a horizontal box by name; the arranging itself is inherited from BoxLayout.
 */
#pragma once

#include "toolkit/box_layout.h"

namespace movira::toolkit {

class HorizontalLayout : public BoxLayout {
public:
    HorizontalLayout() : BoxLayout(Orientation::Horizontal) {}
    std::string_view kind() const override { return "HorizontalLayout"; }
};

}  // namespace movira::toolkit
