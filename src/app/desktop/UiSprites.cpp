/*
 * Turns a sprite name, a rectangle and a colour into filled and stroked shapes appended to an
 * ImGui draw list. DrawUiSprite first adjusts the rectangle for a pressed control, then tries the
 * names with geometry of their own, and last looks the name up in the Icons table. An icon's
 * drawer receives a Pen set to a centred square, so its coordinates hold at whatever size it
 * appears. DrawUiSpriteFill draws the partial ring and shares RingWidth with the full one, so both
 * cover the same band.
 */
#include "app/desktop/UiSprites.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <string>
#include <unordered_map>

namespace bh {

namespace {

constexpr float kPi = 3.14159265f;

// Below 1 the factor scales each channel down; from 1 up, its excess is the share of the way to
// white, so a channel of 0.5 at factor 1.6 becomes 0.5 + 0.5 * 0.6 = 0.8. Alpha changes only by
// alphaFactor.
ImU32 Shade(ImU32 color, float factor, float alphaFactor = 1.0f) {
  ImVec4 c = ImGui::ColorConvertU32ToFloat4(color);
  auto mix = [&](float v) { return factor >= 1.0f ? v + (1.0f - v) * (factor - 1.0f) : v * factor; };
  return ImGui::ColorConvertFloat4ToU32(ImVec4(mix(c.x), mix(c.y), mix(c.z), c.w * alphaFactor));
}

// A square of side 's' at 'origin'; points are given in its unit coordinates (y down).
struct Pen {
  // Shapes appended later cover earlier ones, so the order of calls in a drawer is its layering.
  ImDrawList* dl;
  ImVec2 origin;
  float s;
  // The sprite's tint, read by the drawers; the helpers below paint with the colour passed to
  // them.
  ImU32 color;

  ImVec2 P(float u, float v) const { return ImVec2(origin.x + u * s, origin.y + v * s); }
  float L(float d) const { return d * s; }
  void Rect(float u0, float v0, float u1, float v1, ImU32 c, float round = 0) const {
    dl->AddRectFilled(P(u0, v0), P(u1, v1), c, L(round));
  }
  void Circle(float u, float v, float r, ImU32 c) const { dl->AddCircleFilled(P(u, v), L(r), c, 32); }
  void Ring(float u, float v, float r, float w, ImU32 c) const { dl->AddCircle(P(u, v), L(r), c, 32, L(w)); }
  void Line(float u0, float v0, float u1, float v1, float w, ImU32 c) const {
    dl->AddLine(P(u0, v0), P(u1, v1), c, L(w));
  }
  void Tri(float u0, float v0, float u1, float v1, float u2, float v2, ImU32 c) const {
    dl->AddTriangleFilled(P(u0, v0), P(u1, v1), P(u2, v2), c);
  }
  // Angles are in radians from the right-hand side and grow clockwise, as y points down: -kPi / 2
  // is the top. PathArcTo only collects points; PathStroke draws them as an open line and empties
  // the path, so the two calls belong together.
  void Arc(float u, float v, float r, float from, float to, float w, ImU32 c) const {
    dl->PathArcTo(P(u, v), L(r), from, to, 24);
    dl->PathStroke(c, 0, L(w));
  }
};

using Drawer = std::function<void(const Pen&)>;

void Cash(const Pen& p) {
  const ImU32 dark = Shade(p.color, 0.55f);
  p.Rect(0.05f, 0.22f, 0.95f, 0.78f, p.color, 0.06f);
  p.dl->AddRect(p.P(0.11f, 0.28f), p.P(0.89f, 0.72f), dark, 0, 0, p.L(0.04f));
  p.Circle(0.5f, 0.5f, 0.13f, dark);
  p.Circle(0.22f, 0.5f, 0.04f, dark);
  p.Circle(0.78f, 0.5f, 0.04f, dark);
}

void Gold(const Pen& p) {
  p.Circle(0.5f, 0.5f, 0.45f, p.color);
  p.Ring(0.5f, 0.5f, 0.33f, 0.06f, Shade(p.color, 0.7f));
  // From 198 to 261 degrees, a highlight on the coin's upper left.
  p.Arc(0.5f, 0.5f, 0.38f, kPi * 1.1f, kPi * 1.45f, 0.06f, Shade(p.color, 1.6f));
}

void Lock(const Pen& p) {
  // The half circle ends at u 0.31 and 0.69, where the straight legs take over; they run down to
  // 0.5, just past the body's top at 0.48, so no gap shows.
  p.Arc(0.5f, 0.42f, 0.19f, kPi, 2 * kPi, 0.09f, p.color);
  p.Line(0.31f, 0.42f, 0.31f, 0.5f, 0.09f, p.color);
  p.Line(0.69f, 0.42f, 0.69f, 0.5f, 0.09f, p.color);
  p.Rect(0.2f, 0.48f, 0.8f, 0.92f, p.color, 0.08f);
  p.Circle(0.5f, 0.64f, 0.06f, Shade(p.color, 0.35f));
  p.Rect(0.475f, 0.66f, 0.525f, 0.8f, Shade(p.color, 0.35f));
}

void Check(const Pen& p) {
  p.Circle(0.5f, 0.5f, 0.46f, p.color);
  const ImU32 mark = IM_COL32(255, 255, 255, 255);
  p.Line(0.26f, 0.52f, 0.43f, 0.69f, 0.1f, mark);
  p.Line(0.42f, 0.69f, 0.75f, 0.33f, 0.1f, mark);
}

void Back(const Pen& p) {
  p.Circle(0.5f, 0.5f, 0.46f, Shade(p.color, 0.25f, 0.8f));
  p.Line(0.3f, 0.5f, 0.72f, 0.5f, 0.1f, p.color);
  p.Tri(0.2f, 0.5f, 0.44f, 0.28f, 0.44f, 0.72f, p.color);
}

void Quit(const Pen& p) {
  p.Circle(0.5f, 0.5f, 0.46f, Shade(p.color, 0.25f, 0.8f));
  // Runs clockwise from -54 to 234 degrees, leaving a 72 degree gap around the top for the upright
  // bar.
  p.Arc(0.5f, 0.54f, 0.25f, -kPi * 0.3f, kPi * 1.3f, 0.08f, p.color);
  p.Line(0.5f, 0.18f, 0.5f, 0.5f, 0.09f, p.color);
}

void Gear(const Pen& p) {
  for (int i = 0; i < 8; ++i) {
    const float a = i * kPi / 4;
    const float c = std::cos(a), s = std::sin(a);
    // Each tooth starts at radius 0.2, under the disc of radius 0.32 drawn afterwards, so only its
    // outer part up to 0.44 stands out.
    p.Line(0.5f + c * 0.2f, 0.5f + s * 0.2f, 0.5f + c * 0.44f, 0.5f + s * 0.44f, 0.14f, p.color);
  }
  p.Circle(0.5f, 0.5f, 0.32f, p.color);
  p.Circle(0.5f, 0.5f, 0.12f, Shade(p.color, 0.3f));
}

void Help(const Pen& p) {
  p.Ring(0.5f, 0.5f, 0.42f, 0.07f, p.color);
  // Goes from the left over the top to 63 degrees past the right, ending near (0.56, 0.5), beside
  // the start of the stem.
  p.Arc(0.5f, 0.38f, 0.13f, kPi * 1.0f, kPi * 2.35f, 0.08f, p.color);
  p.Line(0.5f, 0.5f, 0.5f, 0.6f, 0.08f, p.color);
  p.Circle(0.5f, 0.74f, 0.05f, p.color);
}

void Music(const Pen& p) {
  p.Circle(0.32f, 0.74f, 0.14f, p.color);
  p.Circle(0.72f, 0.66f, 0.14f, p.color);
  p.Line(0.44f, 0.74f, 0.44f, 0.2f, 0.07f, p.color);
  p.Line(0.84f, 0.66f, 0.84f, 0.12f, 0.07f, p.color);
  p.Line(0.44f, 0.22f, 0.84f, 0.14f, 0.12f, p.color);
}

void Speaker(const Pen& p) {
  p.Rect(0.1f, 0.37f, 0.3f, 0.63f, p.color);
  p.Tri(0.25f, 0.5f, 0.55f, 0.15f, 0.55f, 0.85f, p.color);
  p.Arc(0.55f, 0.5f, 0.16f, -kPi * 0.3f, kPi * 0.3f, 0.06f, p.color);
  p.Arc(0.55f, 0.5f, 0.3f, -kPi * 0.3f, kPi * 0.3f, 0.06f, p.color);
}

void Ad(const Pen& p) {
  p.dl->AddRect(p.P(0.08f, 0.2f), p.P(0.92f, 0.8f), p.color, p.L(0.1f), 0, p.L(0.07f));
  p.Tri(0.4f, 0.33f, 0.4f, 0.67f, 0.68f, 0.5f, p.color);
}

void Target(const Pen& p) {
  p.Ring(0.5f, 0.5f, 0.38f, 0.07f, p.color);
  p.Ring(0.5f, 0.5f, 0.18f, 0.07f, p.color);
  p.Circle(0.5f, 0.5f, 0.05f, p.color);
  for (auto [u0, v0, u1, v1] : {std::array<float, 4>{0.5f, 0.02f, 0.5f, 0.2f},
                                {0.5f, 0.8f, 0.5f, 0.98f},
                                {0.02f, 0.5f, 0.2f, 0.5f},
                                {0.8f, 0.5f, 0.98f, 0.5f}})
    p.Line(u0, v0, u1, v1, 0.06f, p.color);
}

void Star(const Pen& p) {
  ImVec2 points[10];
  for (int i = 0; i < 10; ++i) {
    const float a = -kPi / 2 + i * kPi / 5;
    const float r = i % 2 ? 0.2f : 0.46f;
    // Even points are the tips and odd ones the notches, 36 degrees apart from the top. The centre
    // sits at 0.53 because the tips reach 0.46 up but only about 0.37 down, which evens out the
    // margins.
    points[i] = p.P(0.5f + std::cos(a) * r, 0.53f + std::sin(a) * r);
  }
  // The outline is concave, so AddConvexPolyFilled cannot take it whole. Each tip forms a triangle
  // with its two neighbours, wrapping round for tip 0 (points 1 and 9), and the pentagon of
  // notches fills the middle.
  for (int i = 0; i < 10; i += 2)
    p.dl->AddTriangleFilled(points[i], points[(i + 1) % 10], points[(i + 9) % 10], p.color);
  ImVec2 inner[5] = {points[1], points[3], points[5], points[7], points[9]};
  p.dl->AddConvexPolyFilled(inner, 5, p.color);
}

void Rifle(const Pen& p) {
  p.Rect(0.05f, 0.42f, 0.95f, 0.52f, p.color, 0.02f);       // barrel and body
  p.Rect(0.25f, 0.36f, 0.7f, 0.56f, p.color, 0.03f);        // receiver
  p.Tri(0.05f, 0.42f, 0.05f, 0.7f, 0.22f, 0.52f, p.color);  // stock
  p.Rect(0.45f, 0.56f, 0.55f, 0.78f, p.color, 0.02f);       // magazine
  p.Rect(0.3f, 0.56f, 0.36f, 0.7f, p.color);                // grip
}

void Health(const Pen& p) {
  p.Rect(0.38f, 0.12f, 0.62f, 0.88f, p.color, 0.05f);
  p.Rect(0.12f, 0.38f, 0.88f, 0.62f, p.color, 0.05f);
}

void Grenade(const Pen& p) {
  p.Circle(0.5f, 0.6f, 0.3f, p.color);
  p.Rect(0.4f, 0.2f, 0.6f, 0.34f, p.color, 0.03f);
  p.Line(0.6f, 0.24f, 0.78f, 0.42f, 0.07f, p.color);
  p.Ring(0.34f, 0.2f, 0.08f, 0.05f, p.color);
  const ImU32 groove = Shade(p.color, 0.45f);
  p.Line(0.5f, 0.32f, 0.5f, 0.88f, 0.04f, groove);
  p.Line(0.22f, 0.6f, 0.78f, 0.6f, 0.04f, groove);
}

void Drone(const Pen& p) {
  for (auto [u, v] : {std::array<float, 2>{0.2f, 0.25f}, {0.8f, 0.25f}, {0.2f, 0.75f}, {0.8f, 0.75f}}) {
    p.Line(0.5f, 0.5f, u, v, 0.07f, p.color);
    p.Ring(u, v, 0.15f, 0.05f, p.color);
  }
  p.Rect(0.36f, 0.38f, 0.64f, 0.62f, p.color, 0.06f);
}

void AirStrike(const Pen& p) {
  p.Rect(0.45f, 0.08f, 0.55f, 0.92f, p.color, 0.05f);      // fuselage
  p.Tri(0.5f, 0.3f, 0.06f, 0.58f, 0.94f, 0.58f, p.color);  // wings
  p.Tri(0.5f, 0.74f, 0.3f, 0.9f, 0.7f, 0.9f, p.color);     // tail
}

void Rocket(const Pen& p) {
  p.Rect(0.4f, 0.25f, 0.6f, 0.78f, p.color, 0.03f);
  p.Tri(0.4f, 0.26f, 0.6f, 0.26f, 0.5f, 0.06f, p.color);
  p.Tri(0.4f, 0.6f, 0.4f, 0.8f, 0.26f, 0.84f, p.color);
  p.Tri(0.6f, 0.6f, 0.6f, 0.8f, 0.74f, 0.84f, p.color);
  // The flame keeps its own orange whatever the tint.
  p.Tri(0.43f, 0.8f, 0.57f, 0.8f, 0.5f, 0.96f, IM_COL32(255, 170, 40, 230));
}

void Chevron(const Pen& p, bool right) {
  const float tip = right ? 0.64f : 0.36f, back = right ? 0.4f : 0.6f;
  p.Line(back, 0.3f, tip, 0.5f, 0.1f, IM_COL32(255, 255, 255, 235));
  p.Line(tip, 0.5f, back, 0.7f, 0.1f, IM_COL32(255, 255, 255, 235));
}

// Built on the first call and reused after that. Keys must match the sprite name exactly, spaces
// and capitals included; a new icon needs a drawer above and an entry here.
const std::unordered_map<std::string, Drawer>& Icons() {
  static const std::unordered_map<std::string, Drawer> icons = {
      {"Icon Cash", Cash},       {"Icon Gold", Gold},   {"Icon Lock", Lock},
      {"Icon Check", Check},     {"Icon Back", Back},   {"Icon Quit", Quit},
      {"Icon Settings", Gear},   {"Icon Help", Help},   {"Icon Music", Music},
      {"Icon Speaker", Speaker}, {"Icon Ad", Ad},       {"Icon Target", Target},
      {"Icon Star", Star},       {"Icon Rifle", Rifle}, {"Icon Health", Health},
      {"Icon Grenade", Grenade}, {"Icon Drone", Drone}, {"Icon Air Strike", AirStrike},
      {"Icon Rocket", Rocket}};
  return icons;
}

// A panel card: rounded, lit a little along its top edge and shaded along its bottom.
void Card(ImDrawList* dl, ImVec2 min, ImVec2 max, ImU32 color) {
  // A fifth of the shorter side, at most 14: a 100 by 40 card gets 8, a 200 by 100 one gets 14
  // instead of 20.
  const float radius = std::min(14.0f, std::min(max.x - min.x, max.y - min.y) * 0.2f);
  // The darker copy goes first and 2 lower, so the face leaves just its bottom edge visible; it
  // reaches 2 below the given rectangle.
  dl->AddRectFilled(ImVec2(min.x, min.y + 2), ImVec2(max.x, max.y + 2), Shade(color, 0.4f, 0.6f), radius);
  dl->AddRectFilled(min, max, color, radius);
  // Keeps the ends of the highlight away from the rounded corners.
  const float inset = radius * 0.6f;
  dl->AddLine(ImVec2(min.x + inset, min.y + 1.5f), ImVec2(max.x - inset, min.y + 1.5f), Shade(color, 1.25f), 1.5f);
}

// The thickness of a ring sprite, by its size.
float RingWidth(float size) { return std::max(3.0f, size * 0.12f); }

}  // namespace

bool DrawUiSpriteFill(ImDrawList* dl, std::string_view name, ImVec2 min, ImVec2 max, ImU32 color, float amount) {
  if (name != "Ring") return false;
  // An empty ring counts as handled: returning false would tell the caller that the sprite is
  // unknown.
  if (amount <= 0.0f) return true;
  const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
  const float size = std::min(max.x - min.x, max.y - min.y);
  const float start = -kPi / 2;
  // The radius is that of the stroke's middle, so the outer edge meets the box: size 100 gives
  // width 12 and radius 44, covering 38 to 50. An amount of 0.25 sweeps from the top to the right;
  // anything above 1 is held to one full turn.
  dl->PathArcTo(c, size / 2 - RingWidth(size) / 2, start, start + 2 * kPi * std::min(amount, 1.0f), 48);
  dl->PathStroke(color, 0, RingWidth(size));
  return true;
}

bool DrawUiSprite(ImDrawList* dl, std::string_view name, ImVec2 min, ImVec2 max, ImU32 color, bool pressed) {
  if (pressed) {
    // Pressed: pushed in, a little smaller and lower.
    const float dx = (max.x - min.x) * 0.03f, dy = (max.y - min.y) * 0.03f;
    // The bottom edge stays put while the top drops by twice dy: a 100 by 100 box becomes 94 by
    // 94, its centre 3 lower. This comes before the name checks, so it applies to whichever sprite
    // follows.
    min = ImVec2(min.x + dx, min.y + dy * 2);
    max = ImVec2(max.x - dx, max.y);
  }
  if (name == "Card" || name == "Card Bright") {
    Card(dl, min, max, name == "Card" ? color : Shade(color, 1.45f));
    return true;
  }
  if (name == "Frame") {
    const float radius = std::min(16.0f, std::min(max.x - min.x, max.y - min.y) * 0.2f);
    dl->AddRect(min, max, color, radius, 0, 4.0f);
    return true;
  }
  if (name == "Ring") {
    const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
    const float size = std::min(max.x - min.x, max.y - min.y);
    dl->AddCircle(c, size / 2 - RingWidth(size) / 2, color, 48, RingWidth(size));
    return true;
  }
  if (name == "Knob") {
    const ImVec2 c((min.x + max.x) / 2, (min.y + max.y) / 2);
    const float r = std::min(max.x - min.x, max.y - min.y) / 2;
    dl->AddCircleFilled(c, r, color, 24);
    dl->AddCircle(c, r * 0.7f, Shade(color, 0.7f), 24, 2.0f);
    return true;
  }
  // Handled ahead of the table because the card fills the whole rectangle, while a table drawer
  // sees only the centred square. In a 120 by 80 box the chevron's square has side 80 and starts
  // 20 in from the left.
  if (name == "Icon Arrow Left" || name == "Icon Arrow Right") {
    Card(dl, min, max, color);
    const float s = std::min(max.x - min.x, max.y - min.y);
    Chevron(Pen{dl, ImVec2((min.x + max.x - s) / 2, (min.y + max.y - s) / 2), s, color}, name == "Icon Arrow Right");
    return true;
  }
  const auto& icons = Icons();
  // The map is keyed by std::string, so the view is copied for the lookup.
  const auto it = icons.find(std::string(name));
  if (it == icons.end()) return false;
  const float s = std::min(max.x - min.x, max.y - min.y);
  it->second(Pen{dl, ImVec2((min.x + max.x - s) / 2, (min.y + max.y - s) / 2), s, color});
  return true;
}

}  // namespace bh
