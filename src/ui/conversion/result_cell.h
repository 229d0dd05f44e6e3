#pragma once

#include <QWidget>

#include "app/conversion_screen_model.h"

class QLabel;

namespace tremoline::ui {

/// The cell of one issue category in the result table ("IssueCategoryDescriptionID"): the
/// category's mark, its name in capitals, the number of objects concerned and its descriptions, over
/// a background that lights up when the category is asked for.
class CatalogCreatorResultCellView : public QWidget {
  Q_OBJECT
 public:
  explicit CatalogCreatorResultCellView(QWidget* parent = nullptr);
  void setRow(const app::ResultRow& row);
  kit::CatalogCreatorIssueCategory category() const { return category_; }

  /// The background fades in over `seconds`.
  void highlight(double seconds);
  void removeHighlight(double seconds);
  /// The background goes and comes back: the row asked for again.
  void flash();
  bool isHighlighted() const { return highlighted_; }

  bool hasHeightForWidth() const override { return true; }
  int heightForWidth(int width) const override;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  kit::CatalogCreatorIssueCategory category_ = kit::CatalogCreatorIssueCategory::taskError;
  QWidget* backgroundView_;
  QLabel* issueCategory_;
  QLabel* issueCategoryName_;
  QLabel* issueCountPerCategory_;
  QLabel* issueCategoryDescription_;
  bool highlighted_ = false;
};

}  // namespace tremoline::ui
