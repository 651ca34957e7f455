#pragma once
// Where the main window finds its pages and dialogs, each by its factory. A
// page follows the pattern
// of common/ui/page_model.h (its own models, its service's writers).
//
// A page derived from PageBase (backoffice/shared/page_base.h) has its
// pageActivated() called each time a ribbon button brings it up (run its
// query, focus its search box). A dialog is shown modally and freed when
// closed.
#include <QString>
#include <QStringList>

#include "backoffice/shared/page_host.h"

namespace shop::bo {

// The pages of the main window's page stack, the start page first.
QStringList PageNames();

PageFactory FindPageFactory(const QString& pageName);
DialogFactory FindDialogFactory(const QString& className);

}  // namespace shop::bo
