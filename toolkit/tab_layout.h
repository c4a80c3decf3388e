#pragma once

#include "toolkit/container.h"

namespace movira::toolkit {

// Pages on top of each other; only the selected one is shown.
class TabLayout : public Container {
public:
    std::string_view kind() const override { return "TabLayout"; }

    int currentIndex() const { return current_; }
    // Returns false for an index without a page.
    bool selectItem(int index);
    int count() const { return int(children().size()); }

    void setAttribute(std::string_view name, std::string_view value) override;
    // Called by the builder once the pages are added.
    void finishBuilding();

private:
    int current_ = 0;
};

}  // namespace movira::toolkit
