/*
 * Fetches a property in one request and hands its items out as a vector or a string. Both readers
 * share one holder that makes the request, checks the answer and frees Xlib's buffer at the end of
 * its scope, so what they return is a copy.
 */
#include "platform/window_property.h"

namespace movira::platform {

namespace {

// Far more than any property the player reads holds (the length counts 32-bit units).
constexpr long MaxLength = 1 << 20;

// Owns what XGetWindowProperty returns.
struct RawProperty {
    Atom type = None;
    int format = 0;
    unsigned long count = 0;
    unsigned char* data = nullptr;

    RawProperty() = default;
    // A copy would free the same buffer a second time.
    RawProperty(const RawProperty&) = delete;
    RawProperty& operator=(const RawProperty&) = delete;
    ~RawProperty()
    {
        if (data)
            XFree(data);
    }

    bool read(Display* connection, Window window, Atom property, Atom wanted, int wantedFormat)
    {
        unsigned long remaining = 0;
        int status = XGetWindowProperty(connection, window, property, 0, MaxLength, False, wanted, &type, &format,
                                        &count, &remaining, &data);
        // The status is Success for a missing property or one of another type too, so the reported
        // type and format have to be compared as well.
        return status == Success && data && type == wanted && format == wantedFormat;
    }
};

}  // namespace

std::optional<std::vector<long>> readLongProperty(Display* connection, Window window, Atom property, Atom type)
{
    RawProperty raw;
    if (!connection || !raw.read(connection, window, property, type, 32))
        return std::nullopt;
    // Xlib stores format 32 items as C longs, 8 bytes each on 64-bit Linux; stepping through them
    // as 32-bit integers would split every item in two.
    auto* items = reinterpret_cast<const long*>(raw.data);
    return std::vector<long>(items, items + raw.count);
}

std::optional<std::string> readTextProperty(Display* connection, Window window, Atom property, Atom type)
{
    RawProperty raw;
    if (!connection || !raw.read(connection, window, property, type, 8))
        return std::nullopt;
    // The length comes from the count, so zero bytes inside the text are kept.
    return std::string(reinterpret_cast<const char*>(raw.data), raw.count);
}

}  // namespace movira::platform
