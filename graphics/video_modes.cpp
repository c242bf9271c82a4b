// The list of video modes offered to the game, kept in the memory image so
// that games can read it.
#include <algorithm>
#include <array>
#include <iterator>
#include <cstring>

#include "graphics/display.h"
#include "core/core.h"

namespace {

struct video_mode {
  int an, al;
};

constexpr video_mode offered_modes[] = {{320, 200}, {320, 240}, {320, 400}, {360, 240}, {360, 360}, {376, 282}};

}  // namespace

void list_video_modes() {
  // Ascending by width x 10000 + height.
  std::array<video_mode, std::size(offered_modes)> modes;
  std::copy(std::begin(offered_modes), std::end(offered_modes), modes.begin());
  std::sort(modes.begin(), modes.end(), [](const video_mode &a, const video_mode &b) {
    return a.an * 10000 + a.al < b.an * 10000 + b.al;
  });
  game_word *list = vm_mem + gw::video_modes;
  std::memset(list, 0, 32 * 3 * sizeof(int32_t));
  int n = 0;
  for (const video_mode &m : modes) {
    list[n * 3] = m.an;
    list[n * 3 + 1] = m.al;
    list[n * 3 + 2] = m.an * 1000 + m.al;
    n++;
  }
  vm_mem[gw::num_video_modes] = n;
}
