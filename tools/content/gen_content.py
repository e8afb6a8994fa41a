#!/usr/bin/env python3
"""Writes the game's content: content/scenes/*.json, content/templates/*.json
and content/sounds.json.

The build never runs this; the generated JSON is committed next to it. Run it
again after changing a layout:  python3 tools/content/gen_content.py
"""

import json
import math
import os
import sys

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), "..", ".."))
CONTENT = os.path.join(ROOT, "content")

# The camera shows 10 units of height on a 9:16 screen.
HALF_W = 2.8125
HALF_H = 5.0
SCREEN = [2 * HALF_W, 2 * HALF_H]

# Where every level's launcher stands and where the play field ends.
LAUNCHER = (0.0, -3.6)
WALL_THICK = 0.3          # walls are centred on the screen edges
GROUND_Y = -4.9
GROUND_H = 0.4

# ---------------------------------------------------------------- palette
BG_TOP = "#2A1B5C"
BG_BOTTOM = "#0C1636"
INK = "#FFFFFF"
INK_DIM = "#C8C1F5"
INK_DARK = "#231A4A"
ORANGE = "#FF8A1F"
ORANGE_DEEP = "#E0561A"
YELLOW = "#FFC93C"
GOLD = "#FFC83D"
GOLD_DEEP = "#C98A0B"
VIOLET = "#5B47C9"
VIOLET_DEEP = "#3E2D9E"
CARD = "#33246E"
CARD_EDGE = "#8C7BF0"
GREEN = "#35C27A"
GREEN_DEEP = "#1E8F58"
RED = "#E8505B"
RED_DEEP = "#A8303A"
TEAL = "#2EE6C8"
TEAL_DEEP = "#12A38C"
WALL = "#4C3D96"
WALL_EDGE = "#7D6BE6"
BRICK = "#E76F51"
BRICK_DEEP = "#B9442A"
MOVER = "#F4A261"
MOVER_DEEP = "#C9702C"
# Lava glows acid green: no brick, post or goal is drawn in it, so it reads
# as a hazard at a glance and not as one more brick.
LAVA = "#B4F03A"
LAVA_DEEP = "#2F8A12"
LAVA_GLOW = "#F2FFC0"
LASER = "#FF2E63"
DIM = "#07051AC4"

# Sorting orders: play field 0-9, HUD 20-29, hints 30-39, panels 40-59, intros 60+.
O_BACK, O_FIELD, O_GOAL, O_BALL, O_ARROW = 0, 3, 4, 6, 7
O_HUD = 20
O_HINT = 30  # a level's hand or pointer: over the play field, under every panel
O_PANEL = 40
O_INTRO = 60

# ---------------------------------------------------------------- helpers


def r3(v):
    return round(v, 4)


def pos(x, y):
    return [r3(x), r3(y)]


def obj(name, position=None, children=None, **kw):
    """An object; keyword arguments are its keys in the content format."""
    d = {"name": name}
    for key in ("tag", "layer", "active"):
        if key in kw and kw[key] is not None:
            d[key] = kw.pop(key)
    if position is not None:
        d["position"] = pos(*position)
    for key, value in kw.items():
        if value is not None:
            d[key] = value
    if children:
        d["children"] = children
    return d


def sprite(shape, size=None, color=INK, order=O_FIELD, radius=None, gradient=None, outline=None,
           points=None, enabled=None):
    s = {"shape": shape}
    if size is not None:
        s["size"] = [r3(size[0]), r3(size[1])]
    if radius is not None:
        s["radius"] = r3(radius)
    if points is not None:
        s["points"] = [pos(*p) for p in points]
    s["color"] = color
    if gradient:
        s["gradient"] = gradient
    if outline:
        s["outline"] = {"color": outline[0], "width": r3(outline[1])}
    s["order"] = order
    if enabled is not None:
        s["enabled"] = enabled
    return s


def label(text, size=0.3, color=INK, order=O_HUD + 2, bold=True, align=None):
    d = {"text": text, "size": r3(size), "color": color, "bold": bold, "order": order}
    if align:
        d["align"] = align
    return d


def box(w, h, **kw):
    c = {"shape": "box", "size": [r3(w), r3(h)]}
    c.update(kw)
    return c


def circle(r, **kw):
    c = {"shape": "circle", "radius": r3(r)}
    c.update(kw)
    return c


def call(target, operation):
    return {"target": target, "call": operation}


def set_active(target, value):
    return {"target": target, "set_active": value}


def behaviour(cls, **fields):
    return {"class": cls, "fields": fields}


def audio(sound, volume=None):
    a = {"sound": sound}
    if volume is not None:
        a["volume"] = volume
    return a


STYLES = {
    "primary": (ORANGE, ORANGE_DEEP, "#FFD08A"),
    "secondary": (VIOLET, VIOLET_DEEP, "#A99BFF"),
    "good": (GREEN, GREEN_DEEP, "#9BF0C4"),
    "bad": (RED, RED_DEEP, "#FFA3A9"),
    "gold": (YELLOW, GOLD_DEEP, "#FFF0B0"),
}


def ui_button(name, position, size, text, clicks, style="primary", order=O_HUD, text_size=None,
              interactable=None, active=None, children=None, radius=None, text_color=INK, back=False, pick=None,
              focus=False):
    """A rounded button with a bold label drawn on it. `back`: the platform's back action presses it.
    `pick`: the number key that presses it (Tab steps through the picks). `focus`: the keys' focus
    starts on it when its screen or panel comes up."""
    fill, deep, edge = STYLES[style]
    b = {"size": [r3(size[0]), r3(size[1])], "on_click": clicks}
    if interactable is not None:
        b["interactable"] = interactable
    if back:
        b["back"] = True
    if pick is not None:
        b["pick"] = pick
    if focus:
        b["focus"] = True
    return obj(name, position, children=children, active=active,
               sprite=sprite("rounded", size, fill, order, radius=radius if radius is not None else min(size) * 0.32,
                             gradient=deep, outline=(edge, 0.035)),
               label=label(text, text_size or min(0.34, size[1] * 0.46), text_color, order + 1) if text else None,
               button=b)


def two_line_text(title, subtitle, order, color):
    """A button's bold title over a smaller line that says what it does."""
    return [obj("Title", (0, 0.13), label=label(title, 0.27, color, order + 2)),
            obj("Subtitle", (0, -0.19), label=label(subtitle, 0.17, color, order + 2, bold=False))]


def dim_layer(order, color=DIM):
    """A full-screen shade that also swallows presses meant for what lies under it."""
    return obj("Dim", (0, 0), sprite=sprite("rect", SCREEN, color, order),
               button={"size": SCREEN, "on_click": []})


def card(name, position, size, order, color=CARD, title=None, title_y=None, children=None):
    kids = []
    if title:
        kids.append(obj("Title", (0, title_y if title_y is not None else size[1] / 2 - 0.5),
                        label=label(title, 0.46, YELLOW, order + 2)))
    kids += children or []
    return obj(name, position, children=kids,
               sprite=sprite("rounded", size, color, order, radius=0.3, gradient="#241858",
                             outline=(CARD_EDGE, 0.05)))


def coin_icon(name, position, d=0.42, order=O_HUD + 1):
    return obj(name, position,
               sprite=sprite("circle", (d, d), GOLD, order, gradient=GOLD_DEEP, outline=("#FFF1B8", d * 0.08)),
               children=[obj("Shine", (-d * 0.12, d * 0.12),
                             sprite=sprite("circle", (d * 0.34, d * 0.34), "#FFF3C4AA", order + 1))])


def wallet(name, position, label_name, order=O_HUD, text="0"):
    """A gold coin with the number next to it, on a dark pill."""
    return obj(name, position, sprite=sprite("rounded", (1.7, 0.56), "#150E34CC", order, radius=0.28,
                                             outline=(GOLD_DEEP, 0.03)),
               children=[coin_icon("Coin", (-0.6, 0), 0.42, order + 1),
                         obj(label_name, (0.2, 0), label=label(text, 0.34, GOLD, order + 2))])


def camera_object(extra_children=None):
    return obj("Main Camera", (0, 0), tag="MainCamera",
               camera={"size": 5, "background": BG_TOP, "background_bottom": BG_BOTTOM},
               listener={"enabled": True},
               behaviours=[behaviour("SoundController", audd="Main Camera")],
               children=extra_children)


def ad_manager():
    return obj("AdManager", behaviours=[behaviour("AdManager", secondaryAdid="4000001")])


def settings_offstage():
    """Screens without settings toggles still load the settings, so that the
    listener follows them: the toggles here are empty stand-ins."""
    return obj("Settings", behaviours=[behaviour("SoundANDVibration_Controller",
                                                 soundon_btn="Settings/SoundOn", soundoff_btn="Settings/SoundOff",
                                                 vibrateon_btn="Settings/VibrateOn",
                                                 vibrateoff_btn="Settings/VibrateOff")],
               children=[obj("SoundOn"), obj("SoundOff"), obj("VibrateOn"), obj("VibrateOff")])


def speaker_icon(order, on):
    kids = [obj("Box", (-0.12, 0), sprite=sprite("rect", (0.12, 0.16), INK, order)),
            obj("Cone", (0, 0), sprite=sprite("polygon", None, INK, order,
                                              points=[(-0.08, 0.06), (0.06, 0.17), (0.06, -0.17), (-0.08, -0.06)]))]
    if on:
        kids.append(obj("Wave", (0.14, 0), sprite=sprite("capsule", (0.05, 0.22), INK, order)))
        kids.append(obj("Wave2", (0.22, 0), sprite=sprite("capsule", (0.05, 0.34), INK, order)))
    else:
        kids.append(obj("Cross", (0.18, 0), rotation=45, sprite=sprite("rect", (0.05, 0.3), RED, order + 1)))
        kids.append(obj("Cross2", (0.18, 0), rotation=-45, sprite=sprite("rect", (0.05, 0.3), RED, order + 1)))
    return obj("Icon", (0, 0), children=kids)


def phone_icon(order, on):
    kids = [obj("Phone", (0, 0), sprite=sprite("rounded", (0.18, 0.3), INK, order, radius=0.04)),
            obj("Screen", (0, 0.01), sprite=sprite("rect", (0.12, 0.2), INK_DARK, order + 1))]
    if on:
        kids.append(obj("BuzzL", (-0.18, 0), sprite=sprite("capsule", (0.04, 0.2), INK, order)))
        kids.append(obj("BuzzR", (0.18, 0), sprite=sprite("capsule", (0.04, 0.2), INK, order)))
    else:
        kids.append(obj("Cross", (0, 0), rotation=45, sprite=sprite("rect", (0.05, 0.4), RED, order + 2)))
    return obj("Icon", (0, 0), children=kids)


def settings_toggles(controller_path, base_path, x0, y, order, spacing=0.9):
    """The four alternative buttons of the sound and vibration settings."""
    size = (0.72, 0.72)
    sound = call(controller_path, "SoundANDVibration_Controller.Soundsss")
    vibrate = call(controller_path, "SoundANDVibration_Controller.Vibration")
    return [
        ui_button("SoundOn", (x0, y), size, None, [sound], "secondary", order, children=[speaker_icon(order + 2, True)]),
        ui_button("SoundOff", (x0, y), size, None, [sound], "secondary", order, active=False,
                  children=[speaker_icon(order + 2, False)]),
        ui_button("VibrateOn", (x0 + spacing, y), size, None, [vibrate], "secondary", order,
                  children=[phone_icon(order + 2, True)]),
        ui_button("VibrateOff", (x0 + spacing, y), size, None, [vibrate], "secondary", order, active=False,
                  children=[phone_icon(order + 2, False)]),
    ]


def settings_controller(name, base_path):
    return obj(name, behaviours=[behaviour("SoundANDVibration_Controller",
                                           soundon_btn=base_path + "/SoundOn", soundoff_btn=base_path + "/SoundOff",
                                           vibrateon_btn=base_path + "/VibrateOn",
                                           vibrateoff_btn=base_path + "/VibrateOff")])


def star_shape(r_out, r_in, points=5):
    pts = []
    for i in range(points * 2):
        a = math.pi / 2 + i * math.pi / points
        r = r_out if i % 2 == 0 else r_in
        pts.append((r * math.cos(a), r * math.sin(a)))
    return pts


def lock_icon(name, position, order, active=True, scale=1.0):
    s = scale
    return obj(name, position, active=active, children=[
        obj("Shackle", (0, 0.1 * s), sprite=sprite("circle", (0.3 * s, 0.3 * s), "#00000000", order,
                                                   outline=("#E9E4FF", 0.06 * s))),
        obj("Body", (0, -0.06 * s), sprite=sprite("rounded", (0.42 * s, 0.32 * s), "#E9E4FF", order + 1,
                                                  radius=0.06 * s, gradient="#B5AAF0")),
        obj("Keyhole", (0, -0.05 * s), sprite=sprite("circle", (0.09 * s, 0.09 * s), INK_DARK, order + 2)),
    ])


def background_deco(order=O_BACK):
    """Soft shapes behind everything, so no screen is a flat gradient."""
    return obj("Backdrop", (0, 0), children=[
        obj("GlowA", (-1.9, 3.2), sprite=sprite("circle", (3.4, 3.4), "#6B4FE01A", order)),
        obj("GlowB", (2.2, -1.4), sprite=sprite("circle", (4.2, 4.2), "#3FA9F512", order)),
        obj("GlowC", (-1.2, -3.9), sprite=sprite("circle", (2.6, 2.6), "#FF8A1F0D", order)),
    ])


# ---------------------------------------------------------------- sounds

SOUNDS = {
    "bounce": {"wave": "sine", "freq": [620, 420], "duration": 0.07, "volume": 0.45, "release": 0.03},
    "goal": {"notes": [
        {"wave": "triangle", "freq": [660, 660], "duration": 0.09, "volume": 0.5},
        {"wave": "triangle", "freq": [880, 880], "duration": 0.09, "volume": 0.5, "at": 0.08},
        {"wave": "sine", "freq": [1320, 1320], "duration": 0.16, "volume": 0.35, "at": 0.16, "release": 0.1},
    ]},
    "lose": {"notes": [
        {"wave": "triangle", "freq": [440, 330], "duration": 0.22, "volume": 0.5},
        {"wave": "triangle", "freq": [330, 220], "duration": 0.32, "volume": 0.5, "at": 0.2, "release": 0.15},
    ]},
    "win1": {"notes": [
        {"wave": "square", "freq": [523, 523], "duration": 0.1, "volume": 0.22},
        {"wave": "square", "freq": [659, 659], "duration": 0.1, "volume": 0.22, "at": 0.1},
        {"wave": "square", "freq": [784, 784], "duration": 0.18, "volume": 0.22, "at": 0.2, "release": 0.08},
    ]},
    "win2": {"notes": [
        {"wave": "triangle", "freq": [784, 784], "duration": 0.3, "volume": 0.35, "release": 0.2},
        {"wave": "triangle", "freq": [988, 988], "duration": 0.3, "volume": 0.3, "release": 0.2},
        {"wave": "sine", "freq": [1175, 1175], "duration": 0.4, "volume": 0.25, "at": 0.05, "release": 0.3},
    ]},
    "lava": {"notes": [
        {"wave": "noise", "duration": 0.3, "volume": 0.35, "release": 0.2},
        {"wave": "saw", "freq": [220, 80], "duration": 0.25, "volume": 0.25},
    ]},
    "blast": {"notes": [
        {"wave": "noise", "duration": 0.35, "volume": 0.55, "attack": 0.002, "release": 0.25},
        {"wave": "sine", "freq": [140, 40], "duration": 0.3, "volume": 0.6},
    ]},
    "coin": {"notes": [
        {"wave": "square", "freq": [988, 988], "duration": 0.06, "volume": 0.2},
        {"wave": "square", "freq": [1319, 1319], "duration": 0.12, "volume": 0.2, "at": 0.06, "release": 0.06},
    ]},
    "click": {"wave": "sine", "freq": [900, 700], "duration": 0.04, "volume": 0.3},
}

# ---------------------------------------------------------------- templates


def ball_body():
    return {"type": "dynamic", "bullet": True}


def ball_collider():
    return circle(0.18, restitution=0.7, friction=0.05, density=1.0)


def ball_behaviour():
    return behaviour("ball_prefab", rbb=".", speed=13.0, audio=".")


def templates():
    t = {}
    t["ballbrefab"] = obj("ballbrefab", tag="Ball_prefab",
                          sprite=sprite("circle", (0.36, 0.36), "#FFFFFF", O_BALL, gradient="#D9D4FF",
                                        outline=(YELLOW, 0.035)),
                          collider=ball_collider(), body=ball_body(), audio=audio("bounce"),
                          behaviours=[ball_behaviour()],
                          children=[obj("Shine", (-0.05, 0.06),
                                        sprite=sprite("circle", (0.1, 0.1), "#FFFFFFDD", O_BALL + 1))])
    # Every ball is named "ballbrefab", so the launcher waits while any of them flies.
    t["bombball"] = obj("ballbrefab", tag="bombball",
                        sprite=sprite("circle", (0.36, 0.36), "#2B2838", O_BALL, gradient="#0E0C16",
                                      outline=("#6D6880", 0.03)),
                        collider=ball_collider(), body=ball_body(), audio=audio("bounce"),
                        behaviours=[ball_behaviour()],
                        children=[obj("Cap", (0.08, 0.15), rotation=-30,
                                      sprite=sprite("rect", (0.1, 0.07), "#6D6880", O_BALL + 1)),
                                  obj("Fuse", (0.13, 0.22), rotation=-30,
                                      sprite=sprite("rect", (0.03, 0.1), "#C8A878", O_BALL + 1)),
                                  obj("Spark", (0.16, 0.28),
                                      sprite=sprite("circle", (0.09, 0.09), YELLOW, O_BALL + 2,
                                                    outline=(ORANGE, 0.02)),
                                      animator={"default": "fizz", "states": {"fizz": {
                                          "duration": 0.3, "loop": True,
                                          "keys": [{"t": 0, "scale": 1.0, "alpha": 1.0},
                                                   {"t": 0.15, "scale": 1.5, "alpha": 0.6},
                                                   {"t": 0.3, "scale": 1.0, "alpha": 1.0}]}}})])
    t["invisibleball"] = obj("ballbrefab", tag="invisibleball", layer=8,
                             sprite=sprite("circle", (0.36, 0.36), "#A8ECFF55", O_BALL,
                                           outline=("#DDF8FFAA", 0.035)),
                             collider=ball_collider(), body=ball_body(), audio=audio("bounce"),
                             behaviours=[ball_behaviour()],
                             children=[obj("Core", (0, 0),
                                           sprite=sprite("circle", (0.14, 0.14), "#FFFFFF66", O_BALL + 1))])
    # Effects have no behaviour: they play once, fade out and stay invisible.
    fade = {"default": "burst", "states": {"burst": {
        "duration": 0.45, "loop": False,
        "keys": [{"t": 0, "scale": 0.4, "alpha": 1.0}, {"t": 0.2, "scale": 1.2, "alpha": 0.8},
                 {"t": 0.45, "scale": 1.6, "alpha": 0.0}]}}}
    t["blast"] = obj("blast", sprite=sprite("polygon", None, YELLOW, O_BALL + 2,
                                            points=star_shape(0.55, 0.25, 8), outline=(ORANGE, 0.05)),
                     animator=fade,
                     children=[obj("Core", (0, 0), sprite=sprite("circle", (0.4, 0.4), "#FFFFFFCC", O_BALL + 3))])
    t["lava_burn"] = obj("lava_burn", sprite=sprite("circle", (0.5, 0.5), "#FF6A00AA", O_BALL + 2,
                                                    outline=(YELLOW, 0.04)),
                         animator=fade,
                         children=[obj("Ember", (0.1, 0.12), sprite=sprite("circle", (0.12, 0.12), YELLOW, O_BALL + 3)),
                                   obj("Smoke", (-0.08, 0.2),
                                       sprite=sprite("circle", (0.22, 0.22), "#55506A88", O_BALL + 3))])

    # Bonus round. Hurdles are dynamic bodies without gravity: the kinematic
    # player body only reports contacts with dynamic ones. The damping stops
    # a knock from one falling thing sending another sideways for long.
    def hurdle_body():
        return {"type": "dynamic", "gravity_scale": 0, "fixed_rotation": True, "linear_damping": 8}

    def hurdle_block(name, position, w, h, speed, color=BRICK, deep=BRICK_DEEP):
        return obj(name, position, sprite=sprite("rounded", (w, h), color, O_FIELD, radius=0.08, gradient=deep,
                                                 outline=("#FFC2A8", 0.03)),
                   collider=box(w, h), body=hurdle_body(),
                   behaviours=[behaviour("BonusRoundBricks", speed=speed)])

    t["hurdle_block"] = hurdle_block("hurdle_block", None, 1.1, 0.36, 2.4)
    t["hurdle_bar"] = hurdle_block("hurdle_bar", None, 1.8, 0.3, 2.0, MOVER, MOVER_DEEP)
    spike = obj("hurdle_spike", sprite=sprite("polygon", None, LASER, O_FIELD, points=[(0, -0.4), (0.32, 0.2), (-0.32, 0.2)],
                                              outline=("#FFB3C6", 0.03)),
                collider={"shape": "polygon", "points": [pos(0, -0.4), pos(0.32, 0.2), pos(-0.32, 0.2)]},
                body=hurdle_body(), behaviours=[behaviour("BonusRoundBricks", speed=2.8)])
    t["hurdle_spike"] = spike
    # A pair that falls together; each part handles its own contacts and loss.
    t["hurdle_pair"] = obj("hurdle_pair", behaviours=[behaviour("BonusMultipleBricks", speed=2.2)], children=[
        hurdle_block("Left", (-0.75, 0), 0.7, 0.32, 2.2),
        hurdle_block("Right", (0.75, 0), 0.7, 0.32, 2.2),
    ])
    t["bonus_coin"] = obj("bonus_coin",
                          sprite=sprite("circle", (0.46, 0.46), GOLD, O_BALL, gradient=GOLD_DEEP,
                                        outline=("#FFF1B8", 0.04)),
                          collider=circle(0.23), body=hurdle_body(), audio=audio("coin"),
                          behaviours=[behaviour("Coin_OnBonusRound", speedfortrans=2.0, speed=10.0,
                                                target=[1.95, 4.15], audd=".")],
                          children=[obj("Shine", (-0.07, 0.07),
                                        sprite=sprite("circle", (0.14, 0.14), "#FFF6D0CC", O_BALL + 1)),
                                    obj("Mark", (0, 0), label=label("10", 0.2, INK_DARK, O_BALL + 2))])
    return t


# ---------------------------------------------------------------- part parameters
#
# The level pieces are written once, as parts (content/parts/*.json), with
# their parameters left as ${...}. Building a part with P("size.x") in place
# of a number gives the expression the loader works out per instance.


class Expr:
    """A number the loader works out per instance: a parameter or arithmetic on parameters."""

    def __init__(self, text):
        self.text = text

    def _op(self, other, op, swap=False):
        a, b = self.text, _expr_text(other)
        return Expr("(%s %s %s)" % ((b, op, a) if swap else (a, op, b)))

    def __add__(self, o): return self._op(o, "+")
    def __radd__(self, o): return self._op(o, "+", True)
    def __sub__(self, o): return self._op(o, "-")
    def __rsub__(self, o): return self._op(o, "-", True)
    def __mul__(self, o): return self._op(o, "*")
    def __rmul__(self, o): return self._op(o, "*", True)
    def __truediv__(self, o): return self._op(o, "/")
    def __rtruediv__(self, o): return self._op(o, "/", True)
    def __neg__(self): return Expr("(-%s)" % self.text)
    def __round__(self, n=None): return self

    def __str__(self):
        t = self.text
        if t.startswith("(") and t.endswith(")"):
            t = t[1:-1]
        return "${%s}" % t


def _expr_text(v):
    return v.text if isinstance(v, Expr) else repr(v)


def P(name):
    return Expr(name)


def emin(a, b):
    if isinstance(a, Expr) or isinstance(b, Expr):
        return Expr("min(%s, %s)" % (_expr_text(a), _expr_text(b)))
    return min(a, b)


def emax(a, b):
    if isinstance(a, Expr) or isinstance(b, Expr):
        return Expr("max(%s, %s)" % (_expr_text(a), _expr_text(b)))
    return max(a, b)


def text(v):
    """A number shown as text (a label)."""
    return "${text(%s)}" % v.text if isinstance(v, Expr) else str(v)


def whole(name):
    """A parameter's value as it is given (any JSON value)."""
    return "${%s}" % name


def resolve_exprs(v):
    """Turns Expr values into their ${...} strings, for writing."""
    if isinstance(v, Expr):
        return str(v)
    if isinstance(v, dict):
        return {k: resolve_exprs(x) for k, x in v.items()}
    if isinstance(v, (list, tuple)):
        return [resolve_exprs(x) for x in v]
    return v


def part(objects, params=None, required=()):
    d = {}
    if params:
        d["params"] = params
    if required:
        d["required"] = list(required)
    d["objects"] = objects
    return resolve_exprs(d)


def instance(part_id, name=None, position=None, rotation=None, **params):
    """An instance of a part in a level file; keyword arguments are its parameters."""
    d = {"use": part_id}
    if name is not None:
        d["name"] = name
    if position is not None:
        d["position"] = pos(*position)
    if rotation:
        d["rotation"] = rotation
    with_ = {k: (pos(*v) if isinstance(v, tuple) else v) for k, v in params.items() if v is not None}
    if with_:
        d["with"] = with_
    return d


# ---------------------------------------------------------------- level parts


def walls():
    def wall(name, x, y, w, h):
        return obj(name, (x, y), tag="borders", collider=box(w, h),
                   sprite=sprite("rect", (w, h), WALL, O_FIELD - 1, gradient=VIOLET_DEEP, outline=(WALL_EDGE, 0.03)))
    return obj("Walls", children=[
        wall("LeftWall", -HALF_W, 0, WALL_THICK, 2 * HALF_H + 0.4),
        wall("RightWall", HALF_W, 0, WALL_THICK, 2 * HALF_H + 0.4),
        wall("TopWall", 0, HALF_H, 2 * HALF_W + WALL_THICK, WALL_THICK),
    ])


def ground_object(level):
    return obj("ground", (0, GROUND_Y), tag="ground", collider=box(2 * HALF_W + 0.6, GROUND_H),
               sprite=sprite("rect", (2 * HALF_W, GROUND_H), "#1B1240", O_FIELD, gradient="#0A0620",
                             outline=("#E8505B66", 0.03)),
               audio=audio("lose"),
               behaviours=[behaviour("ground", losecanvas="LosePanel", toulose_txtt="LosePanel/LoseText",
                                     watchAdtoRetry_btn="LosePanel/WatchAd", palyy="PausePanel",
                                     audio="ground", Inputfield="InputManager",
                                     gameObjs=["HUD/PauseButton", "HUD/BallsLeft", "HUD/BombButton",
                                               "HUD/InvisButton"],
                                     Levelnum=level)])


def launcher(name, template, look, active, amount=1):
    arrow_pts = [(-0.05, 0.3), (0.05, 0.3), (0.05, 1.15), (-0.05, 1.15)]
    head_pts = [(-0.16, 0.0), (0.16, 0.0), (0.0, 0.3)]
    return obj(name, LAUNCHER, tag="Player", active=active, sprite=look,
               behaviours=[behaviour("PlayerController", InputInstance="InputManager",
                                     wrapper=name + "/arrow/wrapper", ballprefab=template, Ballamount=amount,
                                     groundinstance="ground", speed=13)],
               children=[
                   obj("Base", (0, -0.3), sprite=sprite("rounded", (0.9, 0.28), VIOLET, O_BALL - 1, radius=0.12,
                                                       gradient=VIOLET_DEEP, outline=(WALL_EDGE, 0.03))),
                   obj("arrow", (0, 0), active=False,
                       sprite=sprite("polygon", None, YELLOW + "DD", O_ARROW, points=arrow_pts),
                       children=[obj("wrapper", (0, 1.15),
                                     sprite=sprite("polygon", None, ORANGE, O_ARROW, points=head_pts,
                                                   outline=(YELLOW, 0.03)))]),
               ])


def launchers(amount=1):
    plain = sprite("circle", (0.36, 0.36), "#FFFFFF", O_BALL, gradient="#D9D4FF", outline=(YELLOW, 0.035))
    bomb = sprite("circle", (0.36, 0.36), "#2B2838", O_BALL, gradient="#0E0C16", outline=(ORANGE, 0.035))
    ghost = sprite("circle", (0.36, 0.36), "#A8ECFF55", O_BALL, outline=("#DDF8FFAA", 0.035))
    # Only the plain launcher fires several balls a shot: a special ball is bought one at a time.
    return [launcher("ball", "ballbrefab", plain, True, amount),
            launcher("bobmball", "bombball", bomb, False),
            launcher("invisble_ball", "invisibleball", ghost, False)]


def input_manager(level, hand=None, hint=None):
    # aim_keys: the keyboard and the gamepad aim while the aim input is shown.
    return obj("InputManager", aim_keys=True,
               behaviours=[behaviour("InputManager", hand=hand, pointinhhand=hint, Level=level, speed=0.01)])


def hud(level, balls, invisible_text="Lv20"):
    o = O_HUD
    bomb_icon = obj("Icon", (0, 0.06), sprite=sprite("circle", (0.34, 0.34), "#2B2838", o + 1, outline=(ORANGE, 0.03)),
                    children=[obj("Spark", (0.12, 0.14), sprite=sprite("circle", (0.1, 0.1), YELLOW, o + 2))])
    ghost_icon = obj("Icon", (0, 0.06), sprite=sprite("circle", (0.34, 0.34), "#A8ECFF66", o + 1,
                                                      outline=("#DDF8FF", 0.03)))
    return obj("HUD", children=[
        obj("Title", (0, 4.42), label=label("Level %s" % level, 0.44, INK, o + 2)),
        ui_button("PauseButton", (-2.08, 4.42), (0.72, 0.72), None, [call("ground", "ground.Pause")], "secondary", o,
                  children=[obj("BarL", (-0.09, 0), sprite=sprite("rounded", (0.1, 0.32), INK, o + 2, radius=0.03)),
                            obj("BarR", (0.09, 0), sprite=sprite("rounded", (0.1, 0.32), INK, o + 2, radius=0.03))], back=True),
        obj("BallsLeft", (1.95, 4.42), sprite=sprite("rounded", (1.1, 0.6), "#150E34CC", o, radius=0.28,
                                                     outline=(WALL_EDGE, 0.03)),
            children=[obj("Ball", (-0.27, 0), sprite=sprite("circle", (0.3, 0.3), INK, o + 1, outline=(YELLOW, 0.03))),
                      obj("Count", (0.2, 0), label=label(text(balls), 0.36, YELLOW, o + 2))]),
        ui_button("BombButton", (-2.0, -4.33), (1.0, 0.62), None,
                  [call("BallController", "Ballcontroller.bomb")], "primary", o, interactable=False, pick=1,
                  children=[bomb_icon, obj("Count", (0.3, -0.16), label=label("0", 0.24, INK, o + 3))]),
        ui_button("InvisButton", (2.0, -4.33), (1.0, 0.62), None,
                  [call("BallController", "Ballcontroller.invisbleball")], "secondary", o, interactable=False, pick=2,
                  # "Lv20" fits between the icon and the border at every window size.
                  children=[ghost_icon, obj("Count", (0.22, -0.17), label=label(invisible_text, 0.18, INK_DIM, o + 3))]),
    ])


def ball_controller():
    return obj("BallController", behaviours=[behaviour(
        "Ballcontroller", bombbtn="HUD/BombButton", invisble_ball_btn="HUD/InvisButton", ball="ball",
        bobmball="bobmball", invisble_ball="invisble_ball", number_of_bombs="HUD/BombButton/Count",
        number_of_invisbleballs="HUD/InvisButton/Count")])


def lose_panel(level):
    o = O_PANEL
    return obj("LosePanel", active=False,
               behaviours=[behaviour("gamelosecanvas_operator", lose_canvas="LosePanel", Inputfield="InputManager",
                                     levelnum=level, retrybtn="LosePanel/Retry", Watchad="LosePanel/WatchAd")],
               children=[
                   dim_layer(o),
                   card("Card", (0, 0.1), (4.6, 5.6), o + 1, children=[
                       obj("Face", (0, 1.3), sprite=sprite("circle", (1.1, 1.1), RED, o + 2, gradient=RED_DEEP,
                                                           outline=("#FFA3A9", 0.05)),
                           children=[obj("EyeL", (-0.18, 0.1), sprite=sprite("circle", (0.12, 0.12), INK, o + 3)),
                                     obj("EyeR", (0.18, 0.1), sprite=sprite("circle", (0.12, 0.12), INK, o + 3)),
                                     obj("Mouth", (0, -0.2), sprite=sprite("capsule", (0.4, 0.08), INK, o + 3))]),
                       obj("Level", (0, 2.3), label=label("Level %s" % level, 0.32, INK_DIM, o + 3)),
                   ]),
                   obj("LoseText", (0, 0.55), active=False, label=label("Ball lost!", 0.5, YELLOW, o + 4)),
                   ui_button("WatchAd", (0, -0.35), (3.4, 0.78), "Watch ad & continue",
                             [call("LosePanel", "gamelosecanvas_operator.watchad"),
                              call("ground", "ground.WatchAdToRetry")], "good", o + 3, text_size=0.3, active=False),
                   ui_button("Retry", (0, -1.3), (3.4, 0.78), "Retry",
                             [call("LosePanel", "gamelosecanvas_operator.Retry"), call("ground", "ground.Retry")],
                             "primary", o + 3, text_size=0.38),
                   ui_button("Home", (0, -2.2), (2.2, 0.66), "Home", [call("ground", "ground.Home")], "secondary",
                             o + 3, text_size=0.3, back=True),
               ])


def pause_panel():
    o = O_PANEL + 8
    return obj("PausePanel", active=False, children=[
        dim_layer(o),
        card("Card", (0, 0.2), (4.4, 5.0), o + 1, title="Paused", title_y=1.85),
        ui_button("Play", (0, 0.75), (3.0, 0.86), "Play", [call("ground", "ground.Playyyy")], "primary", o + 3,
                  text_size=0.42, back=True),
        ui_button("Home", (0, -0.3), (3.0, 0.72), "Home", [call("ground", "ground.Home")], "secondary", o + 3,
                  text_size=0.32),
        obj("SettingsTitle", (0, -1.15), label=label("Sound   Vibration", 0.24, INK_DIM, o + 3)),
    ] + settings_toggles("Settings", "PausePanel", -0.45, -1.75, o + 3))


# A level's number follows from its scene's build index (level 1 is scene 5),
# and its balls are the scene's parameter: each is written once, in the level
# file's "index" and "params", and every part of the level takes it from there.
LEVEL_INDEX_OFFSET = 4


def level_number():
    return P("index") - LEVEL_INDEX_OFFSET


def level_shell_part():
    """Everything a level scene has besides its own pieces."""
    level, balls = level_number(), P("balls")
    objects = [
        camera_object(),
        ad_manager(),
        settings_controller("Settings", "PausePanel"),
        background_deco(),
        walls(),
        ground_object(level),
        input_manager(level, whole("hand"), whole("hint")),
    ]
    objects += launchers(P("ballamount"))
    objects.append(ball_controller())
    objects.append(hud(level, balls, whole("invisible_text")))
    objects.append(lose_panel(level))
    objects.append(pause_panel())
    return part(objects, {"balls": None, "ballamount": 1, "hand": None, "hint": None,
                          "invisible_text": "Lv20"}, ["balls"])


def goal_look(name, size, level, balls, audio_path, extra=None):
    w, h = size
    return obj(name, None,
               sprite=sprite("rounded", size, TEAL, O_GOAL, radius=emin(w, h) * 0.45, gradient=TEAL_DEEP,
                             outline=("#D6FFF7", 0.05)),
               collider=box(w, h), audio=audio("goal"),
               behaviours=[behaviour("Goal", audio=audio_path, balls=balls, Levelnumber=level,
                                     numberofballsremaining="HUD/BallsLeft/Count")] + (extra or []),
               children=[obj("Star", (0, 0), sprite=sprite("polygon", None, "#FFFFFFCC", O_GOAL + 1,
                                                           points=star_shape(emin(h, w) * 0.36, emin(h, w) * 0.16)))])


def goal_part():
    return part([goal_look("Goal", (P("size.x"), P("size.y")), str(level_number()), whole("balls"), whole("path"))],
                {"balls": None, "size": [1.3, 0.5]}, ["balls"])


def moving_goal_part():
    return part([obj("GoalRail", (0, 0),
                     behaviours=[behaviour("Goal_Movement", speed=whole("speed"), childtransform="${path}/Goal",
                                           transformB="${path}/B")],
                     children=[{"use": "goal", "position": whole("from"),
                                "with": {"size": whole("size")}},
                               {"name": "B", "position": whole("to")}])],
                {"from": None, "to": None, "size": [1.3, 0.5], "speed": 1.0}, ["from", "to"])


def brick_look(name, size, colors, path, marker_path, speed, body=None, seam=True):
    w, h = size
    color, deep = colors
    d = obj(name, None, tag="brick", layer=9,
            sprite=sprite("rounded", size, color, O_FIELD, radius=emin(0.09, h * 0.3), gradient=deep,
                          outline=("#FFD2BF", 0.03)),
            collider=box(w, h, friction=0.2), body=body, audio=audio("blast"),
            behaviours=[behaviour("brick", blast="blast", theobjectToIgnore=None, speed=speed,
                                  childtransform=path, transformB=marker_path)],
            children=[obj("Seam", (0, 0), active=seam,
                          sprite=sprite("rect", (emax(w - 0.16, 0.05), 0.03), "#00000022", O_FIELD + 1))])
    return d


def brick_part():
    return part([brick_look("Brick", (P("size.x"), P("size.y")), (BRICK, BRICK_DEEP), "${path}", "${path}", 0.0,
                            seam=whole("seam"))],
                {"size": None, "seam": True}, ["size"])


def moving_brick_part():
    brick = brick_look("Brick", (P("size.x"), P("size.y")), (MOVER, MOVER_DEEP), "${path}/Brick", "${path}/B",
                       whole("speed"), body={"type": "kinematic"}, seam=whole("seam"))
    brick["position"] = whole("from")
    brick["rotation"] = whole("rotation")
    return part([obj("Slider", (0, 0), children=[brick, {"name": "B", "position": whole("to")}])],
                {"from": None, "to": None, "size": None, "speed": 1.0, "rotation": 0, "seam": True},
                ["from", "to", "size"])


def lava_part():
    w, h = P("size.x"), P("size.y")
    return part([obj("Lava", None,
                     sprite=sprite("rounded", (w, h), LAVA, O_FIELD, radius=emin(0.08, h * 0.3), gradient=LAVA_DEEP,
                                   outline=(LAVA_GLOW, 0.035)),
                     collider=box(w, h), audio=audio("lava"),
                     behaviours=[behaviour("Lava_tile", aud="${path}", ps_prefab="lava_burn")],
                     children=[obj("Bubble", (-w * 0.25, h * 0.1),
                                   sprite=sprite("circle", (0.1, 0.1), LAVA_GLOW, O_FIELD + 1)),
                               obj("Bubble2", (w * 0.2, -h * 0.1),
                                   sprite=sprite("circle", (0.07, 0.07), "#DFFF8A", O_FIELD + 1))])],
                {"size": None}, ["size"])


def laser_part():
    """A beam between two emitters; while on it burns a plain ball like lava."""
    length = P("length")
    flicker = {"lasecloseanim": {"duration": 2.0, "loop": False, "keys": [
        {"t": 0.0, "alpha": 1.0}, {"t": 0.3, "alpha": 0.45}, {"t": 0.6, "alpha": 1.0}, {"t": 0.9, "alpha": 0.35},
        {"t": 1.2, "alpha": 0.9}, {"t": 1.5, "alpha": 0.25}, {"t": 1.8, "alpha": 0.7}, {"t": 2.0, "alpha": 0.2}]},
        "on": {"duration": 0.4, "loop": True, "keys": [{"t": 0, "alpha": 1.0}, {"t": 0.2, "alpha": 0.8},
                                                       {"t": 0.4, "alpha": 1.0}]}}

    # The housings are solid, like a post: a ball bounces off them rather
    # than flying through, and a bomb leaves them.
    def emitter(name, x):
        return obj(name, (x, 0), tag="borders", collider=box(0.3, 0.42),
                   sprite=sprite("rounded", (0.3, 0.42), "#3A3452", O_FIELD + 1, radius=0.08,
                                 outline=(LASER, 0.03)),
                   children=[obj("Glow", (0, 0), active=False,
                                 sprite=sprite("circle", (0.42, 0.42), "#FF2E6399", O_FIELD + 2))])
    return part([obj("Laser", None,
                     behaviours=[behaviour("Laser_Operator", ps1="${path}/EmitterL/Glow", ps2="${path}/EmitterR/Glow",
                                           laser="${path}/Beam", waittertimer=whole("timer"))],
                     children=[
                         emitter("EmitterL", -length / 2),
                         emitter("EmitterR", length / 2),
                         # A lit beam is on from the start until its first cycle ends, 11 s in.
                         obj("Beam", (0, 0), active=whole("lit"),
                             sprite=sprite("capsule", (length - 0.3, 0.12), LASER, O_FIELD, outline=("#FFC2D1", 0.02)),
                             collider=box(length - 0.3, 0.12), audio=audio("lava"),
                             animator={"default": "on", "states": flicker},
                             behaviours=[behaviour("Lava_tile", aud="${path}/Beam", ps_prefab="lava_burn")]),
                     ])],
                {"length": None, "timer": 0.5, "lit": False}, ["length"])


def post_part():
    """A plain solid pillar the ball bounces off (not a brick: bombs leave it)."""
    w, h = P("size.x"), P("size.y")
    return part([obj("Post", None, tag="borders", collider=box(w, h),
                     sprite=sprite("rect", (w, h), WALL, O_FIELD, gradient=VIOLET_DEEP, outline=(WALL_EDGE, 0.03)))],
                {"size": None}, ["size"])


def tutorial_hand_part():
    """Level 1's hand: shows a pull down and release."""
    o = O_HINT + 1
    hand = obj("gametutorial", (0.55, -2.4), children=[
        obj("Palm", (0, -0.25), sprite=sprite("rounded", (0.5, 0.55), "#FFE0C2", o, radius=0.2, gradient="#F2B98C",
                                              outline=(INK_DARK, 0.03))),
        obj("Finger", (-0.05, 0.15), sprite=sprite("capsule", (0.16, 0.55), "#FFE0C2", o + 1, outline=(INK_DARK, 0.03))),
        obj("Thumb", (-0.28, -0.15), rotation=35,
            sprite=sprite("capsule", (0.14, 0.36), "#FFE0C2", o + 1, outline=(INK_DARK, 0.03))),
        obj("Tap", (-0.05, 0.48), sprite=sprite("circle", (0.36, 0.36), "#FFFFFF00", o - 1, outline=(YELLOW, 0.04))),
    ], animator={"default": "movinngfinger", "states": {
        "movinngfinger": {"duration": 1.4, "loop": True, "keys": [
            {"t": 0.0, "offset": [0, 0], "alpha": 1.0}, {"t": 0.9, "offset": [0, -1.1], "alpha": 1.0},
            {"t": 1.1, "offset": [0, -1.1], "alpha": 0.2}, {"t": 1.4, "offset": [0, 0], "alpha": 0.0}]},
        "rutorialanim": {"duration": 0.8, "loop": True, "keys": [
            {"t": 0.0, "scale": 1.0}, {"t": 0.4, "scale": 1.15}, {"t": 0.8, "scale": 1.0}]},
    }})
    tip = obj("TutorialTip", (0, -0.6), label=label("Pull down, then let go!", 0.32, YELLOW, O_HUD + 2))
    return part([hand, tip])


def pointer_hint_part():
    o = O_HINT
    return part([obj("PointerHint", None, children=[
        obj("Arrow", (0, 0.1), sprite=sprite("polygon", None, YELLOW, o,
                                             points=[(-0.18, -0.1), (0.18, -0.1), (0, 0.25)], outline=(ORANGE, 0.03))),
        obj("Stem", (0, -0.15), sprite=sprite("rect", (0.1, 0.3), YELLOW, o)),
        obj("Text", (0, -0.55), label=label(whole("text"), 0.28, YELLOW, o + 1)),
    ], animator={"default": "bob", "states": {"bob": {"duration": 0.9, "loop": True, "keys": [
        {"t": 0, "offset": [0, 0]}, {"t": 0.45, "offset": [0, 0.15]}, {"t": 0.9, "offset": [0, 0]}]}}})],
        {"text": None}, ["text"])


def bomb_intro_part():
    o = O_INTRO
    return part([obj("BombIntro", behaviours=[behaviour("BombBallIntro", objects_to_close=["InputManager", "HUD/PauseButton",
                                                                                           "HUD/BallsLeft", "HUD/InvisButton"],
                                                        objs_on_intro="${path}/Panel", goal_get=whole("goal"))],
                     children=[obj("Panel", active=False, children=[
                         dim_layer(o),
                         card("Card", (0, 0.6), (4.7, 5.6), o + 1, title="Bomb ball!", title_y=2.2, children=[
                             obj("Bomb", (0, 1.05), sprite=sprite("circle", (1.0, 1.0), "#2B2838", o + 2, gradient="#0E0C16",
                                                                  outline=(ORANGE, 0.05)),
                                 children=[obj("Spark", (0.38, 0.42),
                                               sprite=sprite("polygon", None, YELLOW, o + 3, points=star_shape(0.2, 0.08)))]),
                             obj("Line1", (0, 0.0), label=label("A brick blocks the goal.", 0.28, INK, o + 3, bold=False)),
                             obj("Line2", (0, -0.42), label=label("Tap the bomb button below,", 0.28, INK, o + 3, bold=False)),
                             obj("Line3", (0, -0.84), label=label("then shoot: bombs blow bricks up!", 0.28, INK, o + 3,
                                                                  bold=False)),
                         ]),
                         ui_button("Play", (0, -1.55), (2.8, 0.82), "Got it!", [call("${path}", "BombBallIntro.play")],
                                   "primary", o + 4, text_size=0.38, back=True),
                         obj("Pointer", (-2.0, -3.5), sprite=sprite("polygon", None, YELLOW, o + 2,
                                                                    points=[(-0.2, 0.1), (0.2, 0.1), (0, -0.3)],
                                                                    outline=(ORANGE, 0.03)),
                             animator={"default": "bob", "states": {"bob": {"duration": 0.8, "loop": True, "keys": [
                                 {"t": 0, "offset": [0, 0]}, {"t": 0.4, "offset": [0, 0.18]}, {"t": 0.8, "offset": [0, 0]}]}}}),
                     ])])],
                {"goal": "Goal"})


# What each parameter of a part must be: a wrong value is told where the
# level writes it, with this rule, and not inside the part.
PART_TYPES = {
    "level_shell": {"balls": ["number", 1, 1000], "ballamount": ["number", 1, 100], "hand": "path", "hint": "path",
                    "invisible_text": "text"},
    "goal": {"balls": ["number", 1, 1000], "size": "size"},
    "moving_goal": {"from": "vector", "to": "vector", "size": "size", "speed": ["number", 0, 100]},
    "brick": {"size": "size", "seam": "flag"},
    "moving_brick": {"from": "vector", "to": "vector", "size": "size", "speed": ["number", 0, 100],
                     "rotation": "number", "seam": "flag"},
    "lava": {"size": "size"},
    "laser": {"length": ["number", 0.01, 1000], "timer": ["number", 0.01, 100], "lit": "flag"},
    "post": {"size": "size"},
    "pointer_hint": {"text": "text"},
    "bomb_intro": {"goal": "path"},
}


def typed(part_id, d):
    if part_id not in PART_TYPES:
        return d
    out = {}
    for k, v in d.items():
        out[k] = v
        if k == "params":
            out["types"] = PART_TYPES[part_id]
    return out


def parts():
    made = {"level_shell": level_shell_part(), "goal": goal_part(), "moving_goal": moving_goal_part(),
            "brick": brick_part(), "moving_brick": moving_brick_part(), "lava": lava_part(), "laser": laser_part(),
            "post": post_part(), "tutorial_hand": tutorial_hand_part(), "pointer_hint": pointer_hint_part(),
            "bomb_intro": bomb_intro_part()}
    return {k: typed(k, v) for k, v in made.items()}


# ---------------------------------------------------------------- pieces of a level file
#
# Each returns an instance of a part, as a level file holds it. They keep
# the signatures level prototypes call (tools/content/levels_*.py).


def goal_object(name, position, level, balls, size=(1.3, 0.5), extra=None, rotation=None, body=None, path=None):
    # The level and its balls come from the scene (see level_file).
    d = instance("goal", name if name != "Goal" else None, position, rotation,
                 size=list(pos(*size)) if tuple(size) != (1.3, 0.5) else None)
    if body:
        d["body"] = body
    if extra:
        d["behaviours"] = extra
    return d


def moving_goal(level, balls, a, b, speed, size=(1.3, 0.5)):
    """A goal shuttling from a to b; the goal is "GoalRail/Goal"."""
    return instance("moving_goal", size=list(pos(*size)) if tuple(size) != (1.3, 0.5) else None,
                    speed=speed, **{"from": pos(*a), "to": pos(*b)})


def brick_object(name, path, position, size, rotation=0, speed=0.0, marker_path=None, moving=False):
    """A brick; a fixed one points its far end at itself."""
    w, h = size
    if moving or speed or (marker_path and marker_path != path):
        d = brick_look(name, size, (MOVER, MOVER_DEEP) if moving else (BRICK, BRICK_DEEP), path,
                       marker_path or path, speed, body={"type": "kinematic"} if moving else None, seam=w > h)
        d["position"] = pos(*position)
        if rotation:
            d["rotation"] = rotation
        return d
    return instance("brick", name if name != "Brick" else None, position, rotation, size=pos(*size),
                    seam=False if w <= h else None)


def moving_brick(rail, a, b, size, speed, rotation=0):
    """A rail holding a brick that shuttles from `a` to the marker at `b`."""
    w, h = size
    d = instance("moving_brick", rail if rail != "Slider" else None, size=pos(*size), speed=speed,
                 seam=False if w <= h else None, **{"from": pos(*a), "to": pos(*b)})
    if rotation:
        d["with"]["rotation"] = rotation  # the brick's turn, not the rail's
    return d


def lava_tile(name, position, size, rotation=0):
    return instance("lava", name if name != "Lava" else None, position, rotation, size=pos(*size))


def laser(name, y, x0, x1, timer=0.5, lit=False):
    return instance("laser", name if name != "Laser" else None, ((x0 + x1) / 2, y), None, length=r3(x1 - x0),
                    timer=timer if timer != 0.5 else None, lit=True if lit else None)


def post(name, x, y0, y1, w=0.22):
    return instance("post", name if name != "Post" else None, (x, (y0 + y1) / 2), None, size=pos(w, y1 - y0))


def tutorial_hand():
    return [instance("tutorial_hand")]


def pointer_hint(target, text):
    tx, ty = target
    return instance("pointer_hint", None, (tx, ty - 0.75), None, text=text)


def bomb_intro():
    return instance("bomb_intro")


def level_file(n, d):
    """The short file of level n from a prototype's dict (balls, goal, extra, hand, hint, ballamount)."""
    shell = {}
    if d.get("ballamount", 1) != 1:
        shell["ballamount"] = d["ballamount"]
    for key in ("hand", "hint"):
        if d.get(key):
            shell[key] = d[key]
    if n >= 20:
        shell["invisible_text"] = "0"
    objects = [{"use": "level_shell", "with": shell} if shell else {"use": "level_shell"}, d["goal"]]
    objects += list(d.get("extra", []))
    return {"name": "Level %d" % n, "index": n + LEVEL_INDEX_OFFSET, "params": {"balls": d["balls"]},
            "objects": objects}

# ---------------------------------------------------------------- levels
#
# Levels are hand-edited files (content/scenes/NN_Level_N.json) made of the
# parts above; prototypes written as Python (tools/content/levels_*.py) call
# the helpers of this file and become files with --level-file.
#
# Physics for design: g = -9.81, launch speed 13 from LAUNCHER, the ball's
# radius 0.18; inner wall faces at x = +-2.6625 and y = 4.85, the ground's top
# at y = -4.7. Flat tops are tilted so a ball never comes to rest on them.


# ---------------------------------------------------------------- screens


def logo_scene():
    o = O_HUD
    mark = obj("Logo", (0, 0.8), children=[
        obj("Ring", (0, 0), sprite=sprite("circle", (2.4, 2.4), "#00000000", o, outline=(ORANGE, 0.12))),
        obj("Disc", (0, 0), sprite=sprite("circle", (1.9, 1.9), VIOLET, o + 1, gradient=VIOLET_DEEP)),
        obj("Ball", (0.35, 0.3), sprite=sprite("circle", (0.6, 0.6), INK, o + 2, outline=(YELLOW, 0.05))),
        obj("Path", (-0.25, -0.25), rotation=-45, sprite=sprite("capsule", (0.16, 1.0), YELLOW, o + 2)),
        obj("Spark", (-0.6, -0.6), sprite=sprite("polygon", None, YELLOW, o + 3, points=star_shape(0.2, 0.08))),
    ], animator={"default": "in", "states": {"in": {"duration": 1.2, "loop": False, "keys": [
        {"t": 0, "scale": 0.6, "alpha": 0.0}, {"t": 0.7, "scale": 1.05, "alpha": 1.0}, {"t": 1.2, "scale": 1.0}]}}})
    return {"name": "Logo", "index": 0, "objects": [
        camera_object(),
        settings_offstage(),
        background_deco(),
        mark,
        obj("Maker", (0, -1.1), label=label("PEBBLE PEAK", 0.56, INK, o + 2)),
        obj("Studio", (0, -1.7), label=label("G A M E S", 0.3, ORANGE, o + 2)),
        obj("Screen", behaviours=[behaviour("companylogoscreen")]),
    ]}


def title_art(y):
    o = O_HUD
    return obj("TitleArt", (0, y), children=[
        obj("Bank", (0, 0.35), label=label("BANK", 0.9, YELLOW, o + 2)),
        obj("Shot", (0, -0.45), label=label("SHOT", 0.9, ORANGE, o + 2)),
        obj("Ball", (1.55, 0.75), sprite=sprite("circle", (0.4, 0.4), INK, o + 1, outline=(YELLOW, 0.04))),
        obj("Trail", (0.99, 0.53), rotation=-68, sprite=sprite("capsule", (0.1, 0.8), "#FFC93C88", o)),
    ])


def start_scene():
    o = O_HUD
    main = obj("MainCanvas", children=[
        title_art(2.6),
        wallet("Wallet", (-1.7, 4.45), "CoinsText"),
        obj("Ruby", (1.7, 4.45), sprite=sprite("rounded", (1.4, 0.56), "#150E34CC", o, radius=0.28,
                                               outline=("#E8505B88", 0.03)),
            children=[obj("Gem", (-0.45, 0), rotation=45, sprite=sprite("rect", (0.28, 0.28), RED, o + 1,
                                                                         outline=("#FFA3A9", 0.03))),
                      obj("RubyText", (0.15, 0), label=label("0", 0.34, "#FFA3A9", o + 2))]),
        ui_button("Store", (-0.95, -1.05), (1.7, 0.8), "Store", [call("Start", "Start_Controller.store")],
                  "secondary", o, text_size=0.32),
        # Both doors open a level of the campaign: say which, on the button.
        ui_button("GetCoins", (0.95, -1.05), (1.7, 0.8), None, [call("Start", "Start_Controller.getcoins")],
                  "gold", o, children=two_line_text("Get coins", "replay level 3", o, INK_DARK)),
        ui_button("GameInfo", (-0.95, -2.05), (1.7, 0.8), None, [call("Start", "Start_Controller.Gameinfo")],
                  "secondary", o, interactable=False, children=two_line_text("Challenge", "try level 41", o, INK)),
        ui_button("Share", (0.95, -2.05), (1.7, 0.8), "Share", [call("Start", "Start_Controller.Share")],
                  "secondary", o, text_size=0.32),
        ui_button("NoAds", (-1.9, -3.2), (1.3, 0.62), "No ads", [call("Start", "Start_Controller.NoAdbtn")],
                  "bad", o, text_size=0.24),
        ui_button("Exit", (1.9, -3.2), (1.3, 0.62), "Exit", [call("Start", "Start_Controller.sure_to_exit")],
                  "secondary", o, text_size=0.26, back=True),
        obj("GameInfoNote", (-0.95, -2.6), label=label("opens after level 12", 0.18, INK_DIM, o + 2, bold=False)),
    ] + settings_toggles("Settings", "MainCanvas", -0.45, -3.2, o))
    # The start button pulses once the banner has been asked for.
    start_btn = ui_button("StartButton", (0, 0.3), (3.4, 1.1), "PLAY", [call("Start", "Start_Controller.StartGame")],
                          "primary", o, text_size=0.56)
    # Two beats to draw the eye, then rest: a looping pulse would keep an idle
    # start screen redrawing sixty times a second.
    start_btn["animator"] = {"states": {"start_btn_anim": {"duration": 2.4, "loop": False, "keys": [
        {"t": 0, "scale": 1.0}, {"t": 0.6, "scale": 1.08}, {"t": 1.2, "scale": 1.0},
        {"t": 1.8, "scale": 1.08}, {"t": 2.4, "scale": 1.0}]}}}
    main["children"].insert(3, start_btn)

    share = obj("ShareCanvas", active=False, children=[
        dim_layer(O_PANEL),
        card("Card", (0, 0.3), (4.6, 4.6), O_PANEL + 1, title="Share Bankshot", title_y=1.6, children=[
            obj("Text", (0, 0.6), label=label("Tell your friends about it!", 0.28, INK, O_PANEL + 3, bold=False)),
            obj("Dots", (0, -0.2), children=[
                obj("A", (-0.9, 0), sprite=sprite("circle", (0.6, 0.6), "#3B5998", O_PANEL + 2)),
                obj("B", (0, 0), sprite=sprite("circle", (0.6, 0.6), "#1DA1F2", O_PANEL + 2)),
                obj("C", (0.9, 0), sprite=sprite("circle", (0.6, 0.6), GREEN, O_PANEL + 2)),
            ]),
        ]),
        ui_button("Close", (0, -1.3), (2.4, 0.75), "Close", [call("Start", "Start_Controller.Share_cancel")],
                  "primary", O_PANEL + 3, back=True),
    ])
    exit_panel = obj("ExitPanel", active=False, children=[
        dim_layer(O_PANEL + 10),
        card("Card", (0, 0.3), (4.4, 3.6), O_PANEL + 11, title="Leave the game?", title_y=1.0),
        ui_button("Yes", (-1.0, -0.4), (1.7, 0.78), "Exit", [call("Start", "Start_Controller.exit")], "bad",
                  O_PANEL + 13),
        # Back and the keys' first focus answer it by staying.
        ui_button("No", (1.0, -0.4), (1.7, 0.78), "Stay", [call("Start", "Start_Controller.cancel_exit")], "good",
                  O_PANEL + 13, back=True, focus=True),
    ])
    return {"name": "Start", "index": 1, "objects": [
        camera_object(),
        ad_manager(),
        settings_controller("Settings", "MainCanvas"),
        background_deco(),
        main,
        share,
        exit_panel,
        obj("Start", behaviours=[behaviour("Start_Controller", button="MainCanvas/GameInfo",
                                           Ruby_txt="MainCanvas/Ruby/RubyText",
                                           coins_text="MainCanvas/Wallet/CoinsText",
                                           startbtn="MainCanvas/StartButton", maincanvas="MainCanvas",
                                           sharecanvas="ShareCanvas", noad_btn="MainCanvas/NoAds",
                                           suretioexit="ExitPanel", locked_note="MainCanvas/GameInfoNote")]),
    ]}


def level_select_scene():
    o = O_HUD
    fields = {"rateuscan": "RateUsBanner", "canvas1": "Pages/Page1", "canvas2": "Pages/Page2",
              "canvas3": "Pages/Page3", "canvas4": "Pages/Page4", "playbonusround": "BonusBadge"}
    pages = []
    for p in range(4):
        page_name = "Page%d" % (p + 1)
        kids = [obj("Heading", (0, 3.3), label=label("Levels %d - %d" % (12 * p + 1, 12 * p + 12), 0.36, INK_DIM,
                                                      o + 2))]
        for i in range(12):
            n = 12 * p + i + 1
            col, row = i % 3, i // 3
            x, y = -1.65 + 1.65 * col, 2.1 - 1.45 * row
            path = "Pages/%s/Level%d" % (page_name, n)
            children = [obj("Ln", (0, 0.02), active=(n == 1), label=label(str(n), 0.5, INK, o + 3))]
            # Shown by the controller once the level is finished: a green tick
            # in the tile's corner, so finished and merely open tiles differ.
            children.append(done_mark("Done", (0.44, 0.4), o + 3))
            fields["Done%d" % n] = path + "/Done"
            if n > 1:
                children.append(lock_icon("Lock", (0, 0.02), o + 3))
                fields["level_%d" % n] = path
                fields["Ln%d" % n] = path + "/Ln"
                fields["Lock%d" % n] = path + "/Lock"
            kids.append(ui_button("Level%d" % n, (x, y), (1.3, 1.18), None,
                                  [call("LevelSelect", "Level_Controller.Level%d" % n)],
                                  "primary" if n % 10 else "gold", o, radius=0.3,
                                  interactable=(n == 1), children=children))
        nav = []
        if p == 0:
            nav.append(ui_button("Next", (1.6, -3.55), (1.5, 0.7), "Next", [call("LevelSelect", "Level_Controller.canvas1next")],
                                 "secondary", o, text_size=0.3))
        if p == 1:
            nav.append(ui_button("Prev", (-1.6, -3.55), (1.5, 0.7), "Back",
                                 [call("LevelSelect", "Level_Controller.canvas2previous")], "secondary", o, text_size=0.3))
            nav.append(ui_button("Next", (1.6, -3.55), (1.5, 0.7), "Next",
                                 [call("LevelSelect", "Level_Controller.canvas2next")], "secondary", o, text_size=0.3))
        if p == 2:
            nav.append(ui_button("Prev", (-1.6, -3.55), (1.5, 0.7), "Back",
                                 [call("LevelSelect", "Level_Controller.canvas3previous")], "secondary", o, text_size=0.3))
            # The controller only hides pages 1-3 here: the button shows page 4 itself.
            nav.append(ui_button("Next", (1.6, -3.55), (1.5, 0.7), "Next",
                                 [set_active("Pages/Page4", True),
                                  call("LevelSelect", "Level_Controller.canvas3next")], "secondary", o, text_size=0.3))
        if p == 3:
            nav.append(ui_button("Prev", (-1.6, -3.55), (1.5, 0.7), "Back",
                                 [call("LevelSelect", "Level_Controller.canvas4previous"),
                                  set_active("Pages/Page4", False)], "secondary", o, text_size=0.3))
        dots = obj("Dots", (0, -3.55), children=[
            obj("Dot%d" % (k + 1), (-0.36 + 0.24 * k, 0),
                sprite=sprite("circle", (0.14, 0.14), YELLOW if k == p else "#FFFFFF44", o + 1)) for k in range(4)])
        pages.append(obj(page_name, active=(p == 0), children=kids + nav + [dots]))
    return {"name": "LevelSelect", "index": 2, "objects": [
        camera_object(),
        ad_manager(),
        settings_offstage(),
        background_deco(),
        obj("Header", (0, 4.35), children=[
            obj("Title", (0, 0), label=label("Choose a level", 0.4, YELLOW, o + 2)),
        ]),
        ui_button("Home", (-2.05, 4.35), (0.8, 0.72), None, [call("LevelSelect", "Level_Controller.GO_ToHomePage")],
                  "secondary", o, children=[home_icon(o + 2)], back=True),
        obj("Pages", children=pages),
        obj("RateUsBanner", (0, -4.25), label=label("Win a level to open the next one", 0.22, INK_DIM, o + 2,
                                                     bold=False)),
        # What the gold tiles mean: winning one offers the bonus round.
        obj("GoldLegend", (0, -4.62), children=[
            obj("Swatch", (-1.78, 0), sprite=sprite("rounded", (0.3, 0.3), YELLOW, o + 1, radius=0.08,
                                                   gradient=GOLD_DEEP, outline=("#FFF0B0", 0.025))),
            obj("Text", (0.17, 0), label=label("Gold levels lead to a bonus round", 0.22, GOLD, o + 2, bold=False)),
        ]),
        obj("BonusBadge", (2.05, 4.35), sprite=sprite("polygon", None, YELLOW, o + 1, points=star_shape(0.3, 0.13),
                                                      outline=(ORANGE, 0.03))),
        obj("LevelSelect", behaviours=[behaviour("Level_Controller", **fields)]),
    ]}


def done_mark(name, position, order):
    return obj(name, position, active=False,
               sprite=sprite("circle", (0.36, 0.36), GREEN, order, outline=(INK, 0.03)),
               children=[obj("Tick", (0, 0), sprite=sprite("polygon", None, INK, order + 1,
                                                           points=[(-0.11, 0.01), (-0.06, 0.06), (-0.02, -0.01),
                                                                   (0.09, 0.1), (0.13, 0.05), (-0.02, -0.09)]))])


def home_icon(order):
    return obj("Icon", (0, 0), children=[
        obj("Roof", (0, 0.1), sprite=sprite("polygon", None, INK, order, points=[(-0.24, 0), (0.24, 0), (0, 0.2)])),
        obj("House", (0, -0.08), sprite=sprite("rect", (0.32, 0.2), INK, order)),
        obj("Door", (0, -0.12), sprite=sprite("rect", (0.09, 0.12), VIOLET_DEEP, order + 1)),
    ])


def win_scene():
    o = O_HUD
    confetti = []
    colors = [YELLOW, ORANGE, TEAL, RED, "#A99BFF"]
    for i in range(14):
        x = -2.4 + (i * 0.37) % 4.8
        y = 3.0 + ((i * 7) % 5) * 0.35
        confetti.append(obj("Bit%d" % i, (x, y), rotation=(i * 37) % 90,
                            sprite=sprite("rect", (0.14, 0.26), colors[i % 5], o - 4)))
    content = obj("WinContent", children=[
        obj("Confetti", children=confetti,
            animator={"default": "drift", "states": {"drift": {"duration": 2.4, "loop": True, "keys": [
                {"t": 0, "offset": [0, 0]}, {"t": 1.2, "offset": [0, -0.25]}, {"t": 2.4, "offset": [0, 0]}]}}}),
        card("Card", (0, 0.5), (4.8, 5.6), o - 2, children=[
            obj("Stars", (0, 1.7), children=[
                obj("S1", (-1.0, -0.15), sprite=sprite("polygon", None, YELLOW, o, points=star_shape(0.42, 0.18),
                                                       outline=(ORANGE, 0.04))),
                obj("S2", (0, 0.15), sprite=sprite("polygon", None, YELLOW, o, points=star_shape(0.58, 0.25),
                                                   outline=(ORANGE, 0.05))),
                obj("S3", (1.0, -0.15), sprite=sprite("polygon", None, YELLOW, o, points=star_shape(0.42, 0.18),
                                                      outline=(ORANGE, 0.04))),
            ]),
            obj("Complete", (0, 0.55), label=label("Complete!", 0.5, YELLOW, o + 2)),
            obj("ScoreText", (0, -0.15), label=label("+100 points", 0.3, INK_DIM, o + 2, bold=False)),
            obj("Earned", (0, -0.85), label=label("Your coins", 0.26, INK_DIM, o + 2, bold=False)),
            obj("Counter", (0, -1.55), sprite=sprite("rounded", (2.6, 0.7), "#150E34CC", o, radius=0.3,
                                                     outline=(GOLD_DEEP, 0.03)),
                children=[coin_icon("Coin", (-0.85, 0), 0.5, o + 1),
                          obj("Coins", (0.25, 0), label=label("...", 0.4, GOLD, o + 2))]),
        ]),
        obj("LevelName", (0, 4.15), label=label("Level", 0.6, INK, o + 2)),
    ])
    # Home and Next stay reachable while the bonus offer is up: they are no
    # part of the content it hides, and they lie above its shade.
    buttons = obj("WinButtons", children=[
        ui_button("Home", (-1.2, -3.2), (1.9, 0.86), "Home", [call("Win", "WinScreenController.Home")], "secondary",
                  O_PANEL + 3, text_size=0.34, back=True),
        ui_button("Next", (1.2, -3.2), (1.9, 0.86), "Next", [call("Win", "WinScreenController.next_Level")],
                  "primary", O_PANEL + 3, text_size=0.38),
    ])
    bonus = obj("BonusOffer", active=False, children=[
        dim_layer(O_PANEL),
        card("Card", (0, 0.4), (4.7, 5.4), O_PANEL + 1, title="Bonus round!", title_y=2.0, children=[
            obj("Coins", (0, 0.8), children=[coin_icon("C%d" % k, (-0.8 + 0.8 * k, 0.1 * (k % 2)), 0.6, O_PANEL + 2)
                                             for k in range(3)]),
            obj("Text", (0, -0.1), label=label("Catch falling coins,", 0.28, INK, O_PANEL + 3, bold=False)),
            obj("Text2", (0, -0.5), label=label("dodge the bricks!", 0.28, INK, O_PANEL + 3, bold=False)),
        ]),
        ui_button("WatchAd", (0, -1.2), (3.6, 0.84), "Watch ad to play", [call("Win", "WinScreenController.WatchAdtoplayBonus")],
                  "good", O_PANEL + 3, text_size=0.32),
        # Drawn over Home, so back answers the offer before it leaves the screen.
        ui_button("Cancel", (0, -2.15), (2.4, 0.7), "No thanks", [call("Win", "WinScreenController.Cancell")],
                  "secondary", O_PANEL + 4, text_size=0.28, back=True),
    ])
    # After the last level Next shows this in place of the usual content: the
    # campaign ends with a word, and its button leads to the level select.
    # Its shade covers Home and Next, so back answers it.
    done = obj("CampaignDone", active=False, children=[
        dim_layer(O_PANEL + 5),
        card("Card", (0, 0.5), (4.7, 5.6), O_PANEL + 6, children=[
            obj("Title", (0, 2.15), label=label("The end!", 0.5, YELLOW, O_PANEL + 8)),
            obj("Stars", (0, 1.25), children=[
                obj("S%d" % k, (-1.0 + 1.0 * k, 0.12 * (k % 2)), sprite=sprite(
                    "polygon", None, YELLOW, O_PANEL + 7, points=star_shape(0.36, 0.15), outline=(ORANGE, 0.04)))
                for k in range(3)]),
            obj("Text", (0, 0.3), label=label("That was the last of", 0.28, INK, O_PANEL + 8, bold=False)),
            obj("Text2", (0, -0.1), label=label("the 48 levels.", 0.28, INK, O_PANEL + 8, bold=False)),
            obj("Text3", (0, -0.75), label=label("Thanks for playing!", 0.32, YELLOW, O_PANEL + 8)),
        ]),
        ui_button("Levels", (0, -1.45), (3.0, 0.86), "Choose a level", [call("Win", "WinScreenController.LevelSelect")],
                  "primary", O_PANEL + 8, text_size=0.34, back=True, focus=True),
    ])
    return {"name": "WinScreen", "index": 3, "objects": [
        camera_object(),
        ad_manager(),
        settings_offstage(),
        background_deco(),
        content,
        bonus,
        buttons,
        done,
        obj("Sounds", children=[obj("Fanfare", audio=audio("win1")), obj("Chime", audio=audio("win2"))]),
        # The credit is no part of the content that the bonus offer hides.
        obj("CoinCredit", behaviours=[behaviour("coin_counter", SCORE="WinContent/Card/Counter/Coins")]),
        obj("Win", behaviours=[behaviour("WinScreenController", obj="WinContent/Card", coincounter="CoinCredit",
                                         Level_Finished="WinContent/LevelName", score=100,
                                         score_text="WinContent/Card/ScoreText", audio="Sounds/Chime",
                                         audio2="Sounds/Fanfare", winscreensss=["WinContent"],
                                         bonuslevelcan="BonusOffer", campaigndone="CampaignDone")]),
    ]}


def store_scene():
    o = O_HUD

    def shelf_item(name, y, title, price, buy_call, count_name, icon, active=None):
        return obj(name, (0, y), active=active,
                   sprite=sprite("rounded", (4.8, 1.9), CARD, o - 2, radius=0.3, gradient="#241858",
                                 outline=(CARD_EDGE, 0.04)),
                   children=[
                       icon,
                       obj("Name", (0.2, 0.45), label=label(title, 0.34, INK, o + 2, align="left")),
                       obj("Owned", (0.2, -0.05), label=label("Owned:", 0.24, INK_DIM, o + 2, bold=False, align="left")),
                       obj(count_name, (1.4, -0.05), label=label("0", 0.26, YELLOW, o + 2, align="left")),
                       ui_button("Buy", (1.25, -0.55), (1.9, 0.6), None, [buy_call], "gold", o,
                                 children=[coin_icon("Coin", (-0.55, 0), 0.34, o + 2),
                                           obj("Price", (0.2, 0), label=label(price, 0.3, INK_DARK, o + 3))]),
                   ])

    bomb_icon = obj("Icon", (-1.55, 0.05), sprite=sprite("circle", (1.0, 1.0), "#2B2838", o, gradient="#0E0C16",
                                                         outline=(ORANGE, 0.05)),
                    children=[obj("Spark", (0.38, 0.4), sprite=sprite("polygon", None, YELLOW, o + 1,
                                                                      points=star_shape(0.2, 0.08)))])
    ghost_icon = obj("Icon", (-1.55, 0.05), sprite=sprite("circle", (1.0, 1.0), "#A8ECFF55", o,
                                                          outline=("#DDF8FF", 0.05)),
                     children=[obj("Core", (0, 0), sprite=sprite("circle", (0.4, 0.4), "#FFFFFF66", o + 1))])
    shelf1 = shelf_item("Shelf1", 1.6, "Bomb ball", "500", call("Store", "storecontroller.Buybombball"), "BombCount",
                        bomb_icon)
    shelf2 = shelf_item("Shelf2", -0.5, "Invisible ball", "1000", call("Store", "storecontroller.BuyInvisball"),
                        "InvisCount", ghost_icon)
    # The placeholder lies wholly under the second shelf's opaque card, which
    # covers it once level 20 is finished.
    locked = obj("Shelf2Locked", (0, -0.5), sprite=sprite("rounded", (4.8, 1.9), "#FFFFFF0C", o - 6, radius=0.3,
                                                           outline=("#FFFFFF33", 0.03)),
                 children=[lock_icon("Lock", (0, 0.3), o - 5, scale=1.4),
                           obj("Text", (0, -0.45), label=label("Finish level 20 to open", 0.26, INK_DIM, o - 5,
                                                               bold=False))])
    outof = obj("OutOfCoins", active=False, children=[
        dim_layer(O_PANEL),
        card("Card", (0, 0.3), (4.6, 4.2), O_PANEL + 1, title="Not enough coins", title_y=1.4, children=[
            coin_icon("Coin", (0, 0.4), 0.8, O_PANEL + 2),
            obj("Text", (0, -0.3), label=label("Win levels to earn more.", 0.28, INK, O_PANEL + 3, bold=False)),
            obj("Text2", (0, -0.7), label=label("Get coins replays level 3.", 0.24, INK_DIM, O_PANEL + 3,
                                                bold=False)),
        ]),
        ui_button("Get", (-1.0, -1.15), (1.8, 0.74), "Get coins", [call("Store", "storecontroller.Getcoins")], "gold",
                  O_PANEL + 3, text_size=0.28, text_color=INK_DARK),
        ui_button("Close", (1.0, -1.15), (1.8, 0.74), "OK", [call("Store", "storecontroller.cancel")], "primary",
                  O_PANEL + 3, text_size=0.32, back=True),
    ])
    # A stock at the largest count takes no more: this says why nothing was bought.
    full = obj("StockFull", active=False, children=[
        dim_layer(O_PANEL),
        card("Card", (0, 0.3), (4.6, 4.2), O_PANEL + 1, title="No room for more", title_y=1.4, children=[
            obj("Text", (0, 0.3), label=label("You hold as many as", 0.28, INK, O_PANEL + 3, bold=False)),
            obj("Text2", (0, -0.1), label=label("the game can count.", 0.28, INK, O_PANEL + 3, bold=False)),
            obj("Text3", (0, -0.7), label=label("No coins were taken.", 0.24, INK_DIM, O_PANEL + 3, bold=False)),
        ]),
        ui_button("Close", (0, -1.15), (1.8, 0.74), "OK", [call("Store", "storecontroller.cancel")], "primary",
                  O_PANEL + 3, text_size=0.32, back=True),
    ])
    return {"name": "Store", "index": 4, "objects": [
        camera_object(),
        ad_manager(),
        settings_offstage(),
        background_deco(),
        obj("Title", (0, 3.45), label=label("Store", 0.7, YELLOW, o + 2)),
        ui_button("Home", (-2.05, 4.4), (0.8, 0.72), None, [call("Store", "storecontroller.gohome")], "secondary", o,
                  children=[home_icon(o + 2)], back=True),
        wallet("Wallet", (1.55, 4.4), "CoinsText"),
        obj("Ruby", (0.0, 4.4), sprite=sprite("rounded", (1.2, 0.56), "#150E34CC", o, radius=0.28,
                                              outline=("#E8505B88", 0.03)),
            children=[obj("Gem", (-0.35, 0), rotation=45, sprite=sprite("rect", (0.26, 0.26), RED, o + 1)),
                      obj("RubyText", (0.15, 0), label=label("0", 0.32, "#FFA3A9", o + 2))]),
        locked,
        shelf1,
        shelf2,
        ui_button("GetCoins", (0, -2.6), (3.2, 0.8), None, [call("Store", "storecontroller.Getcoins")],
                  "gold", o, children=two_line_text("Get more coins", "replay level 3 for coins", o, INK_DARK)),
        outof,
        full,
        obj("Store", behaviours=[behaviour("storecontroller", coin_txt="Wallet/CoinsText", ruby_text="Ruby/RubyText",
                                           numberof_bombballs="Shelf1/BombCount",
                                           numberof_invisballs="Shelf2/InvisCount", outofcoin_canvas="OutOfCoins",
                                           stockfull_canvas="StockFull", shelf2=["Shelf2"])]),
    ]}


def unused_scene():
    o = O_HUD
    return {"name": "Unused", "index": 53, "objects": [
        camera_object(),
        background_deco(),
        card("Card", (0, 0.5), (4.6, 5.0), o, title="Bankshot", title_y=1.8, children=[
            obj("Line1", (0, 0.8), label=label("Design, code and art", 0.28, INK_DIM, o + 2, bold=False)),
            obj("Line2", (0, 0.35), label=label("Pebble Peak Games", 0.34, INK, o + 2)),
            obj("Line3", (0, -0.4), label=label("Thanks for playing!", 0.3, YELLOW, o + 2)),
        ]),
    ]}


def rate_scene():
    o = O_HUD
    stars = []
    for k in range(5):
        x = -1.6 + 0.8 * k
        stars.append(ui_button("Star%d" % (k + 1), (x, 0.8), (0.74, 0.74), None,
                               [call("Rate", "Rateuss.star%drating" % (k + 1))], "secondary", o,
                               children=[obj("Empty", (0, 0), sprite=sprite("polygon", None, "#FFFFFF22", o + 1,
                                                                             points=star_shape(0.3, 0.13),
                                                                             outline=("#FFFFFF88", 0.025))),
                                         obj("Lit", (0, 0), sprite=sprite("polygon", None, YELLOW, o + 2,
                                                                           points=star_shape(0.3, 0.13),
                                                                           outline=(ORANGE, 0.03)))]))
    return {"name": "RateUs", "index": 54, "objects": [
        camera_object(),
        settings_offstage(),
        background_deco(),
        ui_button("Home", (-2.05, 4.4), (0.8, 0.72), None, [call("Rate", "Rateuss.Home")], "secondary", o,
                  children=[home_icon(o + 2)]),
        card("Card", (0, 0.5), (4.9, 6.4), o - 2, title="Enjoying Bankshot?", title_y=2.55, children=[
            obj("Ask", (0, 1.75), label=label("Tap a star to rate us", 0.28, INK_DIM, o + 2, bold=False)),
        ]),
        obj("Stars", children=stars),
        obj("Review", (0, -0.2), label=label("", 0.42, YELLOW, o + 2)),
        ui_button("RateNow", (0, -1.2), (3.4, 0.86), "Rate now", [call("Rate", "Rateuss.rateus")], "primary", o,
                  text_size=0.38),
        ui_button("Later", (0, -2.15), (2.6, 0.7), "Later", [call("Rate", "Rateuss.Later")], "secondary", o,
                  text_size=0.3, back=True),
        obj("Rate", behaviours=[behaviour("Rateuss", satr1="Stars/Star1/Lit", satr2="Stars/Star2/Lit",
                                          satr3="Stars/Star3/Lit", satr4="Stars/Star4/Lit", satr5="Stars/Star5/Lit",
                                          thisone="Card", review_txt="Review", canvas1="Card", canvas2="Stars",
                                          canvas3="RateNow", canvas4="Later")]),
    ]}


def bonus_scene():
    o = O_HUD
    lose = obj("LosePanel", active=False, children=[
        dim_layer(O_PANEL),
        card("Card", (0, 0.3), (4.6, 4.6), O_PANEL + 1, title="Round over!", title_y=1.6, children=[
            coin_icon("Coin", (0, 0.55), 0.9, O_PANEL + 2),
            obj("Text", (0, -0.3), label=label("Collect what you caught", 0.28, INK, O_PANEL + 3, bold=False)),
        ]),
        ui_button("Collect", (0, -1.0), (3.2, 0.82), "Collect", [call("Bonus", "BonusRound_Controller.CollectBonus")],
                  "good", O_PANEL + 3, text_size=0.36),
        ui_button("Home", (0, -1.95), (2.2, 0.66), "Home", [call("Bonus", "BonusRound_Controller.CollectBonus")],
                  "secondary", O_PANEL + 3, text_size=0.3, back=True),
    ])
    player = obj("Player", (0, -3.4), tag="Player",
                 sprite=sprite("rounded", (1.2, 0.36), ORANGE, O_BALL, radius=0.16, gradient=ORANGE_DEEP,
                               outline=(YELLOW, 0.04)),
                 collider=box(1.2, 0.36), body={"type": "kinematic"},
                 behaviours=[behaviour("MovingPlayer", movementspeed=4.5, rigidbody="Player", speed=12.0)],
                 children=[obj("Cup", (0, 0.25), sprite=sprite("rounded", (0.9, 0.16), YELLOW, O_BALL + 1,
                                                             radius=0.06))])
    return {"name": "BonusRound", "index": 55, "objects": [
        camera_object(),
        ad_manager(),
        settings_offstage(),
        background_deco(),
        obj("Hint", (0, 0.5), label=label("Slide to catch the coins!", 0.3, INK_DIM, O_FIELD, bold=False),
            animator={"default": "fade", "states": {"fade": {"duration": 4.0, "loop": False, "keys": [
                {"t": 0, "alpha": 1.0}, {"t": 3.0, "alpha": 1.0}, {"t": 4.0, "alpha": 0.0}]}}}),
        obj("Counter", (1.2, 4.15), sprite=sprite("rounded", (1.9, 0.62), "#150E34CC", o, radius=0.3,
                                                  outline=(GOLD_DEEP, 0.03)),
            children=[coin_icon("Coin", (0.75, 0), 0.46, o + 1),
                      # The coins fly to the world point (1.95, 4.15): the coin icon sits there.
                      obj("CoinText", (-0.25, 0), label=label("0", 0.38, GOLD, o + 2))]),
        player,
        obj("ground", (0, -6.2), tag="ground", collider=box(8, 1.0)),
        lose,
        obj("Bonus", behaviours=[behaviour("BonusRound_Controller", losecanvas="LosePanel",
                                           coin_text="Counter/CoinText",
                                           prefs=["hurdle_block", "hurdle_bar", "hurdle_spike", "hurdle_pair"],
                                           coin_pref="bonus_coin")]),
    ]}


# ---------------------------------------------------------------- output


def scene_file(scene):
    return "%02d_%s.json" % (scene["index"], scene["name"].replace(" ", "_"))


def dumps(value, indent=0, width=120):
    """JSON that reads well and diffs well: a value that fits stays on one
    line, and arrays of plain values are always written on one line."""
    one = json.dumps(value, ensure_ascii=False, separators=(", ", ": "))
    plain_array = isinstance(value, list) and all(not isinstance(e, (list, dict)) for e in value)
    if plain_array or not isinstance(value, (list, dict)) or not value or indent + len(one) <= width:
        return one
    pad = " " * (indent + 2)
    if isinstance(value, list):
        items = [pad + dumps(e, indent + 2, width) for e in value]
        return "[\n" + ",\n".join(items) + "\n" + " " * indent + "]"
    items = []
    for k, v in value.items():
        key = json.dumps(k, ensure_ascii=False) + ": "
        body = dumps(v, indent + 2, width - len(key)) if isinstance(v, (list, dict)) else dumps(v, indent + 2, width)
        items.append(pad + key + body)
    return "{\n" + ",\n".join(items) + "\n" + " " * indent + "}"


def file_text(data):
    return dumps(data) + "\n"


def generated_files():
    """Every file the generator owns, by path under content/, with its text."""
    out = {}
    for s in [logo_scene(), start_scene(), level_select_scene(), win_scene(), store_scene(), unused_scene(),
              rate_scene(), bonus_scene()]:
        out["scenes/" + scene_file(s)] = file_text(s)
    for tid, t in templates().items():
        out["templates/%s.json" % tid] = file_text(t)
    for pid, p in parts().items():
        out["parts/%s.json" % pid] = file_text(p)
    out["sounds.json"] = file_text(SOUNDS)
    return out


def load_levels(module_path):
    """(number, function) of every level_N of a prototype module."""
    import importlib.util
    import re
    sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
    sys.modules.setdefault("gen_content", sys.modules[__name__])
    spec = importlib.util.spec_from_file_location(os.path.splitext(os.path.basename(module_path))[0], module_path)
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    if hasattr(module, "levels"):
        found = module.levels(sys.modules[__name__])
    else:
        found = getattr(module, "LEVELS", None)
    if found is None:
        found = [getattr(module, n) for n in dir(module) if re.fullmatch(r"level_\d+", n)]
    items = found.items() if isinstance(found, dict) else [(int(re.search(r"\d+", f.__name__).group()), f)
                                                           for f in found]
    return sorted(items)


def write_level_files(module_path, numbers, force, to_stdout=False):
    written = 0
    for n, make in load_levels(module_path):
        if numbers and n not in numbers:
            continue
        scene = level_file(n, make())
        if to_stdout:
            sys.stdout.write(file_text(scene))
            written += 1
            continue
        path = os.path.join(CONTENT, "scenes", scene_file(scene))
        if os.path.exists(path) and not force:
            print("%s exists: left as it is (--force replaces it)" % os.path.relpath(path, ROOT))
            continue
        with open(path, "w", encoding="utf-8") as f:
            f.write(file_text(scene))
        print("wrote %s" % os.path.relpath(path, ROOT))
        written += 1
    return written


def main(argv=None):
    import argparse
    ap = argparse.ArgumentParser(
        description="Writes the generated part of content/: the screens (scenes 0-4 and 53-55), the templates, "
                    "the parts that level files instance (content/parts/) and content/sounds.json. Level files "
                    "(content/scenes/NN_Level_N.json) are hand-edited and never touched, except by "
                    "--level-file on request.")
    ap.add_argument("--check", action="store_true",
                    help="write nothing; list every generated file that differs from what would be written "
                         "and exit 1 if any does")
    ap.add_argument("--level-file", metavar="MODULE",
                    help="write level files from the level_N() functions of a prototype module "
                         "(e.g. tools/content/my_levels.py)")
    ap.add_argument("levels", nargs="*", type=int, help="with --level-file: only these level numbers")
    ap.add_argument("--force", action="store_true", help="with --level-file: replace level files that exist")
    ap.add_argument("--print", action="store_true", dest="to_stdout",
                    help="with --level-file: print the level files instead of writing them")
    args = ap.parse_args(argv)
    if args.level_file:
        write_level_files(args.level_file, set(args.levels), args.force, args.to_stdout)
        return 0
    if args.levels:
        ap.error("level numbers go with --level-file")
    files = generated_files()
    if args.check:
        stale = []
        for rel, text in sorted(files.items()):
            path = os.path.join(CONTENT, rel)
            try:
                with open(path, encoding="utf-8") as f:
                    same = f.read() == text
            except OSError:
                same = False
            if not same:
                stale.append(rel)
        for rel in stale:
            print("content/%s differs from what tools/content/gen_content.py writes" % rel)
        if stale:
            print("run python3 tools/content/gen_content.py and commit the result")
            return 1
        print("all %d generated files are current" % len(files))
        return 0
    for rel, text in sorted(files.items()):
        path = os.path.join(CONTENT, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    print("wrote %d files under content/" % len(files))
    return 0


if __name__ == "__main__":
    sys.exit(main())
