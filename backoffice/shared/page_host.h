#pragma once
// What a back-office page or dialog may ask of the window that hosts it. The
// main window implements it; a page test hands in a fake. Pages and dialogs
// know their host only through this, never the main window's class, so a
// feature builds and tests without the others.
#include <QString>
#include <memory>

class QDialog;
class QImage;
class QWidget;

namespace shop {
class SmsGateway;
}

namespace shop::bo {

class TDM;

class PageHost {
 public:
  virtual ~PageHost() = default;

  // The window a page's dialogs sit over.
  virtual QWidget* dialogParent() = 0;
  // True for a user with all rights; otherwise "您没有权限！" and false.
  [[nodiscard]] virtual bool CheckPermission() = 0;
  // The page of that name (made on first use), not brought to the front;
  // nullptr when there is none.
  virtual QWidget* page(const QString& name) = 0;
  virtual QString currentPageName() const = 0;
  // Creates the dialog of that class, shows it modally, frees it.
  virtual void openDialog(const QString& className, const QString& caption) = 0;
  // Shows a dialog modally the way every dialog of the host is shown (tests
  // record it instead).
  virtual void runModal(QDialog& dialog) = 0;
  // Opens a web address or file with the desktop's program; when nothing
  // could open it, the user is told.
  virtual void openUrl(const QString& address) = 0;
  // The lines of 小票自定义.txt, kept by the host for the settings page.
  virtual void setReceiptExtraText(const QString& text) = 0;
  // The member card's QR picture, kept while the program runs.
  virtual QImage& memberCardQr() = 0;
  // A gateway for a window that sends SMS (the test's fake when one is set).
  virtual std::unique_ptr<SmsGateway> newSmsGateway() const = 0;
};

// What a page or dialog is made with.
struct PageContext {
  TDM& dm;
  PageHost& main;
};

using PageFactory = QWidget* (*)(PageContext& ctx, QWidget* parent);
using DialogFactory = QDialog* (*)(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
