#!/usr/bin/env python3
"""Writes assets/scenes/Game.json, the game scene, from the layout below.

The scene is data: one root "Game" holding the controllers, the skyscraper with its 20 office
floors, the stadium, the camera rig, the play area and the HUD. Widgets are addressed by name by
the hosts (and the player bot), so their names are an interface: the layout below uses each
widget's id, and the scene gets the name app/web/ViewSchema.json gives that id (the page reads
the same names from the same schema).
Run it after changing the layout or the schema: python3 scripts/make_game_scene.py
The build runs it with --check, which fails while assets/scenes/Game.json is stale.
"""
import argparse
import json
import os
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SCHEMA = os.path.join(ROOT, "app", "web", "ViewSchema.json")
SCENE = os.path.join(ROOT, "assets", "scenes", "Game.json")

FLOORS = 20
FLOOR_HEIGHT = 3.73  # height of one office floor, as the spawn point and camera use it


def obj(name, components=None, children=None, position=None, scale=None, rotation=None, active=True):
    o = {"name": name}
    if not active:
        o["active"] = False
    if position is not None:
        o["position"] = position
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = components
    if children:
        o["children"] = children
    return o


def widget(name, x, y, components=None, children=None, active=True, scale=None, w=100, h=100):
    comps = [{"type": "RectTransform", "anchoredPosition": [x, y], "sizeDelta": [w, h]}] + (components or [])
    return obj(name, comps, children, position=[x, y, 0], active=active, scale=scale)


def text(name, x, y, value, **kw):
    return widget(name, x, y, [{"type": "Text", "text": value}], **kw)


def image(name, x, y, sprite, fill=1.0, **kw):
    return widget(name, x, y, [{"type": "Image", "sprite": sprite, "fillAmount": fill}], **kw)


def button(name, x, y, label_name=None, label="", sprite="Button", interactable=True, extra=None, children=None, **kw):
    kids = list(children or [])
    if label_name:
        kids.append(text(label_name, 0, 0, label))
    comps = [{"type": "Image", "sprite": sprite}, {"type": "Button", "interactable": interactable}] + (extra or [])
    return widget(name, x, y, comps, kids, **kw)


def hand(name):
    return image(name, 0, -60, "TutorialHand", active=False)


# --- the building ---------------------------------------------------------------------------

def office_floor(i):
    n = i + 1
    path = f"Skyscraper/Floors/Floor{n}"
    props = [obj(f"Desk{k}", [{"type": "MeshFilter", "mesh": "Desk"}, {"type": "Renderer", "material": "Desk"}],
                 position=[x, 0, z]) for k, (x, z) in enumerate([(-7.5, 6.0), (7.5, 6.0), (-7.5, -6.0), (7.5, -6.0)])]
    points = [obj(f"Puff{k}", position=[x, 0, z]) for k, (x, z) in enumerate([(-6, 0), (6, 0), (0, 6), (0, -6)])]
    return obj(f"Floor{n}", [
        {"type": "MeshFilter", "mesh": "OfficeFloor"},
        {"type": "Renderer", "material": f"Office_{(i % 5) + 1}"},
        {"type": "OfficeFloor", "particleSpawnPoints": [f"{path}/Points/{p['name']}" for p in points],
         "allProps": [f"{path}/Props/{p['name']}" for p in props]},
    ], [obj("Props", children=props), obj("Points", children=points)],
        position=[0, round(i * FLOOR_HEIGHT, 4), 0], active=(i == 0))


def skyscraper():
    floors = [office_floor(i) for i in range(FLOORS)]
    return obj("Skyscraper", [
        {"type": "Building", "AllFloors": ["Skyscraper/Street", "Skyscraper/Lobby"]},
    ], [
        obj("Floors", children=floors),
        obj("Street", [{"type": "MeshFilter", "mesh": "Street"}, {"type": "Renderer", "material": "Street"}],
            position=[0, -0.2, 0]),
        obj("Lobby", [{"type": "MeshFilter", "mesh": "Lobby"}, {"type": "Renderer", "material": "Lobby"}],
            position=[0, -1.5, 0]),
    ])


def stadium():
    return obj("Stadium", [{"type": "Stadium"}, {"type": "MeshFilter", "mesh": "Stadium"},
                           {"type": "Renderer", "material": "Stadium"}], active=False)


def camera_rig():
    return obj("CameraRig", [{"type": "RotateCam"}], [
        obj("CMMain", [{"type": "VirtualCamera", "priority": 10}, {"type": "Camera", "isMain": True,
                                                                    "fieldOfView": 50}],
            position=[0, 0, -30], rotation=[32, 0, 0]),
    ], position=[0, 23.5, 0])


# --- the HUD --------------------------------------------------------------------------------

def upgrade_button(name, label_name, rw_name, x, y, rw_reason_sprite):
    rw = button(rw_name, 0, 110, sprite=rw_reason_sprite, active=False) if rw_name else None
    kids = [rw] if rw else []
    return button(name, x, y, label_name, "$0", children=kids, w=160, h=120)


def skyscraper_picture():
    icons = []
    for i in range(FLOORS):
        icons.append(widget(f"CompanyIcon{i}", 0, 40 + i * 28.748, [{"type": "Animator"}],
                            [image(f"CompanyLogo{i}", 0, 0, "Unknown")], active=(i <= 1)))
    return widget("SkyscraperImage", -430, -100, [
        {"type": "Image", "sprite": "SkyscraperFill", "fillAmount": 0.1},
        {"type": "Skyscraper", "SpriteSort": [f"Company{i + 1}" for i in range(FLOORS)],
         "CompanySort": [f"Canvas/Main/SkyscraperImage/Icons/CompanyIcon{i}" for i in range(FLOORS)],
         "QuestionMartImage": "QuestionMark",
         "SkyScraperSlider": {"object": "Canvas/Main/SkyscraperImage/SkyScraperSlider", "component": "Image"},
         "TopPart": "Canvas/Main/SkyscraperImage/TopPart"},
    ], [
        widget("Icons", 0, 0, children=icons),
        image("SkyScraperSlider", 30, 0, "SliderFill", 0.05),
        image("TopPart", 0, 28.748 + 1 - 265.4, "Roof"),
    ], scale=[0, 0, 0])


def floor_panel():
    return button("FloorUp", 430, 200, sprite="ArrowUp", interactable=False, extra=[
        {"type": "Animator"},
        {"type": "FloorUp", "FloorDownButton": "Canvas/Main/FloorDown", "BuyButton": "Canvas/Main/FloorUp/BuyPanel",
         "UpImage": "Canvas/Main/FloorUp/UpImage", "TutorialClick": "Canvas/Main/FloorUp/BuyPanel/BuyFloorHand",
         "CostText": {"object": "Canvas/Main/FloorUp/BuyPanel/BuyFloorButton/FloorCostText", "component": "Text"},
         "BuyButtonElements": [{"object": "Canvas/Main/FloorUp/BuyPanel/BuyFloorButton", "component": "Button"}]},
    ], children=[
        button("UpImage", 0, 0, sprite="ArrowUpImage", interactable=False),
        widget("BuyPanel", 0, -120, [{"type": "Image", "sprite": "BuyFloorPanel"}], [
            button("BuyFloorButton", 0, 0, "FloorCostText", "$0", w=180, h=90),
            hand("BuyFloorHand"),
        ]),
    ])


def shop_panel():
    skins = [("Watermelon", -180, 120), ("Tiger", 180, 120), ("Smiley", -180, -160), ("Whell", 180, -160)]
    kids = [text("ShopTitle", 0, 380, "Ball Skins"), button("ShopExitButton", 300, 380, "ShopExitLabel", "Close", sprite="Close")]
    fields = {"type": "ShopManager", "ButtonExit": {"object": "Canvas/Shop/ShopExitButton", "component": "Button"},
              "CostWatermelon": 2500, "CostTiger": 10000, "CostSmiley": 40000, "CostWhell": 150000}
    for skin, x, y in skins:
        kids.append(button(f"Button{skin}", x, y, f"Text{skin}", "0", sprite=f"Skin{skin}", w=220, h=220,
                           children=[button(f"RW{skin}Button", 0, -140, sprite="RewardedAd", active=False)]))
        fields[f"Button{skin}"] = {"object": f"Canvas/Shop/Button{skin}", "component": "Button"}
        fields[f"Text{skin}"] = {"object": f"Canvas/Shop/Button{skin}/Text{skin}", "component": "Text"}
        fields[f"RW{skin}Button"] = f"Canvas/Shop/Button{skin}/RW{skin}Button"
    return widget("Shop", 0, 0, [{"type": "Image", "sprite": "ShopPanel"}, fields], kids, scale=[0, 0, 0],
                  w=720, h=1000)


def main_display():
    slots = [button(f"StyleSlot{i}", 0, 130 * (i + 1), sprite=f"KickStyle{i}", w=110, h=110) for i in range(5)]
    return widget("Main", 0, 0, children=[
        text("TotalMoneyText", 0, 560, "0"),
        text("EarnPerSecText", 0, 500, "0.00/s"),
        image("SpeedSlider", 0, 440, "SpeedFill", 0.0, w=400, h=30),
        image("TapHand", 0, 0, "TapHint"),
        upgrade_button("ButtonAddJuggle", "AddJuggleText", "RWAddJuggleButton", -270, -520, "RewardedAd"),
        upgrade_button("ButtonMerge", "MergeText", "RWMergeButton", -90, -520, "RewardedAd"),
        upgrade_button("ButtonAddKickStyle", "AddKickStyleText", None, 90, -520, "RewardedAd"),
        upgrade_button("ButtonIncome", "IncomeText", "RWIncomeButton", 270, -520, "RewardedAd"),
        widget("TutHands", 0, 0, children=[
            image("TutHandAddJuggle", -270, -440, "TutorialHand", active=False),
            image("TutHandMerge", -90, -440, "TutorialHand", active=False),
            image("TutHandAddStyle", 90, -440, "TutorialHand", active=False),
            image("TutHandHeadKick", 90, -260, "TutorialHand", active=False),
        ]),
        widget("StyleSlot", 90, -520, [
            {"type": "StyleSlotControl", "AllSlots": [f"Canvas/Main/StyleSlot/StyleSlot{i}" for i in range(5)],
             "AddKickStyleButton": "Canvas/Main/StyleSlot/SlotFoot"},
        ], slots + [widget("SlotFoot", 0, 0)], active=False),
        button("ButBonus", 430, -320, sprite="BonusButton", interactable=False, extra=[
            {"type": "Animator"},
            {"type": "Bonus", "FillImage": {"object": "Canvas/Main/ButBonus/BonusFill", "component": "Image"},
             "animationImage": "Canvas/Main/ButBonus/BonusReady", "TutorialClick": "Canvas/Main/ButBonus/BonusHand"},
        ], children=[image("BonusFill", 0, 0, "BonusFill", 0.0), image("BonusReady", 0, 0, "BonusGlow", active=False),
                     hand("BonusHand")]),
        button("ShopButton", -430, 320, sprite="ShopButton", scale=[0, 0, 0], extra=[
            {"type": "ShopButton", "tutorialClick": "Canvas/Main/ShopButton/ShopHand"}], children=[hand("ShopHand")]),
        button("SettingsButton", 430, 560, sprite="Settings"),
        widget("LevelPanel", 0, 640, [{"type": "LevelManager",
                                       "progressBar": {"object": "Canvas/Main/LevelPanel/LevelBar", "component": "Image"},
                                       "levelText": {"object": "Canvas/Main/LevelPanel/LevelText", "component": "Text"}}],
               [image("LevelBar", 0, 0, "LevelFill", 0.0, w=300, h=24), text("LevelText", -190, 0, "1")]),
        floor_panel(),
        button("FloorDown", 430, 80, sprite="ArrowDown", extra=[{"type": "Animator"}]),
        skyscraper_picture(),
    ])


def canvas():
    return widget("Canvas", 0, 0, [
        {"type": "UIManager",
         "TapHand": "Canvas/Main/TapHand", "StyleSlot": "Canvas/Main/StyleSlot",
         "TutHandAddJuggle": "Canvas/Main/TutHands/TutHandAddJuggle", "TutHandMerge": "Canvas/Main/TutHands/TutHandMerge",
         "TutHandAddStyle": "Canvas/Main/TutHands/TutHandAddStyle",
         "TutHandHeadKick": "Canvas/Main/TutHands/TutHandHeadKick",
         "RWAddJuggleButton": "Canvas/Main/ButtonAddJuggle/RWAddJuggleButton",
         "RWMergeButton": "Canvas/Main/ButtonMerge/RWMergeButton",
         "RWIncomeButton": "Canvas/Main/ButtonIncome/RWIncomeButton",
         "ButtonAddJuggle": "Canvas/Main/ButtonAddJuggle", "ButtonMerge": "Canvas/Main/ButtonMerge",
         "ButtonAddKickStyle": "Canvas/Main/ButtonAddKickStyle", "ButtonIncome": "Canvas/Main/ButtonIncome",
         "ButBonus": "Canvas/Main/ButBonus",
         "AddJuggleText": "Canvas/Main/ButtonAddJuggle/AddJuggleText", "MergeText": "Canvas/Main/ButtonMerge/MergeText",
         "AddKickStyleText": "Canvas/Main/ButtonAddKickStyle/AddKickStyleText",
         "IncomeText": "Canvas/Main/ButtonIncome/IncomeText",
         "EarnPerSecText": "Canvas/Main/EarnPerSecText", "TotalMoneyText": "Canvas/Main/TotalMoneyText",
         "SpeedSlider": "Canvas/Main/SpeedSlider", "Shop": "Canvas/Shop", "ShopButton": "Canvas/Main/ShopButton",
         "SkyscraperImage": "Canvas/Main/SkyscraperImage", "BonusTimer": "Canvas/BonusTimer", "Main": "Canvas/Main",
         "SettingsButton": "Canvas/Main/SettingsButton"},
    ], [
        main_display(),
        widget("BonusTimer", 0, 420, [{"type": "Text", "text": "20"}, {"type": "Timer"}], active=False),
        shop_panel(),
        widget("PatternTitle", 0, 760, [
            {"type": "PatternName", "PatternText": {"object": "Canvas/PatternTitle/PatternText", "component": "Text"},
             "TopPos": "Canvas/TitleTopPos", "MidPos": "Canvas/TitleMidPos"}],
               [text("PatternText", 0, 0, "")]),
        widget("TitleTopPos", 0, 760),
        widget("TitleMidPos", 0, 250),
        widget("FPSText", -430, 600, [{"type": "Text", "text": ""}, {"type": "FPSCounter", "refresh": 0.5}]),
    ])


def scene():
    floor_paths = [f"Skyscraper/Floors/Floor{i + 1}" for i in range(FLOORS)]
    return obj("Game", children=[
        obj("GameManager", [{"type": "GameManager", "SpawnPoint": "SpawnPoint", "Skyscraper": "Skyscraper",
                             "Stadium": "Stadium"}]),
        obj("SpawnPoint"),
        skyscraper(),
        stadium(),
        camera_rig(),
        obj("CameraTarget", position=[0, 0, 0]),
        obj("CameraManager", [{"type": "CameraManager", "cMCamEnum": "CMMain", "CMMain": "CameraRig/CMMain"},
                              {"type": "CameraShake", "virtualCamera": "CameraRig/CMMain"}]),
        obj("PlayArea", [{"type": "InputController", "Camera": "CameraRig", "target": "CameraTarget",
                          "rotationSpeed": 10}]),
        obj("AudioManager", [{"type": "AudioManager", "audioPlay": "AudioManager/Effects",
                              "soundPlay": "AudioManager/Music"}],
            [obj("Effects", [{"type": "AudioSource"}]), obj("Music", [{"type": "AudioSource"}])]),
        obj("FloorManager", [{"type": "FloorManager", "AllFloors": floor_paths,
                              "ButtonFloorUp": "Canvas/Main/FloorUp", "ButtonFloorDown": "Canvas/Main/FloorDown"}]),
        canvas(),
        obj("JuggleManager", [{"type": "JuggleManager"}]),
        obj("PatternManager", [{"type": "PatternManager"}]),
    ])


# --- widget names from the view schema -------------------------------------------------------

def widget_names():
    """The game scene's widget names by id, as the view schema lists them."""
    with open(SCHEMA, encoding="utf-8") as f:
        schema = json.load(f)
    for group in schema["widgets"]:
        if group["asset"] == "scenes/Game.json":
            return group["names"]
    raise SystemExit("make_game_scene: the view schema lists no widgets of scenes/Game.json")


def named(tree, names, used):
    """Renames the widgets from id to name: object names, and each segment of a reference path."""
    if isinstance(tree, dict):
        out = {}
        for key, value in tree.items():
            if key == "name" and isinstance(value, str) and ("components" in tree or "children" in tree or value in names):
                used.add(value)
                out[key] = names.get(value, value)
            elif isinstance(value, str) and "/" in value:
                out[key] = "/".join(names.get(part, part) for part in value.split("/"))
            else:
                out[key] = named(value, names, used)
        return out
    if isinstance(tree, list):
        return [named(value, names, used) for value in tree]
    return tree


def scene_text():
    names = widget_names()
    used = set()
    tree = named(scene(), names, used)
    missing = [key for key in names if key not in used]
    if missing:
        raise SystemExit("make_game_scene: the view schema names widgets the scene does not have: " + ", ".join(missing))
    return json.dumps(tree, indent=1) + "\n"


def main():
    parser = argparse.ArgumentParser(description="Writes (or checks) assets/scenes/Game.json.")
    parser.add_argument("--check", action="store_true", help="fail when assets/scenes/Game.json is stale")
    args = parser.parse_args()
    text = scene_text()
    if args.check:
        current = open(SCENE, encoding="utf-8").read() if os.path.exists(SCENE) else ""
        if current != text:
            print("make_game_scene: assets/scenes/Game.json is stale: run python3 scripts/make_game_scene.py",
                  file=sys.stderr)
            return 1
        return 0
    with open(SCENE, "w", encoding="utf-8") as f:
        f.write(text)
    print("wrote", SCENE)
    return 0


if __name__ == "__main__":
    sys.exit(main())
