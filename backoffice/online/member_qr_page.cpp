/*
 * Shows the shop's member-card QR code, fetches it from the web API when none is saved, and saves
 * copies of it. MemberQrBitmap turns a URL into a bitmap with one pixel per module, and QrBox
 * paints that bitmap scaled into a fixed 220 by 220 box. The bitmap belongs to the main window and
 * the page holds a reference to it, so pageShown, showCode and the box all read and write the same
 * image. On each showing, the saved file decides whether the 生成 button is enabled.
 */
#include "backoffice/online/member_qr_page.h"

#include <QBuffer>
#include <QFileInfo>
#include <QGridLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>

#include "backoffice/shared/online_check.h"
#include "backoffice/shared/page_widgets.h"
#include "backoffice/shared/tdm.h"
#include "common/core/background.h"
#include "common/core/net/http.h"
#include "common/core/settings.h"
#include "common/core/text/textfile.h"
#include "common/services/online/online_services.h"
#include "common/ui/guard.h"
#include "common/ui/prompter.h"
#include "common/ui/qr_image.h"
#include "platform/desktop.h"

namespace shop::bo {

namespace {

const char* const kLabel140 =
    "让顾客用微信扫此二维码即可领取会员卡\n消费时扫此二维码，即可进行前台刷会员卡操作";

// Paints whatever bitmap_ refers to at paint time, on white, so showing a new code needs only
// update().
class QrBox : public QWidget {
 public:
  QrBox(const QImage& bitmap, QWidget* parent) : QWidget(parent), bitmap_(bitmap) {}

 protected:
  void paintEvent(QPaintEvent*) override {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    const QRect r = MemberQrDrawRect(size(), bitmap_.size());
    if (!r.isEmpty()) p.drawImage(r, bitmap_);
  }

 private:
  const QImage& bitmap_;
};

// A grey level below 128 of 255 is dark. For example, qGray 127 reads as a module and 128 as
// background.
bool Dark(QRgb c) { return qGray(c) < 128; }

}  // namespace

QImage MemberQrBitmap(const QString& text) {
  const QImage drawn = ui::RenderQrCode(text, 2);
  if (drawn.isNull()) return {};
  // The drawing's modules, found from the symbol's own edges: its top-left
  // finder pattern is seven modules wide.
  int left = drawn.width(), top = drawn.height(), right = -1, bottom = -1;
  // The bounds start inverted so the first dark pixel sets all four of them. right stays -1 when
  // nothing is dark.
  for (int y = 0; y < drawn.height(); ++y)
    for (int x = 0; x < drawn.width(); ++x)
      if (Dark(drawn.pixel(x, y))) {
        left = std::min(left, x);
        right = std::max(right, x);
        top = std::min(top, y);
        bottom = std::max(bottom, y);
      }
  // An image with no dark pixel at all gives a null bitmap.
  if (right < 0) return {};
  int run = 0;
  while (left + run <= right && Dark(drawn.pixel(left + run, top))) ++run;
  // The finder's top row is the dark run that starts at the symbol's corner. For example, a
  // 28-pixel run gives 4 pixels per module, and a symbol 84 pixels wide then gives 21 columns. The
  // max keeps px at 1 or more for runs shorter than 7.
  const int px = std::max(1, run / 7);
  const int cols = (right - left + 1) / px, rows = (bottom - top + 1) / px;
  QImage out(cols, rows, QImage::Format_RGB32);
  // Each module is read at its centre pixel, so the borders between modules do not affect the
  // result.
  for (int y = 0; y < rows; ++y)
    for (int x = 0; x < cols; ++x)
      out.setPixel(x, y,
                   Dark(drawn.pixel(left + x * px + px / 2, top + y * px + px / 2)) ? qRgb(0, 0, 0)
                                                                                    : qRgb(255, 255, 255));
  return out;
}

QRect MemberQrDrawRect(const QSize& box, const QSize& bitmap) {
  // An empty bitmap gives an empty rectangle, which paintEvent skips.
  if (bitmap.width() < 1 || bitmap.height() < 1) return {};
  const double side = std::min(box.width(), box.height());
  // For example, a 220 by 220 box and a 44 by 44 bitmap give side 220 and scale 5, so the
  // rectangle is 220 by 220 at the origin.
  const double scale = side / (box.width() < box.height() ? bitmap.width() : bitmap.height());
  return QRect(0, 0, static_cast<int>(bitmap.width() * scale), static_cast<int>(bitmap.height() * scale));
}

TmemberQrPage::TmemberQrPage(TDM& dm, QImage& bitmap, QWidget* parent)
    : PageBase(parent), dm_(dm), bitmap_(bitmap) {
  setObjectName("memberQrPage");
  Label140 = new QLabel(QString::fromUtf8(kLabel140), this);
  Label140->setObjectName("Label140");
  PaintBox2 = new QrBox(bitmap_, this);
  PaintBox2->setObjectName("PaintBox2");
  // The fixed size keeps every saved copy, which is grabbed from this box's painting, at 220 by
  // 220.
  PaintBox2->setFixedSize(220, 220);
  bsSkinButton19 = MakeButton("bsSkinButton19", QStringLiteral("生成店铺专属二维码"), this);
  // Stays disabled until pageShown finds no saved code.
  bsSkinButton19->setEnabled(false);
  auto* saveAs = MakeButton("bsSkinButton20", QStringLiteral("二维码另存为"), this);
  auto* g = new QGridLayout(this);
  g->addWidget(Label140, 0, 0, 1, 2);
  g->addWidget(PaintBox2, 1, 0, 1, 2, Qt::AlignLeft);
  g->addWidget(bsSkinButton19, 2, 0);
  g->addWidget(saveAs, 2, 1);
  g->setRowStretch(3, 1);
  ui::ConnectGuarded(bsSkinButton19, &QPushButton::clicked, this, [this] { bsSkinButton19Click(); });
  ui::ConnectGuarded(saveAs, &QPushButton::clicked, this, [this] { bsSkinButton20Click(); });
}

QString TmemberQrPage::qrFile() const { return dm_.state().AppPath + QLatin1String(online::kMemberQrFile); }

void TmemberQrPage::pageShown() {
  QImage saved;
  // A saved file that loads becomes the shown code and keeps 生成 disabled. A missing or unreadable
  // file enables the button.
  if (QFileInfo::exists(qrFile()) && saved.load(qrFile())) {
    // Converted to the same RGB32 format that MemberQrBitmap produces.
    bitmap_ = saved.convertToFormat(QImage::Format_RGB32);
    PaintBox2->update();
    bsSkinButton19->setEnabled(false);
  } else {
    bsSkinButton19->setEnabled(true);
  }
}

void TmemberQrPage::bsSkinButton19Click() {
  const BackOfficeState& s = dm_.state();
  if (!RequireOnlineShop(s)) return;
  Label140->setText(QStringLiteral("正在下载二维码,请稍后......"));
  // Disabled while the request is out, so only one fetch runs at a time. The success path leaves
  // it disabled because a code now exists.
  bsSkinButton19->setEnabled(false);
  const std::string url = ApiUrl(online::kMemberQrPath), body = online::ShopBody(s.ShopID);
  RunTask(
      this, [url, body] { return online::MemberQrUrl(HttpPost(url, body)); },
      [this](TaskResult<std::optional<QString>> r) {
        if (r.ok() && *r.value) {
          showCode(**r.value);
          return;
        }
        // Nothing came: the shop may ask again.
        Label140->setText(QString::fromUtf8(kLabel140));
        bsSkinButton19->setEnabled(true);
        ui::ShowWarningBox(QStringLiteral("获取店铺专属二维码失败，请稍后再试"));
      });
}

QImage TmemberQrPage::paintedBox() const {
  // The saved image is the painted box, meaning the code plus its white margin, not the bitmap
  // with one pixel per module.
  return PaintBox2->grab().toImage().convertToFormat(QImage::Format_RGB32);
}

void TmemberQrPage::showCode(const QString& url) {
  const QImage code = MemberQrBitmap(url);
  // A URL that gives no code leaves the old bitmap and the page as they were.
  if (code.isNull()) return;
  bitmap_ = code;
  PaintBox2->update();
  Label140->setText(QString::fromUtf8(kLabel140));
  // The copy on disk holds BMP data whatever its name says, as the till reads it.
  QByteArray bmp;
  QBuffer buffer(&bmp);
  buffer.open(QIODevice::WriteOnly);
  // The file is written through SaveFileAtomically. A failure at either the encoding or the write
  // gives one warning that names the path.
  if (!paintedBox().save(&buffer, "BMP") || !SaveFileAtomically(qrFile().toStdString(), bmp.toStdString()))
    ui::ShowWarningBox(QStringLiteral("二维码保存失败：%1").arg(qrFile()));
}

void TmemberQrPage::bsSkinButton20Click() {
  // A null bitmap means that neither a saved file nor a fetch has produced a code yet.
  if (bitmap_.isNull()) {
    ui::ShowInfoBox(QStringLiteral("还没有店铺专属二维码，请先点“生成店铺专属二维码”"));
    return;
  }
  const std::optional<QString> path =
      ui::SaveFileName(QStringLiteral("二维码另存为"), dm_.state().AppPath,
                       QStringLiteral("JPEG (*.jpg);;bmp (*.bmp)"), QStringLiteral("jpg"));
  if (!path) return;
  // The format the chosen name says.
  const QString suffix = QFileInfo(*path).suffix().toLower();
  // Only a .bmp name gives BMP. Any other suffix, for example .png, saves JPEG data.
  const char* format = suffix == QLatin1String("bmp") ? "BMP" : "JPEG";
  if (!paintedBox().save(*path, format)) {
    ui::ShowWarningBox(QStringLiteral("保存失败：%1").arg(*path));
    return;
  }
  ui::ShowExportedTo(
      *path, [](const QString& p) { (void)platform::OpenUrl(p); }, QStringLiteral("打开图片"),
      QStringLiteral("保存成功!"));
}

}  // namespace shop::bo
