#pragma once

namespace app {

class ComponentRegistry;

// Each area of the game registers the components its scene and template files may name.
void AddRosterComponents(ComponentRegistry& registry);     ///< GameManager, JuggleManager
void AddPatternComponents(ComponentRegistry& registry);    ///< PatternManager, PatternName, StyleSlotControl
void AddInterfaceComponents(ComponentRegistry& registry);  ///< UIManager, FPSCounter
void AddSettingsComponents(ComponentRegistry& registry);   ///< AudioManager, SettingsManager, ToggleSwitch
void AddFloorComponents(ComponentRegistry& registry);      ///< floors, buildings, bonus, timer
void AddShopComponents(ComponentRegistry& registry);       ///< ShopManager, ShopButton
void AddCameraComponents(ComponentRegistry& registry);     ///< InputController, RotateCam, CameraManager, CameraShake

}  // namespace app
