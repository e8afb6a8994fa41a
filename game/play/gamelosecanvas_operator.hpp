// The loss panel's own retry handler and ad-press counter.
#pragma once

#include "platform/objects.hpp"
#include "platform/types.hpp"

namespace bankshot::game {

class gamelosecanvas_operator : public Behaviour {
public:
    // Class-wide fields, all reset at once by `shared = {}`.
    struct Shared {
        bool gamelose = false;
    };
    static Shared shared;

    // Set in the scene.
    Object lose_canvas;
    Object Inputfield;
    int numberofadswatched = 0;
    int levelnum = 2;
    Object retrybtn;
    Object Watchad;
    int balls = 0;
    Color rgb;
    Color color;

    Object handmotion;  // "gametutorial", looked up at start; may be empty

    void Retry();
    void watchad();

    void start() override;
};

inline gamelosecanvas_operator::Shared gamelosecanvas_operator::shared;

}  // namespace bankshot::game
