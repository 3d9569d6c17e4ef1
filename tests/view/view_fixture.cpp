/*
 * Finds where a colour shows along one row or column of a rendered image, as runs of neighbouring
 * pixels with both ends included, comparing colours without their alpha byte.
 */
#include "view/view_fixture.h"

namespace viewtest {
namespace {

std::vector<std::pair<int, int>> Runs(int n, const std::function<bool(int)>& match) {
  std::vector<std::pair<int, int>> runs;
  for (int i = 0; i < n; ++i) {
    if (!match(i)) continue;
    // Matches at 3, 4 and 7 give {3, 4} and {7, 7}.
    if (!runs.empty() && runs.back().second == i - 1)
      runs.back().second = i;
    else
      runs.emplace_back(i, i);
  }
  return runs;
}

}  // namespace

std::vector<std::pair<int, int>> RunsInRow(const QImage& image, int y, QRgb c) {
  if (y < 0 || y >= image.height()) return {};
  return Runs(image.width(), [&](int x) { return (image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF); });
}

std::vector<std::pair<int, int>> RunsInColumn(const QImage& image, int x, QRgb c) {
  if (x < 0 || x >= image.width()) return {};
  return Runs(image.height(), [&](int y) { return (image.pixel(x, y) & 0xFFFFFF) == (c & 0xFFFFFF); });
}

}  // namespace viewtest
