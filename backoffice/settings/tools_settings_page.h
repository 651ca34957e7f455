#pragma once
// "功能选项" of the settings page: the owner's tools on the database file
// (backup, restore, data initialisation) and the test receipt.
#include <QWidget>
#include <array>

class QCheckBox;
class QGroupBox;
class QPushButton;

namespace shop::bo {

struct PageContext;
class TDM;
class PageHost;

class TsettingToolsPage : public QWidget {
  Q_OBJECT

 public:
  TsettingToolsPage(TDM& dm, PageHost& main, QWidget* parent);

  void bsSkinSpeedButton5Click();   // 手工备份数据库
  void bsSkinSpeedButton6Click();   // 从备份中恢复数据库
  void bsSkinSpeedButton4Click();   // 数据初始化: shows or hides delallbox
  void bsSkinSpeedButton7Click();   // 开始数据初始化
  void bsSkinSpeedButton8Click();   // 小票打印测试
  void bsSkinSpeedButton23Click();  // 打开打印文件

 private:
  QString outputFile() const;

  TDM& dm_;
  PageHost& main_;
  QGroupBox* delallbox;
  std::array<QCheckBox*, 7> boxes_{};
};

QWidget* CreateSettingToolsPage(PageContext& ctx, QWidget* parent);

}  // namespace shop::bo
