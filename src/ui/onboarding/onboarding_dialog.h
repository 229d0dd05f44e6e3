#pragma once

#include <QDialog>
#include <QString>
#include <vector>

class QLabel;
class QPushButton;
class QStackedWidget;

namespace tremoline::platform {
class Settings;
}

namespace tremoline::ui {

/// The names of the onboarding's notifications; "kCloseOnBoarding" closes the tour for this time.
namespace OnBoardingEvent {
inline constexpr const char* kDisallowOnBoarding = "kDisallowOnBoarding";
inline constexpr const char* kAllowOnBoarding = "kAllowOnBoarding";
inline constexpr const char* kCloseOnBoarding = "kCloseOnBoarding";
}  // namespace OnBoardingEvent

/// The applications a conversion goes into, as the tour names them ("Lightroom Classic, Capture
/// One or Apple Photos").
QString exportToName();

/// The introduction: three pages stepped through with next and previous, over a wide picture that
/// moves a little with each page. Skip stores "hideOnBoarding" so that it no longer opens at start.
class OnBoardingDialog : public QDialog {
  Q_OBJECT
 public:
  /// The picture's width, of which the window shows a part.
  static constexpr double pictureWidth = 2089.005235602094;

  OnBoardingDialog(platform::Settings& settings, QWidget* parent = nullptr);
  int currentPage() const { return page_; }
  int pageCount() const { return 3; }
  /// How far the picture moves per page in the window's present width.
  double parallaxMoveDistance() const;
  double scrollPosition() const { return scroll_; }
  void nextStep();
  void previousStep();
  void skip();

 protected:
  void paintEvent(QPaintEvent* event) override;

 private:
  void showPage(int page);
  platform::Settings& settings_;
  QStackedWidget* pages_;
  QPushButton* next_;
  QPushButton* previous_;
  QPushButton* skip_;
  std::vector<QLabel*> steps_;
  int page_ = 0;
  double scroll_ = 0;
};

}  // namespace tremoline::ui
