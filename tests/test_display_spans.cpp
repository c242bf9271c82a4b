// The dirty-span table: the merge rules, clipping, and the partial restore.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "graphics/graphics.h"

namespace {

struct rect {
  int x, y, an, al;
};

class SpanTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Pins a 320x200 screen and empties the span table before every test, so the clipping
    // expectations below, which rely on those sizes, start from a row table with no marks left by
    // earlier tests.
    gfx_screen_width = 320;
    gfx_screen_height = 200;
    clear_dirty_spans();
  }
  // Adds the intervals [x0, x1) to row 0.
  void add(std::initializer_list<std::pair<int, int>> xs) {
    for (auto [x0, x1] : xs) mark_dirty(x0, 0, x1 - x0, 1);
  }
  // Each row holds at most two spans, each a start and a length: adding [10, 20) gives s0 10 and
  // l0 10. The check compares all four values, so an extra span or a span that has moved also
  // fails.
  static bool row_is(int y, int s0, int l0, int s1, int l1) {
    const dirty_span_row &r = gfx_dirty_spans[y];
    return r.s0 == s0 && r.l0 == l0 && r.s1 == s1 && r.l1 == l1;
  }
  // An ignored rectangle must leave no trace at all, so starts are checked as well as lengths,
  // across every row of the table.
  static bool all_empty() {
    for (const dirty_span_row &r : gfx_dirty_spans)
      if (r.l0 || r.l1 || r.s0 || r.s1) return false;
    return true;
  }
};

// Half-open intervals [x0, x1), added in this order to row 0, and the two spans row 0 must hold
// afterwards.
struct merge_case {
  const char *what;
  std::vector<std::pair<int, int>> intervals;
  int s0, l0, s1, l1;
};

TEST_F(SpanTest, MergeRules) {
  // With spans [10, 20) and [30, 40), adding [0, 5) leaves a gap of 5 to span 0 and 25 to span 1,
  // so it joins span 0 and gives 0,20. Adding [32, 38) between [10, 20) and [50, 60) leaves gaps
  // of 12 and 12, and the tie goes to span 0, giving 10,28.
  const merge_case cases[] = {
      {"first interval", {{10, 20}}, 10, 10, 0, 0},
      {"second apart, to the right", {{10, 20}, {30, 40}}, 10, 10, 30, 10},
      {"second apart, to the left: old span moves to span 1", {{30, 40}, {10, 20}}, 10, 10, 30, 10},
      {"touching counts as overlapping", {{10, 20}, {20, 25}}, 10, 15, 0, 0},
      {"touching on the left", {{10, 20}, {5, 10}}, 5, 15, 0, 0},
      {"bridging both spans", {{10, 20}, {30, 40}, {20, 30}}, 10, 30, 0, 0},
      {"covering both spans", {{10, 20}, {50, 60}, {0, 100}}, 0, 100, 0, 0},
      {"nearest rule, left of span 0 (gaps 5 and 25)", {{10, 20}, {30, 40}, {0, 5}}, 0, 20, 30, 10},
      {"nearest rule, right of span 1 (gaps 25 and 5)", {{10, 20}, {30, 40}, {45, 50}}, 10, 10, 30, 20},
      {"growing span 0 to the right", {{10, 20}, {50, 60}, {15, 30}}, 10, 20, 50, 10},
      {"growing span 1 to the left", {{10, 20}, {50, 60}, {40, 55}}, 10, 10, 40, 20},
      {"between the spans, nearer span 0", {{10, 20}, {50, 60}, {30, 35}}, 10, 25, 50, 10},
      {"between the spans, nearer span 1", {{10, 20}, {50, 60}, {38, 45}}, 10, 10, 38, 22},
      {"between the spans, equal gaps go to span 0", {{10, 20}, {50, 60}, {32, 38}}, 10, 28, 50, 10},
      {"inside span 1", {{10, 20}, {50, 60}, {52, 55}}, 10, 10, 50, 10},
      {"the same rectangle twice", {{10, 20}, {50, 60}, {10, 20}}, 10, 10, 50, 10},
  };
  for (const merge_case &c : cases) {
    // Spans build up across calls, so each case starts from an empty table.
    clear_dirty_spans();
    for (auto [x0, x1] : c.intervals) mark_dirty(x0, 0, x1 - x0, 1);
    EXPECT_TRUE(row_is(0, c.s0, c.l0, c.s1, c.l1))
        << c.what << ": got " << gfx_dirty_spans[0].s0 << "," << gfx_dirty_spans[0].l0 << " " << gfx_dirty_spans[0].s1 << "," << gfx_dirty_spans[0].l1;
  }
}

TEST_F(SpanTest, RectanglesAreClippedOrIgnored) {
  // Rectangles left with nothing after clipping, or exactly the whole screen, must mark nothing;
  // the INT_MAX and INT_MIN rows show the edge arithmetic does not wrap into a visible span.
  const rect ignored[] = {
      {0, 0, 320, 200},              // exactly the whole screen
      {10, 10, 0, 5},                // no width
      {10, 10, 5, 0},                // no height
      {10, 10, -5, 5},               // negative width
      {320, 10, 5, 5},               // right of the screen
      {10, 200, 5, 5},               // below the screen
      {-30, 10, 30, 5},              // ends where the screen starts
      {10, -8, 5, 8},                // ends above the screen
      {INT_MAX, 0, INT_MAX, 1},      // hostile values
      {INT_MIN, INT_MIN, 5, 5},
  };
  for (const rect &r : ignored) {
    mark_dirty(r.x, r.y, r.an, r.al);
    EXPECT_TRUE(all_empty()) << r.x << "," << r.y << " " << r.an << "x" << r.al;
  }

  // x -5..15 clips to 0..15, a length of 15; y -3..7 clips to rows 0 to 6, and row 7 stays empty.
  mark_dirty(-5, -3, 20, 10);  // top-left corner cut off
  for (int y = 0; y < 7; y++) EXPECT_TRUE(row_is(y, 0, 15, 0, 0)) << y;
  EXPECT_TRUE(row_is(7, 0, 0, 0, 0));

  clear_dirty_spans();
  // 310 plus 50 is cut at 320, a length of 10, over rows 195 to 199.
  mark_dirty(310, 195, 50, 50);  // bottom-right corner cut off
  for (int y = 195; y < 200; y++) EXPECT_TRUE(row_is(y, 310, 10, 0, 0)) << y;

  clear_dirty_spans();
  // INT_MIN / 2 plus INT_MAX ends far right of the screen, so the whole row 0..320 is marked.
  mark_dirty(INT_MIN / 2, 0, INT_MAX, 1);  // a huge width, clipped without overflow
  EXPECT_TRUE(row_is(0, 0, 320, 0, 0));
}

TEST_F(SpanTest, RestoreCopiesOnlyTheSpans) {
  std::vector<uint8_t> frame(320 * 200, 0xEE), background(320 * 200);
  // A varying background byte per pixel makes a copy from the wrong offset show up.
  for (size_t i = 0; i < background.size(); i++) background[i] = uint8_t(i * 7);
  mark_dirty(10, 5, 10, 2);
  mark_dirty(100, 6, 20, 1);
  restore(frame.data(), background.data());
  for (int y = 0; y < 200; y++)
    for (int x = 0; x < 320; x++) {
      // Row 6 holds two separate spans, [10, 20) and [100, 120), so restore must copy both spans
      // of a row.
      bool in = (y == 5 || y == 6) && x >= 10 && x < 20;
      in = in || (y == 6 && x >= 100 && x < 120);
      size_t i = size_t(y) * 320 + x;
      ASSERT_EQ(frame[i], in ? background[i] : 0xEE) << x << "," << y;
    }
}

}  // namespace
