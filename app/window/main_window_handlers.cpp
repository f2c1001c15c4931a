// The window's menus and shortcuts, and what its controls, the batch controller's notifications,
// closing and dropped files do.
#include <QAction>
#include <QCloseEvent>
#include <QDropEvent>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QSettings>
#include <QSlider>
#include <QTableView>
#include <QTimer>
#include <QToolButton>
#include <QUrl>

#include "about_box.h"
#include "core/batch/media_info_text.h"
#include "core/preferences.h"
#include "help_page.h"
#include "main_window.h"
#include "media_files.h"
#include "options_dialog.h"
#include "preview_pane.h"
#include "preview_player.h"
#include "setting_combo.h"
#include "source_list_model.h"
#include "user_dialogs.h"
#include "window_config.h"

namespace quorbel::window {

namespace {

// Adds a menu entry with an optional shortcut; the default, empty sequence leaves the entry
// without one.
QAction* AddAction(QMenu* menu, const QString& text, const QKeySequence& shortcut = {}) {
  QAction* action = menu->addAction(text);
  action->setShortcut(shortcut);
  return action;
}

}  // namespace

// The folder is kept for the help page; the overload below differs only in passing a version
// source on to the controller's library loading.
bool MainWindow::BindLibraries(const QString& programFolder) {
  programFolder_ = programFolder;
  return controller_->LoadEngineLibraries(programFolder.toStdString());
}

bool MainWindow::BindLibraries(const QString& programFolder, const binding::VersionSource& versions) {
  programFolder_ = programFolder;
  return controller_->LoadEngineLibraries(programFolder.toStdString(), versions);
}

// The options dialog is refreshed first, then the window's lists and fields, so both show what
// LoadSettings read.
void MainWindow::LoadPreferences() {
  app::LoadSettings(preferences_, settings_, options_);
  optionsDialog_->Refresh();
  RefreshSettingLists();
}

void MainWindow::BuildMenus() {
  menuFile_ = menuBar()->addMenu(tr("&File"));
  actions_.addFile = AddAction(menuFile_, tr("Add File"), QKeySequence(Qt::CTRL | Qt::Key_O));
  actions_.goConvert = AddAction(menuFile_, tr("Go Convert"), QKeySequence(Qt::Key_F5));
  menuFile_->addSeparator();
  actions_.exit = AddAction(menuFile_, tr("Exit"), QKeySequence(Qt::CTRL | Qt::Key_Q));

  menuOptions_ = menuBar()->addMenu(tr("&Options"));
  actions_.setAdditionalOptions = AddAction(menuOptions_, tr("Set Additional Options"));

  menuHelp_ = menuBar()->addMenu(tr("&Help"));
  actions_.openHelpFile = AddAction(menuHelp_, tr("Open HelpFile"), QKeySequence(Qt::Key_F1));
  menuHelp_->addSeparator();
  actions_.visitOurWebsite = AddAction(menuHelp_, tr("Visit Our Website"));
  menuHelp_->addSeparator();
  actions_.about = AddAction(menuHelp_, tr("About"));

  // The list's pop-up menu; ShowPopupMenu shows it and first enables or disables its two output
  // entries.
  popupMenu1_ = new QMenu(this);
  actions_.checkAllItems = AddAction(popupMenu1_, tr("Check All Items"));
  actions_.uncheckAllItems = AddAction(popupMenu1_, tr("Uncheck All Items"));
  popupMenu1_->addSeparator();
  actions_.removeSelectedItems = AddAction(popupMenu1_, tr("Remove Selected Items"));
  actions_.removeAllItems = AddAction(popupMenu1_, tr("Remove All Items"));
  popupMenu1_->addSeparator();
  actions_.playSelectedFile = AddAction(popupMenu1_, tr("Play Selected File"));
  actions_.largePreview = popupMenu1_->addAction(tr("Large Preview"));
  popupMenu1_->addSeparator();
  actions_.playOutputFile = popupMenu1_->addAction(tr("Play Output File"));
  actions_.openOutputFolder = popupMenu1_->addAction(tr("Open Output Folder"));
  popupMenu1_->addSeparator();
  actions_.showDetails = popupMenu1_->addAction(tr("Show Details"));

  // Stop and Remove belong to no menu; added to the window itself, their shortcuts work wherever
  // focus is inside it.
  actions_.stop = new QAction(tr("Stop"), this);
  actions_.stop->setShortcut(QKeySequence(Qt::Key_Escape));
  actions_.removeRow = new QAction(tr("Remove"), this);
  actions_.removeRow->setShortcut(QKeySequence(QKeySequence::Delete));
  addAction(actions_.stop);
  addAction(actions_.removeRow);
}

// Every handler a control triggers runs through here, so the progress bar, file size, title and
// launcher entry are updated after it.
void MainWindow::Run(const std::function<void()>& handler) {
  handler();
  RefreshStatus();
}

void MainWindow::ConnectControls() {
  const auto addFile = [this] {
    Run([this] { controller_->ButtonAddFileClick(); });
    // Emitted after the handler returns; with QUORBEL_ANSWER_DIALOGS set, main prints the row
    // count on each emission.
    emit FilesAdded();
  };
  const auto convert = [this] { Run([this] { controller_->ButtonConvertClick(); }); };
  const auto stop = [this] { Run([this] { controller_->ButtonStopConvertClick(); }); };
  const auto remove = [this] { Run([this] { controller_->ButtonRemoveClick(); }); };
  // Each handler lambda is shared by a button and its menu entry or shortcut, so both paths do the
  // same.
  connect(strip_.buttonAddFile, &QToolButton::clicked, this, addFile);
  connect(actions_.addFile, &QAction::triggered, this, addFile);
  connect(strip_.buttonRemove, &QToolButton::clicked, this, remove);
  connect(actions_.removeRow, &QAction::triggered, this, remove);
  connect(strip_.buttonClear, &QToolButton::clicked, this,
          [this] { Run([this] { controller_->ButtonClearClick(); }); });
  connect(strip_.buttonStopConvert, &QToolButton::clicked, this, stop);
  connect(actions_.stop, &QAction::triggered, this, stop);
  connect(strip_.buttonConvert, &QToolButton::clicked, this, convert);
  connect(actions_.goConvert, &QAction::triggered, this, convert);
  connect(strip_.buttonBrowseForFolder, &QToolButton::clicked, this,
          [this] { Run([this] { controller_->ButtonBrowseForFolderClick(); }); });

  // main connects ExitRequested to QApplication::exit, so this path skips closeEvent and its
  // FormCloseQuery; the choices are stored here instead.
  connect(actions_.exit, &QAction::triggered, this, [this] {
    // Every way out keeps the choices of the run, as closing the window does.
    controller_->FormClose(preferences_);
    emit ExitRequested();
  });
  connect(actions_.setAdditionalOptions, &QAction::triggered, this,
          [this] { dialogs_.ShowModal(*optionsDialog_); });
  // Without a browser set up nothing would show: the user is told where to look instead.
  connect(actions_.openHelpFile, &QAction::triggered, this, [this] {
    // HelpPage is given the program folder that BindLibraries stored, together with both page
    // locations.
    const QUrl page = QUrl::fromLocalFile(HelpPage(programFolder_, QString::fromLatin1(config::kHelpPage),
                                                   QString::fromLatin1(config::kInstalledHelpPage)));
    if (!dialogs_.OpenUrl(page)) {
      dialogs_.Information(this,
                           tr("No program could open the help. It is the file\n%1").arg(page.toLocalFile()));
    }
  });
  connect(actions_.visitOurWebsite, &QAction::triggered, this, [this] {
    const QUrl site(QString::fromUtf8(config::kWebsiteUrl));
    if (!dialogs_.OpenUrl(site)) {
      dialogs_.Information(this,
                           tr("No program could open our website. Its address is\n%1").arg(site.toString()));
    }
  });
  connect(actions_.about, &QAction::triggered, this, [this] { dialogs_.ShowModal(*aboutBox_); });

  connect(actions_.checkAllItems, &QAction::triggered, this,
          [this] { Run([this] { controller_->CheckAllItems1Click(); }); });
  connect(actions_.uncheckAllItems, &QAction::triggered, this,
          [this] { Run([this] { controller_->UncheckAllItems1Click(); }); });
  connect(actions_.removeSelectedItems, &QAction::triggered, this,
          [this] { Run([this] { controller_->RemoveSelectedItems1Click(); }); });
  connect(actions_.removeAllItems, &QAction::triggered, this,
          [this] { Run([this] { controller_->RemoveAllItems1Click(); }); });
  connect(sourceList_, &QWidget::customContextMenuRequested, this, &MainWindow::ShowPopupMenu);
  // An invalid current index selects no row in the controller; only a valid one is passed on to
  // the preview.
  connect(sourceList_->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
          [this](const QModelIndex& current) {
            controller_->SelectRow(current.isValid() ? current.row() : -1);
            if (current.isValid()) previewController_->ListView1SelectItem(current.row());
          });
  connect(preview_->ButtonPlay(), &QToolButton::clicked, this,
          [this] { previewController_->ButtonPlayClick(); });
  connect(actions_.playSelectedFile, &QAction::triggered, this,
          [this] { previewController_->ButtonPlayClick(); });
  connect(actions_.showDetails, &QAction::triggered, this, &MainWindow::ShowRowDetails);
  connect(actions_.largePreview, &QAction::triggered, this, &MainWindow::ShowLargePreview);
  connect(preview_, &PreviewPane::LargePreviewRequested, this, &MainWindow::ShowLargePreview);
  connect(preview_->ButtonPause(), &QToolButton::clicked, this,
          [this] { previewController_->ButtonPauseClick(); });
  connect(preview_->ButtonStop(), &QToolButton::clicked, this,
          [this] { previewController_->ButtonStopClick(); });

  connect(strip_.comboOutputFormat, &SettingCombo::Chosen, this, &MainWindow::ShowOutputFormatChange);
  // The settings recompute how many formats the list shows just before it opens.
  connect(strip_.comboOutputFormat, &SettingCombo::AboutToPopUp, this, [this] {
    settings_.ComboOutputFormatDropDown();
    strip_.comboOutputFormat->setMaxVisibleItems(settings_.OutputFormatDropDownCount());
  });
  // Not reached when RefreshSettingLists sets the position, since it blocks the slider's signals.
  connect(groups_.trackBar1, &QSlider::valueChanged, this, [this](int position) {
    settings_.SetTrackBar1Position(position);
    groups_.labelVolume->setText(QString::fromStdString(settings_.LabelVolume()));
  });
}

// Connects the batch view's signals, through which the controller's changes reach the model, the
// list and the status bar.
void MainWindow::ConnectView() {
  connect(&view_, &WindowBatchView::PreviewStopRequested, this,
          [this] { previewController_->StopPreview(); });
  connect(&view_, &WindowBatchView::RowsReplaced, this, [this] {
    // The model is reset first so RefreshSelection's row index refers to the new rows.
    model_->RowsReplaced();
    RefreshSelection();
    RefreshStatus();
  });
  connect(&view_, &WindowBatchView::RowUpdated, this, [this](int row) {
    model_->RowChanged(row);
    RefreshStatus();
  });
  connect(&view_, &WindowBatchView::ScrollRequested, this,
          [this](int row) { sourceList_->scrollTo(model_->index(row, 0)); });
  connect(&view_, &WindowBatchView::StatusUpdated, this, &MainWindow::RefreshStatus);
  connect(&view_, &WindowBatchView::BatchControlsEnabled, this, &MainWindow::SetBatchControlsEnabled);
  connect(&view_, &WindowBatchView::OutputFolderUpdated, this,
          [this] { strip_.editOutputFolder->setText(QString::fromStdString(settings_.EditOutputFolder)); });
}

void MainWindow::ShowOutputFormatChange() {
  settings_.ComboOutputFormatChange();
  RefreshSettingLists();
}

// Paths go to the controller as std::string through toStdString, which gives UTF-8.
void MainWindow::AddFiles(const QStringList& files) {
  std::vector<std::string> paths;
  for (const QString& file : files) paths.push_back(file.toStdString());
  // Captured by reference, which holds since Run calls the handler before it returns.
  Run([&] { controller_->AddFiles(paths); });
  emit FilesAdded();
}

void MainWindow::AddFilesLater(const QStringList& files) {
  // A zero timer runs the step once the event loop gets control, after the caller returns; the
  // list is copied into the lambda because the caller's may be gone by then. From main this means
  // after the window is shown.
  QTimer::singleShot(0, this, [this, files] { AddFiles(files); });
}

void MainWindow::ShowRowDetails() {
  // A negative selected row means none, so there is nothing to describe.
  const int selected = controller_->SelectedRow();
  if (selected < 0) return;
  const app::SourceRow& row = controller_->Rows()[static_cast<size_t>(selected)];
  // For a row with reason "Bad header" and log lines "a" and "b", the text is "Reason: Bad
  // header", a blank line, "What the conversion said:", "a", "b"; the heading appears only when
  // the log is non-empty.
  QString text = row.FailReason.empty() ? tr("No problem was reported for this file.")
                                        : tr("Reason: %1").arg(QString::fromStdString(row.FailReason));
  if (!row.Log.empty()) text += QStringLiteral("\n\n") + tr("What the conversion said:");
  for (const std::string& line : row.Log) text += QLatin1Char('\n') + QString::fromStdString(line);
  // The title shows only the file name of the row's caption, e.g. "Details of clip.avi" for
  // "/videos/clip.avi".
  dialogs_.ShowText(this, tr("Details of %1").arg(QFileInfo(QString::fromStdString(row.Caption)).fileName()),
                    text);
}

void MainWindow::ShowLargePreview() {
  // Nothing plays during a batch: its controls are disabled then, and so is this.
  if (!controller_->BatchControlsEnabled()) return;
  preview_->OpenLargePreview();
  // Opening the large preview starts playing the selected file only when the player has nothing
  // loaded; otherwise what is loaded stays.
  if (!preview_->MoviePlayer1()->Engine().Loaded()) previewController_->ButtonPlayClick();
}

void MainWindow::ShowPopupMenu(const QPoint& position) {
  // The menu does not pop up during a batch.
  if (!controller_->BatchControlsEnabled()) return;
  // The output entries are set for the row selected when the menu opens, so each is enabled only
  // when that row gives it a location.
  EnableOutputActions();
  // The position comes in viewport coordinates, so it is mapped from the viewport, not the table.
  popupMenu1_->popup(sourceList_->viewport()->mapToGlobal(position));
}

void MainWindow::closeEvent(QCloseEvent* event) {
  // Refused silently while a batch runs.
  if (!controller_->FormCloseQuery()) {
    event->ignore();
    return;
  }
  event->accept();
  // Stored only after the close is accepted, so a refused close leaves the preferences as they
  // were.
  controller_->FormClose(preferences_);
}

// Drops are refused while converting, while an add-files step runs, or whenever the batch controls
// are disabled.
bool MainWindow::AcceptsDrops() const {
  return !controller_->Converting() && !controller_->AddingFiles() && controller_->BatchControlsEnabled();
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
  // Only the list's viewport is filtered; every other watched object goes to the base class.
  if (watched != sourceList_->viewport()) return QMainWindow::eventFilter(watched, event);
  switch (event->type()) {
    case QEvent::DragEnter:
    // Both are answered alike: each move is checked again, so a batch that starts during the drag
    // turns the cursor to refusal.
    case QEvent::DragMove: {
      auto* drag = static_cast<QDropEvent*>(event);
      if (drag->mimeData()->hasUrls() && AcceptsDrops()) {
        drag->acceptProposedAction();
      } else {
        drag->ignore();
      }
      // Returning true keeps the table's own drag handling from seeing the event, in either case.
      return true;
    }
    case QEvent::Drop: {
      auto* drop = static_cast<QDropEvent*>(event);
      // A refused drop is still consumed, and nothing is added.
      if (!drop->mimeData()->hasUrls() || !AcceptsDrops()) return true;
      QStringList paths;
      for (const QUrl& url : drop->mimeData()->urls()) {
        // Only local files are kept; other URLs are skipped without a message.
        if (url.isLocalFile()) paths << url.toLocalFile();
      }
      drop->acceptProposedAction();
      // After the drop has been answered: the source of the drag does not wait for the probe.
      AddFilesLater(ExpandDroppedPaths(paths, FirstPatterns(app::kOpenDialogFilter)));
      return true;
    }
    default:
      return QMainWindow::eventFilter(watched, event);
  }
}

}  // namespace quorbel::window
