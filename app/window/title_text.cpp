/*
 * Builds the title text, adding the given percentage in front only while a batch runs.
 */
#include "title_text.h"

namespace quorbel::window {

std::string WindowTitle(bool batchRuns, int batchPercent) {
  if (!batchRuns) return kProgramTitle;
  return std::to_string(batchPercent) + "% - " + kProgramTitle;
}

}  // namespace quorbel::window
