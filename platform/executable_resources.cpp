#include "platform/executable_resources.h"

#include <map>
#include <mutex>
#include <string>
#include <utility>

namespace movira::platform {

namespace {

struct Registry {
    std::mutex lock;
    std::map<std::pair<std::string, int>, std::span<const std::uint8_t>> resources;  // guarded by lock
};

// Built on first use, so that registrations from static initialisers of other files find it.
Registry& registry()
{
    static Registry instance;
    return instance;
}

}  // namespace

std::span<const std::uint8_t> findExecutableResource(std::string_view type, int id)
{
    auto& shared = registry();
    std::lock_guard guard(shared.lock);
    auto found = shared.resources.find({std::string(type), id});
    return found == shared.resources.end() ? std::span<const std::uint8_t>{} : found->second;
}

void registerExecutableResource(std::string_view type, int id, std::span<const std::uint8_t> bytes)
{
    auto& shared = registry();
    std::lock_guard guard(shared.lock);
    shared.resources[{std::string(type), id}] = bytes;
}

}  // namespace movira::platform
