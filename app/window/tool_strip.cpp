/*
 * Builds the top tool strip. Five large buttons with theme pictures are split into groups by
 * sunken dividers. Beside them sits a grid with the output-format combo, the read-only folder
 * field and its picker, centred vertically. ThemeIcon falls back to the style's icons, and SetHint
 * gives each control its tool tip and accessible name. The caller gets the widgets in a ToolStrip,
 * and Qt parenting owns them.
 */
#include "tool_strip.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPainter>
#include <QPixmap>
#include <QToolButton>
#include <algorithm>

#include "setting_combo.h"

namespace quorbel::window {

namespace {

// Tool tips stay up for 30 000 ms; Qt's default duration depends on the text's length.
constexpr int kHintMs = 30000;
// Minimum button side and icon side in device-independent pixels; a larger font can enlarge the
// icon.
constexpr int kLargeButtonSize = 65;
constexpr int kLargeIconSize = 32;

// Themes draw their pictures at a few sizes only: each large button's picture is made from the
// largest that is there, scaled to one size, so that the captions line up.
QIcon LargeIcon(const QIcon& icon, int size) {
  // The canvas is drawn in device pixels, e.g. size 32 at ratio 2 gives a 64-pixel square, which
  // is tagged with the ratio so it paints at 32 logical pixels.
  const qreal ratio = qApp->devicePixelRatio();
  const int side = qRound(size * ratio);
  QPixmap canvas(side, side);
  canvas.fill(Qt::transparent);
  // The picture is asked for at 64x64, so the theme supplies its closest size. Scaling keeps the
  // aspect ratio, so a picture that is not square leaves transparent margins.
  const QPixmap picture =
      icon.pixmap(QSize(64, 64)).scaled(side, side, Qt::KeepAspectRatio, Qt::SmoothTransformation);
  QPainter painter(&canvas);
  // This centres the picture: a 64x48 picture on a 64-pixel canvas lands at (0, 8).
  painter.drawPixmap((side - picture.width()) / 2, (side - picture.height()) / 2, picture);
  painter.end();
  canvas.setDevicePixelRatio(ratio);
  return QIcon(canvas);
}

QToolButton* LargeButton(QWidget* parent, const QString& caption, const char* iconName,
                         QStyle::StandardPixmap fallback) {
  auto* button = new QToolButton(parent);
  button->setText(caption);
  // Larger with larger fonts, so that picture and caption keep their proportion.
  const int iconSize = std::max(kLargeIconSize, button->fontMetrics().height() * 2);
  button->setIcon(LargeIcon(ThemeIcon(iconName, fallback), iconSize));
  button->setIconSize(QSize(iconSize, iconSize));
  button->setToolButtonStyle(Qt::ToolButtonTextUnderIcon);
  button->setAutoRaise(true);
  // StrongFocus lets both Tab and a click give the button focus.
  button->setFocusPolicy(Qt::StrongFocus);
  QFont bold = button->font();
  bold.setBold(true);
  button->setFont(bold);
  button->setMinimumSize(kLargeButtonSize, kLargeButtonSize);
  button->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Minimum);
  // The hint repeats the caption, so screen readers name each button by its caption.
  SetHint(button, button->text());
  return button;
}

QFrame* Divider(QWidget* parent) {
  auto* line = new QFrame(parent);
  line->setFrameShape(QFrame::VLine);
  line->setFrameShadow(QFrame::Sunken);
  return line;
}

}  // namespace

QIcon ThemeIcon(const char* name, QStyle::StandardPixmap fallback) {
  // fromTheme returns the fallback when the theme has no icon of that name; QApplication::style()
  // needs an application to exist.
  return QIcon::fromTheme(QString::fromLatin1(name), QApplication::style()->standardIcon(fallback));
}

void SetHint(QWidget* control, const QString& hint) {
  control->setToolTip(hint);
  control->setToolTipDuration(kHintMs);
  // The same text is the accessible name, so a control without a visible label is still named for
  // screen readers.
  control->setAccessibleName(hint);
}

ToolStrip BuildToolStrip(QWidget* parent, app::SettingList& outputFormats) {
  ToolStrip strip;
  strip.widget = new QWidget(parent);
  auto* row = new QHBoxLayout(strip.widget);
  row->setContentsMargins(4, 4, 4, 4);
  row->setSpacing(2);

  strip.buttonAddFile =
      LargeButton(strip.widget, ToolStrip::tr("Add File"), "list-add", QStyle::SP_FileDialogNewFolder);
  strip.buttonRemove =
      LargeButton(strip.widget, ToolStrip::tr("Remove"), "list-remove", QStyle::SP_DialogDiscardButton);
  strip.buttonClear =
      LargeButton(strip.widget, ToolStrip::tr("Clear"), "edit-clear-all", QStyle::SP_DialogResetButton);
  strip.buttonStopConvert =
      LargeButton(strip.widget, ToolStrip::tr("Stop"), "process-stop", QStyle::SP_BrowserStop);
  strip.buttonConvert =
      LargeButton(strip.widget, ToolStrip::tr("Convert"), "system-run", QStyle::SP_MediaPlay);
  // Add File, Remove and Clear form the first group and Stop and Convert the second, each closed
  // by a divider.
  for (QToolButton* button : {strip.buttonAddFile, strip.buttonRemove, strip.buttonClear})
    row->addWidget(button);
  row->addWidget(Divider(strip.widget));
  row->addWidget(strip.buttonStopConvert);
  row->addWidget(strip.buttonConvert);
  row->addWidget(Divider(strip.widget));
  row->addSpacing(6);

  auto* choices = new QGridLayout();
  choices->setHorizontalSpacing(6);
  choices->setVerticalSpacing(4);
  auto* formatLabel = new QLabel(ToolStrip::tr("Output Format :"), strip.widget);
  strip.comboOutputFormat = new SettingCombo(outputFormats, strip.widget);
  strip.comboOutputFormat->setMinimumWidth(275);
  strip.comboOutputFormat->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  SetHint(strip.comboOutputFormat, ToolStrip::tr("Choose Output Format"));
  formatLabel->setBuddy(strip.comboOutputFormat);

  auto* folderLabel = new QLabel(ToolStrip::tr("Output Folder :"), strip.widget);
  strip.editOutputFolder = new QLineEdit(strip.widget);
  strip.editOutputFolder->setReadOnly(true);
  strip.editOutputFolder->setMinimumWidth(226);
  strip.editOutputFolder->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  SetHint(strip.editOutputFolder, ToolStrip::tr("Output Folder"));
  folderLabel->setBuddy(strip.editOutputFolder);
  strip.buttonBrowseForFolder = new QToolButton(strip.widget);
  strip.buttonBrowseForFolder->setIcon(ThemeIcon("folder-open", QStyle::SP_DirOpenIcon));
  strip.buttonBrowseForFolder->setMinimumSize(43, 29);
  strip.buttonBrowseForFolder->setFocusPolicy(Qt::StrongFocus);
  SetHint(strip.buttonBrowseForFolder, ToolStrip::tr("Choose Output Folder"));

  // Labels beside their controls, the folder's picker at the end of its row.
  choices->addWidget(formatLabel, 0, 0);
  // The format combo spans columns 1 and 2, so it lines up with the folder field plus its picker
  // button.
  choices->addWidget(strip.comboOutputFormat, 0, 1, 1, 2);
  choices->addWidget(folderLabel, 1, 0);
  choices->addWidget(strip.editOutputFolder, 1, 1);
  choices->addWidget(strip.buttonBrowseForFolder, 1, 2);
  choices->setColumnStretch(1, 1);
  auto* column = new QVBoxLayout();
  // Equal stretches above and below centre the two rows vertically against the taller buttons.
  column->addStretch(1);
  column->addLayout(choices);
  column->addStretch(1);
  // Stretch 1 gives the choices all spare width, while the buttons keep their minimum size.
  row->addLayout(column, 1);
  return strip;
}

}  // namespace quorbel::window
