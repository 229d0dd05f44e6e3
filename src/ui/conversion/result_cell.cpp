/*
 * Lays out the labels of a result cell in a grid over a tinted background, fills them from a
 * result row and fades the tint in and out. The background is a sibling of the labels and not part
 * of the grid, so its geometry is set by hand on resize and before it is faded in. highlighted_
 * changes as soon as a highlight is asked for or removed, not when the fade ends.
 */
#include "ui/conversion/result_cell.h"

#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QResizeEvent>

#include "ui/kit/animation.h"
#include "ui/kit/fonts.h"
#include "ui/kit/icons.h"
#include "ui/kit/palette.h"

namespace tremoline::ui {

namespace {

QLabel* cellLabel(QWidget* parent, const QString& name, const QFont& font, const QColor& color) {
  auto* label = new QLabel(parent);
  label->setObjectName(name);
  label->setFont(font);
  // Plain text keeps markup characters in a name or description from being read as rich text.
  label->setTextFormat(Qt::PlainText);
  QPalette palette = label->palette();
  palette.setColor(QPalette::WindowText, color);
  label->setPalette(palette);
  return label;
}

// The light behind a cell: painted by hand, as a cell placed in a table takes the table's palette.
class HighlightView : public QWidget {
 public:
  using QWidget::QWidget;

 protected:
  void paintEvent(QPaintEvent*) override {
    QColor lit = namedColor("GenericBlue");
    // Even fully faded in, the blue covers the cell at 22 percent, and what lies behind shows
    // through.
    lit.setAlphaF(0.22);
    QPainter(this).fillRect(rect(), lit);
  }
};

}  // namespace

CatalogCreatorResultCellView::CatalogCreatorResultCellView(QWidget* parent) : QWidget(parent) {
  setObjectName("IssueCategoryDescriptionID");
  // Created before the labels, so it starts beneath them in the stacking order.
  backgroundView_ = new HighlightView(this);
  backgroundView_->setObjectName("backgroundView");
  // A fade of zero duration makes the cell start unlit.
  fade(backgroundView_, 0.0, 0);
  auto* grid = new QGridLayout(this);
  grid->setContentsMargins(10, 8, 10, 8);
  grid->setHorizontalSpacing(12);
  grid->setVerticalSpacing(2);
  issueCategory_ = new QLabel(this);
  issueCategory_->setObjectName("issueCategory");
  issueCategory_->setFixedSize(24, 24);
  issueCategoryName_ = cellLabel(this, "issueCategoryName", uiFont(FontRole::bold, 11), namedColor("TextPrimary"));
  issueCountPerCategory_ =
      cellLabel(this, "issueCountPerCategory", uiFont(FontRole::thin, 20), namedColor("GenericBlue"));
  issueCountPerCategory_->setAlignment(Qt::AlignRight | Qt::AlignTop);
  issueCategoryDescription_ =
      cellLabel(this, "issueCategoryDescription", uiFont(FontRole::regular, 11), namedColor("TextSecondary"));
  issueCategoryDescription_->setWordWrap(true);
  grid->addWidget(issueCategory_, 0, 0, 2, 1, Qt::AlignTop);
  grid->addWidget(issueCategoryName_, 0, 1);
  grid->addWidget(issueCountPerCategory_, 0, 2, 2, 1, Qt::AlignTop);
  grid->addWidget(issueCategoryDescription_, 1, 1);
  // Spare width goes to the name and description; the mark and the count keep to what they need.
  grid->setColumnStretch(1, 1);
}

void CatalogCreatorResultCellView::setRow(const app::ResultRow& row) {
  category_ = row.category;
  issueCategory_->setPixmap(iconPixmap(issueIconName(row.category), 24));
  issueCategoryName_->setText(QString::fromStdString(row.name));
  issueCountPerCategory_->setText(QString::number(row.count));
  QStringList lines;
  // Carriage returns and outer blanks go first, so "Missing\r\n" joins as "Missing" without
  // leaving an empty line.
  for (const auto& line : row.descriptions) lines << QString::fromStdString(line).remove('\r').trimmed();
  issueCategoryDescription_->setText(lines.join('\n'));
}

void CatalogCreatorResultCellView::resizeEvent(QResizeEvent* event) {
  QWidget::resizeEvent(event);
  backgroundView_->setGeometry(rect());
  backgroundView_->lower();
}

// The description wraps, so a narrower cell needs more height; the grid works it out, margins
// included.
int CatalogCreatorResultCellView::heightForWidth(int width) const { return layout()->totalHeightForWidth(width); }

void CatalogCreatorResultCellView::highlight(double seconds) {
  highlighted_ = true;
  backgroundView_->setGeometry(rect());
  fade(backgroundView_, 1.0, int(seconds * 1000));
}

void CatalogCreatorResultCellView::removeHighlight(double seconds) {
  highlighted_ = false;
  fade(backgroundView_, 0.0, int(seconds * 1000));
}

void CatalogCreatorResultCellView::flash() {
  backgroundView_->setGeometry(rect());
  // Fades out in 250 ms, and the callback then lights the cell again over one second. highlighted_
  // is not touched during the first part; highlight sets it.
  fade(backgroundView_, 0.0, 250, false, [this] { highlight(1.0); });
}

}  // namespace tremoline::ui
