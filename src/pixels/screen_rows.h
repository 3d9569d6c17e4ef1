#pragma once

#include <cstdint>
#include <vector>

#include "pixels/row_path.h"

namespace imaging {

// The rows of the view's screen image: each screen column shows the frame's
// pixel in the column that `columns` names for it (the zoom and the scroll
// made that table), as an opaque 0xFFRRGGBB word.

// Whether each screen column shows the next frame column (a row at its own
// size, scrolled or not): columns only ever grow by 0 or 1 from one to the
// next, so the whole width more one says so.
bool ColumnsInOrder(const int* columns, int width);

// One screen row of `width` pixels from an 8-bit grey frame row. `inOrder`
// is ColumnsInOrder of the table: eight neighbouring greys are then one load.
void GreyToScreenRow(const std::uint8_t* in, const int* columns, int width, bool inOrder, std::uint32_t* out,
                     RowPath path = RowPath::kBest);

// A table of columns that skips image columns (a zoom below 1), prepared
// once per zoom and scroll for all the rows it makes: each group of four
// screen columns whose image columns lie within 16 bytes is one load and one
// byte shuffle. Rows from it are GreyToScreenRow's.
class GreyRowPlan {
 public:
  // `imageWidth`: the bytes each row given to Row holds (none is read beyond).
  void Prepare(const int* columns, int width, int imageWidth);
  void Row(const std::uint8_t* in, std::uint32_t* out, RowPath path = RowPath::kBest) const;

 private:
  std::vector<int> columns_;
  std::vector<std::uint8_t> shuffles_;  // 16 a group: each pixel's byte three times, then none
  int groups_ = 0;                      // leading groups of four that take the shuffle
};

// The same from a row of opaque 0xFFRRGGBB words (a colour frame).
void WordsToScreenRow(const std::uint32_t* in, const int* columns, int width, bool inOrder,
                      std::uint32_t* out);

}  // namespace imaging
