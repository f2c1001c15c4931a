/*
 * Counts a finished batch's rows by state and turns those counts into a notification's translated
 * summary and body.
 */
#include "batch_end_notice.h"

namespace quorbel::window {

BatchTally TallyBatch(const std::vector<app::SourceRow>& rows, bool stoppedByUser) {
  BatchTally tally;
  tally.stoppedByUser = stoppedByUser;
  for (const app::SourceRow& row : rows) {
    tally.done += row.State == app::RowState::kDone ? 1 : 0;
    tally.failed += row.State == app::RowState::kFailed ? 1 : 0;
    tally.stopped += row.State == app::RowState::kStopped ? 1 : 0;
  }
  return tally;
}

BatchEndNotice BatchEndNotice::Describe(const BatchTally& tally) {
  BatchEndNotice notice;
  // A stop by the user takes precedence over failures: a batch stopped after two failures still
  // reads "Conversion stopped".
  if (tally.stoppedByUser) {
    notice.summary = tr("Conversion stopped");
  } else if (tally.failed == 1) {
    // A text of its own: untranslated, the numerus text below would read "1 conversions failed".
    notice.summary = tr("1 conversion failed");
  } else if (tally.failed > 1) {
    notice.summary = tr("%n conversions failed", nullptr, tally.failed);
  } else {
    notice.summary = tr("Conversions completed");
  }
  // For example, 3 done, 2 failed and none stopped, with no stop by the user, give the summary "2
  // conversions failed" and the body "3 done, 2 failed, 0 stopped".
  notice.body = tr("%1 done, %2 failed, %3 stopped").arg(tally.done).arg(tally.failed).arg(tally.stopped);
  return notice;
}

}  // namespace quorbel::window
