// The converter window: the tool strip, the source list, the preview pane, the video and audio
// settings and the status bar, with the main menu, the list's pop-up menu, the About box and the
// "Additional Options" dialog. The window shows the application core's models and calls the
// batch controller's handlers; it holds no conversion logic of its own.
#pragma once

#include <QMainWindow>
#include <QStringList>
#include <functional>
#include <memory>

#include "core/additional_options.h"
#include "core/batch/batch_controller.h"
#include "core/main_settings.h"
#include "preview_controller.h"
#include "settings_groups.h"
#include "tool_strip.h"
#include "window_batch_view.h"

class QAction;
class QLabel;
class QMenu;
class QProgressBar;
class QSettings;
class QTableView;
class QTimer;
class QUrl;

namespace quorbel::window {

class AboutBox;
class DesktopNotifier;
class LauncherProgress;
class OptionsDialog;
class PreviewPane;
class SourceListModel;
class UserDialogs;

// The entries of the main menu and the list's pop-up menu, and the window's other shortcuts.
struct WindowActions {
  QAction* addFile = nullptr;    // "Add File", Ctrl+O
  QAction* goConvert = nullptr;  // "Go Convert", F5
  QAction* exit = nullptr;       // "Exit", Ctrl+Q
  QAction* setAdditionalOptions = nullptr;
  QAction* openHelpFile = nullptr;  // F1
  QAction* visitOurWebsite = nullptr;
  QAction* about = nullptr;
  QAction* checkAllItems = nullptr;
  QAction* uncheckAllItems = nullptr;
  QAction* removeSelectedItems = nullptr;
  QAction* removeAllItems = nullptr;
  QAction* playSelectedFile = nullptr;  // the preview's Play
  QAction* largePreview = nullptr;      // the preview in a window of its own
  QAction* showDetails = nullptr;       // the selected row's reason and log
  QAction* playOutputFile = nullptr;    // a done row's output, with the desktop's player
  QAction* openOutputFolder = nullptr;  // with the desktop's file manager
  QAction* stop = nullptr;              // Esc: the Stop button
  QAction* removeRow = nullptr;         // Delete: the Remove button
};

class MainWindow : public QMainWindow {
  Q_OBJECT

 public:
  // `preferences` is where the choices are loaded from and saved to; `dialogs` shows every
  // message and dialog. Both must outlive the window.
  MainWindow(QSettings& preferences, UserDialogs& dialogs,
             std::unique_ptr<TCustomTranscoder> transcoder = std::make_unique<TTranscoder>());
  ~MainWindow() override;

  // Start-up after creation. Binds the engine's libraries; on failure their message was shown
  // and the program must end (false). `programFolder` is where the help lies.
  bool BindLibraries(const QString& programFolder);
  bool BindLibraries(const QString& programFolder, const binding::VersionSource& versions);
  // Loads the stored choices into the window and the options dialog, as the dialog's creation
  // does; a first run stores the current ones at once.
  void LoadPreferences();

  // The add-files step for files given without the open dialog, run from the event loop.
  void AddFilesLater(const QStringList& files);

  app::BatchController& Controller() { return *controller_; }
  PreviewController& PreviewHandlers() { return *previewController_; }
  app::MainSettings& Settings() { return settings_; }
  app::AdditionalOptions& Options() { return options_; }
  const ToolStrip& Strip() const { return strip_; }
  const SettingsGroups& Groups() const { return groups_; }
  const WindowActions& Actions() const { return actions_; }
  QTableView* SourceList() const { return sourceList_; }
  QMenu* PopupMenu1() const { return popupMenu1_; }
  PreviewPane* Preview() const { return preview_; }
  QLabel* StatusReady() const { return statusReady_; }
  QLabel* StatusFileSize() const { return statusFileSize_; }
  QProgressBar* ProgressBar1() const { return progressBar1_; }
  OptionsDialog* OptionsWindow() const { return optionsDialog_; }
  AboutBox* About() const { return aboutBox_; }

 signals:
  // "Exit": the choices are stored; the program is to end at once, without the close query.
  void ExitRequested();
  // An add-files step ended.
  void FilesAdded();

 protected:
  void showEvent(QShowEvent* event) override;
  void closeEvent(QCloseEvent* event) override;
  bool eventFilter(QObject* watched, QEvent* event) override;

 private:
  void BuildLayout();
  void BuildStatusBar();
  void BuildMenus();
  void ConnectControls();
  void ConnectView();

  // Runs a controller handler, then shows what it changed.
  void Run(const std::function<void()>& handler);
  void AddFiles(const QStringList& files);
  void ShowOutputFormatChange();
  void RefreshSettingLists();
  void RefreshStatus();
  void RefreshSelection();
  void SetBatchControlsEnabled(bool enabled);
  void ShowPopupMenu(const QPoint& position);
  // The large preview, playing the selected row's file when nothing is loaded yet.
  void ShowLargePreview();
  // "Show Details": why the selected row failed (or could not be read) and what its job logged.
  void ShowRowDetails();
  bool AcceptsDrops() const;
  // The notification at a batch's end, the launcher's progress, the output entries of the menu.
  void SetUpDesktop();
  void AnnounceBatchEnd(bool stoppedByUser);
  void EnableOutputActions();
  const app::SourceRow* SelectedSourceRow() const;
  // Opens `location` with the desktop's program for it; `failure` is shown when none took it.
  void OpenWithDesktop(const QUrl& location, const QString& failure);

  QSettings& preferences_;
  UserDialogs& dialogs_;
  QString programFolder_;
  bool shown_ = false;

  app::MainSettings settings_;
  app::AdditionalOptions options_{settings_};
  WindowBatchView view_;
  // Last: it goes first, ending the engine's threads before anything they report to.
  std::unique_ptr<app::BatchController> controller_;
  // Made once the pane's player exists; it goes before the controller it reads.
  std::unique_ptr<PreviewController> previewController_;

  ToolStrip strip_;
  SettingsGroups groups_;
  WindowActions actions_;
  QTableView* sourceList_ = nullptr;
  SourceListModel* model_ = nullptr;
  QMenu* popupMenu1_ = nullptr;
  QMenu* menuFile_ = nullptr;
  QMenu* menuOptions_ = nullptr;
  QMenu* menuHelp_ = nullptr;
  PreviewPane* preview_ = nullptr;
  QLabel* statusReady_ = nullptr;
  QLabel* statusFileSize_ = nullptr;
  QProgressBar* progressBar1_ = nullptr;
  OptionsDialog* optionsDialog_ = nullptr;
  AboutBox* aboutBox_ = nullptr;
  DesktopNotifier* notifier_ = nullptr;
  std::unique_ptr<LauncherProgress> launcher_;
};

}  // namespace quorbel::window
