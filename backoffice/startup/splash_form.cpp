/*
 * Runs the start-up check behind a splash window that it draws itself. The first show starts
 * SplashStartupTask as a background task. Its result, or an empty SplashResult when the task
 * failed, arrives in taskDone on the UI side. taskDone copies the online flag and any new shop id
 * into the shared BackOfficeState, sets IsSplashDone, stops the dot animation and accepts. Until
 * then started_ is true and finished_ is false; taskRunning reports exactly that, and reject and
 * closeEvent refuse to act. The dot timer repaints only a 40-pixel strip at the bottom, where
 * paintEvent draws a row whose bright part moves one dot per tick.
 */
#include "backoffice/startup/splash_form.h"

#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QLinearGradient>
#include <QPainter>
#include <QScreen>
#include <QTimer>

#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/db/connection.h"
#include "common/core/logging.h"
#include "common/core/net/http.h"
#include "common/services/shared/shop_id.h"

namespace shop::bo {

// The task opens its own connection from the path and does not use the data module's. The id is
// returned only when getShopID reports it as stored; otherwise shopId stays empty.
SplashResult SplashStartupTask(const std::string& dbPath, bool needShopId) {
  SplashResult r;
  r.online = IsNetworkOnline();
  // Offline, or when the shop already has an id, no database is opened and only the reachability
  // result is returned.
  if (r.online && needShopId) {
    try {
      const auto conn = db::OpenShopDatabase(dbPath);
      const ShopIdResult id = getShopID(*conn);
      if (id.stored) r.shopId = id.shopId;
    } catch (const std::exception& e) {
      // No id this time; the next start asks again.
      qCWarning(lcBackoffice) << "shop id not fetched:" << e.what();
    }
  }
  return r;
}

TFrmSplash::TFrmSplash(TDM& dm, QWidget* parent) : QDialog(parent), dm_(dm) {
  setObjectName("TFrmSplash");
  setWindowTitle(QStringLiteral("欢迎使用Korvani收银系统,程序启动中,请稍候……"));
  setWindowFlags(Qt::SplashScreen | Qt::FramelessWindowHint);
  setModal(true);
  setFixedSize(802, 562);
  if (QScreen* s = QGuiApplication::primaryScreen()) move(s->availableGeometry().center() - rect().center());
  // This stays false until taskDone runs, so a splash that ends any other way leaves RunStartup
  // seeing the splash as not done.
  dm_.state().IsSplashDone = false;  // FormCreate
  dots_ = new QTimer(this);
  dots_->setInterval(120);
  // Each tick moves the phase through 0..39 and wraps at 40, matching the 40 painted dots. Only
  // the bottom 40-pixel strip where the dots sit is repainted.
  connect(dots_, &QTimer::timeout, this, [this] {
    dotPhase_ = (dotPhase_ + 1) % 40;
    update(0, height() - 40, width(), 40);
  });
}

void TFrmSplash::showEvent(QShowEvent* e) {
  QDialog::showEvent(e);
  // showEvent can run again after a hide and show; started_ keeps the task from being started
  // twice.
  if (!started_) FormShow();
}

void TFrmSplash::FormShow() {
  started_ = true;
  dots_->start();
  const std::string path = dm_.dbPath();
  // Plain values are copied into the lambda, so the background task reads no TDM state.
  const bool needId = dm_.state().ShopID.isEmpty();
  RunTask(
      this, [path, needId] { return SplashStartupTask(path, needId); },
      [this](TaskResult<SplashResult> r) {
        // A check that failed (it is in the log) counts as offline without an id.
        taskDone(r.ok() ? *r.value : SplashResult{});
      });
}

void TFrmSplash::taskDone(const SplashResult& r) {
  BackOfficeState& s = dm_.state();
  s.IsOnline = r.online;
  // An existing shop id is replaced only by a non-empty one, so a failed fetch keeps any id
  // already set.
  if (!r.shopId.isEmpty()) s.ShopID = r.shopId;
  s.IsSplashDone = true;
  finished_ = true;
  dots_->stop();
  accept();
}

int TFrmSplash::exec() {
  // The result is reset first so that a result from an earlier run is not returned. When the task
  // already finished during show(), no loop is entered; otherwise the local loop quits on
  // finished, which accept emits.
  setResult(0);
  show();
  if (!finished_) {
    QEventLoop loop;
    connect(this, &QDialog::finished, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::DialogExec);
  }
  return result();
}

void TFrmSplash::reject() {
  // While the task runs, Escape does nothing, so the splash cannot end before taskDone has written
  // the state.
  if (taskRunning()) return;
  QDialog::reject();
}

void TFrmSplash::closeEvent(QCloseEvent* e) {
  // The close box is refused for the same reason as reject: the state must be written before the
  // splash goes.
  if (taskRunning()) {
    e->ignore();
    return;
  }
  QDialog::closeEvent(e);
}

void TFrmSplash::paintEvent(QPaintEvent*) {
  QPainter p(this);
  p.setRenderHint(QPainter::Antialiasing);
  QLinearGradient g(0, 0, 0, height());
  g.setColorAt(0, QColor(22, 92, 168));
  g.setColorAt(1, QColor(8, 46, 102));
  p.fillRect(rect(), g);

  // The start-up picture: the program's name over a soft band.
  p.setPen(Qt::NoPen);
  p.setBrush(QColor(255, 255, 255, 24));
  p.drawEllipse(QPoint(width() - 120, 110), 260, 260);
  p.setBrush(QColor(255, 255, 255, 16));
  p.drawEllipse(QPoint(90, height() - 60), 200, 200);

  QFont title = font();
  title.setPixelSize(46);
  title.setBold(true);
  p.setFont(title);
  p.setPen(Qt::white);
  p.drawText(QRect(0, 170, width(), 70), Qt::AlignCenter, QStringLiteral("Korvani会员管理系统"));
  QFont sub = font();
  sub.setPixelSize(20);
  p.setFont(sub);
  p.setPen(QColor(210, 228, 250));
  p.drawText(QRect(0, 250, width(), 40), Qt::AlignCenter,
             QStringLiteral("会员 · 储值 · 积分 · 收银 · 库存 · 统计"));
  QFont small = font();
  small.setPixelSize(14);
  p.setFont(small);
  p.drawText(QRect(0, height() - 86, width(), 24), Qt::AlignCenter, QStringLiteral("程序启动中，请稍候……"));

  // The moving row of dots along the bottom edge.
  const int n = 40;
  // Dividing the width by 40 gives each dot an equal cell, and each dot is drawn in the middle of
  // its cell.
  const double step = width() / double(n);
  p.setPen(Qt::NoPen);
  for (int i = 0; i < n; ++i) {
    // d is how far dot i trails the phase, wrapped into 0..39. For example, with phase 5, dot 5
    // has d 0 and alpha 255. Dot 3 has d 2 and alpha 255 - 56 = 199. Dot 6 has d 39 and gets the
    // faint 40. The eight dots at and behind the phase fade from 255 down to 59.
    const int d = (i - dotPhase_ + n) % n;
    const int alpha = d < 8 ? 255 - d * 28 : 40;
    p.setBrush(QColor(255, 255, 255, alpha));
    p.drawEllipse(QPointF(step * i + step / 2, height() - 24), 3.5, 3.5);
  }
}

}  // namespace shop::bo
