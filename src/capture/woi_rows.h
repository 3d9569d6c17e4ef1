#pragma once

// The capture dialog's WOI rows: for each of the sixteen windows, its
// rectangle and its number label in the view and whether the user has changed
// the rectangle. They live in one array of rows; the dialog's three tables
// (graphic ids, label ids, edited flags) are its columns, each read and
// written as an array of 32-bit integers.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace woi {

struct WoiRow {
  std::int32_t graphicId = 0;  // the rectangle's graphic id in the view
  std::int32_t labelId = 0;    // the number label's graphic id
  std::int32_t edited = 0;     // 1 once the rectangle was changed in the view
};

using WoiRows = std::vector<WoiRow>;

// One field of every row, as a table indexed by window number.
template <std::int32_t WoiRow::*kField>
class WoiColumn {
 public:
  explicit WoiColumn(WoiRows& rows) : rows_(&rows) {}
  WoiColumn(const WoiColumn&) = delete;

  std::size_t size() const { return rows_->size(); }
  std::int32_t& operator[](std::size_t n) { return (*rows_)[n].*kField; }
  std::int32_t operator[](std::size_t n) const { return (*rows_)[n].*kField; }

  // The column as an array of its own, and back. A table given another
  // number of entries gives the rows that number, for all three columns.
  operator std::vector<std::int32_t>() const {
    std::vector<std::int32_t> values;
    values.reserve(rows_->size());
    for (const WoiRow& row : *rows_) values.push_back(row.*kField);
    return values;
  }
  WoiColumn& operator=(const std::vector<std::int32_t>& values) {
    rows_->resize(values.size());
    for (std::size_t n = 0; n < values.size(); ++n) (*rows_)[n].*kField = values[n];
    return *this;
  }
  WoiColumn& operator=(const WoiColumn&) = delete;
  friend bool operator==(const WoiColumn& column, const std::vector<std::int32_t>& values) {
    return std::vector<std::int32_t>(column) == values;
  }

 private:
  WoiRows* rows_;
};

}  // namespace woi
