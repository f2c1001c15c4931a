// The source list's rows as a table for the list view: the caption ("File Name") with its check
// box and the six cells the list shows, all but the first centred. The rows belong to the batch
// controller; a check box the user changes goes to it.
#pragma once

#include <QAbstractTableModel>

#include "core/batch/batch_controller.h"

namespace quorbel::window {

class SourceListModel : public QAbstractTableModel {
  Q_OBJECT

 public:
  // Column 0 is the caption; column c > 0 shows the row's cell c - 1.
  static constexpr int kColumnCount = 7;

  explicit SourceListModel(app::BatchController& controller, QObject* parent = nullptr);

  int rowCount(const QModelIndex& parent = {}) const override;
  int columnCount(const QModelIndex& parent = {}) const override;
  QVariant data(const QModelIndex& index, int role) const override;
  bool setData(const QModelIndex& index, const QVariant& value, int role) override;
  Qt::ItemFlags flags(const QModelIndex& index) const override;
  QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

  // The controller's rows were added or removed.
  void RowsReplaced();
  // A cell or the check box of `row` changed.
  void RowChanged(int row);

 private:
  app::BatchController& controller_;
};

}  // namespace quorbel::window
