// Device and application services.
#pragma once

#include <string>

namespace bankshot {

class Device {
public:
    virtual ~Device() = default;
    virtual void vibrate() = 0;
    virtual void open_url(const std::string& url) = 0;
    virtual void quit() = 0;
};

}  // namespace bankshot
