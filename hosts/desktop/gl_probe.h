// Whether drawing through OpenGL pays on this machine. Creating an OpenGL
// renderer loads the GL driver; where OpenGL is drawn by the processor (no
// graphics card, a virtual display) the driver starts a rasteriser thread
// per core and takes tens of megabytes, for the whole run, to do what the
// surface presenter does for a fraction of the processor time. So the
// renderer is tried only where a graphics card's render node exists, and
// where the OpenGL it gives is drawn by the processor after all, everything
// the try made is released again (see Presenter::open).
#pragma once

#include <SDL.h>

#include <filesystem>

namespace velota {

// Where render nodes are looked for: $VELOTA_RENDER_NODES (for tests and
// figures, which need the probe on a machine without a card), else /dev/dri.
std::filesystem::path render_node_directory();

// Whether the directory holds a render node (renderD<N>), the device a
// graphics card's driver opens to draw.
bool has_render_node(const std::filesystem::path& directory);

// Whether the renderer's OpenGL is drawn by the processor.
bool drawn_by_processor(SDL_Renderer* renderer);

}  // namespace velota
