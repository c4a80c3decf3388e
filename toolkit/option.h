#pragma once

#include "toolkit/button.h"

namespace movira::toolkit {

// A button that stays selected. Options of one group within a window exclude each other and a
// press on the selected one changes nothing; an option without a group toggles. A user's
// change fires onClick and then onSelected of the option that was pressed.
class Option : public Button {
public:
    // The option's selection changed, to `selected`; members of a group that lose their
    // selection to another fire nothing.
    std::function<void(bool selected)> onSelected;

    std::string_view kind() const override { return "Option"; }

    bool isSelected() const { return selected_; }
    // A change made by code fires nothing unless asked.
    void setSelected(bool selected, AllowCallback allowCallback = AllowCallback::No);
    const std::string& group() const { return group_; }

    void setAttribute(std::string_view name, std::string_view value) override;

protected:
    void activate() override;
    const ImageSpec& stateImage() const override;
    Color currentTextColor() const override;
    void paintBackground(cairo_t* cr, int scale) override;

private:
    void deselectGroupMembers();

    bool selected_ = false;
    std::string group_;
    ImageSpec selectedImage_;
    ImageSpec selectedHotImage_;
    Color selectedTextColor_ = 0;
    Color selectedBkColor_ = 0;
};

}  // namespace movira::toolkit
