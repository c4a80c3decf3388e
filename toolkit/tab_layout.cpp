/*
 * Shows one child at a time by switching visibility. The selectedid attribute may be read before
 * any page exists, so finishBuilding checks it later and falls back to the first page.
 */
#include "toolkit/tab_layout.h"

namespace movira::toolkit {

void TabLayout::setAttribute(std::string_view name, std::string_view value)
{
    if (name == "selectedid")
        current_ = parseInt(value);
    else
        Container::setAttribute(name, value);
}

void TabLayout::finishBuilding()
{
    if (current_ < 0 || current_ >= count())
        current_ = 0;
    for (int i = 0; i < count(); ++i)
        children()[i]->setVisible(i == current_);
}

bool TabLayout::selectItem(int index)
{
    if (index < 0 || index >= count())
        return false;
    current_ = index;
    for (int i = 0; i < count(); ++i)
        children()[i]->setVisible(i == index);
    // Visibility has changed, so the layout is computed again for the new page.
    relayout();
    return true;
}

}  // namespace movira::toolkit
