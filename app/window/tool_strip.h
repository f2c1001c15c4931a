// The strip at the top of the window: the large buttons Add File, Remove, Clear, Stop and
// Convert with their pictures above bold captions, the output format list and the output folder
// with its picker.
#pragma once

#include <QCoreApplication>
#include <QIcon>
#include <QString>
#include <QStyle>

class QLineEdit;
class QToolButton;
class QWidget;

namespace quorbel::app {
class SettingList;
}

namespace quorbel::window {

class SettingCombo;

struct ToolStrip {
  // tr(): the texts' translation context.
  Q_DECLARE_TR_FUNCTIONS(quorbel::window::ToolStrip)

 public:
  QWidget* widget = nullptr;
  QToolButton* buttonAddFile = nullptr;
  QToolButton* buttonRemove = nullptr;
  QToolButton* buttonClear = nullptr;
  QToolButton* buttonStopConvert = nullptr;
  QToolButton* buttonConvert = nullptr;
  SettingCombo* comboOutputFormat = nullptr;
  QLineEdit* editOutputFolder = nullptr;
  QToolButton* buttonBrowseForFolder = nullptr;
};

// Builds the strip as a child of `parent`; the format list shows `outputFormats`.
ToolStrip BuildToolStrip(QWidget* parent, app::SettingList& outputFormats);

// The desktop theme's icon `name`, or the style's `fallback` where the theme has none.
QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback);

// The hint of a control: tool tip (shown for 30 s) and the name screen readers say.
void SetHint(QWidget* control, const QString& hint);

}  // namespace quorbel::window
