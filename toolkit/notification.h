#pragma once

#include <string>

namespace movira::toolkit {

class Control;

// What a control tells its window: "click", "selectchanged", "valuechanged".
struct Notification {
    std::string type;
    Control* sender = nullptr;
};

}  // namespace movira::toolkit
