"""Levels 13 to 30: the campaign's middle, built from the helpers of gen_content.

Each idea comes on its own first and is then combined with the earlier ones:
double and triple shots, goals wanting three balls, the invisible ball (20),
lasers next to moving parts, bomb lids that only shorten a plain-ball route.
"""

g = None  # the gen_content module, handed over by levels()


def shot_badge(amount):
    """Says on the launcher how many balls one pull fires."""
    return g.instance("shot_badge", amount=amount)


def tip(text):
    """A line of advice for a level that brings something new."""
    return g.instance("tip", text=text)


def level_13():
    # The spine stops the straight shot; the goal waits behind the left shelf.
    return dict(balls=1, goal=g.goal_object("Goal", (-1.8, 2.6), 13, 1, (1.6, 0.55)),
                extra=[g.brick_object("Spine", "Spine", (0, 0.9), (0.3, 3.0)),
                       g.brick_object("Shelf", "Shelf", (-1.55, 1.45), (1.9, 0.28), rotation=-10)])


def level_14():
    # A basket on the right wall behind a brick door: a bomb opens the door,
    # a plain ball banks in over it off the left wall.
    return dict(balls=1, goal=g.goal_object("Goal", (2.3, 1.7), 14, 1, (0.55, 1.6)),
                extra=[g.brick_object("Door", "Door", (1.2, -0.4), (0.3, 2.6)),
                       g.brick_object("Roof", "Roof", (1.75, 2.85), (1.9, 0.28), rotation=10),
                       g.brick_object("Spur", "Spur", (-0.9, 0.4), (1.0, 0.28), rotation=-20)])


def level_15():
    return dict(balls=2, ballamount=2, goal=g.goal_object("Goal", (-1.6, 3.1), 15, 2, (1.1, 0.5)),
                extra=[g.brick_object("Roof", "Roof", (0.3, 1.7), (1.8, 0.3), rotation=12),
                       g.brick_object("Ledge", "Ledge", (-2.35, 1.1), (0.7, 0.28), rotation=-25),
                       shot_badge(2), tip("One pull fires two balls!")])


def level_16():
    return dict(balls=3, goal=g.goal_object("Goal", (1.85, 3.25), 16, 3, (0.9, 0.45)),
                extra=[g.moving_brick("Slider", (-1.8, 1.0), (1.8, 1.0), (1.2, 0.3), 1.8),
                       g.brick_object("Cap", "Cap", (0.95, 2.9), (0.28, 1.3))])


def level_17():
    # Lava lines the lower walls: bank high or burn.
    return dict(balls=1, goal=g.goal_object("Goal", (-1.75, 2.45), 17, 1, (1.5, 0.5)),
                extra=[g.lava_tile("LavaL", (-2.55, -0.9), (0.22, 4.2)),
                       g.lava_tile("LavaR", (2.55, -1.3), (0.22, 3.4)),
                       g.lava_tile("LavaMid", (0, 1.0), (1.1, 0.3), rotation=8),
                       g.brick_object("Shelf", "Shelf", (-1.45, 1.55), (2.0, 0.28), rotation=-8)])


def level_18():
    rail = g.obj("GoalRail", (0, 0), behaviours=[g.behaviour("Goal_Movement", speed=1.2, childtransform="GoalRail/Goal",
                                                             transformB="GoalRail/B")],
                 children=[g.goal_object("Goal", (-1.5, 3.3), 18, 2, (1.3, 0.5), path="GoalRail/Goal"),
                           g.obj("B", (1.5, 3.3))])
    return dict(balls=2, goal=rail, goal_path="GoalRail/Goal",
                extra=[g.laser("Laser", 1.6, -2.6625, 2.6625),
                       g.brick_object("Bar", "Bar", (0, -0.4), (1.4, 0.3))])


def level_19():
    # Two sliders cross in opposite directions; their gaps line up now and then.
    return dict(balls=2, goal=g.goal_object("Goal", (1.5, 3.3), 19, 2, (1.3, 0.5)),
                extra=[g.moving_brick("SliderLow", (-1.8, 0.4), (1.8, 0.4), (1.4, 0.3), 1.6),
                       g.moving_brick("SliderHigh", (1.8, 1.9), (-1.8, 1.9), (1.4, 0.3), 1.3)])


def invisible_intro():
    """Level 20's introduction, built like level 12's bomb introduction."""
    return g.instance("invisible_intro")


def level_20():
    # The goal sits in a shaft walled to the ceiling; three rows of bricks
    # close it from below. One bomb opens a row, never all three.
    rows = [g.brick_object("Wall%d" % k, "Wall%d" % k, (0, 1.0 + 0.4 * k), (1.76, 0.3)) for k in range(3)]
    return dict(balls=1, goal=g.goal_object("Goal", (0, 3.3), 20, 1, (1.3, 0.5)),
                extra=[g.post("ShaftL", -1.0, 0.8, 4.85), g.post("ShaftR", 1.0, 0.8, 4.85)] + rows +
                      [invisible_intro()])


def level_21():
    spin = g.behaviour("rotating_goal", speed=[0, 0, 80])
    return dict(balls=2, ballamount=2, goal=g.goal_object("Goal", (-1.6, 3.1), 21, 2, (1.1, 0.55), extra=[spin]),
                extra=[g.brick_object("Roof", "Roof", (0.5, 1.5), (1.6, 0.3), rotation=-14),
                       g.brick_object("Shelf", "Shelf", (-2.2, 1.75), (0.9, 0.28), rotation=-20),
                       shot_badge(2)])


def level_22():
    return dict(balls=1, goal=g.moving_goal(22, 1, (-1.7, 3.1), (1.7, 3.1), 1.0, (1.2, 0.5)),
                extra=[g.lava_tile("LavaMid", (0, 1.4), (2.2, 0.3)),
                       g.lava_tile("LavaL", (-2.55, -0.6), (0.22, 2.6)),
                       g.lava_tile("LavaR", (2.55, -0.6), (0.22, 2.6))])


def level_23():
    # The beam is on from the start: go round it, under the slider's sweep.
    return dict(balls=1, goal=g.goal_object("Goal", (-1.75, 1.9), 23, 1, (1.4, 0.5)),
                extra=[g.laser("Laser", 1.0, -2.6625, 1.2, lit=True),
                       g.moving_brick("Slider", (-1.6, 3.45), (1.6, 3.45), (1.5, 0.3), 1.5)])


def level_24():
    return dict(balls=3, ballamount=3, goal=g.goal_object("Goal", (1.8, 2.6), 24, 3, (0.8, 0.5)),
                extra=[g.brick_object("Roof", "Roof", (1.5, 3.5), (2.0, 0.28), rotation=12),
                       g.brick_object("Guard", "Guard", (0.9, 1.2), (0.28, 1.6)),
                       shot_badge(3), tip("Three balls a pull!")])


def level_25():
    # The shelf under the goal is a brick: a bomb makes a short cut of it.
    return dict(balls=1, goal=g.goal_object("Goal", (1.75, 2.5), 25, 1, (1.4, 0.5)),
                extra=[g.brick_object("Shelf", "Shelf", (1.45, 1.5), (2.0, 0.28), rotation=8),
                       g.lava_tile("LavaL", (-2.55, -1.2), (0.22, 3.6)),
                       g.lava_tile("LavaMid", (0, 0.9), (1.0, 0.3), rotation=-8),
                       g.moving_brick("Slider", (-1.6, 3.9), (1.6, 3.9), (1.3, 0.3), 1.4)])


def level_26():
    spin = g.behaviour("rotating_goal", speed=[0, 0, -70])
    return dict(balls=2, goal=g.goal_object("Goal", (1.6, 3.1), 26, 2, (1.1, 0.55), extra=[spin]),
                extra=[g.moving_brick("Slider", (-1.8, 1.3), (1.8, 1.3), (1.3, 0.3), 1.6),
                       g.brick_object("Roof", "Roof", (1.45, 2.05), (1.9, 0.28), rotation=8)])


def level_27():
    return dict(balls=1, goal=g.goal_object("Goal", (-1.55, 2.0), 27, 1, (1.7, 0.5)),
                extra=[g.lava_tile("LavaR", (2.55, -1.2), (0.22, 3.6)),
                       g.laser("Laser", 1.3, -2.6625, -0.4, lit=True),
                       g.brick_object("Shelf", "Shelf", (-1.5, 0.5), (2.0, 0.28), rotation=-8),
                       g.lava_tile("LavaTop", (1.75, 4.0), (1.5, 0.26), rotation=-12)])


def level_28():
    return dict(balls=2, goal=g.moving_goal(28, 2, (-1.7, 3.2), (1.7, 3.2), 2.2, (0.8, 0.45)),
                extra=[g.laser("Laser", 1.8, -2.6625, 2.6625),
                       g.brick_object("BarL", "BarL", (-1.3, -0.2), (1.2, 0.3), rotation=10),
                       g.brick_object("BarR", "BarR", (1.3, -0.2), (1.2, 0.3), rotation=-10)])


def level_29():
    return dict(balls=4, ballamount=2, goal=g.goal_object("Goal", (-1.8, 3.0), 29, 4, (0.8, 0.45)),
                extra=[g.moving_brick("Slider", (1.8, 1.6), (-1.8, 1.6), (1.3, 0.3), 1.6),
                       g.lava_tile("LavaMid", (0.4, 0.3), (1.2, 0.3), rotation=10),
                       g.lava_tile("LavaL", (-2.55, -1.4), (0.22, 3.0)),
                       g.lava_tile("LavaLedge", (-2.3, 1.7), (0.8, 0.26), rotation=-25),
                       shot_badge(2)])


def level_30():
    return dict(balls=3, goal=g.moving_goal(30, 3, (-1.5, 3.3), (1.5, 3.3), 1.2, (1.1, 0.5)),
                extra=[g.laser("Laser", 2.0, -2.6625, 0.0),
                       g.lava_tile("LavaMid", (0.9, 0.9), (1.3, 0.3), rotation=-10),
                       g.brick_object("Wedge", "Wedge", (-1.4, 0.2), (1.2, 0.28), rotation=18)])


LEVELS = [level_13, level_14, level_15, level_16, level_17, level_18, level_19, level_20, level_21, level_22, level_23,
          level_24, level_25, level_26, level_27, level_28, level_29, level_30]


def levels(helpers):
    global g
    g = helpers
    return LEVELS
