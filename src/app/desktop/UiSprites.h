#pragma once
// The game's sprites, drawn as vector shapes into an ImGui draw list (no image files): panel
// cards, frames, knobs and the icons of the menu and the HUD, tinted by the image's colour.
#include <imgui.h>

#include <string_view>

namespace bh {

/// Draws the sprite 'name' into the rectangle (window points, top-left to bottom-right); icons
/// keep their square shape, centred. A pressed control's sprite sits a little lower and smaller.
/// False for a name it does not know (the caller draws the plain tinted rectangle).
bool DrawUiSprite(ImDrawList* dl, std::string_view name, ImVec2 min, ImVec2 max, ImU32 color, bool pressed);

/// A filled image whose sprite is drawn as an arc ("Ring"): the share 'amount' [0..1] of the
/// ring, clockwise from the top. False for other sprites.
bool DrawUiSpriteFill(ImDrawList* dl, std::string_view name, ImVec2 min, ImVec2 max, ImU32 color, float amount);

}  // namespace bh
