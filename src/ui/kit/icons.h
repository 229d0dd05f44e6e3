#pragma once

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <optional>

#include "kit/conversion/catalog_creator_result.h"
#include "kit/model/catalog_type.h"

namespace tremoline::ui {

/// Makes the program's resources reachable (they live in a static library); idempotent.
void initialiseResources();

/// Our own SVG marks, by name ("action-back", "status-ok", "angle-down" ...).
bool hasIcon(const QString& name);
QIcon icon(const QString& name);
/// The mark drawn at `size` device-independent pixels; a null pixmap for an unknown name.
QPixmap iconPixmap(const QString& name, int size);
/// One of our pictures ("AboutBackground") drawn at `size`, filling it and keeping its proportions
/// (cropped at the sides or the ends); a null pixmap for an unknown name.
QPixmap imagePixmap(const QString& name, const QSize& size);

/// The mark of a catalog kind ("kind-lightroom"); none for a kind the program draws no mark for.
std::optional<QString> kindIconName(const kit::CatalogType& kind);
/// The mark of a kind, or the plain catalog mark.
QString kindIconNameOrGeneric(const kit::CatalogType& kind);
/// The mark of a result category ("issue-content").
QString issueIconName(kit::CatalogCreatorIssueCategory category);

}  // namespace tremoline::ui
