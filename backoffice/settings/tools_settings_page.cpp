/*
 * Holds the settings page's maintenance tools: backup, restore, data initialisation, a receipt
 * print test and opening the print file. The tool buttons come from a table that pairs an object
 * name, a caption and a handler, and each click runs its handler through ConnectGuarded. Backup,
 * restore and initialisation start maintenance jobs, but if a job is already running they bring it
 * forward instead. Initialisation works from the ticked boxes of delallbox, which one button shows
 * and hides and which is cleared once the job reports success. The print test writes output.txt in
 * the program folder, and the last tool opens that file.
 */
#include "backoffice/settings/tools_settings_page.h"

#include <QCheckBox>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPointer>
#include <QPushButton>
#include <QUrl>
#include <QVBoxLayout>

#include "backoffice/shared/maintenance/maintenance_job.h"
#include "backoffice/shared/maintenance/maintenance_jobs.h"
#include "backoffice/shared/page_host.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/text/textfile.h"
#include "common/services/settings/test_receipt.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "platform/print_form.h"

namespace shop::bo {

TsettingToolsPage::TsettingToolsPage(TDM& dm, PageHost& main, QWidget* parent)
    : QWidget(parent), dm_(dm), main_(main) {
  // Pointer-to-member handlers let one loop build and connect all the buttons.
  struct Tool {
    const char* name;
    const char* caption;
    void (TsettingToolsPage::*click)();
  };
  const Tool tools[] = {
      {"bsSkinSpeedButton5", "手工备份数据库", &TsettingToolsPage::bsSkinSpeedButton5Click},
      {"bsSkinSpeedButton6", "从备份中恢复数据库", &TsettingToolsPage::bsSkinSpeedButton6Click},
      {"bsSkinSpeedButton4", "数据初始化", &TsettingToolsPage::bsSkinSpeedButton4Click},
      {"bsSkinSpeedButton8", "小票打印测试", &TsettingToolsPage::bsSkinSpeedButton8Click},
      {"bsSkinSpeedButton23", "打开打印文件", &TsettingToolsPage::bsSkinSpeedButton23Click},
  };
  auto* bar = new QHBoxLayout;
  for (const Tool& t : tools) {
    QPushButton* b = MakeButton(QLatin1String(t.name), QString::fromUtf8(t.caption), this);
    b->setMinimumHeight(40);
    bar->addWidget(b);
    // The handler is copied into the lambda, because t is gone once the loop ends.
    ui::ConnectGuarded(b, &QPushButton::clicked, this, [this, click = t.click] { (this->*click)(); });
  }
  bar->addStretch();
  delallbox = new QGroupBox(QStringLiteral("数据初始化"), this);
  delallbox->setObjectName("delallbox");
  auto* grid = new QGridLayout(delallbox);
  for (size_t i = 0; i < boxes_.size(); ++i) {
    const InitBox& b = InitBoxes()[i];
    boxes_[i] = new QCheckBox(QString::fromUtf8(b.caption), delallbox);
    boxes_[i]->setObjectName(QLatin1String(b.objectName));
    // Four boxes to a row: box i goes to row i/4, column i%4, so box 5 lands in row 1, column 1.
    grid->addWidget(boxes_[i], static_cast<int>(i / 4), static_cast<int>(i % 4));
  }
  QPushButton* start = MakeButton("bsSkinSpeedButton7", QStringLiteral("开始数据初始化"), delallbox);
  grid->addWidget(start, 2, 3);
  ui::ConnectGuarded(start, &QPushButton::clicked, this, [this] { bsSkinSpeedButton7Click(); });
  // Hidden until the 数据初始化 button toggles it.
  delallbox->hide();
  auto* v = new QVBoxLayout(this);
  v->addLayout(bar);
  v->addWidget(delallbox);
  v->addStretch();
}

// Shared by the print test, which writes the file, and by 打开打印文件, which opens it.
QString TsettingToolsPage::outputFile() const { return dm_.state().AppPath + QStringLiteral("output.txt"); }

void TsettingToolsPage::bsSkinSpeedButton5Click() {
  // When a maintenance job is already running it is brought forward, and nothing new starts.
  if (MaintenanceJob::BringRunningForward()) return;
  // The backup folder rather than the program folder, where dat.db lies.
  const QString backups = dm_.state().AppPath + QString::fromUtf8(kBackupFolder);
  // Falls back to the program folder when the backup folder does not exist.
  const auto target = ui::SaveFileName(QStringLiteral("数据库备份"),
                                       QFileInfo(backups).isDir() ? backups : dm_.state().AppPath,
                                       QStringLiteral("备份文件 (*.sBAK)"), QStringLiteral("sBAK"));
  // A cancelled dialog gives no name and ends here.
  if (!target) return;
  // false: refused or already running; the job has said so.
  (void)StartManualBackup(dm_, this, *target);
}

void TsettingToolsPage::bsSkinSpeedButton6Click() {
  if (MaintenanceJob::BringRunningForward()) return;
  // Asked before the file choice; answering no ends the restore.
  if (!AskYesNo(QStringLiteral("进行数据恢复之前，请先确定收银台已关闭！"))) return;
  // The spellings the programs write: the till's and the optimisation's
  // .nBAK, the manual .sBAK and the initialisation's .sBak.
  const auto source =
      ui::OpenFileName(QStringLiteral("打开备份文件"), dm_.state().AppPath + QString::fromUtf8(kBackupFolder),
                       QStringLiteral("备份文件 (*.nBAK *.sBAK *.sBak);;数据库文件 (dat.db);;所有文件 (*)"));
  if (!source) return;
  // false: refused or already running; the job has said so.
  (void)StartRestore(dm_, this, *source);
}

void TsettingToolsPage::bsSkinSpeedButton4Click() { delallbox->setVisible(!delallbox->isVisible()); }

void TsettingToolsPage::bsSkinSpeedButton7Click() {
  if (MaintenanceJob::BringRunningForward()) return;
  // One flag per box, in the order of InitBoxes().
  std::array<bool, 7> ticked{};
  QStringList captions;
  for (size_t i = 0; i < boxes_.size(); ++i) {
    ticked[i] = boxes_[i]->isChecked();
    if (ticked[i]) captions << boxes_[i]->text();
  }
  // The question is asked only when at least one box is ticked, and it lists the ticked captions
  // joined with 、; two ticked boxes A and B read A、B.
  if (!captions.isEmpty() &&
      !AskYesNo(QStringLiteral("确定要%1吗？清空的数据无法找回（系统会先在“数据库备份”中做一个备份）。")
                    .arg(captions.join(QStringLiteral("、")))))
    return;
  // The callback may run after the page is gone, so it holds a QPointer and checks it first.
  const QPointer<TsettingToolsPage> self(this);
  // false: refused or already running; the job has said so.
  (void)StartInitialisation(dm_, this, ticked, [self](const InitOutcome& r) {
    // Only a successful run hides the box and clears the ticks; a failed run keeps the choices for
    // another try.
    if (!self || !r.ok) return;
    self->delallbox->hide();
    for (QCheckBox* b : self->boxes_) b->setChecked(false);
  });
}

void TsettingToolsPage::bsSkinSpeedButton8Click() {
  // The receipt carries the current user and the clock's local time.
  const std::string bytes = TestReceiptBytes(dm_.state().CurrentUser, dm_.clock().nowLocal());
  // When the write fails, the print form is not opened.
  if (!WriteRawFile(outputFile().toStdString(), bytes)) {
    ShowErrorBox(QStringLiteral("无法写入打印文件：") + outputFile());
    return;
  }
  platform::ShowExternalPrintForm(dm_.state().AppPath, outputFile());
}

void TsettingToolsPage::bsSkinSpeedButton23Click() {
  // The file opens only once a print test has written it.
  if (!QFileInfo::exists(outputFile())) {
    ShowInfoBox(QStringLiteral("还没有打印文件，请先做一次小票打印测试"));
    return;
  }
  // Handed to the host as a file URL string.
  main_.openUrl(QUrl::fromLocalFile(outputFile()).toString());
}

QWidget* CreateSettingToolsPage(PageContext& ctx, QWidget* parent) {
  return new TsettingToolsPage(ctx.dm, ctx.main, parent);
}

}  // namespace shop::bo
