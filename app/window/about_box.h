// The About box: the program's icon, its name and version, a link to the maker's web site and one
// that starts a mail to the support address, and OK.
#pragma once

#include <QCoreApplication>
#include <QDialog>

class QLabel;

namespace quorbel::window {

class UserDialogs;

class AboutBox : public QDialog {
  Q_DECLARE_TR_FUNCTIONS(quorbel::window::AboutBox)

 public:
  // The links open through `dialogs`, which must outlive the box.
  AboutBox(UserDialogs& dialogs, QWidget* parent);

  QLabel* WebsiteLink() const { return websiteLink_; }
  QLabel* SupportLink() const { return supportLink_; }

 private:
  QLabel* websiteLink_;
  QLabel* supportLink_;
};

// The program's icon: the installed one, else the desktop theme's video icon.
QIcon ProgramIcon();

}  // namespace quorbel::window
