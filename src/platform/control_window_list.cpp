// The list view's side of a control, on a QTreeWidget: columns, rows and
// their texts, the item states (selection, focus, the check box as state
// image) and the item-changed notifications the platform's list view sends.
#include <QHeaderView>
#include <QStyle>
#include <QTreeWidget>
#include <algorithm>

#include "platform/control_window.h"
#include "platform/dialog.h"
#include "platform/qt_text.h"

namespace platform {
namespace {

// Only the low two bits of format choose the side; other flags are ignored, and any value there
// other than right or center falls back to left.
Qt::Alignment ColumnAlignment(int format) {
  switch (format & 3) {
    case kLvcfmtRight:
      return Qt::AlignRight | Qt::AlignVCenter;
    case kLvcfmtCenter:
      return Qt::AlignHCenter | Qt::AlignVCenter;
    default:
      return Qt::AlignLeft | Qt::AlignVCenter;
  }
}

// Item data role, used on column 0, that holds a row's state image index: 0 none, 1 clear box, 2
// set box. It is kept apart from Qt's check state, which cannot express "no image" or other
// indexes.
constexpr int kStateImageRole = Qt::UserRole + 1;

}  // namespace

// Routes the user's changes to ListSync. The three signals may overlap for one click, which is
// harmless because ListSync compares against reported_ and finds nothing the second time. While
// listQuiet_ is above 0 they do nothing; the operation that raised it calls ListSync itself if
// needed.
void ControlWindow::ConnectList() {
  QTreeWidget* l = List();
  auto sync = [this] {
    if (listQuiet_ == 0) ListSync();
  };
  connections_.push_back(
      QObject::connect(l, &QTreeWidget::itemChanged, l, [this, sync](QTreeWidgetItem* item, int column) {
        // A click on a row's check box: its state image follows.
        if (column == 0 && (listExStyle_ & kLvsExCheckBoxes) && listQuiet_ == 0) {
          // This write emits itemChanged again. The nested call stores the same value, which Qt
          // drops as no change, so the recursion stops there.
          item->setData(0, kStateImageRole, item->checkState(0) == Qt::Checked ? 2u : 1u);
        }
        sync();
      }));
  connections_.push_back(
      QObject::connect(l->selectionModel(), &QItemSelectionModel::selectionChanged, l, sync));
  connections_.push_back(
      QObject::connect(l->selectionModel(), &QItemSelectionModel::currentChanged, l, sync));
}

// Read from the live widget rather than from reported_, so it is current even before a
// notification has gone out. A row outside the list gives 0.
unsigned ControlWindow::ListItemState(int item) const {
  QTreeWidget* l = List();
  if (item < 0 || item >= l->topLevelItemCount()) return 0;
  QTreeWidgetItem* it = l->topLevelItem(item);
  unsigned state = 0;
  if (it->isSelected()) state |= kLvisSelected;
  if (l->currentItem() == it) state |= kLvisFocused;
  state |= StateImage(it->data(0, kStateImageRole).toUInt() & 0xF);
  return state;
}

void ControlWindow::SendListNotify(int row, unsigned oldState, unsigned newState, unsigned changed) {
  ListViewNotify n;
  n.idFrom = id_;
  n.code = kItemChanged;
  n.item = row;
  n.subItem = 0;
  n.oldState = oldState;
  n.newState = newState;
  n.changed = changed;
  Message m{Msg::kNotify, id_, kItemChanged, 0, 0, &n};
  dialog().SendMessage(m);
}

void ControlWindow::ListSync() {
  QTreeWidget* l = List();
  // A handler may change the list again; each change is reported once, so
  // the scan starts over after every notification.
  for (;;) {
    bool sent = false;
    // Taking the smaller count keeps the row index valid for both the widget and reported_.
    const int count = std::min<int>(l->topLevelItemCount(), static_cast<int>(reported_.size()));
    for (int row = 0; row < count; ++row) {
      const unsigned now = ListItemState(row);
      if (now != reported_[static_cast<std::size_t>(row)]) {
        const unsigned before = reported_[static_cast<std::size_t>(row)];
        // Stored before sending: a handler that changes the list re-enters ListSync, and would
        // otherwise report this same change again.
        reported_[static_cast<std::size_t>(row)] = now;
        SendListNotify(row, before, now, kLvifState);
        sent = true;
        // The handler may have added or removed rows, so count and row can no longer be used. With
        // three changed rows this gives three notifications, lowest row first, and a fourth scan
        // that ends the loop.
        break;
      }
    }
    if (!sent) return;
  }
}

bool ControlWindow::ListKey(int key, bool autoRepeat) {
  if (key != kKeySpace || !(listExStyle_ & kLvsExCheckBoxes)) return false;
  QTreeWidget* l = List();
  QTreeWidgetItem* it = l->currentItem();
  // Qt's own handling toggles the box only while the focus is in column 0.
  if (!l->isEnabled() || it == nullptr || !(it->flags() & Qt::ItemIsUserCheckable)) return false;
  if (autoRepeat) return true;
  // Runs with the list not quiet, so the itemChanged handler updates the state image and sends the
  // notification, just as for a mouse click.
  it->setCheckState(0, it->checkState(0) == Qt::Checked ? Qt::Unchecked : Qt::Checked);
  return true;
}

// The row must exist and listQuiet_ must be raised. Otherwise the first write would run the
// itemChanged handler, which derives the index from the old box: an index of 3 on a cleared box
// would turn into 1.
void ControlWindow::ApplyStateImage(int row, unsigned index) {
  QTreeWidgetItem* it = List()->topLevelItem(row);
  it->setData(0, kStateImageRole, index);
  if (listExStyle_ & kLvsExCheckBoxes) it->setCheckState(0, index == 2 ? Qt::Checked : Qt::Unchecked);
}

void ControlWindow::SetListExtendedStyle(unsigned styles) {
  QTreeWidget* l = List();
  const bool had = (listExStyle_ & kLvsExCheckBoxes) != 0;
  // Set before the loop because ApplyStateImage reads it to decide whether to touch the check box.
  listExStyle_ = styles;
  const bool has = (styles & kLvsExCheckBoxes) != 0;
  if (had != has) {
    ++listQuiet_;
    for (int row = 0; row < l->topLevelItemCount(); ++row) {
      QTreeWidgetItem* it = l->topLevelItem(row);
      if (has) {
        it->setFlags(it->flags() | Qt::ItemIsUserCheckable);
        const unsigned index = it->data(0, kStateImageRole).toUInt();
        // A row already at 2 stays checked; 0 or another index becomes a cleared box.
        ApplyStateImage(row, index == 2 ? 2 : 1);
      } else {
        it->setFlags(it->flags() & ~Qt::ItemIsUserCheckable);
        // An empty value removes the box; Qt::Unchecked would still draw an empty one.
        it->setData(0, Qt::CheckStateRole, QVariant());
        it->setData(0, kStateImageRole, 0u);
      }
    }
    --listQuiet_;
    ListSync();
  }
}

void ControlWindow::ApplyColumns() {
  QTreeWidget* l = List();
  // The tree keeps one column even with no columns inserted, since row text and state image live
  // in column 0.
  l->setColumnCount(std::max<int>(1, static_cast<int>(columns_.size())));
  QTreeWidgetItem* header = l->headerItem();
  for (std::size_t i = 0; i < columns_.size(); ++i) {
    header->setText(static_cast<int>(i), ToQ(columns_[i].title));
    header->setTextAlignment(static_cast<int>(i), ColumnAlignment(columns_[i].format));
  }
}

int ControlWindow::ListInsertColumn(int index, std::string_view title, int format, int width) {
  if (index < 0) return -1;
  QTreeWidget* l = List();
  // An index past the end appends: with two columns, index 5 becomes 2, and that is the index
  // returned.
  const int at = std::min(index, static_cast<int>(columns_.size()));
  // Widths of the columns that move right go with them.
  std::vector<int> widths;
  widths.reserve(columns_.size() + 1);
  // Read before the column count changes. Qt's sections stay in place while the contents move, so
  // widths 50 and 80 with a 30 inserted at 1 are set again as 50, 30, 80.
  for (int i = 0; i < static_cast<int>(columns_.size()); ++i) widths.push_back(l->header()->sectionSize(i));
  columns_.insert(columns_.begin() + at, Column{std::string(title), format});
  widths.insert(widths.begin() + at, width);
  ++listQuiet_;
  ApplyColumns();
  const int count = static_cast<int>(columns_.size());
  // An appended column has no texts to shift. This also lets the first column inserted take over
  // the text that rows already have in column 0.
  if (at < count - 1) {
    for (int row = 0; row < l->topLevelItemCount(); ++row) {
      QTreeWidgetItem* it = l->topLevelItem(row);
      // Goes from right to left so that no text is overwritten before it is copied. Only texts
      // move; the check box and state image stay in column 0.
      for (int c = count - 1; c > at; --c) it->setText(c, it->text(c - 1));
      it->setText(at, QString());
    }
  }
  for (int i = 0; i < count; ++i) l->header()->resizeSection(i, widths[static_cast<std::size_t>(i)]);
  --listQuiet_;
  return at;
}

// What a cell draws around its text: the style's text margins and, in the first
// column of a list with check boxes, the box and its margins.
int ControlWindow::ListTextColumnWidth(int index, std::string_view text) const {
  QTreeWidget* l = List();
  QStyle* style = l->style();
  const int margin = style->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, l) + 1;
  // With a frame margin of 2, margin is 3, so a text 40 pixels wide needs 40 + 6 + 1 = 47. In a
  // check box column with a 13 pixel indicator, 19 more make 66.
  int width = l->fontMetrics().horizontalAdvance(ToQ(text)) + 2 * margin + 1;
  if (index == 0 && (listExStyle_ & kLvsExCheckBoxes)) {
    width += style->pixelMetric(QStyle::PM_IndicatorWidth, nullptr, l) + 2 * margin;
  }
  return width;
}

std::string ControlWindow::ListColumnTitle(int index) const {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return {};
  return columns_[static_cast<std::size_t>(index)].title;
}

int ControlWindow::ListColumnWidth(int index) const {
  if (index < 0 || index >= static_cast<int>(columns_.size())) return 0;
  return List()->header()->sectionSize(index);
}

int ControlWindow::ListItemCount() const { return List()->topLevelItemCount(); }

int ControlWindow::ListInsertItem(int index, std::string_view text) {
  if (index < 0) return -1;
  QTreeWidget* l = List();
  const int at = std::min(index, l->topLevelItemCount());
  ++listQuiet_;
  auto* it = new QTreeWidgetItem;
  it->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable |
               ((listExStyle_ & kLvsExCheckBoxes) ? Qt::ItemIsUserCheckable : Qt::NoItemFlags));
  it->setText(0, ToQ(text));
  for (std::size_t c = 0; c < columns_.size(); ++c) {
    // Cells of the first column are left-aligned whatever its format says; only its header follows
    // the format.
    it->setTextAlignment(static_cast<int>(c),
                         c == 0 ? ColumnAlignment(kLvcfmtLeft) : ColumnAlignment(columns_[c].format));
  }
  it->setData(0, kStateImageRole, 0u);
  l->insertTopLevelItem(at, it);
  // Must match the row's position, as reported_ is indexed by row. Starting from 0 makes ListSync
  // report the new cleared box as a change from 0 to image 1; without check boxes there is no
  // image to report.
  reported_.insert(reported_.begin() + at, 0u);
  // A list with check boxes gives every new row a cleared box, which it reports.
  if (listExStyle_ & kLvsExCheckBoxes) ApplyStateImage(at, 1);
  --listQuiet_;
  ListSync();
  return at;
}

bool ControlWindow::ListDeleteItem(int index) {
  QTreeWidget* l = List();
  if (index < 0 || index >= l->topLevelItemCount()) return false;
  ++listQuiet_;
  // takeTopLevelItem hands the item over to the caller, so it has to be deleted here.
  delete l->takeTopLevelItem(index);
  reported_.erase(reported_.begin() + index);
  --listQuiet_;
  // Removing the row can make Qt move the focus to another one, which is reported now.
  ListSync();
  return true;
}

// No ListSync at the end: with no rows left there is nothing to compare.
bool ControlWindow::ListDeleteAllItems() {
  ++listQuiet_;
  List()->clear();
  reported_.clear();
  --listQuiet_;
  return true;
}

bool ControlWindow::ListSetItemText(int item, int subItem, std::string_view text) {
  QTreeWidget* l = List();
  if (item < 0 || item >= l->topLevelItemCount() || subItem < 0) return false;
  // Subitem 0 is accepted even before any column has been inserted.
  if (subItem > 0 && subItem >= static_cast<int>(columns_.size())) return false;
  ++listQuiet_;
  l->topLevelItem(item)->setText(subItem, ToQ(text));
  --listQuiet_;
  // Text is not part of the item state, so ListSync would miss it. It is sent directly, even when
  // the text is the same as before.
  SendListNotify(item, 0, 0, kLvifText);
  return true;
}

std::string ControlWindow::ListItemText(int item, int subItem) const {
  QTreeWidget* l = List();
  if (item < 0 || item >= l->topLevelItemCount() || subItem < 0) return {};
  return FromQ(l->topLevelItem(item)->text(subItem));
}

// Item -1 means every row, and on an empty list it succeeds without doing anything. mask selects
// which parts change and state gives their values, so a part outside mask keeps its value.
bool ControlWindow::ListSetItemState(int item, unsigned state, unsigned mask) {
  QTreeWidget* l = List();
  const int count = l->topLevelItemCount();
  if (item >= count || item < -1) return false;
  const int first = item == -1 ? 0 : item;
  const int last = item == -1 ? count - 1 : item;
  ++listQuiet_;
  for (int row = first; row <= last; ++row) {
    QTreeWidgetItem* it = l->topLevelItem(row);
    // The shift turns the state bits into an index: 0x2000 gives 2, a set box.
    if (mask & kLvisStateImageMask) ApplyStateImage(row, (state & kLvisStateImageMask) >> 12);
    if (mask & kLvisSelected) it->setSelected((state & kLvisSelected) != 0);
    if (mask & kLvisFocused) {
      if (state & kLvisFocused) {
        // NoUpdate moves the focus without touching the selection, which has its own mask bit.
        // When every row is given the focus, the last one keeps it.
        l->selectionModel()->setCurrentIndex(l->indexFromItem(it), QItemSelectionModel::NoUpdate);
      } else if (l->currentItem() == it) {
        l->selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::NoUpdate);
      }
    }
  }
  --listQuiet_;
  // Sent after the loop, so a handler sees all the rows already changed.
  ListSync();
  return true;
}

}  // namespace platform
