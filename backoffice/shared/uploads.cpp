/*
 * Starts the two cloud uploads of the back office. Each one first checks that the shop is online
 * and has an id, then opens a task connection of its own. The body is built and posted on the task
 * pool, and the reply is shown on the window's thread once the task returns.
 */
#include "backoffice/shared/uploads.h"

#include "backoffice/shared/online_check.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/net/request_form.h"
#include "common/services/members/member_upload.h"
#include "common/services/online/cloud_upload.h"
#include "common/ui/prompter.h"

namespace shop::bo {

void RunStockUpload(TDM& dm, QObject* receiver) {
  const BackOfficeState& s = dm.state();
  if (!RequireOnlineShop(s)) return;
  // The connection is moved into a shared pointer so that the copied task lambda can own it until
  // the task ends; the window's connection stays with the window.
  std::shared_ptr<db::Connection> conn = dm.openTaskConnection();
  const QString shopId = s.ShopID;
  const QDate today = dm.clock().nowLocal().date();
  RunTask(
      receiver, [conn, shopId, today] { return UploadStock(UploadStockBody(*conn, shopId, today)); },
      [](TaskResult<UploadResult> r) {
        // A task that failed outright and a reply the service marked as failed both end in a
        // warning; only the failed reply brings a message of its own.
        if (r.ok() && r.value->ok)
          ui::ShowInfoBox(r.value->message);
        else
          ui::ShowWarningBox(r.ok() ? r.value->message : QStringLiteral("上报失败，请检查网络后重试"));
      });
}

void RunMemberUpload(TDM& dm, QObject* receiver) {
  const BackOfficeState& s = dm.state();
  if (!RequireOnlineShop(s)) return;
  std::shared_ptr<db::Connection> conn = dm.openTaskConnection();
  const std::string shopId = s.ShopID.toStdString();
  RunTask(
      receiver,
      [conn, shopId] {
        return ReplySucceeded(UploadMembersJson(MembersUploadBody(*conn, shopId, kMembersPageMemberOrder)));
      },
      [](TaskResult<bool> r) {
        if (r.ok() && *r.value)
          ui::ShowInfoBox(QStringLiteral("会员信息已上报到云数据库"));
        else
          ui::ShowWarningBox(QStringLiteral("上报失败，请检查网络后重试"));
      });
}

}  // namespace shop::bo
