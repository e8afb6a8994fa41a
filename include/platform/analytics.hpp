// Analytics: custom events with a name and no parameters.
#pragma once

#include <string>

namespace bankshot {

class Analytics {
public:
    virtual ~Analytics() = default;
    virtual void send(const std::string& event_name) = 0;
};

}  // namespace bankshot
