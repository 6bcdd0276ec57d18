#include <epoxy/gl.h>

#include "app/desktop/UiRenderer.h"

#include <imgui.h>
#include <imgui_impl_opengl3.h>
#include <imgui_impl_sdl.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include "app/desktop/UiSprites.h"
#include "platform/core/Game.h"
#include "platform/display/Screen.h"
#include "platform/log/Log.h"
#include "platform/ui/Image.h"
#include "platform/ui/Selectable.h"
#include "platform/ui/Text.h"

namespace bh {

// ---- fonts ----
//
// UI text is drawn with a proportional TrueType face when the system has one (DejaVu, from
// fonts-dejavu-core), baked at a small and a large size so both labels and titles stay sharp;
// without it, ImGui's built-in bitmap font is scaled. The built-in font stays ImGui's default so
// the debug overlay looks like any ImGui tool.
struct UiFonts {
  enum Style { Regular, Bold, Italic, BoldItalic, StyleCount };
  static constexpr int kSizes = 2;
  // Pixel heights the faces are baked at; text picks the smallest that is not smaller than it.
  static constexpr float kBakedPixels[kSizes] = {28.0f, 72.0f};
  ImFont* faces[StyleCount][kSizes] = {};
  // Drawn glyph height per unit of authored font size: an em-sized font's line is taller than
  // its em (DejaVu: (ascent + descent) / unitsPerEm = 2384 / 2048).
  float lineHeightPerEm = 1.0f;
  bool trueType = false;

  ImFont* Pick(Style style, float pixels) const {
    ImFont* const* row = faces[style][0] ? faces[style] : faces[Regular];
    for (int i = 0; i < kSizes; ++i)
      if (row[i] && row[i]->FontSize >= pixels) return row[i];
    for (int i = kSizes - 1; i >= 0; --i)
      if (row[i]) return row[i];
    return ImGui::GetFont();
  }
};

namespace {

UiFonts g_fonts;

// Basic Latin, Latin-1 and the punctuation and arrows a game's texts use (dashes, quotes, bullet, ellipsis).
const ImWchar kGlyphRanges[] = {0x0020, 0x00FF, 0x2010, 0x2027, 0x2190, 0x2193, 0x2212, 0x2212, 0};

void LoadFonts(ImGuiIO& io) {
  io.Fonts->AddFontDefault();
  g_fonts = UiFonts{};
  const char* const dirs[] = {"/usr/share/fonts/truetype/dejavu/", "/usr/share/fonts/TTF/", "/usr/local/share/fonts/"};
  const char* const files[UiFonts::StyleCount] = {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf",
                                                  "DejaVuSans-BoldOblique.ttf"};
  std::string dir;
  for (const char* d : dirs) {
    std::error_code ec;
    if (std::filesystem::exists(std::string(d) + files[UiFonts::Regular], ec)) {
      dir = d;
      break;
    }
  }
  if (dir.empty()) {
    LogWarning("UI: no DejaVu Sans font found (install fonts-dejavu-core); texts use the built-in bitmap font");
    ImFont* fallback = io.Fonts->Fonts[0];
    for (int i = 0; i < UiFonts::kSizes; ++i) g_fonts.faces[UiFonts::Regular][i] = fallback;
    return;
  }
  for (int style = 0; style < UiFonts::StyleCount; ++style) {
    const std::string path = dir + files[style];
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) continue;
    for (int i = 0; i < UiFonts::kSizes; ++i) {
      ImFontConfig config;
      config.OversampleH = 2;
      config.OversampleV = 1;
      g_fonts.faces[style][i] =
          io.Fonts->AddFontFromFileTTF(path.c_str(), UiFonts::kBakedPixels[i], &config, kGlyphRanges);
    }
  }
  g_fonts.trueType = true;
  g_fonts.lineHeightPerEm = 2384.0f / 2048.0f;
}

// ---- colours ----

ImU32 ToImColor(const Color& c) {
  auto channel = [](float v) { return static_cast<int>(std::lround(std::clamp(v, 0.0f, 1.0f) * 255.0f)); };
  return IM_COL32(channel(c.r), channel(c.g), channel(c.b), channel(c.a));
}

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// A mark-up colour: "#rgb", "#rgba", "#rrggbb", "#rrggbbaa" or one of the usual names.
bool ParseMarkupColor(std::string_view s, Color& out) {
  if (!s.empty() && s.front() == '#') {
    s.remove_prefix(1);
    int v[8];
    for (size_t i = 0; i < s.size() && i < 8; ++i)
      if ((v[i] = HexDigit(s[i])) < 0) return false;
    if (s.size() == 3 || s.size() == 4) {
      out = Color(v[0] / 15.0f, v[1] / 15.0f, v[2] / 15.0f, s.size() == 4 ? v[3] / 15.0f : 1.0f);
      return true;
    }
    if (s.size() == 6 || s.size() == 8) {
      auto byte = [&](int i) { return (v[2 * i] * 16 + v[2 * i + 1]) / 255.0f; };
      out = Color(byte(0), byte(1), byte(2), s.size() == 8 ? byte(3) : 1.0f);
      return true;
    }
    return false;
  }
  struct Named {
    const char* name;
    uint32_t rgb;
  };
  static const Named kNames[] = {
      {"aqua", 0x00ffff},      {"black", 0x000000},   {"blue", 0x0000ff},    {"brown", 0xa52a2a},  {"cyan", 0x00ffff},
      {"darkblue", 0x0000a0},  {"fuchsia", 0xff00ff}, {"green", 0x008000},   {"grey", 0x808080},   {"gray", 0x808080},
      {"lightblue", 0xadd8e6}, {"lime", 0x00ff00},    {"magenta", 0xff00ff}, {"maroon", 0x800000}, {"navy", 0x000080},
      {"olive", 0x808000},     {"orange", 0xffa500},  {"purple", 0x800080},  {"red", 0xff0000},    {"silver", 0xc0c0c0},
      {"teal", 0x008080},      {"white", 0xffffff},   {"yellow", 0xffff00},
  };
  for (const Named& n : kNames) {
    if (s.size() != std::char_traits<char>::length(n.name)) continue;
    bool same = true;
    for (size_t i = 0; i < s.size() && same; ++i) same = std::tolower(static_cast<unsigned char>(s[i])) == n.name[i];
    if (!same) continue;
    out = Color(((n.rgb >> 16) & 0xff) / 255.0f, ((n.rgb >> 8) & 0xff) / 255.0f, (n.rgb & 0xff) / 255.0f, 1.0f);
    return true;
  }
  return false;
}

// ---- rich text ----

// A stretch of text in one style.
struct TextRun {
  std::string text;
  UiFonts::Style style = UiFonts::Regular;
  float fontSize = 14;  // canvas units; 0 means the text's own size
  Color color;
};

std::string_view TagValue(std::string_view tag, std::string_view name) {
  std::string_view v = tag.substr(name.size());
  if (v.size() >= 2 && (v.front() == '"' || v.front() == '\'') && v.back() == v.front()) v = v.substr(1, v.size() - 2);
  return v;
}

// Splits mark-up ("<b>", "<i>", "<color=...>", "<size=...>" and their closing tags) into runs.
// A tag that is not understood is shown as written.
void ParseRuns(const Text& text, const Color& baseColor, std::vector<TextRun>& runs) {
  runs.clear();
  int bold = text.fontStyle == FontStyle::Bold || text.fontStyle == FontStyle::BoldAndItalic ? 1 : 0;
  int italic = text.fontStyle == FontStyle::Italic || text.fontStyle == FontStyle::BoldAndItalic ? 1 : 0;
  std::vector<Color> colors{baseColor};
  std::vector<float> sizes{0.0f};
  auto style = [&] {
    if (bold > 0 && italic > 0) return UiFonts::BoldItalic;
    if (bold > 0) return UiFonts::Bold;
    if (italic > 0) return UiFonts::Italic;
    return UiFonts::Regular;
  };
  auto append = [&](std::string_view s) {
    if (s.empty()) return;
    const UiFonts::Style st = style();
    if (!runs.empty()) {
      TextRun& last = runs.back();
      if (last.style == st && last.fontSize == sizes.back() && ToImColor(last.color) == ToImColor(colors.back())) {
        last.text.append(s);
        return;
      }
    }
    runs.push_back({std::string(s), st, sizes.back(), colors.back()});
  };
  const std::string_view s = text.text;
  if (!text.richText) {
    append(s);
    return;
  }
  size_t i = 0;
  while (i < s.size()) {
    const size_t open = s.find('<', i);
    if (open == std::string_view::npos) {
      append(s.substr(i));
      break;
    }
    append(s.substr(i, open - i));
    const size_t close = s.find('>', open + 1);
    if (close == std::string_view::npos) {
      append(s.substr(open));
      break;
    }
    const std::string_view tag = s.substr(open + 1, close - open - 1);
    bool known = true;
    if (tag == "b") {
      ++bold;
    } else if (tag == "/b") {
      bold = std::max(0, bold - 1);
    } else if (tag == "i") {
      ++italic;
    } else if (tag == "/i") {
      italic = std::max(0, italic - 1);
    } else if (tag.starts_with("color=")) {
      Color c;
      known = ParseMarkupColor(TagValue(tag, "color="), c);
      // Mark-up sets the hue; fading (canvas group, control alpha) still applies on top.
      if (known) colors.push_back(Color(c.r, c.g, c.b, c.a * baseColor.a));
    } else if (tag == "/color") {
      if (colors.size() > 1) colors.pop_back();
    } else if (tag.starts_with("size=")) {
      const std::string value(TagValue(tag, "size="));
      char* end = nullptr;
      const float size = std::strtof(value.c_str(), &end);
      known = end && *end == '\0' && size > 0.0f;
      if (known) sizes.push_back(size);
    } else if (tag == "/size") {
      if (sizes.size() > 1) sizes.pop_back();
    } else {
      known = false;
    }
    if (known) {
      i = close + 1;
    } else {
      append(s.substr(open, 1));
      i = open + 1;
    }
  }
}

// ---- layout ----

// A piece of one run placed on a line.
struct Fragment {
  int run = 0;
  size_t begin = 0, end = 0;
  float width = 0;
};

struct Line {
  std::vector<Fragment> fragments;
  float width = 0;
  float height = 0;  // tallest font on the line, pixels
  float ascent = 0;  // deepest ascent on the line, pixels
};

struct Layout {
  std::vector<Line> lines;
  float width = 0;
  float height = 0;
};

// Runs measured at a pixel size.
struct SizedRun {
  ImFont* font = nullptr;
  float pixels = 0;
  float ascent = 0;
  ImU32 color = 0;
};

size_t NextUtf8(std::string_view s, size_t i) {
  ++i;
  while (i < s.size() && (static_cast<unsigned char>(s[i]) & 0xC0) == 0x80) ++i;
  return i;
}

// Lays runs out in lines no wider than 'maxWidth' pixels (breaking at spaces, and inside a word
// only when the word alone is too wide), 'basePixels' being the text's own size in pixels.
Layout LayOut(const std::vector<TextRun>& runs, float basePixels, float pixelsPerFontUnit, float maxWidth,
              float lineSpacing, std::vector<SizedRun>& sized) {
  sized.resize(runs.size());
  for (size_t r = 0; r < runs.size(); ++r) {
    const float px = runs[r].fontSize > 0 ? runs[r].fontSize * pixelsPerFontUnit : basePixels;
    ImFont* font = g_fonts.Pick(runs[r].style, px);
    sized[r] = {font, px, font->Ascent * px / font->FontSize, ToImColor(runs[r].color)};
  }
  auto measure = [&](int run, size_t b, size_t e) {
    const SizedRun& sr = sized[static_cast<size_t>(run)];
    const std::string& t = runs[static_cast<size_t>(run)].text;
    return sr.font->CalcTextSizeA(sr.pixels, FLT_MAX, 0.0f, t.data() + b, t.data() + e).x;
  };

  Layout out;
  Line line;
  bool lineHasWord = false;
  auto addFragment = [&](Line& l, const Fragment& f) {
    l.fragments.push_back(f);
    l.width += f.width;
    l.height = std::max(l.height, sized[static_cast<size_t>(f.run)].pixels);
    l.ascent = std::max(l.ascent, sized[static_cast<size_t>(f.run)].ascent);
  };
  auto finishLine = [&](int runForEmpty) {
    // Spaces at the end of a line take no room.
    while (!line.fragments.empty()) {
      Fragment& f = line.fragments.back();
      const std::string& t = runs[static_cast<size_t>(f.run)].text;
      size_t e = f.end;
      while (e > f.begin && t[e - 1] == ' ') --e;
      if (e == f.end) break;
      line.width -= f.width;
      if (e == f.begin) {
        line.fragments.pop_back();
        continue;
      }
      f.end = e;
      f.width = measure(f.run, f.begin, f.end);
      line.width += f.width;
      break;
    }
    if (line.height <= 0 && runForEmpty >= 0) {
      line.height = sized[static_cast<size_t>(runForEmpty)].pixels;
      line.ascent = sized[static_cast<size_t>(runForEmpty)].ascent;
    }
    out.width = std::max(out.width, line.width);
    out.lines.push_back(std::move(line));
    line = Line{};
    lineHasWord = false;
  };

  // A word may span runs ("<b>Brass</b>hold"), so it is gathered before it is placed.
  std::vector<Fragment> word;
  float wordWidth = 0;
  auto placeWord = [&] {
    if (word.empty()) return;
    if (lineHasWord && line.width + wordWidth > maxWidth) finishLine(-1);
    if (line.fragments.empty() && wordWidth > maxWidth) {
      // Too wide for any line: break it between characters.
      for (const Fragment& f : word) {
        const std::string& t = runs[static_cast<size_t>(f.run)].text;
        size_t b = f.begin;
        while (b < f.end) {
          size_t e = NextUtf8(t, b);
          float w = measure(f.run, b, e);
          if (!line.fragments.empty() && line.width + w > maxWidth) finishLine(-1);
          while (e < f.end) {
            const size_t next = NextUtf8(t, e);
            const float nw = measure(f.run, b, next);
            if (line.width + nw > maxWidth) break;
            e = next;
            w = nw;
          }
          addFragment(line, {f.run, b, e, w});
          lineHasWord = true;
          b = e;
        }
      }
    } else {
      for (const Fragment& f : word) addFragment(line, f);
      lineHasWord = true;
    }
    word.clear();
    wordWidth = 0;
  };

  int lastRun = -1;
  for (size_t r = 0; r < runs.size(); ++r) {
    const std::string& t = runs[r].text;
    const int run = static_cast<int>(r);
    lastRun = run;
    size_t i = 0;
    while (i < t.size()) {
      if (t[i] == '\n') {
        placeWord();
        finishLine(run);
        ++i;
        continue;
      }
      if (t[i] == ' ') {
        placeWord();
        size_t e = i;
        while (e < t.size() && t[e] == ' ') ++e;
        // Spaces that end up at a line's end are trimmed there, so a wrap never shows them.
        addFragment(line, {run, i, e, measure(run, i, e)});
        i = e;
        continue;
      }
      size_t e = i;
      while (e < t.size() && t[e] != ' ' && t[e] != '\n') ++e;
      const float w = measure(run, i, e);
      word.push_back({run, i, e, w});
      wordWidth += w;
      i = e;
    }
  }
  placeWord();
  if (lastRun >= 0) finishLine(lastRun);

  for (size_t l = 0; l < out.lines.size(); ++l)
    out.height += l + 1 < out.lines.size() ? out.lines[l].height * lineSpacing : out.lines[l].height;
  return out;
}

// ---- geometry ----

float Cross(Vector2 o, Vector2 a, Vector2 b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

bool InsideTriangle(Vector2 p, Vector2 a, Vector2 b, Vector2 c) {
  return Cross(a, b, p) > 1e-7f && Cross(b, c, p) > 1e-7f && Cross(c, a, p) > 1e-7f;
}

// Triangles (index triples) covering a simple counter-clockwise polygon; pie fills are not convex.
void Triangulate(const std::vector<Vector2>& poly, std::vector<int>& triangles) {
  triangles.clear();
  std::vector<int> left(poly.size());
  for (size_t i = 0; i < poly.size(); ++i) left[i] = static_cast<int>(i);
  while (left.size() > 3) {
    bool clipped = false;
    for (size_t i = 0; i < left.size(); ++i) {
      const int ip = left[(i + left.size() - 1) % left.size()], ic = left[i], in = left[(i + 1) % left.size()];
      const Vector2 a = poly[static_cast<size_t>(ip)], b = poly[static_cast<size_t>(ic)],
                    c = poly[static_cast<size_t>(in)];
      const float turn = Cross(a, b, c);
      if (turn < -1e-7f) continue;  // a reflex corner is no ear
      bool empty = true;
      for (int other : left) {
        if (other == ip || other == ic || other == in) continue;
        if (InsideTriangle(poly[static_cast<size_t>(other)], a, b, c)) {
          empty = false;
          break;
        }
      }
      if (!empty) continue;
      if (turn > 1e-7f) triangles.insert(triangles.end(), {ip, ic, in});
      left.erase(left.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple after all: fan out the rest rather than drop it
  }
  for (size_t i = 1; i + 1 < left.size(); ++i) triangles.insert(triangles.end(), {left[0], left[i], left[i + 1]});
}

// The image's sprite as vector shapes; false for no sprite or one without a drawing.
bool DrawSprite(ImDrawList* dl, const Image& image, ImVec2 min, ImVec2 max, ImU32 color) {
  const std::string& sprite = image.EffectiveSprite();
  if (sprite.empty()) return false;
  const Selectable* control = image.GetGameObject()->GetComponent<Selectable>();
  return DrawUiSprite(dl, sprite, min, max, color, control && control->IsPressed());
}

}  // namespace

// ---- the renderer ----

UiRenderer::~UiRenderer() { Shutdown(); }

bool UiRenderer::Init(SDL_Window* window, void* glContext) {
  if (initialized_) return true;
  IMGUI_CHECKVERSION();
  ImGui::CreateContext();
  ImGuiIO& io = ImGui::GetIO();
  io.IniFilename = nullptr;  // the overlay's window position is not worth a file
  io.LogFilename = nullptr;
  ImGui::StyleColorsDark();
  LoadFonts(io);
  if (!ImGui_ImplSDL2_InitForOpenGL(window, glContext)) {
    LogError("UI: the ImGui SDL back end did not start");
    ImGui::DestroyContext();
    return false;
  }
  if (!ImGui_ImplOpenGL3_Init("#version 330 core")) {
    LogError("UI: the ImGui OpenGL 3 back end did not start");
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
    return false;
  }
  initialized_ = true;
  return true;
}

void UiRenderer::BeginFrame() {
  if (!initialized_ || frameOpen_) return;
  ImGui_ImplOpenGL3_NewFrame();
  ImGui_ImplSDL2_NewFrame();
  ImGui::NewFrame();
  frameOpen_ = true;
}

void UiRenderer::Draw(Game& game) {
  if (!frameOpen_) return;
  UIDrawList::Build(game, items_);
  if (items_.empty()) return;

  const ImGuiIO& io = ImGui::GetIO();
  // The model is in drawable pixels from the bottom-left; ImGui draws in window points from the
  // top-left and scales by the framebuffer scale itself.
  const float ratio = io.DisplayFramebufferScale.y > 0 ? io.DisplayFramebufferScale.y : 1.0f;
  const float ratioX = io.DisplayFramebufferScale.x > 0 ? io.DisplayFramebufferScale.x : 1.0f;
  const float screenHeight = static_cast<float>(game.State<Screen>().height);
  auto toIm = [&](Vector2 p) { return ImVec2(p.x / ratioX, (screenHeight - p.y) / ratio); };

  ImDrawList* dl = ImGui::GetBackgroundDrawList();
  const ImVec2 uvWhite = io.Fonts->TexUvWhitePixel;
  std::vector<Vector2> polygon;
  std::vector<int> triangles;
  std::vector<TextRun> runs;
  std::vector<SizedRun> sized;

  for (const UIDrawItem& item : items_) {
    if (!item.visible || item.color.a <= 0.0f) continue;
    if (item.clipped) {
      const Rect& c = item.clip;
      if (c.width <= 0 || c.height <= 0) continue;
      dl->PushClipRect(toIm({c.xMin(), c.yMax()}), toIm({c.xMax(), c.yMin()}), true);
    }
    const ImU32 color = ToImColor(item.color);
    const auto& k = item.corners;  // bottom-left, top-left, top-right, bottom-right

    if (item.kind == UIDrawItem::Kind::Text && item.text) {
      const Text& text = *item.text;
      const Rect box = item.bounds;
      const float ppu = item.pixelsPerUnit > 0 ? item.pixelsPerUnit : 1.0f;
      // Authored sizes are ems; the baked faces are sized by their full line height.
      const float pixelsPerFontUnit = ppu * g_fonts.lineHeightPerEm;
      const float maxWidth = text.horizontalOverflow == HorizontalWrapMode::Wrap ? box.width + 0.5f : FLT_MAX;
      const float spacing = text.lineSpacing > 0 ? text.lineSpacing : 1.0f;
      ParseRuns(text, item.color, runs);
      if (runs.empty()) {
        if (item.clipped) dl->PopClipRect();
        continue;
      }
      int fontSize = std::max(1, text.fontSize);
      if (text.resizeTextForBestFit) {
        fontSize = text.FittedFontSize(Vector2(box.width / ppu, box.height / ppu), [&](int size) {
          const Layout l = LayOut(runs, size * pixelsPerFontUnit, pixelsPerFontUnit, maxWidth, spacing, sized);
          return Vector2(l.width / ppu, l.height / ppu);
        });
      }
      Layout layout = LayOut(runs, fontSize * pixelsPerFontUnit, pixelsPerFontUnit, maxWidth, spacing, sized);
      if (text.verticalOverflow == VerticalWrapMode::Truncate && layout.lines.size() > 1) {
        // Lines that do not fit the rectangle whole are left out (the first is always shown).
        float used = layout.lines[0].height;
        size_t keep = 1;
        while (keep < layout.lines.size()) {
          const float next = used + layout.lines[keep - 1].height * (spacing - 1.0f) + layout.lines[keep].height;
          if (next > box.height + 0.5f) break;
          used = next;
          ++keep;
        }
        layout.lines.resize(keep);
        layout.height = used;
      }
      const int anchor = static_cast<int>(text.alignment);
      const int column = anchor % 3, row = anchor / 3;  // column: left/centre/right; row: upper/middle/lower
      float top = row == 0 ? box.yMax() : row == 1 ? box.center().y + layout.height * 0.5f : box.yMin() + layout.height;
      for (const Line& line : layout.lines) {
        float x = column == 0 ? box.xMin() : column == 1 ? box.center().x - line.width * 0.5f : box.xMax() - line.width;
        for (const Fragment& f : line.fragments) {
          const SizedRun& sr = sized[static_cast<size_t>(f.run)];
          const std::string& t = runs[static_cast<size_t>(f.run)].text;
          // Runs of different sizes share the line's baseline.
          const float glyphTop = top - (line.ascent - sr.ascent);
          dl->AddText(sr.font, sr.pixels / ratio, toIm({x, glyphTop}), sr.color, t.data() + f.begin, t.data() + f.end);
          x += f.width;
        }
        top -= line.height * spacing;
      }
    } else if (item.image && item.image->type == Image::Type::Filled &&
               DrawUiSpriteFill(dl, item.image->EffectiveSprite(), toIm({item.bounds.xMin(), item.bounds.yMax()}),
                                toIm({item.bounds.xMax(), item.bounds.yMin()}), color, item.image->GetFillAmount())) {
      // A ring that fills as an arc.
    } else if (item.image && item.image->type == Image::Type::Filled) {
      polygon = item.image->FillShape();
      if (polygon.size() >= 3) {
        Triangulate(polygon, triangles);
        auto place = [&](Vector2 uv) { return toIm(k[0] + (k[3] - k[0]) * uv.x + (k[1] - k[0]) * uv.y); };
        const int count = static_cast<int>(triangles.size());
        if (count > 0) {
          dl->PrimReserve(count, count);
          for (int index : triangles) dl->PrimVtx(place(polygon[static_cast<size_t>(index)]), uvWhite, color);
        }
      }
    } else if (item.image && DrawSprite(dl, *item.image, toIm({item.bounds.xMin(), item.bounds.yMax()}),
                                        toIm({item.bounds.xMax(), item.bounds.yMin()}), color)) {
      // A sprite the game draws as vector shapes.
    } else {
      // Simple, sliced and tiled images and plain rectangles: without sprite art, the tinted quad.
      const bool axisAligned = std::fabs(k[0].x - k[1].x) < 1e-3f && std::fabs(k[0].y - k[3].y) < 1e-3f;
      if (axisAligned)
        dl->AddRectFilled(toIm({item.bounds.xMin(), item.bounds.yMax()}),
                          toIm({item.bounds.xMax(), item.bounds.yMin()}), color);
      else
        dl->AddQuadFilled(toIm(k[0]), toIm(k[1]), toIm(k[2]), toIm(k[3]), color);
    }
    if (item.clipped) dl->PopClipRect();
  }
}

void UiRenderer::EndFrame() {
  if (!frameOpen_) return;
  ImGui::Render();
  ImGui_ImplOpenGL3_RenderDrawData(ImGui::GetDrawData());
  frameOpen_ = false;
}

void UiRenderer::Shutdown() {
  if (!initialized_) return;
  if (frameOpen_) ImGui::EndFrame();
  frameOpen_ = false;
  ImGui_ImplOpenGL3_Shutdown();
  ImGui_ImplSDL2_Shutdown();
  ImGui::DestroyContext();
  g_fonts = UiFonts{};
  initialized_ = false;
}

bool UiRenderer::ProcessEvent(const SDL_Event& e) {
  if (!initialized_) return false;
  ImGui_ImplSDL2_ProcessEvent(&e);
  const ImGuiIO& io = ImGui::GetIO();
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
    case SDL_MOUSEMOTION:
    case SDL_MOUSEWHEEL:
      return io.WantCaptureMouse;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
    case SDL_TEXTINPUT:
      return io.WantCaptureKeyboard;
    default:
      return false;
  }
}

}  // namespace bh
