"""A level prototype as a designer writes one before it becomes a file."""

import gen_content as g


def level_47():
    stone = g.obj("Stone", (1.2, 0.4), tag="borders", rotation=8, collider=g.box(1.2, 0.26),
                  sprite=g.sprite("rect", (1.2, 0.26), g.WALL, g.O_FIELD))
    return dict(balls=2, ballamount=2, hint="PointerHint",
                goal=g.moving_goal(47, 2, (-1.5, 3.4), (1.5, 3.4), 1.1, (1.2, 0.5)),
                extra=[g.brick_object("Lid", "Lid", (0, 1.6), (1.4, 0.3), rotation=-6),
                       g.moving_brick("Slider", (-1.6, 0.2), (1.6, 0.2), (1.0, 0.3), 1.5, rotation=10),
                       g.lava_tile("Lava", (-1.9, 2.3), (0.9, 0.3)),
                       g.laser("Laser", -0.8, -2.6625, 0.6),
                       g.post("Post", 2.0, 1.0, 2.6),
                       g.pointer_hint((0.0, -0.6), "Mind the beam!"),
                       stone])
