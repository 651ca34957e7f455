#pragma once
// The services page of Tzengzhifrm (VIP服务): the cloud backup switch, written
// at each click, and the restore of the database from the cloud copy.
#include <QWidget>

#include "backoffice/shared/page_base.h"

class QCheckBox;
class QPushButton;

namespace shop::bo {

class TDM;
struct ZengzhiContext;
struct ZengzhiOptions;

class TzengzhiServicesPage : public PageBase {
  Q_OBJECT

 public:
  TzengzhiServicesPage(TDM& dm, const ZengzhiOptions& options, QWidget* window, QWidget* parent);

  void pageShown();
  void pageActivated() override { pageShown(); }
  void cloudBackupChkClick();   // 开通云备份功能
  void cloudRestoreBtnClick();  // 从云备份恢复数据库

 private:
  TDM& dm_;
  const ZengzhiOptions& options_;
  QWidget* window_;
  QCheckBox* cloudBackupChk;
  QPushButton* cloudRestoreBtn;
};

QWidget* CreateServicesPage(ZengzhiContext& ctx, QWidget* parent);

}  // namespace shop::bo
