/*
 * Builds the transcoder the window converts with. It gets the worker program's path when
 * FindWorkerProgram finds one; otherwise it has none, and a note goes to standard error.
 */
#include "window_engine.h"

#include <cstdio>

#include "quorbel/worker_program.h"
#include "window_config.h"

namespace quorbel::window {

std::unique_ptr<TCustomTranscoder> MakeWindowEngine(const QString& programFolder) {
  auto transcoder = std::make_unique<TTranscoder>();
  const std::string worker = FindWorkerProgram(programFolder.toStdString(),
                                               {config::kInstalledWorkerProgram, config::kWorkerProgram});
  if (worker.empty()) {
    std::fputs("quorbel: quorbel-worker not found; conversions run inside the window\n", stderr);
  } else {
    transcoder->SetWorkerProgram(worker);
  }
  return transcoder;
}

}  // namespace quorbel::window
