#include "ui/kit/about_window.h"

#include <QFile>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBrowser>
#include <QVBoxLayout>

#include "platform/resources/resources.h"
#include "ui/kit/animation.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/localized.h"
#include "ui/kit/palette.h"
#include "ui/kit/widgets.h"
#include "ui/platform/app_logger.h"

namespace tremoline::ui {

namespace {

// The kit's own lines go to the application's log under the kit's name.
void kitError(const std::string& text) { TREMOLINE_APP_LOG(error, "UIKitLogger: " + text); }

FlatButton* makeButton(const QString& title, const QString& name, QWidget* parent) {
  auto* button = new FlatButton(title, parent);
  button->setObjectName(name);
  button->setColors(QColor(255, 255, 255, 30), QColor(255, 255, 255, 70), QColor(255, 255, 255, 120), Qt::white,
                    Qt::white, Qt::white);
  return button;
}

// The picture fades from nothing at the bottom to all of it at the top.
class FadingPicture : public QWidget {
 public:
  explicit FadingPicture(QWidget* parent) : QWidget(parent) {}
  // Read at each paint, and a null pixmap leaves plain black. Assigning it does not trigger a
  // repaint by itself.
  QPixmap picture;

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter painter(this);
    painter.fillRect(rect(), Qt::black);
    if (picture.isNull()) return;
    // Scales until the widget is covered, and the centring below crops the overhang equally on
    // both sides. An 800x400 picture in a 400x300 widget becomes 600x300 and is drawn at x = -100.
    const QPixmap scaled = picture.scaled(size(), Qt::KeepAspectRatioByExpanding, Qt::SmoothTransformation);
    // The fade is made in a separate image with an alpha channel. Applied directly to the widget's
    // painter, the mask would also erase the black laid down above.
    QImage faded(size(), QImage::Format_ARGB32_Premultiplied);
    faded.fill(Qt::transparent);
    QPainter layer(&faded);
    layer.drawPixmap((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled);
    // DestinationIn keeps the pixels already drawn and multiplies them by the alpha of what is
    // painted next. Only the mask's alpha matters: full at the top, about half at mid-height, zero
    // at the bottom.
    layer.setCompositionMode(QPainter::CompositionMode_DestinationIn);
    QLinearGradient mask(0, 0, 0, height());
    mask.setColorAt(0, Qt::white);
    mask.setColorAt(1, QColor(0, 0, 0, 0));
    layer.fillRect(faded.rect(), mask);
    layer.end();
    painter.drawImage(0, 0, faded);
  }
};

}  // namespace

QString AboutWindowViewController::formattedName(const QString& name) {
  const int blank = name.indexOf(' ');
  // A single word needs no markup: the label's own font is already bold at 24 points.
  if (blank < 0) return name.toHtmlEscaped();
  // The second part starts at the blank, so the space between the words survives: "Foo Bar Baz"
  // splits into "Foo" and " Bar Baz". Both are escaped because the label reads rich text, and the
  // two-argument arg() fills both places in one pass, so a "%2" inside the name is not replaced.
  return QString("<span style='font-size:24pt;font-weight:700'>%1</span><span style='font-size:20pt'>%2</span>")
      .arg(name.left(blank).toHtmlEscaped(), name.mid(blank).toHtmlEscaped());
}

AboutWindowViewController::AboutWindowViewController(QWidget* parent) : QWidget(parent) {
  setObjectName("aboutDialog");
  auto* picture = new FadingPicture(this);
  picture->setObjectName("bgImageBackground");
  // Clicks pass through the picture to this widget, where mouseReleaseEvent handles them.
  picture->setAttribute(Qt::WA_TransparentForMouseEvents);
  picture->lower();
  appName_ = new QLabel(this);
  appName_->setObjectName("appName");
  appName_->setAlignment(Qt::AlignCenter);
  appName_->setFont(uiFont(FontRole::bold, 24));
  version_ = new QLabel(this);
  version_->setObjectName("appVersion");
  version_->setAlignment(Qt::AlignCenter);
  copyright_ = new QLabel(this);
  copyright_->setObjectName("appCopyright");
  copyright_->setAlignment(Qt::AlignCenter);
  QPalette quiet = copyright_->palette();
  quiet.setColor(QPalette::WindowText, namedColor("TextSecondary"));
  copyright_->setPalette(quiet);
  credits_ = new QTextBrowser(this);
  credits_->setObjectName("appCreditsTextView");
  credits_->setReadOnly(true);
  credits_->setTextInteractionFlags(Qt::NoTextInteraction);
  credits_->setFrameShape(QFrame::NoFrame);
  credits_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  credits_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  credits_->viewport()->setAutoFillBackground(false);
  credits_->setStyleSheet("QTextBrowser { background: transparent; color: white; }");
  acknowledgmentsButton_ = makeButton({}, "acknowledgmentsButton", this);
  webSiteButton_ = makeButton(uiText("AboutDialog.VisitWebSite"), "webSiteButton", this);
  connect(acknowledgmentsButton_, &QPushButton::clicked, this, &AboutWindowViewController::acknowledgmentsAction);
  connect(webSiteButton_, &QPushButton::clicked, this, &AboutWindowViewController::visiteWebSiteAction);
  auto* layout = new QVBoxLayout(this);
  layout->setContentsMargins(40, 120, 40, 16);
  layout->setSpacing(6);
  layout->addWidget(appName_);
  layout->addWidget(version_);
  layout->addWidget(copyright_);
  layout->addSpacing(8);
  layout->addWidget(credits_, 1);
  auto* buttons = new QHBoxLayout;
  buttons->addStretch();
  buttons->addWidget(acknowledgmentsButton_);
  buttons->addWidget(webSiteButton_);
  buttons->addStretch();
  layout->addLayout(buttons);
  // The picture lies behind everything, over the whole window.
  picture->setGeometry(rect());
  picture_ = picture;
}

void AboutWindowViewController::setUp() {
  // Runs at every show but works only once. Fields that the host changes after the first run no
  // longer reach the labels.
  if (setUpDone_) return;
  setUpDone_ = true;
  // The member is a plain QWidget pointer because FadingPicture is known only in this source file.
  // The constructor stores nothing else in it, which is what makes the static cast valid.
  auto* picture = static_cast<FadingPicture*>(picture_);
  picture->picture = !bgImage.isNull() ? bgImage : imagePixmap("AboutBackground", QSize(1280, 800));
  if (appDisplayName.isEmpty()) {
    appName_->setText("App ???");
  } else {
    appName_->setTextFormat(Qt::RichText);
    appName_->setText(formattedName(appDisplayName));
  }
  version_->setText(appVersion);
  copyright_->setText(appCopyright.isEmpty() ? QString("Copyright ???") : appCopyright);
  acknowledgmentsButton_->setText(uiText("AboutDialog.Acknowledgments"));
  if (acknowledgmentsPath.isEmpty()) {
    if (const auto path = platform::Resources::shared().url("Acknowledgments", "md", "about")) {
      acknowledgmentsPath = QString::fromStdString(path->string());
    }
  }
  // An empty string set by the host counts as set and is kept. Otherwise a missing document gives
  // the "no text" message, while one that exists but cannot be opened is logged and leaves the
  // credits blank.
  if (!appCredits) {
    if (const auto path = platform::Resources::shared().url("Credits", "md", "about")) {
      QFile file(QString::fromStdString(path->string()));
      if (file.open(QIODevice::ReadOnly)) {
        appCredits = QString::fromUtf8(file.readAll());
      } else {
        kitError("Got an error in the AboutDialog " + file.errorString().toStdString());
      }
    } else {
      appCredits = uiText("AboutDialog.NoText");
    }
  }
  if (appCredits) credits_->setMarkdown(*appCredits);
  if (!appWebsiteURL) {
    const QUrl url(uiText("AboutDialog.WebSite"));
    // Text without a scheme can still parse as a valid relative URL, so the scheme is tested as
    // well.
    if (url.isValid() && !url.scheme().isEmpty()) appWebsiteURL = url;
  }
  // Without an address there is nothing for the button to open.
  webSiteButton_->setVisible(appWebsiteURL.has_value());
}

void AboutWindowViewController::showEvent(QShowEvent* event) {
  QWidget::showEvent(event);
  setUp();
  picture_->setGeometry(rect());
  picture_->lower();
  // The credits roll by one visible height, once, over 20 seconds.
  auto* scroller = credits_->verticalScrollBar();
  scroller->setValue(0);
  if (skipAnimations) return;
  // Read after setUp, since the scroll range depends on the credits text. With a range of 900 and
  // a visible height of 300 the roll ends at 300, passing 150 halfway; with a range of 120 it ends
  // at 120.
  const int target = std::min(scroller->maximum(), credits_->viewport()->height());
  animateProgress(this, 20000, {{}, [scroller, target](qreal t) { scroller->setValue(int(target * t)); }, {}},
                  QEasingCurve::Linear);
}

void AboutWindowViewController::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  // The picture is in no layout, so it has to follow the window's size by hand.
  picture_->setGeometry(rect());
}

void AboutWindowViewController::mouseReleaseEvent(QMouseEvent* event) {
  // A click on the window itself, not on one of its buttons, closes it.
  event->accept();
  // Closes the window that hosts this widget. When the widget is itself the top level, the click
  // is accepted without closing anything.
  if (QWidget* top = window(); top != nullptr && top != this) top->close();
}

void AboutWindowViewController::acknowledgmentsAction() {
  if (acknowledgmentsPath.isEmpty()) {
    kitError("Error: couldn't load the acknowledgments file");
    return;
  }
  // Without a callback from the host, the click has no effect.
  if (open) open(acknowledgmentsPath);
}

void AboutWindowViewController::visiteWebSiteAction() {
  // The button is hidden when there is no address, but this method is public and can be called
  // without it.
  if (!appWebsiteURL) {
    kitError("Error: please set the appWebsiteURL property on the about window");
    return;
  }
  if (open) open(appWebsiteURL->toString());
}

}  // namespace tremoline::ui
