/*
 * Presents the batch controller's rows as a seven-column table for a Qt view without copying them:
 * each call reads the controller afresh. RowsReplaced resets the whole model after rows are added
 * or removed, and RowChanged repaints one row. The owner must call them once the controller
 * changes, or views keep showing the old rows.
 */
#include "source_list_model.h"

#include <array>

#include "core_texts.h"

namespace quorbel::window {

namespace {

// The captions are marked with QT_TRANSLATE_NOOP under the model's context, so headerData can pass
// them to tr() at display time, after translations are installed.
constexpr std::array<const char*, SourceListModel::kColumnCount> kCaptions = {
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "File Name"),
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "Video Size"),
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "Frame Rate"),
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "Duration"),
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "Output"),
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "Progress"),
    QT_TRANSLATE_NOOP("quorbel::window::SourceListModel", "Frames")};

}  // namespace

SourceListModel::SourceListModel(app::BatchController& controller, QObject* parent)
    : QAbstractTableModel(parent), controller_(controller) {}

int SourceListModel::rowCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : controller_.RowCount();
}

int SourceListModel::columnCount(const QModelIndex& parent) const {
  return parent.isValid() ? 0 : kColumnCount;
}

QVariant SourceListModel::data(const QModelIndex& index, int role) const {
  // A row beyond the controller's count yields no data, which covers a view that asks before
  // RowsReplaced has been called.
  if (!index.isValid() || index.row() >= controller_.RowCount()) return {};
  const app::SourceRow& row = controller_.Rows()[static_cast<size_t>(index.row())];
  const int column = index.column();
  switch (role) {
    case Qt::ToolTipRole:
      // A failed or unreadable file's reason shows over its Progress cell.
      if (column == app::kCellProgress + 1 && !row.FailReason.empty())
        return QString::fromStdString(row.FailReason);
      // Any other cell, or Progress without a reason, gets its display text as its tool tip.
      [[fallthrough]];
    case Qt::DisplayRole:
      if (column == 0) return QString::fromStdString(row.Caption);
      return CoreText(row.Cells[static_cast<size_t>(column - 1)]);
    case Qt::CheckStateRole:
      if (column == 0) return row.Checked ? Qt::Checked : Qt::Unchecked;
      return {};
    case Qt::TextAlignmentRole:
      return column == 0 ? QVariant() : QVariant(Qt::AlignCenter);
    default:
      return {};
  }
}

bool SourceListModel::setData(const QModelIndex& index, const QVariant& value, int role) {
  // Only column 0's check state is editable; everything else is refused, so the view leaves it
  // unchanged.
  if (!index.isValid() || index.column() != 0 || role != Qt::CheckStateRole) return false;
  // The controller reports the change back through RowChanged.
  controller_.SetRowChecked(index.row(), value.value<Qt::CheckState>() == Qt::Checked);
  return true;
}

Qt::ItemFlags SourceListModel::flags(const QModelIndex& index) const {
  if (!index.isValid()) return Qt::NoItemFlags;
  Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
  // Only the caption column is checkable, matching setData, which refuses every other column.
  if (index.column() == 0) flags |= Qt::ItemIsUserCheckable;
  return flags;
}

QVariant SourceListModel::headerData(int section, Qt::Orientation orientation, int role) const {
  if (orientation != Qt::Horizontal || section < 0 || section >= kColumnCount) return {};
  if (role == Qt::DisplayRole) return tr(kCaptions[static_cast<size_t>(section)]);
  if (role == Qt::TextAlignmentRole) return section == 0 ? QVariant() : QVariant(Qt::AlignCenter);
  return {};
}

void SourceListModel::RowsReplaced() {
  // An empty reset is enough because rowCount and data always read the controller directly.
  beginResetModel();
  endResetModel();
}

void SourceListModel::RowChanged(int row) {
  // Rows outside the current count are ignored, so index() is never asked for a row that does not
  // exist.
  if (row < 0 || row >= controller_.RowCount()) return;
  emit dataChanged(index(row, 0), index(row, kColumnCount - 1));
}

}  // namespace quorbel::window
