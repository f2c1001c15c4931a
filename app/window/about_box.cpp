/*
 * Builds a modal About dialog with the program's icon, its name in a larger bold font, its version
 * and two link labels, above a single OK button. Link makes each rich-text label pass its
 * activated address to `UserDialogs::OpenUrl`, so the web link and the mail link take the same
 * path. The header exposes both labels. ProgramIcon supplies this dialog's picture and also the
 * application-wide window icon.
 */
#include "about_box.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "tool_strip.h"
#include "user_dialogs.h"
#include "window_config.h"

namespace quorbel::window {

namespace {

// External link opening is not switched on, so a click or Enter only emits linkActivated.
// StrongFocus and the keyboard flag let Tab reach the link, and the accessible name gives screen
// readers the caption rather than the markup.
QLabel* Link(QWidget* parent, const QString& caption, const QUrl& target, UserDialogs& dialogs) {
  auto* label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(target.toString(), caption), parent);
  label->setTextFormat(Qt::RichText);
  label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
  label->setFocusPolicy(Qt::StrongFocus);
  label->setAccessibleName(caption);
  // The label is the connection's context object, so the handler is disconnected when the label is
  // deleted.
  QObject::connect(label, &QLabel::linkActivated, label,
                   [&dialogs](const QString& link) { dialogs.OpenUrl(QUrl(link)); });
  return label;
}

}  // namespace

QIcon ProgramIcon() {
  // The installed icon when the desktop's icon themes have it; the build tree has none.
  return QIcon::fromTheme(QString::fromLatin1(config::kApplicationId),
                          ThemeIcon("video-x-generic", QStyle::SP_MediaPlay));
}

AboutBox::AboutBox(UserDialogs& dialogs, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint |
                          Qt::WindowCloseButtonHint) {
  setWindowTitle(tr("About"));
  setModal(true);

  auto* icon = new QLabel(this);
  icon->setPixmap(ProgramIcon().pixmap(48, 48));
  icon->setAlignment(Qt::AlignTop | Qt::AlignHCenter);

  auto* name = new QLabel(QStringLiteral("Quorbel"), this);
  QFont bold = name->font();
  bold.setBold(true);
  // The size is 1.5 times the label's default: a 10 pt font becomes 15 pt.
  bold.setPointSizeF(bold.pointSizeF() * 1.5);
  name->setFont(bold);
  auto* version = new QLabel(QString::fromLatin1(config::kVersionText), this);
  websiteLink_ = Link(this, tr("Visit our Website"), QUrl(QString::fromUtf8(config::kWebsiteUrl)), dialogs);
  supportLink_ = Link(this, tr("Contact Support Department"),
                      QUrl(QStringLiteral("mailto:") + QString::fromUtf8(config::kSupportMail)), dialogs);

  auto* texts = new QVBoxLayout();
  texts->setSpacing(6);
  texts->addWidget(name);
  texts->addWidget(version);
  texts->addSpacing(8);
  texts->addWidget(websiteLink_);
  texts->addWidget(supportLink_);
  texts->addStretch(1);
  // A fixed 240-pixel-wide spacer keeps the text column from shrinking below that width.
  texts->addSpacerItem(new QSpacerItem(240, 0, QSizePolicy::Fixed, QSizePolicy::Minimum));

  auto* top = new QHBoxLayout();
  top->setSpacing(16);
  top->addWidget(icon);
  top->addLayout(texts, 1);

  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, this);
  connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);

  auto* column = new QVBoxLayout(this);
  column->setContentsMargins(20, 20, 20, 14);
  column->addLayout(top);
  column->addSpacing(8);
  column->addWidget(buttons);
  // The dialog takes its layout's size hint as its size, and the user cannot resize it.
  column->setSizeConstraint(QLayout::SetFixedSize);
}

}  // namespace quorbel::window
