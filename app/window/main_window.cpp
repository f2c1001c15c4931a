// The window's construction, its layout and how it shows the core's state.
#include "main_window.h"

#include <QGroupBox>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QProgressBar>
#include <QScreen>
#include <QSlider>
#include <QStatusBar>
#include <QTableView>
#include <QToolButton>
#include <QVBoxLayout>
#include <array>

#include "about_box.h"
#include "core_texts.h"
#include "launcher_progress.h"
#include "options_dialog.h"
#include "position_bar.h"
#include "preview_pane.h"
#include "preview_player.h"
#include "setting_combo.h"
#include "source_list_model.h"
#include "title_text.h"

namespace quorbel::window {

namespace {

// Widths of "File Name", "Video Size", "Frame Rate", "Duration", "Output", "Progress", "Frames".
constexpr std::array<int, SourceListModel::kColumnCount> kColumnWidths = {245, 100, 100, 70, 70, 80, 70};
// Width of a fixed spacer added at the bottom of the window's column, which keeps the central
// widget at least this wide.
constexpr int kMinimumWidth = 762;
// The three heights below are minimums for the tool strip, the source list and the lower area;
// only the list gets a stretch factor in the column, so spare height goes to it.
constexpr int kToolStripHeight = 78;
constexpr int kListHeight = 235;
constexpr int kLowerAreaHeight = 180;

}  // namespace

// The members are built in declaration order, so settings_, options_ and view_ exist before the
// controller, which gets references to all three and takes the transcoder.
MainWindow::MainWindow(QSettings& preferences, UserDialogs& dialogs,
                       std::unique_ptr<TCustomTranscoder> transcoder)
    : preferences_(preferences),
      dialogs_(dialogs),
      view_(dialogs, this),
      controller_(std::make_unique<app::BatchController>(settings_, options_, view_, std::move(transcoder))) {
  setWindowTitle(QString::fromLatin1(kProgramTitle));
  setWindowIcon(ProgramIcon());
  // The order of these calls matters: the layout makes the list and groups the handlers use, the
  // menus make the actions that ConnectControls and SetUpDesktop connect, and SetUpDesktop makes
  // launcher_, which RefreshStatus below needs.
  BuildLayout();
  BuildStatusBar();
  BuildMenus();
  ConnectControls();
  ConnectView();
  SetUpDesktop();
  aboutBox_ = new AboutBox(dialogs_, this);
  optionsDialog_ = new OptionsDialog(options_, this);
  connect(optionsDialog_, &OptionsDialog::MainSettingsChanged, this, &MainWindow::RefreshSettingLists);

  RefreshSettingLists();
  RefreshStatus();
}

MainWindow::~MainWindow() {
  // The list's model reads the controller's rows: it goes before them.
  sourceList_->setModel(nullptr);
  // Deleted here rather than with the list, its parent, so the model is gone before the controller
  // it reads.
  delete model_;
  // Reset by hand, preview controller first, so both end before any other member; in declaration
  // order launcher_ would be destroyed before them.
  previewController_.reset();
  controller_.reset();
}

void MainWindow::BuildLayout() {
  auto* central = new QWidget(this);
  auto* column = new QVBoxLayout(central);
  column->setContentsMargins(4, 0, 4, 4);
  column->setSpacing(4);

  strip_ = BuildToolStrip(central, settings_.ComboOutputFormat);
  strip_.widget->setMinimumHeight(kToolStripHeight);
  column->addWidget(strip_.widget);

  sourceList_ = new QTableView(central);
  // The model needs the controller, so the controller must already exist from the initializer list
  // when BuildLayout runs.
  model_ = new SourceListModel(*controller_, sourceList_);
  sourceList_->setModel(model_);
  sourceList_->setSelectionBehavior(QAbstractItemView::SelectRows);
  sourceList_->setSelectionMode(QAbstractItemView::SingleSelection);
  sourceList_->setEditTriggers(QAbstractItemView::NoEditTriggers);
  // Tab leaves the list for the next control; the arrow keys move inside it.
  sourceList_->setTabKeyNavigation(false);
  sourceList_->setShowGrid(true);
  sourceList_->setWordWrap(false);
  sourceList_->setTextElideMode(Qt::ElideMiddle);
  sourceList_->verticalHeader()->hide();
  sourceList_->verticalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
  sourceList_->setMinimumHeight(kListHeight);
  sourceList_->setContextMenuPolicy(Qt::CustomContextMenu);
  sourceList_->setAccessibleName(tr("Source files"));
  QHeaderView* header = sourceList_->horizontalHeader();
  header->setHighlightSections(false);
  // Column 0's width set here is overridden by the stretch mode below; the other six keep their
  // fixed widths.
  for (int columnIndex = 0; columnIndex < SourceListModel::kColumnCount; ++columnIndex)
    sourceList_->setColumnWidth(columnIndex, kColumnWidths[static_cast<size_t>(columnIndex)]);
  // The file name takes the width the other columns leave.
  header->setSectionResizeMode(0, QHeaderView::Stretch);
  header->setMinimumSectionSize(40);
  // The selection stays visible when the list has no focus.
  QPalette palette = sourceList_->palette();
  for (const QPalette::ColorRole role : {QPalette::Highlight, QPalette::HighlightedText})
    palette.setColor(QPalette::Inactive, role, palette.color(QPalette::Active, role));
  sourceList_->setPalette(palette);
  sourceList_->setAcceptDrops(true);
  sourceList_->viewport()->setAcceptDrops(true);
  // Drops land on the viewport, not on the table itself, so both accept drops and the window's
  // eventFilter handles them there.
  sourceList_->viewport()->installEventFilter(this);
  column->addWidget(sourceList_, 1);

  auto* lower = new QHBoxLayout();
  lower->setSpacing(6);
  preview_ = new PreviewPane(central);
  previewController_ = std::make_unique<PreviewController>(*controller_, *preview_->MoviePlayer1());
  groups_ = BuildSettingsGroups(central, settings_.Controls);
  lower->addWidget(preview_);
  lower->addWidget(groups_.videoGroup, 1);
  lower->addWidget(groups_.audioGroup, 1);
  auto* lowerArea = new QWidget(central);
  lowerArea->setLayout(lower);
  lower->setContentsMargins(0, 0, 0, 0);
  lowerArea->setMinimumHeight(kLowerAreaHeight);
  column->addWidget(lowerArea);

  // The layout's own minimum wins where the texts need more.
  column->addSpacerItem(new QSpacerItem(kMinimumWidth, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));
  setCentralWidget(central);
}

void MainWindow::BuildStatusBar() {
  QStatusBar* bar = statusBar();
  bar->setSizeGripEnabled(true);
  statusReady_ = new QLabel(tr("Ready"), bar);
  statusReady_->setAlignment(Qt::AlignCenter);
  statusReady_->setMinimumWidth(60);
  statusFileSize_ = new QLabel(bar);
  statusFileSize_->setAlignment(Qt::AlignCenter);
  statusFileSize_->setMinimumWidth(230);
  progressBar1_ = new QProgressBar(bar);
  progressBar1_->setRange(0, 100);
  progressBar1_->setMinimumWidth(350);
  progressBar1_->setAccessibleName(tr("Progress"));
  bar->addWidget(statusReady_);
  bar->addWidget(statusFileSize_);
  bar->addWidget(progressBar1_, 1);
}

// Reloads every list, the volume slider and label, and the output folder field from settings_;
// called after anything that may change the main settings.
void MainWindow::RefreshSettingLists() {
  strip_.comboOutputFormat->Refresh();
  strip_.comboOutputFormat->setMaxVisibleItems(settings_.OutputFormatDropDownCount());
  for (SettingCombo* list : groups_.Lists()) list->Refresh();
  {
    // Blocked so setting the position does not fire valueChanged, whose handler would write the
    // same position back into the settings; the label is therefore set below by hand.
    const QSignalBlocker quiet(groups_.trackBar1);
    groups_.trackBar1->setValue(settings_.TrackBar1Position());
    // The slider follows the controller's state, so during a batch it stays disabled whatever
    // SetBatchControlsEnabled was passed.
    groups_.trackBar1->setEnabled(controller_->BatchControlsEnabled());
  }
  groups_.labelVolume->setText(QString::fromStdString(settings_.LabelVolume()));
  strip_.editOutputFolder->setText(QString::fromStdString(settings_.EditOutputFolder));
}

void MainWindow::RefreshStatus() {
  progressBar1_->setValue(controller_->ProgressBarPosition());
  statusFileSize_->setText(CoreText(controller_->StatusFileSize()));
  // Computed once so the title and the launcher entry show the same percent.
  const int batchPercent = app::BatchPercent(controller_->Rows());
  setWindowTitle(QString::fromStdString(WindowTitle(controller_->Busy(), batchPercent)));
  // While the controller is not busy the launcher entry is cleared; LauncherProgress sends a
  // signal only on a change, so this can run on every row update.
  launcher_->Show(controller_->Busy(), batchPercent);
}

void MainWindow::RefreshSelection() {
  const int row = controller_->SelectedRow();
  QItemSelectionModel* selection = sourceList_->selectionModel();
  // With the selection model's signals blocked, no handler such as the one that calls SelectRow
  // runs while the view follows the controller.
  const QSignalBlocker quiet(selection);
  if (row < 0) {
    selection->clearSelection();
  } else {
    selection->select(model_->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
  }
  // The view is not told of the blocked change, so its viewport is repainted by hand.
  sourceList_->viewport()->update();
}

// The Stop button and its Esc action are in none of these lists, so a running batch can still be
// stopped.
void MainWindow::SetBatchControlsEnabled(bool enabled) {
  // The preview's buttons too: nothing plays while a batch converts.
  for (QToolButton* button :
       {strip_.buttonAddFile, strip_.buttonClear, strip_.buttonRemove, strip_.buttonConvert,
        preview_->ButtonPlay(), preview_->ButtonPause(), preview_->ButtonStop()})
    button->setEnabled(enabled);
  preview_->Position()->setEnabled(enabled);
  for (QMenu* menu : {menuFile_, menuOptions_, menuHelp_}) menu->menuAction()->setEnabled(enabled);
  // Their shortcuts too: a disabled menu alone does not stop them.
  for (QAction* action :
       {actions_.addFile, actions_.goConvert, actions_.exit, actions_.setAdditionalOptions,
        actions_.openHelpFile, actions_.visitOurWebsite, actions_.about, actions_.removeRow})
    action->setEnabled(enabled);
  RefreshSettingLists();
}

void MainWindow::showEvent(QShowEvent* event) {
  QMainWindow::showEvent(event);
  // Only the first showing applies the profile and centres the window; later showings, such as
  // after restoring, keep the position the user left.
  if (shown_) return;
  shown_ = true;
  // The first showing applies the stored format's profile, as the format list's change does.
  ShowOutputFormatChange();
  // Centred on the primary screen's area free of panels; with no primary screen the window
  // system's placement stands.
  if (const QScreen* screen = QGuiApplication::primaryScreen()) {
    QRect frame = frameGeometry();
    frame.moveCenter(screen->availableGeometry().center());
    move(frame.topLeft());
  }
}

}  // namespace quorbel::window
