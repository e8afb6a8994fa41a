"""Levels 13 to 30: the campaign's middle, built from the helpers of gen_content.

Each idea comes on its own first and is then combined with the earlier ones:
double and triple shots, goals wanting three balls, the invisible ball (20),
lasers next to moving parts, bomb lids that only shorten a plain-ball route.
"""

g = None  # the gen_content module, handed over by levels()


def shot_badge(amount):
    """Says on the launcher how many balls one pull fires."""
    o = g.O_BALL
    return g.obj("ShotBadge", (0.78, -3.9), sprite=g.sprite("rounded", (0.56, 0.34), "#150E34CC", o, radius=0.15,
                                                           outline=(g.YELLOW, 0.03)),
                 children=[g.obj("Text", (0, 0), label=g.label("x%d" % amount, 0.24, g.YELLOW, o + 1))])


def lit(laser):
    """A laser whose beam is already on when the level starts: it stays on until
    its first cycle ends, 11 s in."""
    for child in laser["children"]:
        if child["name"] == "Beam":
            child["active"] = True
    return laser


def tip(text):
    """A line of advice for a level that brings something new."""
    return g.obj("Tip", (0, -1.6), label=g.label(text, 0.3, g.YELLOW, g.O_HUD + 2))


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


LEVELS = [level_13, level_14, level_15, level_16, level_17, level_18]


def levels(helpers):
    global g
    g = helpers
    return LEVELS
