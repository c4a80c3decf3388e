/*
 * Shows a modal error window whose controls are made in code instead of read from a skin file.
 * showErrorBox creates an ErrorBox, centres it and runs it modally. loadLayout supplies the
 * settings, font and control tree, and initWindow then ties the OK button to closing. The two
 * methods are linked by the control name "okbtn".
 */
#include "toolkit/message_box.h"

#include "toolkit/button.h"
#include "toolkit/horizontal_layout.h"
#include "toolkit/label.h"
#include "toolkit/vertical_layout.h"
#include "toolkit/window.h"

#include <cairo.h>
#include <cmath>

namespace movira::toolkit {

namespace {

// The red round sign with a white cross of an error message.
class ErrorSign : public Control {
public:
    void paint(cairo_t* cr, const Rect& clip, int) override
    {
        if (!needsPaint(clip))
            return;
        const Rect& r = rect();
        // The smaller side sets the circle, so it stays round in any rectangle. At 32 by 32 the
        // radius is 16 and arm is 6.4, which makes the cross run from 9.6 to 22.4 in both
        // directions.
        double radius = std::min(r.width(), r.height()) / 2.0;
        double cx = r.left + r.width() / 2.0;
        double cy = r.top + r.height() / 2.0;
        cairo_save(cr);
        cairo_arc(cr, cx, cy, radius, 0, 2 * M_PI);
        setSourceColor(cr, 0xFFE0393E);
        // Filling also clears the path, so the stroke below draws the cross alone and not the
        // circle's outline.
        cairo_fill(cr);
        double arm = radius * 0.4;
        cairo_move_to(cr, cx - arm, cy - arm);
        cairo_line_to(cr, cx + arm, cy + arm);
        cairo_move_to(cr, cx + arm, cy - arm);
        cairo_line_to(cr, cx - arm, cy + arm);
        cairo_set_line_width(cr, 2.5);
        cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
        setSourceColor(cr, 0xFFFFFFFF);
        cairo_stroke(cr);
        cairo_restore(cr);
    }
};

// Attributes are applied in the order written, before the control joins its parent. The parent
// owns the control; the returned pointer is just for adding children, and the cast relies on add
// returning the control it was given.
template <typename T>
T* addControl(Container& parent, std::initializer_list<std::pair<const char*, std::string>> attributes)
{
    auto control = std::make_unique<T>();
    for (auto& [name, value] : attributes)
        control->setAttribute(name, value);
    return static_cast<T*>(parent.add(std::move(control)));
}

class ErrorBox : public Window {
public:
    ErrorBox(std::string text, std::string caption) : text_(std::move(text)), caption_(std::move(caption)) {}

    std::string_view windowClassName() const override { return "MessageBox"; }
    // No file is named because loadLayout below makes the layout itself.
    std::string layoutFile() const override { return {}; }

protected:
    std::optional<Layout> loadLayout() override
    {
        Layout layout;
        layout.settings.size = {380, 160};
        // The drag band is as high as the title row, 32; change the two together.
        layout.settings.caption = {0, 0, 0, 32};
        // Registered as the default font because the labels and buttons here name none, and no
        // skin file provides one.
        layout.resources.addFont(0, FontSpec{"微软雅黑", 13}, true);
        auto root = std::make_unique<VerticalLayout>();
        // A thin frame, so the box stands out on any background.
        root->setAttribute("bkcolor", "#FFB4B9C3");
        // Leaves one pixel of the root's colour visible on each side. Of the height of 160, the
        // frame takes 2, the title 32 and the buttons 48, which leaves 78 for the body.
        root->setAttribute("inset", "1,1,1,1");
        auto* title = addControl<HorizontalLayout>(*root, {{"height", "32"}, {"bkcolor", "#FFF4F6FA"}});
        addControl<Label>(*title, {{"text", caption_}, {"padding", "12,0,0,0"}, {"textcolor", "#FF333333"}});
        addControl<Button>(*title, {{"name", "closebtn"},
                                    {"text", "×"},
                                    {"width", "32"},
                                    {"align", "center"},
                                    {"textcolor", "#FF5E5E5E"},
                                    {"hottextcolor", "#FFE0393E"}});
        auto* body = addControl<HorizontalLayout>(*root, {{"inset", "20,16,20,0"},
                                                          {"childpadding", "14"},
                                                          {"bkcolor", "#FFFFFFFF"}});
        addControl<ErrorSign>(*body, {{"width", "32"}, {"height", "32"}});
        addControl<Label>(*body,
                          {{"text", text_}, {"wordwrap", "true"}, {"valign", "top"}, {"textcolor", "#FF333333"}});
        auto* buttons = addControl<HorizontalLayout>(*root, {{"height", "48"},
                                                             {"inset", "0,0,16,12"},
                                                             {"bkcolor", "#FFFFFFFF"}});
        // An empty control without a width fills the space to the left, which pushes the OK button
        // to the right edge.
        addControl<Control>(*buttons, {});
        addControl<Button>(*buttons, {{"name", "okbtn"},
                                      {"text", "确定"},
                                      {"width", "80"},
                                      {"align", "center"},
                                      {"bkcolor", "#FF1372FF"},
                                      {"textcolor", "#FFFFFFFF"}});
        layout.root = std::move(root);
        return layout;
    }

    void initWindow() override
    {
        // The lookup result is used unchecked, so loadLayout must keep creating a control with
        // this name.
        findControl("okbtn")->onClick = [this] { close(IDOK); };
    }

private:
    std::string text_;
    std::string caption_;
};

}  // namespace

void showErrorBox(const std::string& text, const std::string& caption)
{
    // Lives on the stack, which works because showModal returns only after the box is dismissed.
    // If creation fails, the function returns without showing anything.
    ErrorBox box(text, caption);
    // Shown only once centred, by the modal run.
    if (!box.create(platform::NoWindow, caption, WS_POPUP, 0))
        return;
    box.centerWindow();
    box.showModal();
}

}  // namespace movira::toolkit
