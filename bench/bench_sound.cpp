// The speed effect against a plain copy: one second of 44.1 kHz 16-bit
// stereo sound resampled at speed 384 in the mixer's 1024-frame buffers,
// beside one memcpy of the same second. Prints the median time of each over
// 31 interleaved rounds (each the mean of 50 passes) and their ratio; then,
// for information, the same second at an odd speed (the frame pattern
// changes from one group of frames to the next) and at a speed above 548
// (copied four frames at a time instead of eight), measured after the
// rounds above so as not to disturb them.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sound/sound.h"

namespace {

constexpr int rate = 44100, buffer_frames = 1024, rounds = 31, passes = 50;

double now() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

volatile int16_t sink;

// Mean time of one second of output at `speed`, over `passes` passes.
double time_effect(const std::vector<int16_t> &source, int speed, std::vector<int16_t> &out) {
  const double t0 = now();
  for (int p = 0; p < passes; p++) {
    channel_record r;
    r.freq = speed;
    r.pos = 0;
    for (int done = 0; done < rate; done += buffer_frames) {
      const int n = std::min(buffer_frames, rate - done);
      resample_channel(r, source.data(), uint32_t(source.size() / 2), false, out.data() + 2 * done, n);
    }
    sink = out[size_t(p) % out.size()];
  }
  return (now() - t0) / passes;
}

}  // namespace

int main() {
  // A second and a half of source, so that a second of output at 1.5 times
  // the speed never reaches the end.
  std::vector<int16_t> source(size_t(rate) * 3);
  for (size_t i = 0; i < source.size(); i++) source[i] = int16_t(i * 7919);
  std::vector<int16_t> out(size_t(rate) * 2);
  // Four seconds of source for the other speeds (up to 3.04 times natural).
  std::vector<int16_t> long_source(size_t(rate) * 8);
  for (size_t i = 0; i < long_source.size(); i++) long_source[i] = int16_t(i * 7919);
  constexpr int other_speeds[] = {383, 777};
  std::vector<double> effect_times, copy_times, other_times[2];
  for (int round = 0; round < rounds; round++) {
    effect_times.push_back(time_effect(source, 384, out));
    double t0 = now();
    for (int p = 0; p < passes; p++) {
      std::memcpy(out.data(), source.data() + p, out.size() * sizeof(int16_t));
      sink = out[size_t(p) % out.size()];
    }
    copy_times.push_back((now() - t0) / passes);
  }
  for (int round = 0; round < rounds; round++)
    for (int i = 0; i < 2; i++) other_times[i].push_back(time_effect(long_source, other_speeds[i], out));
  const double effect = median(effect_times), copy = median(copy_times);
  std::printf("speed effect, 1 s of 44.1 kHz stereo at speed 384: %.1f us (median of %d)\n", effect * 1e6, rounds);
  std::printf("memcpy of the same second:                          %.1f us\n", copy * 1e6);
  std::printf("ratio effect / memcpy: %.2f\n", effect / copy);
  for (int i = 0; i < 2; i++) {
    const double t = median(other_times[i]);
    std::printf("(for information) the same second at speed %d: %.1f us, %.2f times the memcpy\n", other_speeds[i],
                t * 1e6, t / copy);
  }
  return 0;
}
