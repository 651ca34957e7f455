#pragma once
// Where a print job of the till puts what: the receipt, the day summary and
// the member sheet are text files read back and laid out in device pixels,
// with an optional logo above and up to two captioned pictures below. Pure:
// file bytes, picture sizes and page metrics in, draw operations out; the
// printer (or a test) replays them.
#include <QSize>
#include <QString>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/receipt_printer.h"

namespace shop::till {

// The fonts of a job.
const platform::PrintFont& ReceiptTitleFont();   // 13 pt, proportional
const platform::PrintFont& ReceiptBodyFont();    // 9 pt, monospaced
const platform::PrintFont& ReceiptDashedFont();  // 8 pt, monospaced

inline constexpr int kReceiptPictureWidth = 258;
inline constexpr int kReceiptTitleLift = 8;
inline const QString kReceiptSeparator = QString(28, QLatin1Char('-'));

enum class ReceiptPicture { Logo, First, Second };

struct ReceiptDrawOp {
  enum class Kind { Text, Picture, NewPage };
  Kind kind = Kind::Text;
  int x = 0;
  int y = 0;
  int width = 0;   // pictures
  int height = 0;  // pictures
  QString text;
  platform::PrintFont font;
  ReceiptPicture picture = ReceiptPicture::Logo;

  bool operator==(const ReceiptDrawOp&) const = default;
};

// One line per operation: `text "<font> <size>" x,y "..."`, `picture logo
// x,y wxh`, `page`. Goldens compare it.
QString DescribeDrawOp(const ReceiptDrawOp& op);

// The pictures of a job: their pixel sizes (unset: no picture) and captions.
struct ReceiptPictureSizes {
  std::optional<QSize> logo;
  std::optional<QSize> first;
  QString firstCaption;
  std::optional<QSize> second;
  QString secondCaption;
};

using TextWidthFn = std::function<int(const QString& text, const platform::PrintFont& font)>;

// A picture's height when drawn 258 pixels wide: height x 258 div width.
int ScaledPictureHeight(QSize size);

class ReceiptLayout {
 public:
  ReceiptLayout(platform::PageMetrics page, TextWidthFn width) : page_(page), width_(std::move(width)) {}

  // The whole job.
  std::vector<ReceiptDrawOp> layout(const std::string& fileBytes, const ReceiptPictureSizes& pictures);
  // The text part from start y; returns the y below it.
  int PrintTextFile(const std::string& fileBytes, int y);
  // (page width - width of the text in the font) div 2.
  int CenterTextX(const QString& text, const platform::PrintFont& font) const;

  const std::vector<ReceiptDrawOp>& ops() const { return ops_; }

 private:
  void text(int x, int y, const QString& s, const platform::PrintFont& font);
  // Moves y to a new page first when h pixels from y would pass the bottom.
  void room(int* y, int h);
  void picture(ReceiptPicture which, QSize size, int* y);
  std::vector<QString> wrap(const QString& line, const platform::PrintFont& font) const;

  platform::PageMetrics page_;
  TextWidthFn width_;
  std::vector<ReceiptDrawOp> ops_;
  platform::PrintFont current_;  // the font of the last line drawn
};

}  // namespace shop::till
