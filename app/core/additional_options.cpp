/*
 * Builds the option lists, registers itself with the main settings for as long as it lives, and
 * checks or limits the two numeric settings before storing them.
 */
#include "core/additional_options.h"

#include <algorithm>
#include <thread>

#include "core/main_settings.h"

namespace quorbel::app {

AdditionalOptions::AdditionalOptions(MainSettings& main)
    : ComboLetterBox({"None", "LetterBox"}, 0),
      ComboAspectRatio4({"Original", "4:3 (Standard)", "16:9 (Wide Screen)"}, 0),
      main_(main) {
  // The destructor undoes this registration.
  main_.SetOptionsDialog(this);
}

AdditionalOptions::~AdditionalOptions() {
  main_.SetOptionsDialog(nullptr);
}

void AdditionalOptions::SetSpinEdit1(int value) {
  const int limited = std::clamp(value, kMinDropDownItems, kMaxDropDownItems);
  // An unchanged value skips the format list's change handling; for example, 60 is limited to 47
  // and does nothing when 47 is already set.
  if (limited == spinEdit1_) return;
  spinEdit1_ = limited;
  SpinEdit1Change();
}

void AdditionalOptions::SpinEdit1Change() {
  main_.ComboOutputFormatChange();
}

int AdditionalOptions::MaxConvertAtOnce() {
  // hardware_concurrency may return 0 when the count is unknown, so the maximum is never below 1.
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

void AdditionalOptions::SetConvertAtOnce(int value) {
  // For example, 0 or a value above the core count stores 1.
  convertAtOnce_ = value >= 1 && value <= MaxConvertAtOnce() ? value : 1;
}

void AdditionalOptions::ComboAspectRatio4Change() {
  main_.Controls.ComboAspectRatio.SetItemIndex(ComboAspectRatio4.ItemIndex());
}

}  // namespace quorbel::app
