/*
 * Helps to tell whether pictures are drawn by graphics hardware or by the processor. One check
 * needs no renderer and looks for a render node among the device files; the other asks an existing
 * SDL renderer for the name of its OpenGL implementation. Both answer false when they cannot find
 * out.
 */
#include "hosts/desktop/gl_probe.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>

namespace velota {

std::filesystem::path render_node_directory() {
  const char* chosen = std::getenv("VELOTA_RENDER_NODES");
  return chosen != nullptr && *chosen != '\0' ? chosen : "/dev/dri";
}

bool has_render_node(const std::filesystem::path& directory) {
  std::error_code error;
  std::filesystem::directory_iterator entries(directory, error);
  for (; !error && entries != std::filesystem::directory_iterator(); entries.increment(error)) {
    const std::string name = entries->path().filename().string();
    // At least one digit must follow the prefix: "renderD128" counts, "renderD" and "card0" do
    // not.
    if (name.size() > 7 && name.starts_with("renderD") &&
        std::all_of(name.begin() + 7, name.end(),
                    [](unsigned char c) { return std::isdigit(c); })) {
      return true;
    }
  }
  return false;
}

bool drawn_by_processor(SDL_Renderer* renderer) {
  SDL_RendererInfo info;
  if (SDL_GetRendererInfo(renderer, &info) != 0) return false;
  const std::string_view name = info.name;
  // Matches "opengl" as well as "opengles2"; other backends have no OpenGL name to ask for.
  if (name.find("opengl") == std::string_view::npos) return false;
  // glGetString() answers only for a context that is current on the calling thread.
  if (SDL_GL_GetCurrentContext() == nullptr) return false;
  using GetString = const unsigned char* (*)(unsigned int);
  const auto get_string = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
  if (get_string == nullptr) return false;
  constexpr unsigned int kGlRenderer = 0x1F01;
  const unsigned char* text = get_string(kGlRenderer);
  if (text == nullptr) return false;
  std::string gl_renderer(reinterpret_cast<const char*>(text));
  // Lower case, so that the names below match however the driver writes them.
  std::transform(gl_renderer.begin(), gl_renderer.end(), gl_renderer.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  for (const std::string_view soft : {"llvmpipe", "softpipe", "swrast", "software"}) {
    if (gl_renderer.find(soft) != std::string::npos) return true;
  }
  return false;
}

}  // namespace velota
