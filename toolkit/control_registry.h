#pragma once

#include "toolkit/control.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>

namespace movira::toolkit {

// The control kinds that layouts can name, by element name.
class ControlRegistry {
public:
    using Factory = std::function<std::unique_ptr<Control>()>;

    static ControlRegistry& instance();

    // Null for a kind nobody registered.
    std::unique_ptr<Control> create(std::string_view kind) const;
    void add(std::string kind, Factory factory);

private:
    ControlRegistry();
    std::map<std::string, Factory, std::less<>> factories_;
};

}  // namespace movira::toolkit
