// The logo screen: hands over to the start screen after a few seconds.
#pragma once

#include "platform/objects.hpp"

namespace bankshot::game {

class LogoScreen : public Behaviour {
public:
    void start() override;

private:
    Sequence open_start_screen_later();
};

}  // namespace bankshot::game
