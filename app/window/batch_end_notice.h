// What the desktop is told when a batch ends: a summary that names the result and a body with
// the counts of the rows, for a notification of a user who is looking at another window.
#pragma once

#include <QCoreApplication>
#include <QString>
#include <vector>

#include "core/batch/source_row.h"

namespace quorbel::window {

// How the rows of a batch that has ended stand.
struct BatchTally {
  int done = 0;
  int failed = 0;
  int stopped = 0;
  bool stoppedByUser = false;
};

BatchTally TallyBatch(const std::vector<app::SourceRow>& rows, bool stoppedByUser);

class BatchEndNotice {
  Q_DECLARE_TR_FUNCTIONS(BatchEndNotice)

 public:
  // "Conversion stopped" when the user stopped the batch, else "N conversions failed" when a
  // row failed, else "Conversions completed"; the body counts done, failed and stopped rows.
  static BatchEndNotice Describe(const BatchTally& tally);

  QString summary;
  QString body;
};

}  // namespace quorbel::window
