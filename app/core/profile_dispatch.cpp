// The profile of each catalogue row, as its row names it.
#include "core/format_catalogue.h"
#include "core/profiles.h"

namespace quorbel::app {

void RunProfileFiller(int typeNo, SettingControls& controls) {
  if (const TheAVCodec* format = FormatOfTypeNo(typeNo)) format->Profile(controls);
}

}  // namespace quorbel::app
