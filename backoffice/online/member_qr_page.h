#pragma once
// 专属会员 of the settings page: the shop's member-card QR code (customers
// scan it to take a card; the till scans it to read one), fetched once and
// kept as zsqrcode.jpg, and "二维码另存为". A standalone widget the settings
// page places; the code's bitmap is the main window's.
#include <QImage>
#include <QWidget>

#include "backoffice/shared/page_base.h"

class QLabel;
class QPushButton;

namespace shop::bo {

class TDM;

// One pixel per module, black on white, no quiet zone; null for no text.
QImage MemberQrBitmap(const QString& text);
// Where PaintBox2 draws a bitmap of that size: at the top left, scaled by the
// box's smaller side over the bitmap's matching side, cut to whole pixels.
QRect MemberQrDrawRect(const QSize& box, const QSize& bitmap);

class TmemberQrPage : public PageBase {
  Q_OBJECT

 public:
  // bitmap: the main window's member-card QR bitmap.
  TmemberQrPage(TDM& dm, QImage& bitmap, QWidget* parent);
  void pageShown();
  void pageActivated() override { pageShown(); }
  void bsSkinButton19Click();  // 生成店铺专属二维码
  void bsSkinButton20Click();  // 二维码另存为
  QWidget* paintBox() const { return PaintBox2; }

 private:
  void showCode(const QString& url);
  QImage paintedBox() const;
  QString qrFile() const;

  TDM& dm_;
  QImage& bitmap_;
  QLabel* Label140;
  QWidget* PaintBox2;
  QPushButton* bsSkinButton19;
};

}  // namespace shop::bo
