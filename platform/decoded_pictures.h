// Pictures kept decoded for put_image, one attribute a pixel, so drawing one
// again costs its copies instead of unpacking its planes. The rules refill
// buffers in place, so every use compares the picture's words with the ones
// it was decoded from, and any difference decodes it again: the cache can
// never show a stale picture, whoever wrote the buffer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace velota {

class DecodedPictures {
 public:
  // Enough for every buffer the game draws from, with room for the tests'.
  static constexpr std::size_t kMaxPictures = 24;

  // The w x h attributes (rows of w, top to bottom) of the planar picture at
  // the start of `image`. The caller has checked that w is 1..640, h at least
  // 1, and that the array holds the words they call for.
  std::span<const std::uint8_t> pixels(std::span<const std::int16_t> image, int w, int h);

  std::size_t size() const { return pictures_.size(); }

 private:
  struct Decoded {
    const std::int16_t* source = nullptr;  // where it was last drawn from
    std::vector<std::int16_t> words;       // what it was decoded from, size words included
    std::vector<std::uint8_t> pixels;
    std::uint64_t last_use = 0;
  };

  Decoded& slot_for(const std::int16_t* source);
  static void decode(std::span<const std::int16_t> image, int w, int h, Decoded& into);

  std::vector<Decoded> pictures_;
  std::uint64_t uses_ = 0;
};

}  // namespace velota
