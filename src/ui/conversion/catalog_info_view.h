#pragma once

#include <QWidget>

class QLabel;

namespace tremoline::ui {

/// A row of four labelled figures about a catalog (versions, masters, photos, videos) between thin
/// lines. Its figures are placeholders until something fills them.
class CatalogInfoView : public QWidget {
  Q_OBJECT
 public:
  explicit CatalogInfoView(QWidget* parent = nullptr);
  /// The value label of a column ("versions", "masters", "photos", "videos"); null for another name.
  QLabel* value(const QString& title) const;
};

}  // namespace tremoline::ui
