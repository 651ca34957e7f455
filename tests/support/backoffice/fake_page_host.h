#pragma once
// A back-office page's host without the main window: a page or dialog made
// with it (PageContext{dm, host}) runs alone. Modal dialogs are recorded by
// object name and handed to onDialog; the rights check answers `allowed`
// (refusing with the host's message); other pages come from `pages`; dialogs
// opened by class and URLs are recorded.
#include <QDialog>
#include <QImage>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>
#include <functional>
#include <memory>

#include "backoffice/shared/page_host.h"
#include "common/ui/prompter.h"
#include "platform/sms_gateway.h"

namespace shop::test {

class FakePageHost : public bo::PageHost {
 public:
  QWidget* dialogParent() override { return &window; }
  bool CheckPermission() override {
    ++permissionChecks;
    if (!allowed) ui::ShowInfoBox(QStringLiteral("您没有权限！"));
    return allowed;
  }
  QWidget* page(const QString& name) override { return pages.value(name); }
  QString currentPageName() const override { return currentPage; }
  void openDialog(const QString& className, const QString& caption) override {
    openedDialogs << className + ":" + caption;
  }
  void runModal(QDialog& dialog) override {
    dialogs << dialog.objectName();
    if (onDialog) onDialog(dialog);
  }
  void openUrl(const QString& address) override { openedUrls << address; }
  void setReceiptExtraText(const QString& text) override { receiptExtraText = text; }
  QImage& memberCardQr() override { return cardQr; }
  std::unique_ptr<SmsGateway> newSmsGateway() const override { return smsGateway ? smsGateway() : nullptr; }

  // What the page may ask for.
  bool allowed = true;
  QMap<QString, QWidget*> pages;
  QString currentPage;
  std::function<void(QDialog&)> onDialog;
  std::function<std::unique_ptr<SmsGateway>()> smsGateway;

  // What the page did.
  int permissionChecks = 0;
  QStringList dialogs;
  QStringList openedDialogs;
  QStringList openedUrls;
  QString receiptExtraText;
  QImage cardQr;

  // The parent of the page's dialogs, in place of the main window.
  QWidget window;
};

}  // namespace shop::test
